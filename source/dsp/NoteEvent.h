#pragma once

#include <cstdint>

namespace DSP::Core
{
// A note start, note end or pitch change found in the current block, stamped with the sample
// offset of the analysis frame that produced it.
struct NoteEvent
{
    // Kept as a plain integer: the MIDI conversion ignores any value it does not know.
    enum Type : int32_t
    {
        noteOn = 0,
        noteOff = 1,
        pitchBend = 2
    };

    int32_t type = noteOn;
    int32_t note = 0;
    float velocity = 0.0f;
    float bendSemitones = 0.0f;
    int32_t sampleOffset = 0;
};
} // namespace DSP::Core
