#pragma once

#include "clap/ClapInterface.h"

#include <array>
#include <filesystem>
#include <string>

// What a CLAP host must see of Soothgage. The thirteen parameters: the ids are the 32-bit hashes
// of the parameter identifiers that hosts keep in their projects, so they may never change.
struct ExpectedParameter
{
    const char* identifier;
    clap_id id;
    const char* name;
    bool stepped;
    double defaultValue;      // normalised
    const char* defaultText;
};

inline constexpr std::array<ExpectedParameter, 13> expectedParameters { {
    { "TRACK_MODE", 1674376247u, "Tracking Mode", false, 0.5, "Normal" },
    { "SENSITIVITY", 2717364863u, "Sensitivity", false, 0.5, "50 %" },
    { "VELOCITY_SENS", 794809785u, "Velocity Sensitivity", false, 0.8, "80 %" },
    { "INPUT_GAIN", 1900926708u, "Input Gain", false, 0.5, "0.0 dB" },
    { "MIDI_OUT", 3432776976u, "MIDI Out", true, 1.0, "On" },
    { "MPE_ENABLE", 3938641248u, "MPE", true, 1.0, "On" },
    { "BEND_RANGE", 1273176727u, "Bend Range", false, 1.0 / 3.0, "+/-12 st" },
    { "SYNTH_ENABLE", 2849790982u, "Synth", true, 1.0, "On" },
    { "SYNTH_WAVE", 1107399228u, "Synth Wave", false, 0.5, "Saw" },
    { "SYNTH_GAIN", 1106922178u, "Synth Level", false, 42.0 / 54.0, "-6.0 dB" },
    { "DRY_GAIN", 650785203u, "Dry Level", false, 0.0, "Off" },
    { "OUTPUT_GAIN", 1357703165u, "Output Gain", false, 0.8, "0.0 dB" },
    { "BYPASS", 1974165736u, "Bypass", true, 0.0, "Off" },
} };

inline constexpr const char* soothgageId = "com.marrowfen.soothgage";

// The processor makes its preset folder under the user's documents as it is built, which tells from
// outside whether one was built under this home folder.
inline bool presetFolderExistsIn (const std::string& home)
{
    return std::filesystem::is_directory (std::filesystem::path (home) / "Documents/Marrowfen/Soothgage/Presets");
}

// The CLAP id of a parameter by its identifier.
inline clap_id parameterIdOf (const char* identifier)
{
    for (const auto& parameter : expectedParameters)
        if (std::string (parameter.identifier) == identifier)
            return parameter.id;

    return CLAP_INVALID_ID;
}
