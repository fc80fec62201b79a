#pragma once

#include "ClapModule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

// The host's side of process calls: audio ports whose channel buffers the host owns, the block's
// input and output event lists and an optional transport, assembled into a clap_process record.
// A test may spoil the record (or its port records) before handing it to the plug-in.
class ProcessCall final
{
public:
    // Input and output ports of these channel counts, each channel `capacity` frames long, silent.
    explicit ProcessCall (uint32_t capacity, std::vector<uint32_t> inputChannels = { 2 }, std::vector<uint32_t> outputChannels = { 2 });

    float* input (size_t port, size_t channel) { return inputs.at (port).at (channel).data(); }
    float* output (size_t port, size_t channel) { return outputs.at (port).at (channel).data(); }
    const std::vector<float>& inputChannel (size_t port, size_t channel) const { return inputs.at (port).at (channel); }
    const std::vector<float>& outputChannel (size_t port, size_t channel) const { return outputs.at (port).at (channel); }

    // Output channel k of each port becomes the very buffer of input channel k of the same port.
    void processInPlace();

    EventList in, out;
    std::optional<clap_event_transport> transport;

    // The record of a call of `frames` frames, built afresh; valid until the next record().
    clap_process& record (uint32_t frames);
    std::vector<clap_audio_buffer>& inputPorts() { return inputRecords; }
    std::vector<clap_audio_buffer>& outputPorts() { return outputRecords; }

    // Hands the last record() to the plug-in, on whichever thread calls.
    clap_process_status process (const clap_plugin* plugin);

private:
    using Port = std::vector<std::vector<float>>;

    std::vector<Port> inputs, outputs;
    bool inPlace = false;
    std::vector<std::vector<float*>> inputPointers, outputPointers;
    std::vector<clap_audio_buffer> inputRecords, outputRecords;
    clap_process processRecord {};

    ProcessCall (const ProcessCall&) = delete;
    ProcessCall& operator= (const ProcessCall&) = delete;
};

// A host's output list with room for the events of a block that allocates nothing, so that
// allocation counts and timings see only the plug-in. Events beyond its room are refused.
class FixedOutputEvents final
{
public:
    const clap_output_events* output() const noexcept { return &record; }
    size_t size() const noexcept { return count; }
    const clap_event_header& operator[] (size_t index) const noexcept;
    void clear() noexcept { count = 0; }

private:
    static bool CLAP_ABI push (const clap_output_events* list, const clap_event_header* event);

    using Slot = std::array<uint64_t, 8>;
    std::array<Slot, 1024> slots {};
    size_t count = 0;
    clap_output_events record { this, push };
};

// An instance made active and processing as a host does it: init and activation on this thread
// (the host's main thread), start, stop and process as the host's audio thread. Deactivated (when
// active) and destroyed with the object. Throws when the plug-in refuses a step.
class ActivePlugin final
{
public:
    ActivePlugin (FakeHost& host, ClapInstance instance, double sampleRate, uint32_t maximumFrames);
    ~ActivePlugin();

    // Stops processing and deactivates, as a host does before it activates again; then activates
    // and starts processing again, or answers false and stays inactive when the plug-in refuses.
    void deactivate();
    bool activate (double sampleRate, uint32_t maximumFrames);

    const clap_plugin* get() const noexcept { return instance.get(); }
    const ClapInstance& operator*() const noexcept { return instance; }

    clap_process_status process (ProcessCall& call, uint32_t frames);
    // Hands the call's record as it stands (spoiled or not) to the plug-in.
    clap_process_status process (ProcessCall& call);

private:
    FakeHost& host;
    ClapInstance instance;
    bool active = false;
};

// One silent block processed by an active plug-in on a thread of its own, which the host takes for
// its audio thread: start, process, stop. What the plug-in pushed. Any thread may call, also while
// it waits inside a call into the plug-in (a slow state stream, say).
EventList processOneBlock (FakeHost& host, const ClapInstance& plugin, uint32_t frames = 256);
// The same, after which the host deactivates the plug-in.
EventList processOneBlockThenDeactivate (FakeHost& host, const ClapInstance& plugin, uint32_t frames = 256);

// --- Events a host hands in ---------------------------------------------------------------------

clap_event_note noteEvent (uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity);
clap_event_midi midiEvent (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
clap_event_midi_sysex sysexEvent (uint32_t time, const uint8_t* buffer, uint32_t size);

// A host's parameter value event at a time inside the block.
clap_event_param_value paramValueEventAt (uint32_t time, clap_id id, double value);

// One MIDI event the plug-in pushed: its time and bytes.
struct PushedMidi
{
    uint32_t time;
    uint8_t status, data1, data2;

    bool operator== (const PushedMidi& other) const
    {
        return time == other.time && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

void PrintTo (const PushedMidi& midi, std::ostream* out);

// The MIDI events among the pushed events, `offset` added to their times. Throws when one is not a
// MIDI event of its own size, without flags, on port 0.
std::vector<PushedMidi> pushedMidi (const EventList& out, uint32_t offset = 0);

// --- Running a whole signal through an instance -------------------------------------------------

// What a plug-in made of a signal: the output channels and the MIDI it pushed, with times counted
// from the signal's start.
struct Rendering
{
    std::vector<std::vector<float>> audio;
    std::vector<PushedMidi> midi;
};

// Processes the channels (one input and one output port of that many channels) through the
// plug-in, in blocks whose sizes cycle through `blockSizes`.
Rendering renderThrough (ActivePlugin& plugin, const std::vector<std::vector<float>>& channels, const std::vector<uint32_t>& blockSizes);

// --- State streams ------------------------------------------------------------------------------

// A state stream whose answers the test writes: read and write each call the function given.
class ScriptedStream final
{
public:
    using Read = std::function<int64_t (void* buffer, uint64_t size)>;
    using Write = std::function<int64_t (const void* buffer, uint64_t size)>;

    explicit ScriptedStream (Read onRead = {}, Write onWrite = {});

    const clap_istream* input() const noexcept { return &in; }
    const clap_ostream* output() const noexcept { return &out; }
    int calls() const noexcept { return callCount; }

    // Reads the content at most `chunk` bytes a call, then answers 0.
    static Read reading (std::vector<uint8_t> content, size_t chunk);

    // Takes at most `chunk` bytes a call into `sink`.
    static Write writingTo (std::vector<uint8_t>& sink, size_t chunk);

private:
    static int64_t CLAP_ABI read (const clap_istream*, void* buffer, uint64_t size);
    static int64_t CLAP_ABI write (const clap_ostream*, const void* buffer, uint64_t size);

    Read onRead;
    Write onWrite;
    int callCount = 0;
    clap_istream in;
    clap_ostream out;
};

// A state load from a stream that is slow to read, as from a disk. With `processBeside`, the host's
// audio thread processes one silent block of the active plug-in while the load reads (see
// processOneBlock). The load's answer, and what that block pushed.
struct SlowLoad
{
    bool loaded = false;
    EventList pushedBeside;
};

SlowLoad loadFromSlowStream (FakeHost& host, const ClapInstance& plugin, std::vector<uint8_t> block, bool processBeside);
