/*
 * Tests PluginProcessor as a host sees it: which bus layouts it accepts, its default buses, its
 * identity and program answers, editor creation and the initial state tree. The parameter tests
 * follow a value from the host side (normalised values and typed text) through the apvts to
 * readParameters(), which builds the engine's parameter record from the plain values. A change of
 * layout, range, step or mapping therefore shows here. parameterTable must stay in the processor's
 * registration order, because the tests index getParameters(), ParameterIds::all and the table by
 * the same position.
 */
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// A layout with one input set and one output set, and whether it must be accepted. The name labels
// the case and becomes the test name.
struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};

class BusLayouts : public testing::TestWithParam<LayoutCase>
{
};

// Only mono/mono and stereo/stereo pass. Mismatched, disabled and multichannel sets are all
// refused.
TEST_P (BusLayouts, FollowTheMonoOrStereoEqualRule)
{
    const auto& c = GetParam();
    PluginProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);

    // checkBusesLayoutSupported is the framework's public check, so these cases go through its
    // bus-count comparison before the processor's own rule.
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
}

// Test names may not contain '/', so "mono/mono" becomes "mono_mono".
INSTANTIATE_TEST_SUITE_P (Processor,
                          BusLayouts,
                          testing::Values (LayoutCase { "mono/mono", Set::mono(), Set::mono(), true },
                                           LayoutCase { "stereo/stereo", Set::stereo(), Set::stereo(), true },
                                           LayoutCase { "mono/stereo", Set::mono(), Set::stereo(), false },
                                           LayoutCase { "stereo/mono", Set::stereo(), Set::mono(), false },
                                           LayoutCase { "disabled/stereo", Set::disabled(), Set::stereo(), false },
                                           LayoutCase { "stereo/disabled", Set::stereo(), Set::disabled(), false },
                                           LayoutCase { "disabled/disabled", Set::disabled(), Set::disabled(), false },
                                           LayoutCase { "LCR/LCR", Set::createLCR(), Set::createLCR(), false },
                                           LayoutCase { "quad/quad", Set::quadraphonic(), Set::quadraphonic(), false }),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter ('/', '_').toStdString(); });

TEST (Processor, LayoutWithoutBusesIsRefusedAndExtraBusesAreNotInspected)
{
    // The rule itself, below the framework's check that the bus counts match.
    PluginProcessor processor;

    // An empty layout has no main bus to compare, and the rule refuses it.
    EXPECT_FALSE (processor.isBusesLayoutSupported ({}));

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::create7point1());
    layout.inputBuses.add (Set::mono());
    // Only the first input and first output bus decide. Stereo in and out pass even with a 7.1
    // output and a mono input added after them.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
}

TEST (Processor, DefaultBusesAreNamedStereoAndEnabled)
{
    PluginProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
}

TEST (Processor, IdentityAnswers)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Soothgage");
    // MIDI goes out but none comes in, and there is a tail of 0.1 seconds with no reported
    // latency.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.supportsMPE());
    // The BYPASS parameter in the table below is not handed to hosts as the bypass parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (Processor, HasOneUnnamedProgram)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Indices past the one program (5) and below zero (-1) also give an empty name rather than
    // failing.
    for (const auto index : { 0, 5, -1 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;

    // Selecting and renaming programs have no visible effect: the current program stays 0 and its
    // name stays empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
}

// Each instance is made through the factory and destroyed without prepareToPlay, so construction
// and destruction must not depend on preparation.
TEST (Processor, ConstructsAndDestroysWithoutPreparing)
{
    for (int i = 0; i < 3; ++i)
    {
        // The factory returns a raw pointer. unique_ptr owns it and deletes it at the end of each
        // pass.
        auto processor = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
        ASSERT_NE (dynamic_cast<PluginProcessor*> (processor.get()), nullptr);
    }
}

TEST (Processor, EveryCreateEditorReturnsANewEditorOnTheSameProcessor)
{
    PluginProcessor processor;

    // Both editors live at the same time. They are declared after the processor, so they are
    // destroyed before it.
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getAudioProcessor(), &processor);
    EXPECT_EQ (second->getAudioProcessor(), &processor);
}

TEST (Processor, StateTreeStartsWithAnEmptyPresetName)
{
    PluginProcessor processor;

    // The tree's type matches the root element that saved blocks begin with. presetName exists
    // from construction with an empty value, so it is always written.
    EXPECT_EQ (processor.apvts.state.getType().toString(), "Parameters");
    ASSERT_TRUE (processor.apvts.state.hasProperty ("presetName"));
    EXPECT_TRUE (processor.apvts.state["presetName"].toString().isEmpty());
}

// --- Parameters ---------------------------------------------------------------------------------

struct ParameterCase
{
    const char* id;
    const char* name;
    // The default in plain units. It is checked by converting the normalised default back.
    float defaultPlain;
    const char* defaultText;
};

// Rows are in the processor's registration order. Choice and switch defaults are given as plain
// indices: TRACK_MODE 1 shows "Normal", BEND_RANGE 1 shows "+/-12 st", and SYNTH_WAVE 1 shows
// "Saw". DRY_GAIN's -48 shows "Off", like levelText.
const ParameterCase parameterTable[] = {
    { "TRACK_MODE", "Tracking Mode", 1.0f, "Normal" },    { "SENSITIVITY", "Sensitivity", 50.0f, "50 %" },
    { "VELOCITY_SENS", "Velocity Sensitivity", 80.0f, "80 %" },
    { "INPUT_GAIN", "Input Gain", 0.0f, "0.0 dB" },       { "MIDI_OUT", "MIDI Out", 1.0f, "On" },
    { "MPE_ENABLE", "MPE", 1.0f, "On" },                  { "BEND_RANGE", "Bend Range", 1.0f, "+/-12 st" },
    { "SYNTH_ENABLE", "Synth", 1.0f, "On" },              { "SYNTH_WAVE", "Synth Wave", 1.0f, "Saw" },
    { "SYNTH_GAIN", "Synth Level", -6.0f, "-6.0 dB" },    { "DRY_GAIN", "Dry Level", -48.0f, "Off" },
    { "OUTPUT_GAIN", "Output Gain", 0.0f, "0.0 dB" },     { "BYPASS", "Bypass", 0.0f, "Off" },
};

TEST (Parameters, HostsSeeThirteenInTableOrderWithNamesDefaultsAndTexts)
{
    PluginProcessor processor;
    const auto& parameters = processor.getParameters();

    // The count is checked first, so the loop below cannot index past the end of the table.
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (parameterTable)));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = parameterTable[i];
        // The cast gives access to the ID and range. The ASSERT ends this test on a parameter of
        // another type instead of dereferencing null.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // ParameterIds::all must list the IDs in the same order in which the processor registers
        // them.
        EXPECT_EQ (juce::String (ParameterIds::all[i]), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1) << expected.id;
        EXPECT_TRUE (parameter->getLabel().isEmpty()) << expected.id;
        // EXPECT_FLOAT_EQ allows a few ULPs for the normalise-and-back conversion.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultPlain) << expected.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText) << expected.id;
    }
}

// One row of text entry: a parameter ID, the typed text, and the plain value the parameter must
// hold afterwards.
struct TextEntryCase
{
    const char* id;
    const char* text;
    float plain;
};

class ParameterTextEntry : public testing::TestWithParam<TextEntryCase>
{
};

TEST_P (ParameterTextEntry, IsParsedClampedAndSnapped)
{
    const auto& c = GetParam();
    PluginProcessor processor;
    auto* parameter = processor.apvts.getParameter (c.id);
    ASSERT_NE (parameter, nullptr);

    // The text is parsed into a normalised value and stored, and the raw plain value is read back
    // within 1e-4. The rows show the effects: -100 dB clamps to -48, 3.14 snaps to 3.1, and 49.6 %
    // rounds to 50 (unlike percentText's display, which truncates). "nan" gives 0, and 1000 clamps
    // to 100.
    parameter->setValueNotifyingHost (parameter->getValueForText (c.text));
    EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.plain, 1.0e-4f) << c.text;
}

INSTANTIATE_TEST_SUITE_P (Parameters,
                          ParameterTextEntry,
                          testing::Values (TextEntryCase { "OUTPUT_GAIN", "-100 dB", -48.0f },
                                           TextEntryCase { "OUTPUT_GAIN", "3.14 dB", 3.1f },
                                           TextEntryCase { "DRY_GAIN", "off", -48.0f },
                                           TextEntryCase { "DRY_GAIN", "-12 dB", -12.0f },
                                           TextEntryCase { "SENSITIVITY", "49.6 %", 50.0f },
                                           TextEntryCase { "INPUT_GAIN", "nan", 0.0f },
                                           TextEntryCase { "VELOCITY_SENS", "1000", 100.0f }));

TEST (Parameters, FreshProcessorReadsTheDefaultRecord)
{
    PluginProcessor processor;
    // readParameters turns the apvts plain values into the engine's record. Percentages are scaled
    // by 0.01, so sensitivity 50 becomes 0.5.
    const auto p = processor.readParameters();

    EXPECT_EQ (p.trackMode, 1);
    EXPECT_EQ (p.sensitivity, 0.5f);
    // 80 × 0.01 in single precision, not the record's default 0.8.
    EXPECT_EQ (p.velocitySens, 80.0f * 0.01f);
    // The product is also given as a literal, so a change in how readParameters scales percentages
    // shows even if both sides of the check above change together.
    EXPECT_EQ (p.velocitySens, 0.79999995f);
    EXPECT_NE (p.velocitySens, DSP::Core::SoothgageEngine::Parameters().velocitySens);
    EXPECT_EQ (p.inputGainDb, 0.0f);
    EXPECT_EQ (p.synthWave, 1);
    EXPECT_EQ (p.synthGainDb, -6.0f);
    EXPECT_EQ (p.dryGainDb, -48.0f);
    EXPECT_EQ (p.outputGainDb, 0.0f);
    EXPECT_TRUE (p.synthEnable);
    EXPECT_TRUE (p.midiOut);
    EXPECT_TRUE (p.mpeEnable);
    // BEND_RANGE's default choice index 1 reads as 12 semitones.
    EXPECT_EQ (p.bendRange, 12);
    EXPECT_FALSE (p.bypass);
}

TEST (Parameters, BendRangeChoiceMapsToSemitones)
{
    PluginProcessor processor;
    // The cast to AudioParameterChoice allows assigning an index directly.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("BEND_RANGE"));
    ASSERT_NE (choice, nullptr);

    const int expected[] = { 2, 12, 24, 48 };

    // Indices 0 to 3 map to 2, 12, 24 and 48 semitones.
    for (int index = 0; index < 4; ++index)
    {
        *choice = index;
        EXPECT_EQ (processor.readParameters().bendRange, expected[index]) << index;
    }
}

TEST (Parameters, ReadParametersFollowsEveryParameter)
{
    PluginProcessor processor;
    // The helper converts plain values to normalised ones, so one form serves ranges, choices and
    // switches alike. Every value differs from its default, so a field that readParameters ignores
    // would show.
    auto set = [&] (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    set ("TRACK_MODE", 2.0f);
    set ("SENSITIVITY", 100.0f);
    set ("VELOCITY_SENS", 0.0f);
    set ("INPUT_GAIN", -24.0f);
    set ("SYNTH_WAVE", 0.0f);
    set ("SYNTH_GAIN", 6.0f);
    set ("DRY_GAIN", -12.5f);
    set ("OUTPUT_GAIN", 12.0f);
    set ("SYNTH_ENABLE", 0.0f);
    set ("MIDI_OUT", 0.0f);
    set ("MPE_ENABLE", 0.0f);
    set ("BYPASS", 1.0f);

    const auto p = processor.readParameters();
    EXPECT_EQ (p.trackMode, 2);
    EXPECT_EQ (p.sensitivity, 1.0f);
    EXPECT_EQ (p.velocitySens, 0.0f);
    EXPECT_EQ (p.inputGainDb, -24.0f);
    EXPECT_EQ (p.synthWave, 0);
    EXPECT_EQ (p.synthGainDb, 6.0f);
    // DRY_GAIN is checked within 1e-5 rather than exactly, which allows for -12.5 passing through
    // its normalised form.
    EXPECT_NEAR (p.dryGainDb, -12.5f, 1.0e-5f);
    EXPECT_EQ (p.outputGainDb, 12.0f);
    EXPECT_FALSE (p.synthEnable);
    EXPECT_FALSE (p.midiOut);
    EXPECT_FALSE (p.mpeEnable);
    EXPECT_TRUE (p.bypass);
}
} // namespace
