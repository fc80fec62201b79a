// The host's process call: the block's audio assembled from the host's ports, its input events
// turned into MIDI and parameter values, one call of the processor, and the processor's MIDI sent
// back to the host as CLAP MIDI events.

#include "clap/ClapProcessorWrapper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
template <typename Sample>
Sample* const* channelsOf (const clap_audio_buffer& port) noexcept;

template <>
float* const* channelsOf<float> (const clap_audio_buffer& port) noexcept
{
    return port.data32;
}

template <>
double* const* channelsOf<double> (const clap_audio_buffer& port) noexcept
{
    return port.data64;
}

// The channels of one direction as the processor sees them: the ports in order, each port's
// channels in order, at most `maximumChannels` in all (a port with more channels than are left is
// cut). False, with the fault, when a port that has channels comes without them in this sample
// type, or with a null channel.
template <typename Sample, size_t capacity>
bool gatherChannels (const clap_audio_buffer* ports,
                     uint32_t portCount,
                     std::array<Sample*, capacity>& channels,
                     int& count,
                     bool& wrongSampleSize) noexcept
{
    count = 0;

    for (uint32_t port = 0; port < portCount && count < static_cast<int> (capacity); ++port)
    {
        const auto& buffer = ports[port];

        if (buffer.channel_count == 0)
            continue;

        auto* const* data = channelsOf<Sample> (buffer);

        if (data == nullptr)
        {
            wrongSampleSize = buffer.data32 != nullptr || buffer.data64 != nullptr;
            return false;
        }

        for (uint32_t channel = 0; channel < buffer.channel_count && count < static_cast<int> (capacity); ++channel)
        {
            if (data[channel] == nullptr)
                return false;

            channels[static_cast<size_t> (count++)] = data[channel];
        }
    }

    return true;
}

// Whether every port with channels carries 64-bit buffers.
bool carries64Bits (const clap_audio_buffer* ports, uint32_t count) noexcept
{
    for (uint32_t port = 0; port < count; ++port)
        if (ports[port].channel_count > 0 && ports[port].data64 == nullptr)
            return false;

    return true;
}

// Where MIDI made from a host event lands in the block's MIDI. An event that arrived out of time
// order after the block may lie before it: it goes to the start.
int positionOf (const clap_event_header& event, int sampleOffset) noexcept
{
    return static_cast<int> (std::clamp<int64_t> (static_cast<int64_t> (event.time) - sampleOffset, 0, INT_MAX));
}

// A host's note velocity as the framework scales it: 0 to 1, anything else taken to its nearest end
// (and no number as 0).
float velocityOf (double velocity) noexcept
{
    return std::isnan (velocity) ? 0.0f : static_cast<float> (std::clamp (velocity, 0.0, 1.0));
}

// A status byte that starts a message of the length MIDI 1.0 gives it: not a data byte, and not the
// start or end of a system-exclusive message (those come as their own events).
bool isShortMessageStatus (uint8_t status) noexcept
{
    return status >= 0x80 && status != 0xF0 && status != 0xF7;
}
} // namespace

// The host's input events of one call, taken in list order.
class ClapProcessorWrapper::InputEvents
{
public:
    InputEvents (ClapProcessorWrapper& owner, const clap_input_events& events)
        : wrapper (owner), list (events), count (events.size (&events))
    {
    }

    // Applies the events up to the first one whose time is not below `end`.
    void applyBefore (uint64_t end, int sampleOffset)
    {
        for (; next < count; ++next)
        {
            const auto* event = list.get (&list, next);

            if (event != nullptr && event->size >= sizeof (clap_event_header) && event->time >= end)
                return;

            wrapper.process_clap_event (event, sampleOffset);
        }
    }

    void applyRest (int sampleOffset) { applyBefore (UINT64_MAX, sampleOffset); }

private:
    ClapProcessorWrapper& wrapper;
    const clap_input_events& list;
    const uint32_t count;
    uint32_t next = 0;
};

clap_process_status ClapProcessorWrapper::process (const clap_process* p)
{
    const auto* in = p->in_events;
    const auto* out = p->out_events;

    if (in == nullptr || in->size == nullptr || in->get == nullptr || out == nullptr || out->try_push == nullptr)
    {
        if (isFirstReportOf (ProcessFault::nullEventList))
            log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.process() with a null event list");

        return CLAP_PROCESS_ERROR;
    }

    if ((p->audio_inputs == nullptr && p->audio_inputs_count > 0) || (p->audio_outputs == nullptr && p->audio_outputs_count > 0))
    {
        if (isFirstReportOf (ProcessFault::nullPortArray))
            log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.process() with a null audio port array");

        return CLAP_PROCESS_ERROR;
    }

    const auto takesDoubles = processor->supportsDoublePrecisionProcessing()
                              && carries64Bits (p->audio_inputs, p->audio_inputs_count)
                              && carries64Bits (p->audio_outputs, p->audio_outputs_count);

    return takesDoubles ? processWith<double> (*p) : processWith<float> (*p);
}

template <typename Sample>
clap_process_status ClapProcessorWrapper::processWith (const clap_process& p)
{
    std::array<Sample*, maximumChannels> outputs {}, inputs {};
    auto numOutputs = 0, numInputs = 0;
    auto wrongSampleSize = false;

    if (! gatherChannels (p.audio_outputs, p.audio_outputs_count, outputs, numOutputs, wrongSampleSize)
        || ! gatherChannels (p.audio_inputs, p.audio_inputs_count, inputs, numInputs, wrongSampleSize))
    {
        if (wrongSampleSize && isFirstReportOf (ProcessFault::wrongSampleSize))
            log (CLAP_LOG_HOST_MISBEHAVING,
                 "Host called clap_plugin.process() with audio buffers of a sample size the plugin does not process");
        else if (! wrongSampleSize && isFirstReportOf (ProcessFault::nullChannel))
            log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.process() with a null channel buffer");

        return CLAP_PROCESS_ERROR;
    }

    setBlockTransport (p.transport);
    const juce::ScopeGuard clearTransport { [this] { setBlockTransport (nullptr); } };

    sendPendingParamEvents (p.out_events);

    if (processorCapabilities != nullptr && processorCapabilities->supportsDirectProcess())
        return processorCapabilities->clap_direct_process (&p);

    const auto n = p.frames_count;
    InputEvents events (*this, *p.in_events);

    // An input channel without an output channel at its position is worked on in scratch. With
    // more of them than the scratch holds even a frame of, the processor does without them.
    auto& scratch = scratchFor<Sample>();
    const auto scratchSamples = scratch.getNumSamples();
    const auto numScratch = std::max (0, numInputs - numOutputs);

    if (numScratch > scratchSamples)
        numInputs = numOutputs;

    const auto numChannels = std::max (numOutputs, numInputs);

    // The processor takes the whole block in one call, unless the host breaks its word on the block
    // size or the scratch is shorter than the block: then in pieces that fit.
    auto piece = n;

    if (n > maximumFrames && maximumFrames > 0)
    {
        if (isFirstReportOf (ProcessFault::framesAboveMaximum))
            log (CLAP_LOG_HOST_MISBEHAVING,
                 "Host called clap_plugin.process() with " + std::to_string (n) + " frames, above the "
                     + std::to_string (maximumFrames) + " it activated the plugin for");

        piece = maximumFrames;
    }

    if (numInputs > numOutputs)
        piece = std::min (piece, static_cast<uint32_t> (scratchSamples / (numInputs - numOutputs)));

    for (uint32_t start = 0; start < n;)
    {
        const auto length = std::min (piece, n - start);
        events.applyBefore (start + length, static_cast<int> (start));

        std::array<Sample*, maximumChannels> channels {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto index = static_cast<size_t> (ch);

            if (ch < numOutputs)
            {
                auto* output = outputs[index] + start;

                // In place when the host gives one buffer for both; no input here reads as silence.
                if (ch >= numInputs)
                    std::fill_n (output, length, Sample());
                else if (inputs[index] + start != output)
                    std::memmove (output, inputs[index] + start, length * sizeof (Sample));

                channels[index] = output;
            }
            else
            {
                auto* work = scratch.getWritePointer (0) + static_cast<size_t> (ch - numOutputs) * length;
                std::memcpy (work, inputs[index] + start, length * sizeof (Sample));
                channels[index] = work;
            }
        }

        // (The framework's buffer allocates its table of channels only beyond 31 of them.)
        juce::AudioBuffer<Sample> buffer (channels.data(), numChannels, static_cast<int> (length));

        if (processor->isSuspended())
            buffer.clear();
        else
            processor->processBlock (buffer, blockMidi);

        sendBlockMidi (*p.out_events, start, length);
        start += length;
    }

    // Events from the block's end on: their MIDI waits for the next block, at its time from there.
    events.applyRest (static_cast<int> (std::min<uint32_t> (n, INT_MAX)));
    return CLAP_PROCESS_CONTINUE;
}

template <>
juce::AudioBuffer<float>& ClapProcessorWrapper::scratchFor<float>() noexcept
{
    return scratch32;
}

template <>
juce::AudioBuffer<double>& ClapProcessorWrapper::scratchFor<double>() noexcept
{
    return scratch64;
}

void ClapProcessorWrapper::sendBlockMidi (const clap_output_events& out, uint32_t start, uint32_t length) noexcept
{
    if (processorCapabilities != nullptr && processorCapabilities->supportsOutboundEvents())
    {
        processorCapabilities->addOutboundEventsToQueue (&out, blockMidi, static_cast<int> (start));
    }
    else if (processor->producesMidi())
    {
        // Positions beyond this stretch (events that came after the last block's end) go out at its
        // last frame: an output event outside the block would break the host's list.
        const auto last = static_cast<int> (length) - 1;

        for (const auto metadata : blockMidi)
        {
            if (metadata.numBytes != 3)
                continue;

            clap_event_midi event {};
            event.header.size = sizeof (event);
            event.header.time = start + static_cast<uint32_t> (std::clamp (metadata.samplePosition, 0, last));
            event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            event.header.type = CLAP_EVENT_MIDI;
            event.header.flags = 0;
            event.port_index = 0;
            std::copy_n (metadata.data, 3, event.data);
            out.try_push (&out, &event.header);
        }
    }

    if (! blockMidi.isEmpty())
        blockMidi.clear();
}

void ClapProcessorWrapper::process_clap_event (const clap_event_header* event, int sampleOffset)
{
    // An event is read only as far as the host says it reaches.
    if (event == nullptr || event->size < sizeof (clap_event_header))
        return;

    if (processorCapabilities != nullptr && processorCapabilities->supportsDirectEvent (event->space_id, event->type))
    {
        processorCapabilities->handleDirectEvent (event, sampleOffset);
        return;
    }

    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    const auto position = positionOf (*event, sampleOffset);

    switch (event->type)
    {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        {
            if (event->size < sizeof (clap_event_note))
                break;

            // Only a note on one key and channel becomes MIDI: the host's wildcards (-1) name none.
            const auto& note = *reinterpret_cast<const clap_event_note*> (event);

            if (note.key < 0 || note.key > 127 || note.channel < 0 || note.channel > 15)
                break;

            const auto velocity = velocityOf (note.velocity);
            const auto message = event->type == CLAP_EVENT_NOTE_ON ? juce::MidiMessage::noteOn (note.channel + 1, note.key, velocity)
                                                                   : juce::MidiMessage::noteOff (note.channel + 1, note.key, velocity);
            addHostMidi (message.getRawData(), static_cast<size_t> (message.getRawDataSize()), position);
            break;
        }

        case CLAP_EVENT_PARAM_VALUE:
            if (event->size >= sizeof (clap_event_param_value))
                applyHostParamValue (*reinterpret_cast<const clap_event_param_value*> (event));
            break;

        case CLAP_EVENT_PARAM_MOD:
            if (event->size >= sizeof (clap_event_param_mod))
                applyHostParamModulation (*reinterpret_cast<const clap_event_param_mod*> (event));
            break;

        case CLAP_EVENT_MIDI:
        {
            if (event->size < sizeof (clap_event_midi))
                break;

            const auto& midi = *reinterpret_cast<const clap_event_midi*> (event);

            if (isShortMessageStatus (midi.data[0]))
                addHostMidi (midi.data,
                             static_cast<size_t> (juce::MidiMessage::getMessageLengthFromFirstByte (midi.data[0])),
                             position);
            break;
        }

        case CLAP_EVENT_MIDI_SYSEX:
        {
            if (event->size < sizeof (clap_event_midi_sysex))
                break;

            const auto& sysex = *reinterpret_cast<const clap_event_midi_sysex*> (event);

            if (sysex.buffer != nullptr && sysex.size > 0)
                addHostMidi (sysex.buffer, sysex.size, position);
            break;
        }

        default:
            break;
    }
}

void ClapProcessorWrapper::addHostMidi (const uint8_t* data, size_t size, int position) noexcept
{
    // What the framework's buffer stores with each event: its position and its size.
    static constexpr size_t eventOverhead = sizeof (int32_t) + sizeof (uint16_t);

    // Activation reserves more than this; the framework's buffer never gives storage back.
    constexpr auto room = static_cast<size_t> (hostMidiBytes);
    const auto used = static_cast<size_t> (blockMidi.data.size());

    if (size > room || used + size + eventOverhead > room)
        return;

    blockMidi.addEvent (data, static_cast<int> (size), position);
}

bool ClapProcessorWrapper::isFirstReportOf (ProcessFault fault) noexcept
{
    const auto bit = 1u << static_cast<unsigned> (fault);
    return (reportedProcessFaults.fetch_or (bit) & bit) == 0;
}

void ClapProcessorWrapper::setBlockTransport (const clap_event_transport* transport) noexcept
{
    blockTransport = transport;

    if (processorProperties != nullptr)
        processorProperties->host_transport = transport;
}
