#include "clap/ClapModule.h"
#include "clap/ExpectedPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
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
// The plug-in's own state block inside the host's: the host keeps what the plug-in's component
// wrote as base64 text of its "IComponent" element; the plug-in's block there is the magic, the
// length of its XML text, the text and a 0 byte.
struct HostState
{
    static constexpr int headerSize = 8;

    explicit HostState (const juce::MemoryBlock& block)
        : head (juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
    {
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock stream;

        if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()) || stream.getSize() <= headerSize)
            return;

        const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (stream.getData()) + 4));
        const auto textLength = std::min (length, stream.getSize() - headerSize);
        plugin = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (stream.getData()) + headerSize, static_cast<int> (textLength)));
        pluginBlock = juce::MemoryBlock (stream.getData(), std::min (stream.getSize(), headerSize + textLength + 1));
    }

    // The host's block with the plug-in's element replaced by `plugin`, written in the framework's
    // binary form of XML, as the plug-in writes its block.
    juce::MemoryBlock write() const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*plugin, block);
        return withPluginBlock (block);
    }

    // The host's block with the plug-in's block replaced by this one.
    juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& replacement) const
    {
        auto copy = *head;
        auto* component = copy.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (replacement.toBase64Encoding());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }

    juce::XmlElement* parameter (const char* id) const
    {
        return plugin->getChildByAttribute ("id", id);
    }

    std::unique_ptr<juce::XmlElement> head, plugin;
    // The plug-in's block as its component wrote it, without what the framework's wrapper adds after it.
    juce::MemoryBlock pluginBlock;
};

// Runs `work` on a thread of its own, the way a host calls state from a thread of its choosing,
// while this (the host's message) thread keeps its message loop going: the host takes its message
// manager's lock for every state call.
template <typename Work>
void onAnotherThread (Work&& work)
{
    std::atomic<bool> finished { false };
    std::thread thread ([&]
                        {
                            work();
                            finished = true;
                        });

    runMessageLoopUntil ([&finished] { return finished.load(); });

    thread.join();
}

TEST_F (Vst3Host, KeepsTheNameAndValuesOfABlockLoadedOnAnotherThread)
{
    juce::MemoryBlock initial;
    instance->getStateInformation (initial);
    HostState edited (initial);
    ASSERT_NE (edited.plugin, nullptr);
    ASSERT_NE (edited.parameter ("OUTPUT_GAIN"), nullptr);
    ASSERT_NE (edited.parameter ("SENSITIVITY"), nullptr);

    edited.plugin->setAttribute ("presetName", "Lead");
    edited.parameter ("OUTPUT_GAIN")->setAttribute ("value", -12.0);
    edited.parameter ("SENSITIVITY")->setAttribute ("value", 25.0);
    const auto block = edited.write();

    juce::MemoryBlock saved;
    onAnotherThread ([&]
                     {
                         instance->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                         instance->getStateInformation (saved);
                     });

    // Long enough for the plug-in's message thread to have carried out anything it had queued.
    juce::Thread::sleep (300);
    juce::MemoryBlock savedLater;
    instance->getStateInformation (savedLater);

    for (const auto* state : { &saved, &savedLater })
    {
        const HostState read (*state);
        ASSERT_NE (read.plugin, nullptr);
        EXPECT_EQ (read.plugin->getStringAttribute ("presetName").toStdString(), "Lead");
        ASSERT_NE (read.parameter ("OUTPUT_GAIN"), nullptr);
        EXPECT_EQ (read.parameter ("OUTPUT_GAIN")->getDoubleAttribute ("value"), -12.0);
        ASSERT_NE (read.parameter ("SENSITIVITY"), nullptr);
        EXPECT_EQ (read.parameter ("SENSITIVITY")->getDoubleAttribute ("value"), 25.0);
    }

    auto* outputGain = instance->getParameters()[11];
    EXPECT_EQ (outputGain->getText (outputGain->getValue(), 100), "-12.0 dB");
}
// The CLAP plug-in and the VST3 plug-in keep the one state block: each loads what the other saved
// and saves it again to the byte.
TEST_F (Vst3Host, StateBlocksPassBetweenTheClapAndTheVst3PluginUnchanged)
{
    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
    host.offer (CLAP_EXT_PARAMS, &host.params);
    ClapInstance clap { module.create (host, soothgageId) };
    ASSERT_TRUE (clap && clap->init (clap.get()));
    const auto& clapState = clap.state();

    const auto clapSave = [&clap, &clapState] {
        MemoryStream stream;
        EXPECT_TRUE (clapState.save (clap.get(), stream.output()));
        return juce::MemoryBlock (stream.content().data(), stream.content().size());
    };

    const auto vst3Save = [this] {
        juce::MemoryBlock hostBlock;
        instance->getStateInformation (hostBlock);
        return hostBlock;
    };

    // Saved by the CLAP plug-in, loaded by the VST3 plug-in.
    clap.flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.25), paramValueEvent (parameterIdOf ("OUTPUT_GAIN"), 0.3) });
    const auto fromClap = clapSave();

    const auto withClapBlock = HostState (vst3Save()).withPluginBlock (fromClap);
    instance->setStateInformation (withClapBlock.getData(), static_cast<int> (withClapBlock.getSize()));
    EXPECT_EQ (HostState (vst3Save()).pluginBlock, fromClap);

    auto* sensitivity = instance->getParameters()[1];
    EXPECT_EQ (sensitivity->getText (sensitivity->getValue(), 100), "25 %");

    // Saved by the VST3 plug-in, loaded by the CLAP plug-in.
    sensitivity->setValueNotifyingHost (0.9f);
    instance->getParameters()[4]->setValueNotifyingHost (0.0f);
    const auto fromVst3 = HostState (vst3Save()).pluginBlock;
    ASSERT_NE (fromVst3, fromClap);

    MemoryStream toClap ({ static_cast<const uint8_t*> (fromVst3.getData()), static_cast<const uint8_t*> (fromVst3.getData()) + fromVst3.getSize() });
    ASSERT_TRUE (clapState.load (clap.get(), toClap.input()));
    EXPECT_EQ (clapSave(), fromVst3);

    auto midiOut = -1.0;
    ASSERT_TRUE (clap.params().get_value (clap.get(), parameterIdOf ("MIDI_OUT"), &midiOut));
    EXPECT_EQ (midiOut, 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
