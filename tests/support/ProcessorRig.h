#pragma once

// Drives the real processor the way a host does: parameters through the tree, blocks of a chosen
// size, MIDI collected with positions counted from the start of the signal.

#include "processor/PluginProcessor.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace TestRig
{
struct MidiEvent
{
    int position;
    int status;
    int data1;
    int data2;

    bool operator== (const MidiEvent& other) const
    {
        return position == other.position && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

inline void PrintTo (const MidiEvent& e, std::ostream* os)
{
    *os << "{" << e.position << ": " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2 << "}";
}

inline std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& midi, int offset = 0)
{
    std::vector<MidiEvent> out;
    for (const auto metadata : midi)
    {
        const auto* d = metadata.data;
        out.push_back ({ metadata.samplePosition + offset, d[0], metadata.numBytes > 1 ? d[1] : -1, metadata.numBytes > 2 ? d[2] : -1 });
    }
    return out;
}

inline std::vector<MidiEvent> withStatus (const std::vector<MidiEvent>& events, int statusHighNibble)
{
    std::vector<MidiEvent> out;
    for (const auto& e : events)
        if ((e.status & 0xF0) == statusHighNibble)
            out.push_back (e);
    return out;
}

// Whether three MIDI bytes are a pitch wheel that bends: away from the centre.
inline bool isBend (const uint8_t* message)
{
    return (message[0] & 0xF0) == 0xE0 && (message[1] | message[2] << 7) != 8192;
}

// Note-ons proper: a note-on of velocity 0 is a note-off.
inline std::vector<MidiEvent> noteOns (const std::vector<MidiEvent>& events)
{
    std::vector<MidiEvent> out;
    for (const auto& e : withStatus (events, 0x90))
        if (e.data2 > 0)
            out.push_back (e);
    return out;
}

class ProcessorRig
{
public:
    void set (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    void prepare (double sampleRate = 44100.0, int maximumBlockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    // Runs the channels through processBlock in blocks of blockSize; the output replaces the
    // input in place. Returns the MIDI of all blocks.
    std::vector<MidiEvent> run (std::vector<std::vector<float>>& channels, size_t blockSize)
    {
        std::vector<MidiEvent> all;
        const auto length = channels.front().size();
        std::vector<float*> pointers (channels.size());

        for (size_t start = 0; start < length || (length == 0 && start == 0); start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            for (size_t ch = 0; ch < channels.size(); ++ch)
                pointers[ch] = channels[ch].data() + start;

            juce::AudioBuffer<float> buffer (pointers.data(), static_cast<int> (channels.size()), static_cast<int> (n));
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            for (const auto& e : eventsOf (midi, static_cast<int> (start)))
                all.push_back (e);

            if (length == 0)
                break;
        }

        return all;
    }

    // The same signal on both channels of a stereo block stream.
    std::vector<MidiEvent> runStereo (const std::vector<float>& signal, size_t blockSize, std::vector<std::vector<float>>* output = nullptr)
    {
        std::vector<std::vector<float>> channels { signal, signal };
        auto events = run (channels, blockSize);
        if (output != nullptr)
            *output = std::move (channels);
        return events;
    }

    PluginProcessor processor;
};
} // namespace TestRig
