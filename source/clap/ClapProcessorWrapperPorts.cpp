// The ports the host sees: the processor's buses as audio ports, its MIDI as note ports, and the
// names it gives single notes. Every answer is read from the processor when the host asks.

#include "clap/ClapProcessorWrapper.h"

#include "clap/HostText.h"
#include "clap/ProcessorNoteNames.h"

#include <cstring>

namespace
{
constexpr clap_id firstInputPortId = 0x8000;
constexpr clap_id firstOutputPortId = 1;
constexpr clap_id noteInputPortId = 0x20;
constexpr clap_id noteOutputPortId = 4;

clap_id audioPortId (bool isInput, uint32_t index) noexcept
{
    return (isInput ? firstInputPortId : firstOutputPortId) + index;
}

// The text in a name field of the host's, cut between characters to fit, the rest of the field zero.
void fillName (const juce::String& text, char (&field)[CLAP_NAME_SIZE])
{
    std::memset (field, 0, sizeof (field));
    copyHostText (text, field);
}
} // namespace

// --- Audio ports --------------------------------------------------------------------------------

uint32_t ClapProcessorWrapper::audioPortsCount (bool isInput)
{
    return static_cast<uint32_t> (processor->getBusCount (isInput));
}

bool ClapProcessorWrapper::audioPortsInfo (uint32_t index, bool isInput, clap_audio_port_info* info)
{
    const auto busIndex = static_cast<int> (index);
    const auto* bus = processor->getBus (isInput, busIndex);

    if (bus == nullptr)
        return false;

    info->id = audioPortId (isInput, index);
    fillName (bus->getName(), info->name);

    auto isMain = index == 0;

    if (isInput && processorCapabilities != nullptr)
        isMain = isMain && processorCapabilities->isInputMain (busIndex);

    info->flags = isMain ? static_cast<uint32_t> (CLAP_AUDIO_PORT_IS_MAIN) : 0u;

    if (processor->supportsDoublePrecisionProcessing())
        info->flags |= CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;

    // Input i and output i work in place on one buffer when both exist.
    info->in_place_pair = processor->getBus (! isInput, busIndex) != nullptr ? audioPortId (! isInput, index) : CLAP_INVALID_ID;

    // The default layout is the current one: init sets every bus to it and nothing changes it.
    const auto layout = bus->getDefaultLayout();
    info->channel_count = static_cast<uint32_t> (layout.size());
    info->port_type = layout == juce::AudioChannelSet::mono()     ? CLAP_PORT_MONO
                      : layout == juce::AudioChannelSet::stereo() ? CLAP_PORT_STEREO
                                                                  : nullptr; // any other layout: unspecified
    return true;
}

// --- Note ports ---------------------------------------------------------------------------------

uint32_t ClapProcessorWrapper::notePortsCount (bool isInput)
{
    return (isInput ? processor->acceptsMidi() : processor->producesMidi()) ? 1u : 0u;
}

bool ClapProcessorWrapper::notePortsInfo (uint32_t, bool isInput, clap_note_port_info* info)
{
    info->id = isInput ? noteInputPortId : noteOutputPortId;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;

    if (processor->supportsMPE())
        info->supported_dialects |= CLAP_NOTE_DIALECT_MIDI_MPE;

    if (processorCapabilities != nullptr)
    {
        if (processorCapabilities->supportsNoteDialectClap (isInput))
            info->supported_dialects |= CLAP_NOTE_DIALECT_CLAP;

        if (processorCapabilities->prefersNoteDialectClap (isInput))
            info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    }

    fillName (isInput ? "JUCE Note Input" : "JUCE Note Output", info->name);
    return true;
}

// --- Note names ---------------------------------------------------------------------------------

uint32_t ClapProcessorWrapper::noteNameCount()
{
    if (processorCapabilities != nullptr && processorCapabilities->supportsNoteName())
        return processorCapabilities->noteNameCount();

    noteNames.clear();

    if (auto* names = dynamic_cast<ProcessorNoteNames*> (processor.get()))
        for (int key = 0; key < 128; ++key)
            for (int channel = 1; channel <= 16; ++channel)
                if (const auto name = names->getNameForMidiNoteNumber (key, channel))
                    noteNames.push_back ({ *name, static_cast<int16_t> (key), static_cast<int16_t> (channel - 1) });

    return static_cast<uint32_t> (noteNames.size());
}

bool ClapProcessorWrapper::noteNameGet (uint32_t index, clap_note_name* noteName)
{
    if (processorCapabilities != nullptr && processorCapabilities->supportsNoteName())
        return processorCapabilities->noteNameGet (index, noteName);

    if (index >= noteNames.size())
        return false;

    const auto& entry = noteNames[index];
    fillName (entry.name, noteName->name);
    noteName->port = -1;
    noteName->key = entry.key;
    noteName->channel = entry.channel;
    return true;
}
