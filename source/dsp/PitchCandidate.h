#pragma once

#include <cstdint>

namespace DSP::Core
{
// One note found by an analysis frame, with its refined frequency. The note tracker marks it
// matched when it continues a sounding note.
struct PitchCandidate
{
    int32_t note = -1;
    float hz = 0.0f;
    bool matched = false;
};
} // namespace DSP::Core
