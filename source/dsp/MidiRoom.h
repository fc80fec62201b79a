#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <new>

namespace DSP::Core
{
// An empty MIDI buffer with room for `bytes` bytes of events, made aside so that the buffer it is to
// replace stays as it was when the memory is not there. Throws std::bad_alloc then: the framework's
// buffer itself does not, but is left without storage while counting the room as allocated.
inline juce::MidiBuffer makeMidiRoom (int bytes)
{
    juce::MidiBuffer room;
    room.ensureSize (static_cast<size_t> (bytes));

    if (bytes > 0 && room.data.getRawDataPointer() == nullptr)
        throw std::bad_alloc();

    return room;
}
} // namespace DSP::Core
