#pragma once

#include <cstdint>

namespace DSP::Core
{
// The note tracker's state of one MIDI note: its onset count while pending, and its tracked
// pitch while sounding. All fields zero means idle.
struct NoteSlot
{
    int32_t pendingCount = 0;
    float pendingFreq = 0.0f;
    bool active = false;
    int32_t missCount = 0;
    int32_t hitCount = 0;
    bool matched = false;
    float nominalHz = 0.0f;
    float trackedHz = 0.0f;
    float lastBendSemis = 0.0f;
};
} // namespace DSP::Core
