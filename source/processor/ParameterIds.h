#pragma once

// Parameter identifiers. Hosts store them in their projects and the state block carries them:
// they are a frozen contract, defined here once and never renamed.
namespace ParameterIds
{
inline constexpr const char* TRACK_MODE = "TRACK_MODE";
inline constexpr const char* SENSITIVITY = "SENSITIVITY";
inline constexpr const char* VELOCITY_SENS = "VELOCITY_SENS";
inline constexpr const char* INPUT_GAIN = "INPUT_GAIN";
inline constexpr const char* MIDI_OUT = "MIDI_OUT";
inline constexpr const char* MPE_ENABLE = "MPE_ENABLE";
inline constexpr const char* BEND_RANGE = "BEND_RANGE";
inline constexpr const char* SYNTH_ENABLE = "SYNTH_ENABLE";
inline constexpr const char* SYNTH_WAVE = "SYNTH_WAVE";
inline constexpr const char* SYNTH_GAIN = "SYNTH_GAIN";
inline constexpr const char* DRY_GAIN = "DRY_GAIN";
inline constexpr const char* OUTPUT_GAIN = "OUTPUT_GAIN";
inline constexpr const char* BYPASS = "BYPASS";

// Every identifier in the order of the parameter layout (the order hosts see).
inline constexpr const char* all[] = { TRACK_MODE,   SENSITIVITY, VELOCITY_SENS, INPUT_GAIN, MIDI_OUT,
                                       MPE_ENABLE,   BEND_RANGE,  SYNTH_ENABLE,  SYNTH_WAVE, SYNTH_GAIN,
                                       DRY_GAIN,     OUTPUT_GAIN, BYPASS };

// The version hint every parameter identifier carries.
inline constexpr int versionHint = 1;
} // namespace ParameterIds
