// The built Soothgage.clap processing blocks: host notes, MIDI and parameter values inside a block,
// events after its end, the host's buffers in every layout, and hostile process calls, which must
// be refused or survived without reading or writing outside what the host gave.

#include "ClapModule.h"
#include "ExpectedPlugin.h"
#include "ProcessCall.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Midi = std::vector<PushedMidi>;

// Drives freshly activated instances of the built plugin through hand-built process calls and
// checks three things: the MIDI pushed to the output list, the audio left in the buffers, and the
// messages the fake host logs. The fixture offers the host's params extension before any instance
// exists. Each test or case asks activePlugin for its own instance, so no state carries over from
// one case to the next. ProcessCall holds the buffers, the input and output event lists and the
// clap_process record. hostileCalls lists damaged records along with the status, log and MIDI each
// one must produce, and one test runs them all.
class ClapProcessTest : public ::testing::Test
{
protected:
    // This is done in the constructor, before any test body calls activePlugin, so every instance
    // this fixture creates can find the host's params interface.
    ClapProcessTest() { host.offer (CLAP_EXT_PARAMS, &host.params); }

    // Each call creates a new instance from the same module and host, so a loop can start each
    // case from untouched state. The defaults of 44100 Hz and 512 frames are the activation limits
    // that the frame-count message below refers to.
    std::unique_ptr<ActivePlugin> activePlugin (double sampleRate = 44100.0, uint32_t maximumFrames = 512)
    {
        return std::make_unique<ActivePlugin> (host, ClapInstance { module.create (host, soothgageId) }, sampleRate, maximumFrames);
    }

    // A 440 Hz tone on every input channel.
    static void fillWithTone (ProcessCall& call, const std::vector<uint32_t>& inputChannels, uint32_t frames)
    {
        // The tone is always made at 44100 Hz, whatever rate the instance runs at. The same
        // samples go to every channel, so one channel's snapshot stands for all of them. Each
        // buffer must hold at least frames samples, and an empty channel list copies nothing.
        const auto tone = TestSignals::tone (44100.0, frames, 440.0, 0.3f);

        for (size_t port = 0; port < inputChannels.size(); ++port)
            for (size_t channel = 0; channel < inputChannels[port]; ++channel)
                std::copy (tone.begin(), tone.end(), call.input (port, channel));
    }

    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
};

template <typename Event>
void pushAll (EventList& list, const std::vector<Event>& events)
{
    // Only the header is handed to the list, so each event is passed as the record its header
    // begins.
    for (const auto& event : events)
        list.push (event.header);
}
} // namespace

TEST_F (ClapProcessTest, HostNotesAndMidiReachTheBlockAtTheirTimesAndThreeByteMessagesComeBackOut)
{
    const auto plugin = activePlugin();
    ProcessCall call (512);

    // Velocity 1.0 becomes 127 and 0.5 becomes 64, while key and channel carry over. The note-on
    // at 100 on channel 0 comes back as 0x90 60 127, the note-off at 400 on channel 2 as 0x82 61
    // 64, and the controller comes back exactly as sent.
    const auto on = noteEvent (CLAP_EVENT_NOTE_ON, 100, 0, 60, 1.0);
    const auto controller = midiEvent (200, 0xB0, 7, 100);
    const auto programChange = midiEvent (300, 0xC5, 5, 0); // two bytes: not sent back
    const auto off = noteEvent (CLAP_EVENT_NOTE_OFF, 400, 2, 61, 0.5);

    for (const auto* event : { &on.header, &controller.header, &programChange.header, &off.header })
        call.in.push (*event);

    ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (pushedMidi (call.out), (Midi { { 100, 0x90, 60, 127 }, { 200, 0xB0, 7, 100 }, { 400, 0x82, 61, 64 } }));
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapProcessTest, EventsFromTheBlocksEndOnArriveInTheNextBlock)
{
    struct Case
    {
        const char* name;
        uint32_t firstFrames;
        std::vector<uint32_t> times; // of note-ons of keys 60, 61, ... in list order
        Midi first, second;
    };

    // The first block ends at frame 256, so a note at 300 moves to 300 - 256 = 44 in the next
    // block, and one at 600 moves to 344. With a first block of 0 frames nothing comes out, and
    // times 5 and 7 keep their values in the next block.
    const Case cases[] = {
        { "after the end", 256, { 10, 300, 600 }, { { 10, 0x90, 60, 127 } }, { { 44, 0x90, 61, 127 }, { 344, 0x90, 62, 127 } } },
        // An earlier time after a late one is also late, and lands at the next block's start.
        { "out of order after a late one", 256, { 10, 300, 20 }, { { 10, 0x90, 60, 127 } }, { { 0, 0x90, 62, 127 }, { 44, 0x90, 61, 127 } } },
        { "in a block of no frames", 0, { 5, 7 }, {}, { { 5, 0x90, 60, 127 }, { 7, 0x90, 61, 127 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plugin = activePlugin();
        ProcessCall call (512);

        // Keys follow list order (60 for the first time, 61 for the second, and so on), so the
        // expected MIDI shows which event ended up where.
        for (size_t index = 0; index < c.times.size(); ++index)
            call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, c.times[index], 0, static_cast<int16_t> (60 + index), 1.0).header);

        ASSERT_EQ (plugin->process (call, c.firstFrames), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (pushedMidi (call.out), c.first);

        // Both lists are cleared before the second block, so it sees only what the plugin held
        // back, not the events pushed for the first block.
        call.in.clear();
        call.out.clear();
        ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (pushedMidi (call.out), c.second);
    }
}

TEST_F (ClapProcessTest, AParameterValueLateInTheBlockTakesEffectForTheWholeBlockAndIsNotEchoed)
{
    const auto plugin = activePlugin();
    ProcessCall call (512);
    fillWithTone (call, { 2 }, 512);
    // A copy of the input taken before processing, compared below against both output channels.
    const auto input = call.inputChannel (0, 0);

    call.in.push (paramValueEventAt (500, parameterIdOf ("BYPASS"), 1.0).header);
    ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);

    // Bypassed from the first frame: the audio passes untouched, and the notes are silenced once,
    // on every channel since MPE is on.
    EXPECT_EQ (call.outputChannel (0, 0), input);
    EXPECT_EQ (call.outputChannel (0, 1), input);

    // Sixteen control changes, statuses 0xB0 to 0xBF, each with controller 0x7B and value 0, all
    // at time 0.
    Midi allNotesOff;
    for (uint8_t channel = 0; channel < 16; ++channel)
        allNotesOff.push_back ({ 0, static_cast<uint8_t> (0xB0 | channel), 0x7B, 0 });

    EXPECT_EQ (pushedMidi (call.out), allNotesOff);
    EXPECT_EQ (call.out.size(), allNotesOff.size()) << "the host's own value came back";
}

TEST_F (ClapProcessTest, TheHostsInputBuffersAreNeverWrittenAndInPlaceBuffersGiveTheSameResult)
{
    struct Layout
    {
        const char* name;
        std::vector<uint32_t> inputs, outputs;
    };

    // Each layout runs in its own instance and covers a different mismatch: more inputs than
    // outputs, fewer output channels, no output port, or two input ports.
    const Layout layouts[] = {
        { "stereo in, stereo out", { 2 }, { 2 } },   { "stereo in, no output port", { 2 }, {} },
        { "eight in, stereo out", { 8 }, { 2 } },    { "stereo in, mono out", { 2 }, { 1 } },
        { "two stereo inputs, one output", { 2, 2 }, { 2 } },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const auto plugin = activePlugin();
        ProcessCall call (512, layout.inputs, layout.outputs);

        // Three blocks in a row with the input refilled before each, so a write into the host's
        // input buffers shows up in whichever block it happens.
        for (int block = 0; block < 3; ++block)
        {
            fillWithTone (call, layout.inputs, 512);
            // One snapshot serves for every input channel because fillWithTone wrote the same tone
            // to each of them.
            const auto before = call.inputChannel (0, 0);
            ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);

            for (size_t port = 0; port < layout.inputs.size(); ++port)
                for (size_t channel = 0; channel < layout.inputs[port]; ++channel)
                    ASSERT_EQ (call.inputChannel (port, channel), before) << "port " << port << " channel " << channel;
        }
    }

    // One buffer for input and output: processed in it, exactly as with two.
    const auto separate = activePlugin();
    // Two separate instances fed the same blocks, so their state moves in step and their outputs
    // can be compared block for block.
    const auto inPlace = activePlugin();
    ProcessCall apart (512), shared (512);
    // From here on, shared uses the same memory for input and output, so after processing its
    // input channel holds the output.
    shared.processInPlace();

    for (int block = 0; block < 8; ++block)
    {
        fillWithTone (apart, { 2 }, 512);
        fillWithTone (shared, { 2 }, 512);
        ASSERT_EQ (separate->process (apart, 512), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ (inPlace->process (shared, 512), CLAP_PROCESS_CONTINUE);
        // shared's input is read as its output here, since the two are one buffer.
        ASSERT_EQ (shared.inputChannel (0, 0), apart.outputChannel (0, 0)) << "block " << block;
        ASSERT_EQ (shared.inputChannel (0, 1), apart.outputChannel (0, 1)) << "block " << block;
    }
}

TEST_F (ClapProcessTest, InputChannelsTheHostDoesNotGiveReadAsSilence)
{
    struct Layout
    {
        const char* name;
        std::vector<uint32_t> inputs;
        size_t firstSilentOutput;
    };

    // With no input port, both outputs must be silent. With a mono input, only the second output
    // has no source and must be zero.
    const Layout layouts[] = { { "no input port", {}, 0 }, { "mono input, stereo output", { 1 }, 1 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const auto plugin = activePlugin();
        ProcessCall call (512, layout.inputs, { 2 });
        fillWithTone (call, layout.inputs, 512);

        // The dry signal at full level, and whatever the host left in its output buffers.
        call.in.push (paramValueEvent (parameterIdOf ("DRY_GAIN"), 1.0).header);
        // Prefilled at 0.5, so any output the plugin leaves unwritten shows as non-zero.
        std::fill_n (call.output (0, 0), 512, 0.5f);
        std::fill_n (call.output (0, 1), 512, 0.5f);

        ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);

        for (size_t channel = layout.firstSilentOutput; channel < 2; ++channel)
            EXPECT_EQ (call.outputChannel (0, channel), std::vector<float> (512, 0.0f)) << "channel " << channel;
    }
}

namespace
{
// An input list with a hole: its second event is null.
struct ListWithHole
{
    EventList events;
    // ctx is this, so the struct must keep its address. It is made with make_shared and only the
    // pointer is copied into the lambda.
    clap_input_events record { this, size, get };

    static uint32_t CLAP_ABI size (const clap_input_events*) { return 3; }

    static const clap_event_header* CLAP_ABI get (const clap_input_events* list, uint32_t index)
    {
        const auto& self = *static_cast<const ListWithHole*> (list->ctx);
        // size reports three entries: index 0 gives the first event, index 1 gives null, and index
        // 2 gives the second event. That is why the expected MIDI holds the notes at 10 and 20.
        return index == 1 ? nullptr : &self.events[index == 0 ? 0 : 1];
    }
};

// An event of `size` bytes that claims to be of the given type: what lies beyond is not the host's.
clap_event_header shortEvent (uint16_t type, uint32_t size)
{
    // Fields in order: size, time 0, core space, type, flags 0.
    return { size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}

struct HostileCall
{
    const char* name;
    // Spoils the call's fresh record (and may add input events).
    std::function<void (ProcessCall&, clap_process&)> spoil;
    // The defaults describe a call that gets processed: status continue, no expected log message,
    // MIDI unchecked while midi is empty, 512 frames, and one stereo port each way.
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    std::vector<std::string> log {};
    std::optional<Midi> midi {};
    uint32_t frames = 512;
    std::vector<uint32_t> inputs { 2 }, outputs { 2 };
};

// Each text must appear word for word in the host's log. tooManyFrames names 2048 and 512 because
// the cases below pass 2048 frames to an instance activated with the default 512.
const std::string nullEventList = "Host called clap_plugin.process() with a null event list";
const std::string nullPortArray = "Host called clap_plugin.process() with a null audio port array";
const std::string nullChannel = "Host called clap_plugin.process() with a null channel buffer";
const std::string wrongSampleSize = "Host called clap_plugin.process() with audio buffers of a sample size the plugin does not process";
const std::string tooManyFrames = "Host called clap_plugin.process() with 2048 frames, above the 512 it activated the plugin for";

std::vector<HostileCall> hostileCalls()
{
    // Claims one event but has no get function. It is static, so the pointer stays valid for every
    // later call.
    static const clap_input_events inputWithoutGet { nullptr, [] (const clap_input_events*) { return 1u; }, nullptr };
    static const clap_output_events outputWithoutPush { nullptr, nullptr };
    static const uint8_t threeBytes[] = { 0xF0, 0x01, 0x02 }; // no end: a reader that trusts the size runs off it
    // Two channels of 2048 zeros, enough for the largest frame count used. They are static so
    // data64 can still point at them after hostileCalls returns.
    static double doubles[2][2048] {};
    static double* doubleChannels[] = { doubles[0], doubles[1] };
    // Held by shared_ptr and captured by value, so the list and its record stay alive as long as
    // the returned case does.
    const auto hole = std::make_shared<ListWithHole>();
    hole->events.push (noteEvent (CLAP_EVENT_NOTE_ON, 10, 0, 60, 1.0).header);
    hole->events.push (noteEvent (CLAP_EVENT_NOTE_ON, 20, 0, 61, 1.0).header);

    // Every noteOn has velocity 1.0, so any note that gets through comes back with 127.
    const auto noteOn = [] (uint32_t time, int16_t channel, int16_t key) { return noteEvent (CLAP_EVENT_NOTE_ON, time, channel, key, 1.0); };

    return {
        { "no input events", [] (ProcessCall&, clap_process& p) { p.in_events = nullptr; }, CLAP_PROCESS_ERROR, { nullEventList } },
        { "no output events", [] (ProcessCall&, clap_process& p) { p.out_events = nullptr; }, CLAP_PROCESS_ERROR, { nullEventList } },
        { "input events without get", [] (ProcessCall&, clap_process& p) { p.in_events = &inputWithoutGet; }, CLAP_PROCESS_ERROR, { nullEventList } },
        { "output events without try_push", [] (ProcessCall&, clap_process& p) { p.out_events = &outputWithoutPush; }, CLAP_PROCESS_ERROR, { nullEventList } },
        { "a count of input ports without them", [] (ProcessCall&, clap_process& p) { p.audio_inputs = nullptr; }, CLAP_PROCESS_ERROR, { nullPortArray } },
        { "a count of output ports without them", [] (ProcessCall&, clap_process& p) { p.audio_outputs = nullptr; }, CLAP_PROCESS_ERROR, { nullPortArray } },
        { "a port's channels missing", [] (ProcessCall& call, clap_process&) { call.inputPorts()[0].data32 = nullptr; }, CLAP_PROCESS_ERROR, { nullChannel } },
        { "one null channel", [] (ProcessCall& call, clap_process&) { call.outputPorts()[0].data32[1] = nullptr; }, CLAP_PROCESS_ERROR, { nullChannel } },
        { "64-bit buffers only",
          [] (ProcessCall& call, clap_process&) {
              call.inputPorts()[0].data32 = nullptr;
              call.inputPorts()[0].data64 = doubleChannels;
          },
          CLAP_PROCESS_ERROR,
          { wrongSampleSize } },
        { "no ports at all",
          [] (ProcessCall&, clap_process& p) {
              // Null arrays with counts of zero make a consistent empty call, so it is processed
              // without any log message.
              p.audio_inputs = p.audio_outputs = nullptr;
              p.audio_inputs_count = p.audio_outputs_count = 0;
          } },
        { "a port without channels or buffers", [] (ProcessCall& call, clap_process&) { call.inputPorts()[0] = {}; } },
        { "one channel each", [] (ProcessCall&, clap_process&) {}, CLAP_PROCESS_CONTINUE, {}, {}, 512, { 1 }, { 1 } },
        { "eight channels each", [] (ProcessCall&, clap_process&) {}, CLAP_PROCESS_CONTINUE, {}, {}, 512, { 8 }, { 8 } },
        // The second ports claim far more channels than their arrays hold: only the 28 that still
        // fit in the tables may be read.
        { "ports beyond the tables",
          [] (ProcessCall& call, clap_process&) { call.inputPorts()[1].channel_count = call.outputPorts()[1].channel_count = 1000000; },
          CLAP_PROCESS_CONTINUE,
          {},
          {},
          512,
          { 100, 100 },
          { 100, 100 } },
        { "no frames", [] (ProcessCall&, clap_process&) {}, CLAP_PROCESS_CONTINUE, {}, Midi {}, 0 },
        { "more frames than activated for", [] (ProcessCall&, clap_process&) {}, CLAP_PROCESS_CONTINUE, { tooManyFrames }, {}, 2048 },
        { "more frames, more inputs than outputs", [] (ProcessCall&, clap_process&) {}, CLAP_PROCESS_CONTINUE, { tooManyFrames }, {}, 2048, { 8 }, { 2 } },
        { "events out of time order",
          [noteOn] (ProcessCall& call, clap_process&) { pushAll (call.in, std::vector { noteOn (300, 0, 62), noteOn (100, 0, 60), noteOn (200, 0, 61) }); },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi { { 100, 0x90, 60, 127 }, { 200, 0x90, 61, 127 }, { 300, 0x90, 62, 127 } } },
        { "unknown event spaces and types",
          [noteOn] (ProcessCall& call, clap_process&) {
              // A note-on in a space other than the core space must be ignored, as must the other
              // note types, the MIDI 2 event and the transport below; the expected MIDI is
              // therefore empty.
              auto foreign = noteOn (1, 0, 60);
              foreign.header.space_id = 9;
              call.in.push (foreign.header);

              for (const int type : std::initializer_list<int> { CLAP_EVENT_NOTE_CHOKE, CLAP_EVENT_NOTE_END, CLAP_EVENT_NOTE_EXPRESSION, 99 })
              {
                  auto other = noteOn (2, 0, 60);
                  other.header.type = static_cast<uint16_t> (type);
                  call.in.push (other.header);
              }

              clap_event_midi2 midi2 {};
              midi2.header = { sizeof (midi2), 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI2, 0 };
              midi2.data[0] = 0x40903c00;
              call.in.push (midi2.header);

              clap_event_transport transport {};
              transport.header = { sizeof (transport), 4, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
              call.in.push (transport.header);
          },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi {} },
        { "events shorter than their records",
          [] (ProcessCall& call, clap_process&) {
              for (const int type : std::initializer_list<int> { CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF, CLAP_EVENT_MIDI, CLAP_EVENT_MIDI_SYSEX, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_MOD })
              {
                  // Each header claims only its own size, so the body its type implies is not part
                  // of the event.
                  auto event = shortEvent (static_cast<uint16_t> (type), sizeof (clap_event_header));
                  call.in.push (event);
              }

              // Claims a size smaller than its own header.
              std::vector<uint8_t> tiny (4);
              const auto header = shortEvent (CLAP_EVENT_NOTE_ON, 4);
              std::memcpy (tiny.data(), &header, 4);
              call.in.push (*reinterpret_cast<const clap_event_header*> (tiny.data()));
          },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi {} },
        { "notes outside the keys and channels",
          [noteOn] (ProcessCall& call, clap_process&) {
              // Keys -1, 128 and 32767 lie outside 0..127, and channels -1 and 16 lie outside
              // 0..15; none of these may come back as MIDI. The note-off with -1 for both channel
              // and key produces nothing either.
              pushAll (call.in, std::vector { noteOn (1, 0, -1), noteOn (2, 0, 128), noteOn (3, -1, 60), noteOn (4, 16, 60), noteOn (5, 0, 32767) });
              auto off = noteEvent (CLAP_EVENT_NOTE_OFF, 6, -1, -1, 0.0);
              call.in.push (off.header);
          },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi {} },
        { "velocities that are no velocities",
          [] (ProcessCall& call, clap_process&) {
              // NaN and -3.0 come back as velocity 0, and HUGE_VAL comes back as 127.
              pushAll (call.in, std::vector { noteEvent (CLAP_EVENT_NOTE_ON, 1, 0, 60, std::nan ("")), noteEvent (CLAP_EVENT_NOTE_ON, 2, 0, 61, -3.0),
                                              noteEvent (CLAP_EVENT_NOTE_ON, 3, 0, 62, HUGE_VAL) });
          },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi { { 1, 0x90, 60, 0 }, { 2, 0x90, 61, 0 }, { 3, 0x90, 62, 127 } } },
        { "MIDI without a status byte",
          [] (ProcessCall& call, clap_process&) { pushAll (call.in, std::vector { midiEvent (1, 0x40, 1, 2), midiEvent (2, 0xF0, 1, 2), midiEvent (3, 0xF7, 1, 2) }); },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi {} },
        { "system-exclusive messages without bytes",
          [] (ProcessCall& call, clap_process&) {
              // Covers null data with a size, a size of zero, and sizes far beyond the three bytes
              // given; the expected MIDI is empty for all of them.
              pushAll (call.in, std::vector { sysexEvent (1, nullptr, 16), sysexEvent (2, threeBytes, 0), sysexEvent (3, threeBytes, 0x7FFFFFFF), sysexEvent (4, threeBytes, 0xFFFFFFFF) });
          },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi {} },
        { "a null event in the list",
          [hole] (ProcessCall&, clap_process& p) { p.in_events = &hole->record; },
          CLAP_PROCESS_CONTINUE,
          {},
          Midi { { 10, 0x90, 60, 127 }, { 20, 0x90, 61, 127 } } },
    };
}
} // namespace

TEST_F (ClapProcessTest, HostileProcessCallsAreRefusedOnceReportedOrSurvived)
{
    for (const auto& c : hostileCalls())
    {
        SCOPED_TRACE (c.name);
        host.clearLog();
        const auto plugin = activePlugin();
        // Buffers always hold at least 512 frames, and 2048 for the oversized cases, so the frame
        // count in the record never exceeds the buffers behind it.
        ProcessCall call (std::max (c.frames, 512u), c.inputs, c.outputs);
        fillWithTone (call, c.inputs, std::max (c.frames, 512u));

        // Twice: a fault is reported the first time only.
        for (int time = 0; time < 2; ++time)
        {
            call.in.clear();
            call.out.clear();
            // record builds a fresh clap_process for the case's frame count, and spoil then
            // damages it, on each of the two passes.
            c.spoil (call, call.record (c.frames));
            ASSERT_EQ (plugin->process (call), c.status);
        }

        // Two calls are made, yet the log must equal the case's list exactly.
        EXPECT_EQ (host.messages(), c.log);

        // Checked after the second pass only, since both lists are cleared before each pass.
        if (c.midi)
            EXPECT_EQ (pushedMidi (call.out), *c.midi);

        // And the instance goes on as before.
        ProcessCall sound (512);
        fillWithTone (sound, { 2 }, 512);
        ASSERT_EQ (plugin->process (sound, 512), CLAP_PROCESS_CONTINUE);

        for (const auto sample : sound.outputChannel (0, 0))
            ASSERT_TRUE (std::isfinite (sample));
    }
}

TEST_F (ClapProcessTest, AFloodOfHostEventsIsCutAtTheRoomReservedForIt)
{
    const auto plugin = activePlugin();
    ProcessCall call (512);

    // Times index * 512 / 20000 rise from 0 to 511 without going back, and keys cycle through
    // 0..127.
    for (uint32_t index = 0; index < 20000; ++index)
        call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, index * 512 / 20000, 0, static_cast<int16_t> (index % 128), 1.0).header);

    ASSERT_EQ (plugin->process (call, 512), CLAP_PROCESS_CONTINUE);

    // The first events, in order, as many as the room takes: 32768 bytes at 9 bytes an event.
    const auto midi = pushedMidi (call.out);
    // 32768 / 9 = 3640 events. The last, index 3639, sits at 3639 * 512 / 20000 = 93.
    ASSERT_EQ (midi.size(), 32768u / 9u);

    for (size_t index = 0; index < midi.size(); ++index)
        ASSERT_EQ (midi[index], (PushedMidi { static_cast<uint32_t> (index * 512 / 20000), 0x90, static_cast<uint8_t> (index % 128), 127 }));
}

TEST_F (ClapProcessTest, ReportsNoLatencyAndTheTailOfATenthOfASecondOnlyWhileActive)
{
    const ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    const auto* tail = plugin.extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    const auto* latency = plugin.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_TRUE (tail != nullptr && latency != nullptr);

    // Before any activation the tail is zero.
    EXPECT_EQ (tail->get (plugin.get()), 0u);

    // Each expected tail is a tenth of the rate (44100 gives 4410). The rates go down after 96000,
    // so a tail kept from an earlier, higher rate would show up at 48000.
    for (const auto& [rate, expected] : { std::pair { 44100.0, 4410u }, std::pair { 96000.0, 9600u }, std::pair { 48000.0, 4800u } })
    {
        // Activated with 1 and 512 as the minimum and maximum frame counts.
        ASSERT_TRUE (plugin->activate (plugin.get(), rate, 1, 512));
        EXPECT_EQ (tail->get (plugin.get()), expected) << rate;
        EXPECT_EQ (latency->get (plugin.get()), 0u) << rate;
        plugin->deactivate (plugin.get());
        EXPECT_EQ (tail->get (plugin.get()), 0u) << rate;
    }
}
