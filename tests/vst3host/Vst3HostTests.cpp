#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <vector>

// Loads the built Soothgage.vst3 bundle with the framework's VST3 host, the way a DAW would.
namespace
{
juce::File bundle()
{
    // <bundle>.vst3/Contents/<architecture>/Soothgage.so
    return juce::File (SOOTHGAGE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        ASSERT_EQ (found.size(), 1) << bundle().getFullPathName();
        description = *found[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (Vst3Host, DescribesTheEffect)
{
    EXPECT_EQ (description.name, "Soothgage");
    EXPECT_EQ (description.manufacturerName, "Marrowfen");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_EQ (instance->getName(), "Soothgage");
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (Vst3Host, ExposesTheThirteenParametersInOrderWithTheirTexts)
{
    struct Expected
    {
        const char* name;
        const char* text;
    };

    const Expected expected[] = {
        { "Tracking Mode", "Normal" }, { "Sensitivity", "50 %" },   { "Velocity Sensitivity", "80 %" },
        { "Input Gain", "0.0 dB" },    { "MIDI Out", "On" },        { "MPE", "On" },
        { "Bend Range", "+/-12 st" },  { "Synth", "On" },           { "Synth Wave", "Saw" },
        { "Synth Level", "-6.0 dB" },  { "Dry Level", "Off" },      { "Output Gain", "0.0 dB" },
        { "Bypass", "Off" },
    };

    const auto& parameters = instance->getParameters();

    // The wrapper adds its own bypass parameter after ours, since the processor names none.
    ASSERT_GE (parameters.size(), 13);

    for (int i = 0; i < 13; ++i)
    {
        auto* parameter = parameters[i];
        EXPECT_EQ (parameter->getName (100), expected[i].name) << i;
        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), expected[i].text) << i;
    }

    auto* outputGain = parameters[11];
    EXPECT_EQ (outputGain->getText (outputGain->getValueForText ("-100 dB"), 100), "-48.0 dB");
}

TEST_F (Vst3Host, ShowsThePanelAtItsDesignSize)
{
    // The host's window for the plug-in's view takes the size the view asks for: the panel's
    // (a generic editor would be at most 400 high).
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 470);
}

TEST_F (Vst3Host, ProcessesBlocksAndRoundTripsItsState)
{
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<std::array<int, 3>> sent; // the bytes of every MIDI message that came back

    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.0576f * static_cast<float> (block * 512 + i)));

        midi.clear();
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        for (const auto metadata : midi)
            if (metadata.numBytes == 3)
                sent.push_back ({ metadata.data[0], metadata.data[1], metadata.data[2] });
    }

    // The A4 (440 Hz) comes back through the wrapper as MIDI: the MPE set-up (the lower zone with
    // 15 member channels, the bend range of 12 semitones on the manager and the member channels),
    // then note 69 on the first member channel after its centred wheel.
    using Messages = std::vector<std::array<int, 3>>;
    const Messages expected {
        { 0xB0, 100, 6 }, { 0xB0, 101, 0 }, { 0xB0, 6, 15 }, { 0xB0, 38, 0 }, { 0xB0, 100, 0 }, { 0xB0, 101, 0 },
        { 0xB0, 6, 12 },  { 0xB0, 38, 0 },  { 0xB1, 100, 0 }, { 0xB1, 101, 0 }, { 0xB1, 6, 12 }, { 0xB1, 38, 0 },
        { 0xE1, 0x00, 0x40 },
    };
    ASSERT_GT (sent.size(), expected.size());
    EXPECT_EQ (Messages (sent.begin(), sent.begin() + static_cast<std::ptrdiff_t> (expected.size())), expected);
    const auto& noteOn = sent[expected.size()];
    EXPECT_EQ (noteOn[0], 0x91);
    EXPECT_EQ (noteOn[1], 69);
    EXPECT_GT (noteOn[2], 0);

    instance->releaseResources();

    auto* sensitivity = instance->getParameters()[1];
    sensitivity->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    sensitivity->setValueNotifyingHost (0.9f);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (sensitivity->getText (sensitivity->getValue(), 100), "25 %");
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
