#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The names a processor gives single MIDI notes, for the CLAP host's note-name extension. The
// framework's processor has no such question in this version, so a processor that names notes
// derives from this too; one that does not names none, as the framework's default would.
class ProcessorNoteNames
{
public:
    virtual ~ProcessorNoteNames() = default;

    // The name of the note (0..127) on the MIDI channel (1..16), or none.
    virtual std::optional<juce::String> getNameForMidiNoteNumber (int note, int midiChannel) = 0;
};
