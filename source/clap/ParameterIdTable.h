#pragma once

#include "clap/ClapInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <unordered_map>

// The CLAP id the wrapper gave each of the processor's parameters.
using ParameterIdTable = std::unordered_map<const juce::AudioProcessorParameter*, clap_id>;

// The id of this parameter, or none when it is null or not in the table.
inline std::optional<clap_id> findParameterId (const ParameterIdTable& ids, const juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return std::nullopt;

    const auto found = ids.find (parameter);
    return found != ids.end() ? std::optional<clap_id> (found->second) : std::nullopt;
}
