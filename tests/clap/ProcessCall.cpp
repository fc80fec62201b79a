/*
 * Helpers that drive a CLAP plug-in through process calls in tests. ProcessCall owns the sample
 * storage per port and channel and builds the clap_process record that points into it, optionally
 * aliasing outputs onto inputs. ActivePlugin keeps an instance activated and processing until it
 * is deactivated, making each process call in the audio role. processOneBlock instead runs a whole
 * start, process and stop cycle on a real thread. renderThrough cuts a signal into blocks and
 * collects its audio and MIDI with times relative to the whole signal. ScriptedStream adapts
 * std::function callbacks to CLAP stream records, and FixedOutputEvents keeps pushed events in a
 * fixed number of slots.
 */
#include "ProcessCall.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>

// Each port gets count channels of capacity zeroed floats. The frames later passed to record must
// not exceed capacity, since the plug-in is handed pointers into these vectors.
ProcessCall::ProcessCall (uint32_t capacity, std::vector<uint32_t> inputChannels, std::vector<uint32_t> outputChannels)
{
    for (const auto count : inputChannels)
        inputs.emplace_back (count, std::vector<float> (capacity, 0.0f));

    for (const auto count : outputChannels)
        outputs.emplace_back (count, std::vector<float> (capacity, 0.0f));
}

void ProcessCall::processInPlace()
{
    // Takes effect at the next record call, which is where outputs are pointed at inputs.
    inPlace = true;
}

clap_process& ProcessCall::record (uint32_t frames)
{
    // Rebuilds one direction's per-channel pointer arrays and clap_audio_buffer records. With
    // sameAs, each output channel that has an input at the same port and index uses the input's
    // storage instead, which is how in-place processing is presented.
    const auto build = [] (std::vector<Port>& ports,
                           std::vector<std::vector<float*>>& pointers,
                           std::vector<clap_audio_buffer>& records,
                           const std::vector<Port>* sameAs) {
        // Cleared first, so repeated record calls do not pile up stale pointers.
        pointers.clear();
        records.clear();

        for (size_t port = 0; port < ports.size(); ++port)
        {
            auto& channels = pointers.emplace_back();

            for (size_t channel = 0; channel < ports[port].size(); ++channel)
            {
                // Example: inputs {2} and outputs {2, 1} processed in place. Both channels of
                // output port 0 alias input port 0, while output port 1 keeps its own storage
                // because there is no input port 1.
                const auto shared = sameAs != nullptr && port < sameAs->size() && channel < (*sameAs)[port].size();
                channels.push_back (shared ? const_cast<float*> ((*sameAs)[port][channel].data()) : ports[port][channel].data());
            }
        }

        // The records are made in a second pass, after every channel list is complete, because
        // pushing into a list can reallocate it and move the data that channels.data() points at.
        for (auto& channels : pointers)
            records.push_back ({ channels.data(), nullptr, static_cast<uint32_t> (channels.size()), 0, 0 });
    };

    build (inputs, inputPointers, inputRecords, nullptr);
    // Outputs are built after inputs; in-place outputs take pointers into inputs.
    build (outputs, outputPointers, outputRecords, inPlace ? &inputs : nullptr);

    processRecord = {};
    // -1 tells the plug-in that no steady time is available.
    processRecord.steady_time = -1;
    processRecord.frames_count = frames;
    // The transport is passed only when one has been set; otherwise it is null.
    processRecord.transport = transport ? &*transport : nullptr;
    processRecord.audio_inputs = inputRecords.data();
    processRecord.audio_outputs = outputRecords.data();
    processRecord.audio_inputs_count = static_cast<uint32_t> (inputRecords.size());
    processRecord.audio_outputs_count = static_cast<uint32_t> (outputRecords.size());
    processRecord.in_events = in.input();
    processRecord.out_events = out.output();
    return processRecord;
}

clap_process_status ProcessCall::process (const clap_plugin* plugin)
{
    // record must have been called first, since this only passes the stored processRecord along.
    return plugin->process (plugin, &processRecord);
}

// --- FixedOutputEvents --------------------------------------------------------------------------

const clap_event_header& FixedOutputEvents::operator[] (size_t index) const noexcept
{
    // Each slot holds a full copy of one event, so the slot's start can be read as that event's
    // header.
    return *reinterpret_cast<const clap_event_header*> (slots[index].data());
}

bool FixedOutputEvents::push (const clap_output_events* list, const clap_event_header* event)
{
    // ctx holds the FixedOutputEvents that owns this output list.
    auto& self = *static_cast<FixedOutputEvents*> (list->ctx);

    // Answers false once every slot is taken, or when the event is larger than a slot. Such an
    // event is dropped, not truncated.
    if (self.count == self.slots.size() || event->size > sizeof (Slot))
        return false;

    // Copies only event->size bytes, then advances count.
    std::memcpy (self.slots[self.count++].data(), event, event->size);
    return true;
}

// --- ActivePlugin -------------------------------------------------------------------------------

ActivePlugin::ActivePlugin (FakeHost& hostToUse, ClapInstance instanceToRun, double sampleRate, uint32_t maximumFrames)
    : host (hostToUse), instance (std::move (instanceToRun))
{
    // Both init and activate have to succeed. Any failure, or an empty instance, throws, so a test
    // cannot go on with a half-prepared plug-in.
    if (! instance || ! instance->init (instance.get()) || ! activate (sampleRate, maximumFrames))
        throw std::runtime_error ("the plug-in could not be made active");
}

ActivePlugin::~ActivePlugin()
{
    // Leaves the plug-in deactivated at the end of a test; this does nothing when it is not
    // active.
    deactivate();
}

void ActivePlugin::deactivate()
{
    if (! active)
        return;

    // stop_processing is called in the audio role so it is not reported as on the wrong thread;
    // deactivate is called back in the default role.
    host.pretend (FakeHost::Role::audio);
    instance->stop_processing (instance.get());
    host.stopPretending();
    instance->deactivate (instance.get());
    active = false;
}

EventList processOneBlock (FakeHost& host, const ClapInstance& plugin, uint32_t frames)
{
    // frames is passed as the capacity and also used as the block length.
    ProcessCall call (frames);
    call.record (frames);
    clap_process_status status = CLAP_PROCESS_ERROR;

    // A real thread is registered as the audio thread, unlike ActivePlugin, which only pretends
    // the role. Start, process and stop all run on that thread.
    std::thread audio ([&] {
        host.setAudioThread (std::this_thread::get_id());

        // The block is processed only when start succeeds; otherwise status stays
        // CLAP_PROCESS_ERROR and the check below throws.
        if (plugin->start_processing (plugin.get()))
        {
            status = call.process (plugin.get());
            plugin->stop_processing (plugin.get());
        }
    });
    // join makes the status and the output events written on that thread visible here before they
    // are read.
    audio.join();

    // A later thread may be given the finished one's id.
    host.setAudioThread ({});

    // Only CONTINUE counts as success; every other status throws.
    if (status != CLAP_PROCESS_CONTINUE)
        throw std::runtime_error ("the plug-in would not process the block");

    EventList pushed;

    // Each pushed event is copied out, because call and its output storage are destroyed on
    // return.
    for (size_t index = 0; index < call.out.size(); ++index)
        pushed.push (call.out[index]);

    return pushed;
}

EventList processOneBlockThenDeactivate (FakeHost& host, const ClapInstance& plugin, uint32_t frames)
{
    auto pushed = processOneBlock (host, plugin, frames);
    // processOneBlock only succeeds on an active plug-in, so this deactivate follows an
    // activation.
    plugin->deactivate (plugin.get());
    return pushed;
}

bool ActivePlugin::activate (double sampleRate, uint32_t maximumFrames)
{
    // The minimum frame count is fixed at 1, so any block size up to maximumFrames is allowed.
    if (! instance->activate (instance.get(), sampleRate, 1, maximumFrames))
        return false;

    host.pretend (FakeHost::Role::audio);
    const auto started = instance->start_processing (instance.get());
    host.stopPretending();
    active = true;

    // A refused start throws, while a refused activate answers false.
    if (! started)
        throw std::runtime_error ("the plug-in would not start processing");

    return true;
}

clap_process_status ActivePlugin::process (ProcessCall& call, uint32_t frames)
{
    // Rebuilds the record for this frame count, then processes it in the audio role.
    call.record (frames);
    return process (call);
}

clap_process_status ActivePlugin::process (ProcessCall& call)
{
    host.pretend (FakeHost::Role::audio);
    // Reuses the last record exactly as it was built; the other overload is for a new frame count.
    const auto status = call.process (instance.get());
    host.stopPretending();
    return status;
}

// --- Events -------------------------------------------------------------------------------------

clap_event_note noteEvent (uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity)
{
    clap_event_note event {};
    // Header fields in order: size, time, space, type and flags.
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    // -1 leaves the note without a specific id.
    event.note_id = -1;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

clap_event_midi midiEvent (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

clap_event_midi_sysex sysexEvent (uint32_t time, const uint8_t* buffer, uint32_t size)
{
    clap_event_midi_sysex event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0 };
    event.port_index = 0;
    // The event only points to buffer, so the caller must keep those bytes alive until the plug-in
    // has read the event.
    event.buffer = buffer;
    event.size = size;
    return event;
}

clap_event_param_value paramValueEventAt (uint32_t time, clap_id id, double value)
{
    // paramValueEvent builds the rest; only the time within the block changes here.
    auto event = paramValueEvent (id, value);
    event.header.time = time;
    return event;
}

// Prints the status in hex and the data bytes in decimal for gtest failures. Time 12, status 0x90
// and data 60, 100 print as {12: 90 60 100}.
void PrintTo (const PushedMidi& midi, std::ostream* out)
{
    *out << "{" << midi.time << ": " << std::hex << int { midi.status } << std::dec << " " << int { midi.data1 } << " "
         << int { midi.data2 } << "}";
}

std::vector<PushedMidi> pushedMidi (const EventList& out, uint32_t offset)
{
    std::vector<PushedMidi> result;

    for (size_t index = 0; index < out.size(); ++index)
    {
        const auto& header = out[index];

        // Events outside the core space, or of another type, are skipped silently.
        if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_MIDI)
            continue;

        const auto& midi = reinterpret_cast<const clap_event_midi&> (header);

        // A MIDI event with any other size, flags or port fails the test rather than being
        // skipped.
        if (header.size != sizeof (clap_event_midi) || header.flags != 0 || midi.port_index != 0)
            throw std::runtime_error ("the plug-in pushed a MIDI event of another size, flags or port");

        // offset turns a block-relative time into a signal-relative one: an event at 5 in a block
        // starting at frame 1024 becomes 1029.
        result.push_back ({ header.time + offset, midi.data[0], midi.data[1], midi.data[2] });
    }

    return result;
}

// --- Rendering ----------------------------------------------------------------------------------

Rendering renderThrough (ActivePlugin& plugin, const std::vector<std::vector<float>>& channels, const std::vector<uint32_t>& blockSizes)
{
    // Every channel is taken to have the first channel's length. Both channels and blockSizes must
    // be non-empty, since front and max_element need an element.
    const auto length = channels.front().size();
    const auto largest = *std::max_element (blockSizes.begin(), blockSizes.end());
    const auto numChannels = static_cast<uint32_t> (channels.size());
    // Storage is sized for the largest block, with one input port and one output port, each
    // carrying the signal's channel count.
    ProcessCall call (largest, { numChannels }, { numChannels });

    Rendering rendering;
    rendering.audio.assign (channels.size(), std::vector<float> (length));

    size_t start = 0;

    for (size_t block = 0; start < length; ++block)
    {
        // Block sizes repeat in turn, and the last block is cut to what remains: sizes {100, 300}
        // over 500 frames give 100, 300 and 100.
        const auto frames = static_cast<uint32_t> (std::min<size_t> (blockSizes[block % blockSizes.size()], length - start));

        for (uint32_t ch = 0; ch < numChannels; ++ch)
            std::copy_n (channels[ch].begin() + static_cast<std::ptrdiff_t> (start), frames, call.input (0, ch));

        // Events pushed in the previous block are dropped, so each block's MIDI is collected once.
        call.out.clear();

        if (plugin.process (call, frames) != CLAP_PROCESS_CONTINUE)
            throw std::runtime_error ("the plug-in refused a block");

        for (uint32_t ch = 0; ch < numChannels; ++ch)
            std::copy_n (call.output (0, ch), frames, rendering.audio[ch].begin() + static_cast<std::ptrdiff_t> (start));

        for (const auto& midi : pushedMidi (call.out, static_cast<uint32_t> (start)))
            rendering.midi.push_back (midi);

        start += frames;
    }

    return rendering;
}

// --- ScriptedStream -----------------------------------------------------------------------------

ScriptedStream::ScriptedStream (Read readFunction, Write writeFunction)
    : onRead (std::move (readFunction)), onWrite (std::move (writeFunction)), in { this, read }, out { this, write }
{
}

ScriptedStream::Read ScriptedStream::reading (std::vector<uint8_t> content, size_t chunk)
{
    // source and position are shared, so copies of the returned function keep one read position.
    auto source = std::make_shared<std::vector<uint8_t>> (std::move (content));
    auto position = std::make_shared<size_t> (0);

    return [source, position, chunk] (void* buffer, uint64_t size) -> int64_t {
        // Returns at most chunk bytes per call and 0 at the end. For example, 10000 bytes read
        // with chunk 4096 and large buffers give 4096, 4096, 1808, then 0.
        const auto count = std::min ({ static_cast<size_t> (size), chunk, source->size() - *position });
        std::memcpy (buffer, source->data() + *position, count);
        *position += count;
        return static_cast<int64_t> (count);
    };
}

ScriptedStream::Write ScriptedStream::writingTo (std::vector<uint8_t>& sink, size_t chunk)
{
    return [&sink, chunk] (const void* buffer, uint64_t size) -> int64_t {
        // Accepts at most chunk bytes per call and reports that count, so callers have to loop.
        // sink must outlive the function.
        const auto count = std::min (static_cast<size_t> (size), chunk);
        const auto* first = static_cast<const uint8_t*> (buffer);
        sink.insert (sink.end(), first, first + count);
        return static_cast<int64_t> (count);
    };
}

int64_t ScriptedStream::read (const clap_istream* stream, void* buffer, uint64_t size)
{
    auto& self = *static_cast<ScriptedStream*> (stream->ctx);
    // callCount counts every read and write made through this stream.
    ++self.callCount;
    return self.onRead (buffer, size);
}

int64_t ScriptedStream::write (const clap_ostream* stream, const void* buffer, uint64_t size)
{
    auto& self = *static_cast<ScriptedStream*> (stream->ctx);
    ++self.callCount;
    return self.onWrite (buffer, size);
}

SlowLoad loadFromSlowStream (FakeHost& host, const ClapInstance& plugin, std::vector<uint8_t> block, bool processBeside)
{
    SlowLoad result;
    auto read = ScriptedStream::reading (std::move (block), 4096);
    // started makes sure that only the first read processes a block.
    auto started = false;

    ScriptedStream stream ([&] (void* buffer, uint64_t size) {
        // With processBeside set, a whole block is processed on another thread during the first
        // read, while the state load is still in the middle of its reads.
        if (processBeside && ! std::exchange (started, true))
            result.pushedBeside = processOneBlock (host, plugin);

        return read (buffer, size);
    });

    // The load runs on the calling thread; pushedBeside holds the events from the block processed
    // during it.
    result.loaded = plugin.state().load (plugin.get(), stream.input());
    return result;
}
