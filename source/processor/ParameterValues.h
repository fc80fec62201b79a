#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Plain (not normalised) values of the parameters in the parameter tree.
namespace ParameterValues
{
// The parameter's default.
inline float defaultOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// The current value, one atomic load. A host may send any float: a value that is not finite reads
// as the default, so that it can reach neither a gain nor a conversion to an integer.
inline float currentOf (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto value = tree.getRawParameterValue (id)->load();
    return std::isfinite (value) ? value : defaultOf (*tree.getParameter (id));
}
} // namespace ParameterValues
