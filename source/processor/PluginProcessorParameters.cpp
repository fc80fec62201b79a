// The parameter layout and the reading of the parameter values once a block.

#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "ParameterText.h"
#include "ParameterValues.h"

#include <cmath>

namespace
{
// Each identifier goes out with the same version hint, so every parameter carries version 1.
juce::ParameterID parameterId (const char* id)
{
    return { id, ParameterIds::versionHint };
}

// The range is linear from minimum to maximum in steps of step. Every float parameter gets its
// text and parser from ParameterText, so values shown to the host and values typed back go through
// the same functions.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id,
                                                      const juce::String& name,
                                                      float minimum,
                                                      float maximum,
                                                      float step,
                                                      float defaultValue,
                                                      juce::String (*toText) (float, int),
                                                      float (*fromText) (const juce::String&))
{
    return std::make_unique<juce::AudioParameterFloat> (parameterId (id),
                                                        name,
                                                        juce::NormalisableRange<float> (minimum, maximum, step),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withStringFromValueFunction (toText)
                                                            .withValueFromStringFunction (fromText));
}
} // namespace

// Parameters are added in the order hosts list them. Each is found again by its identifier, not by
// its position.
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParameterIds;
    using namespace ParameterText;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Choice parameters hold their item's index as the raw value. The default 1 is "Normal" here,
    // "+/-12 st" for the bend range and "Saw" for the wave.
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId (TRACK_MODE),
                                                              "Tracking Mode",
                                                              juce::StringArray { "Fast", "Normal", "Accurate" },
                                                              1));
    // Sensitivities are stored as 0..100 percent and shown truncated. For example, 80 shows as "80
    // %".
    layout.add (makeFloat (SENSITIVITY, "Sensitivity", 0.0f, 100.0f, 1.0f, 50.0f, percentText, parseValue));
    layout.add (makeFloat (VELOCITY_SENS, "Velocity Sensitivity", 0.0f, 100.0f, 1.0f, 80.0f, percentText, parseValue));
    layout.add (makeFloat (INPUT_GAIN, "Input Gain", -24.0f, 24.0f, 0.1f, 0.0f, decibelText, parseValue));
    layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (MIDI_OUT), "MIDI Out", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (MPE_ENABLE), "MPE", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId (BEND_RANGE),
                                                              "Bend Range",
                                                              juce::StringArray { "+/-2 st", "+/-12 st", "+/-24 st", "+/-48 st" },
                                                              1));
    layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (SYNTH_ENABLE), "Synth", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId (SYNTH_WAVE),
                                                              "Synth Wave",
                                                              juce::StringArray { "Sine", "Saw", "Square" },
                                                              1));
    layout.add (makeFloat (SYNTH_GAIN, "Synth Level", -48.0f, 6.0f, 0.1f, -6.0f, decibelText, parseValue));
    // The default of -48 is the bottom of the range, which levelText shows as "Off". parseLevel
    // turns "Off" back into -48, so the dry signal starts off.
    layout.add (makeFloat (DRY_GAIN, "Dry Level", -48.0f, 6.0f, 0.1f, -48.0f, levelText, parseLevel));
    layout.add (makeFloat (OUTPUT_GAIN, "Output Gain", -48.0f, 12.0f, 0.1f, 0.0f, decibelText, parseValue));
    layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (BYPASS), "Bypass", false));

    return layout;
}

// This runs once per parameter on every block, so it reads through the cached atomics instead of
// searching the tree.
float PluginProcessor::valueOf (const char* id) const noexcept
{
    // The identifiers are single constants, so the lookup compares pointers. The tree is searched
    // by name only for a value that is not finite, which currentOf reads as the default.
    for (size_t i = 0; i < values.size(); ++i)
        if (ParameterIds::all[i] == id)
            if (const auto value = values[i]->load(); std::isfinite (value))
                return value;

    // A non-finite raw value is read again through the tree. currentOf then returns the
    // parameter's default instead of the NaN or infinity.
    return ParameterValues::currentOf (apvts, id);
}

DSP::Core::SoothgageEngine::Parameters PluginProcessor::readParameters() const
{
    using namespace ParameterIds;
    // The four ranges follow the order of the Bend Range choices.
    static constexpr int32_t bendRanges[] = { 2, 12, 24, 48 };

    // Every field below is read with one atomic load, so a parameter moved mid-read can only
    // change the fields read after it.
    const auto value = [this] (const char* id) { return valueOf (id); };

    DSP::Core::SoothgageEngine::Parameters p;
    // The raw value is the choice index (0, 1 or 2), so the cast yields the mode number directly.
    p.trackMode = static_cast<int32_t> (value (TRACK_MODE));
    // Percent becomes a fraction. For example, 50 % gives 0.5.
    p.sensitivity = value (SENSITIVITY) * 0.01f;
    p.velocitySens = value (VELOCITY_SENS) * 0.01f;
    p.inputGainDb = value (INPUT_GAIN);
    p.synthWave = static_cast<int32_t> (value (SYNTH_WAVE));
    p.synthGainDb = value (SYNTH_GAIN);
    p.dryGainDb = value (DRY_GAIN);
    p.outputGainDb = value (OUTPUT_GAIN);
    // Bool parameters read as 0 or 1, so the 0.5 threshold splits them cleanly.
    p.synthEnable = value (SYNTH_ENABLE) > 0.5f;
    p.midiOut = value (MIDI_OUT) > 0.5f;
    p.mpeEnable = value (MPE_ENABLE) > 0.5f;
    // The index is clamped before the table lookup, so no value can read outside it. For example,
    // raw 1.0 gives index 1, which is 12 semitones.
    p.bendRange = bendRanges[juce::jlimit (0, 3, static_cast<int> (value (BEND_RANGE)))];
    p.bypass = value (BYPASS) > 0.5f;
    return p;
}
