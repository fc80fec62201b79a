// What the processor sees of the host through the wrapper, checked from inside the processor: the
// transport as its play head, the render mode, the track's name and colour, the ports and note names
// of processors of other kinds, a suspended processor, a state block handed to a processor that
// cannot tell whether it took it, state calls on the main thread while the audio thread runs, and
// a processor of double precision.

#include "ProbeProcessor.h"
#include "ProcessCall.h"
#include "WrapperFixture.h"

#include "clap/ProcessorNoteNames.h"
#include "support/Signals.h"

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

namespace
{
// Fixture for the host-bridge tests. Google Test builds a new fixture for each test, so every test
// starts with a fresh FakeHost that it can configure before it activates a processor.
class ClapHostBridgeTest : public ::testing::Test
{
protected:
    // The processor wrapped and made active as a host does it; `probe` keeps sight of it.
    template <typename Probe, typename... Arguments>
    std::unique_ptr<ActivePlugin> activate (Probe*& probe, double sampleRate, Arguments&&... arguments)
    {
        auto processor = std::make_unique<Probe> (std::forward<Arguments> (arguments)...);
        probe = processor.get();
        // Ownership of the processor moves into the wrapper instance, so `probe` is a plain
        // pointer into an object it does not own and is usable only while the returned
        // ActivePlugin lives. Activation uses 512 as the block size argument.
        return std::make_unique<ActivePlugin> (host, wrapperInstance (host, std::move (processor)), sampleRate, 512);
    }

    // Tests that need an extension from the host, such as track info or params, offer it here
    // before they activate or create the plug-in.
    FakeHost host;
};

// --- Transport ----------------------------------------------------------------------------------

struct PositionProbe final : ProbeProcessor
{
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        // Writes on every block. An empty optional stands for both "no play head" and "play head
        // without a position", and describe prints either as "none".
        seen = getPlayHead() != nullptr ? getPlayHead()->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    }

    // Reset by the test before each block, so a value left by an earlier case cannot make a later
    // case pass.
    juce::Optional<juce::AudioPlayHead::PositionInfo> seen;
};

// Every field of a position, "-" where it is unset.
std::string describe (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    // A missing position prints "none", which is distinct from a position whose fields are all
    // unset (every field then prints "-").
    if (! position.hasValue())
        return "none";

    std::ostringstream out;
    // Prints `name=`, then the value through `write`, or "-" when the optional is empty, then a
    // trailing space. So "bpm=123.5 " is followed directly by "sig=…", and a test string can
    // splice unset fields together.
    const auto field = [&out] (const char* name, const auto& value, auto&& write) {
        out << name << "=";
        if (value.hasValue())
            write (*value);
        else
            out << "-";
        out << " ";
    };
    // For fields whose value streams as it is; numbers print in the stream's default format, so
    // 4.0 prints as "4".
    const auto plain = [&out] (const auto& value) { out << value; };

    field ("bpm", position->getBpm(), plain);
    field ("sig", position->getTimeSignature(), [&out] (const auto& s) { out << s.numerator << "/" << s.denominator; });
    field ("ppq", position->getPpqPosition(), plain);
    field ("barStart", position->getPpqPositionOfLastBarStart(), plain);
    field ("bar", position->getBarCount(), plain);
    field ("loop", position->getLoopPoints(), [&out] (const auto& l) { out << l.ppqStart << ".." << l.ppqEnd; });
    field ("seconds", position->getTimeInSeconds(), plain);
    field ("samples", position->getTimeInSamples(), plain);
    // Only whether a frame rate is present is checked, so its value is written as "set".
    field ("frameRate", position->getFrameRate(), [&out] (const auto&) { out << "set"; });
    field ("hostTime", position->getHostTimeNs(), plain);
    field ("origin", position->getEditOriginTime(), plain);
    // The three flags are plain booleans and stream as 0 or 1, never "-".
    out << "playing=" << position->getIsPlaying() << " recording=" << position->getIsRecording() << " looping=" << position->getIsLooping();
    return out.str();
}

constexpr int64_t beats (double value)
{
    // Scales by 2^31, the fixed-point factor CLAP uses for both beat time and seconds time, so the
    // same helper fills the seconds fields too; for example beats (1.5) is 3221225472.
    return static_cast<int64_t> (value * 2147483648.0);
}
} // namespace

TEST_F (ClapHostBridgeTest, TheTransportOfTheBlockReachesThePlayHeadExactlyAndOnlyDuringTheBlock)
{
    // Every field filled, so that a flag that is clear must hide its field.
    clap_event_transport full {};
    // Header: size, time 0, core event space, transport type, and no header flags. The transport's
    // own flags are set per case by withFlags.
    full.header = { sizeof (full), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    full.song_pos_beats = beats (4.0);
    full.song_pos_seconds = beats (1.5);
    full.tempo = 123.5;
    // Not reflected in any expected string: describe prints no tempo increment.
    full.tempo_inc = 0.25;
    full.loop_start_beats = beats (1.0);
    full.loop_end_beats = beats (3.25);
    full.loop_start_seconds = beats (0.5);
    full.loop_end_seconds = beats (1.5);
    // With bar_number, this only shows up when the beats-timeline flag is set, as ppq of the last
    // bar start and bar count.
    full.bar_start = beats (2.0);
    full.bar_number = 7;
    full.tsig_num = 5;
    full.tsig_denom = 8;

    // Copies the fully filled transport and changes only its flags, so the cases differ in nothing
    // but which fields the flags declare valid.
    const auto withFlags = [&full] (uint32_t flags) {
        auto transport = full;
        transport.flags = flags;
        return std::optional<clap_event_transport> (transport);
    };

    // The run of unset fields between bpm and the three states, with its leading and trailing
    // spaces, so a case can write "bpm=" plus a value plus this string.
    const std::string none = " sig=- ppq=- barStart=- bar=- loop=- seconds=- samples=- frameRate=- hostTime=- origin=- ";

    // The cases show the following. Beat fields come only with the beats-timeline flag, and loop
    // points are reported even when the loop is not active. Seconds 1.5 at 48 kHz gives 72000
    // samples. The loop-active flag sets looping=1. The pre-roll flag adds no field.
    const struct
    {
        const char* name;
        std::optional<clap_event_transport> transport;
        std::string expected;
    } cases[] = {
        { "no transport", std::nullopt, "none" },
        { "no flags", withFlags (0), "bpm=-" + none + "playing=0 recording=0 looping=0" },
        { "tempo only", withFlags (CLAP_TRANSPORT_HAS_TEMPO), "bpm=123.5" + none + "playing=0 recording=0 looping=0" },
        { "beats timeline, loop not active",
          withFlags (CLAP_TRANSPORT_HAS_BEATS_TIMELINE),
          "bpm=- sig=- ppq=4 barStart=2 bar=7 loop=1..3.25 seconds=- samples=- frameRate=- hostTime=- origin=- playing=0 recording=0 looping=0" },
        { "seconds timeline at 48 kHz",
          withFlags (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE),
          "bpm=- sig=- ppq=- barStart=- bar=- loop=- seconds=1.5 samples=72000 frameRate=- hostTime=- origin=- playing=0 recording=0 looping=0" },
        { "time signature and the three states",
          withFlags (CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_RECORDING | CLAP_TRANSPORT_IS_LOOP_ACTIVE
                     | CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL),
          "bpm=- sig=5/8 ppq=- barStart=- bar=- loop=- seconds=- samples=- frameRate=- hostTime=- origin=- playing=1 recording=1 looping=1" },
    };

    PositionProbe* probe = nullptr;
    // 48 kHz is what turns 1.5 seconds into the expected 72000 samples.
    const auto plugin = activate (probe, 48000.0);
    auto& wrapper = wrapperOf (plugin->get());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new call for each case, so the transport of one case cannot remain in the next.
        ProcessCall call (64);
        call.transport = c.transport;
        probe->seen = {};
        // The block size given to the call and to process is the same 64 frames.
        ASSERT_EQ (plugin->process (call, 64), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (describe (probe->seen), c.expected);

        // After the block the host's record is gone: no position, not a dangling one.
        EXPECT_FALSE (wrapper.getPosition().hasValue());
    }
}

TEST_F (ClapHostBridgeTest, TheRenderModeSwitchesTheProcessorBetweenRealtimeAndOffline)
{
    // The module is built from the entry linked into the test program rather than from a loaded
    // library; the string only serves as the path given to the entry's init.
    ClapModule module { clap_entry, "Soothgage.clap" };
    const ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    const auto& render = *plugin.extension<clap_plugin_render> (CLAP_EXT_RENDER);
    auto& processor = wrapperOf (plugin.get()).getProcessor();

    // Offline must make the processor non-realtime, and switching back must clear it, so both
    // directions are checked in turn.
    ASSERT_TRUE (render.set (plugin.get(), CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (processor.isNonRealtime());
    ASSERT_TRUE (render.set (plugin.get(), CLAP_RENDER_REALTIME));
    EXPECT_FALSE (processor.isNonRealtime());
}

namespace
{
struct TrackProbe final : ProbeProcessor
{
    // Keeps every call, so a test can check that one host notification gives exactly one update,
    // or none.
    void updateTrackProperties (const TrackProperties& properties) override { received.push_back (properties); }

    std::vector<TrackProperties> received;
};
} // namespace

TEST_F (ClapHostBridgeTest, TheTracksNameAndColourReachTheProcessorAsTheFlagsSay)
{
    // Without this offer the plug-in would find no track-info extension on the host to ask.
    host.offer (CLAP_EXT_TRACK_INFO, &host.trackInfo);

    const auto trackInfo = [] (uint64_t flags, const std::string& name) {
        clap_track_info info {};
        info.flags = flags;
        // Copies at most the size of the field and adds no terminator. A name of exactly
        // CLAP_NAME_SIZE bytes therefore fills the field with no terminating zero, while shorter
        // names end at the zero left by `{}`.
        std::memcpy (info.name, name.data(), std::min (name.size(), sizeof (info.name)));
        // CLAP colours are ordered alpha, red, green, blue, so this is alpha 0x80 with red 1,
        // green 2, blue 3.
        info.color = { 0x80, 1, 2, 3 };
        return std::optional<clap_track_info> (info);
    };

    // The same colour in the framework's red, green, blue, alpha argument order.
    const auto colour = juce::Colour (juce::uint8 { 1 }, juce::uint8 { 2 }, juce::uint8 { 3 }, juce::uint8 { 0x80 });
    // A default-constructed colour, expected whenever the colour flag is clear.
    const juce::Colour unknown;

    // Each case pairs the host's answer with the name and colour the processor should get, or
    // nullopt when it should get no call. A colour-only answer leaves the name empty even though
    // the record holds "Ignored". A name that is not UTF-8 comes through as an empty string.
    const struct
    {
        const char* name;
        std::optional<clap_track_info> answer;
        std::optional<std::pair<juce::String, juce::Colour>> expected;
    } cases[] = {
        { "a name filling its field, not terminated, and a colour",
          trackInfo (CLAP_TRACK_INFO_HAS_TRACK_NAME | CLAP_TRACK_INFO_HAS_TRACK_COLOR, std::string (CLAP_NAME_SIZE, 'a')),
          std::pair { juce::String::repeatedString ("a", CLAP_NAME_SIZE), colour } },
        { "a name only", trackInfo (CLAP_TRACK_INFO_HAS_TRACK_NAME, "Bass"), std::pair { juce::String ("Bass"), unknown } },
        { "a colour only", trackInfo (CLAP_TRACK_INFO_HAS_TRACK_COLOR, "Ignored"), std::pair { juce::String(), colour } },
        { "a name that is not UTF-8", trackInfo (CLAP_TRACK_INFO_HAS_TRACK_NAME, "\xff\xfe"), std::pair { juce::String(), unknown } },
        { "no answer", std::nullopt, std::nullopt },
    };

    TrackProbe* probe = nullptr;
    const auto plugin = activate (probe, 44100.0);
    const auto& extension = *(**plugin).extension<clap_plugin_track_info> (CLAP_EXT_TRACK_INFO);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        probe->received.clear();
        // What the host will return when the plug-in asks for track info; nullopt makes the host
        // give no answer.
        host.trackInfoAnswer = c.answer;
        // Simulates the host announcing that the track info changed, which makes the wrapper ask
        // for it and pass it on.
        extension.changed (plugin->get());

        if (! c.expected)
        {
            // With no answer from the host, the processor's properties are left untouched, not
            // cleared.
            EXPECT_TRUE (probe->received.empty());
            continue;
        }

        // Exactly one update for each notification; ASSERT so that the index below is in range.
        ASSERT_EQ (probe->received.size(), 1u);
        EXPECT_EQ (probe->received[0].name, c.expected->first);
        EXPECT_EQ (probe->received[0].colour, c.expected->second);
    }
}

TEST_F (ClapHostBridgeTest, ASuspendedProcessorLeavesSilenceWhileTheHostsEventsStillPass)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, 44100.0, 512);
    // Suspended after activation, directly on the wrapped processor, before any block runs.
    wrapperOf (plugin.get()).getProcessor().suspendProcessing (true);

    ProcessCall call (512);
    const auto tone = TestSignals::tone (44100.0, 512, 440.0, 0.5f);
    // The same tone goes into both input channels, so silent output shows the audio was held back
    // rather than passed through.
    std::copy (tone.begin(), tone.end(), call.input (0, 0));
    std::copy (tone.begin(), tone.end(), call.input (0, 1));
    call.in.push (paramValueEvent (parameterIdOf ("DRY_GAIN"), 1.0).header);
    // Expected to come out as note-on status 0x91, that is channel index 1, key 64, velocity 127
    // from 1.0, still at time 30.
    call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, 30, 1, 64, 1.0).header);

    ASSERT_EQ (plugin.process (call, 512), CLAP_PROCESS_CONTINUE);
    // Silence on both channels despite a 0.5-amplitude input.
    EXPECT_EQ (call.outputChannel (0, 0), std::vector<float> (512, 0.0f));
    EXPECT_EQ (call.outputChannel (0, 1), std::vector<float> (512, 0.0f));
    EXPECT_EQ (pushedMidi (call.out), (std::vector<PushedMidi> { { 30, 0x91, 64, 127 } }));
    // The parameter change still takes effect while processing is suspended; the test reads it
    // back at parameter index 10.
    EXPECT_EQ (wrapperOf (plugin.get()).getProcessor().getParameters()[10]->getValue(), 1.0f);
}

namespace
{
// Names middle C on every channel; takes MIDI and MPE.
struct NamingProbe final : ProbeProcessor, ProcessorNoteNames
{
    std::optional<juce::String> getNameForMidiNoteNumber (int note, int) override
    {
        // Only note 60 has a name, and the channel is ignored, so every channel names the same
        // key.
        return note == 60 ? std::optional<juce::String> ("Middle C") : std::nullopt;
    }

    bool acceptsMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
};
} // namespace

TEST_F (ClapHostBridgeTest, PortsAndNoteNamesOfOtherProcessorsFollowTheirBusesAndNames)
{
    // Audio ports follow the default layout of the buses.
    const struct
    {
        // Passed to the probe's constructor, which sets the default layout of its buses.
        juce::AudioChannelSet layout;
        uint32_t channels;
        // The CLAP port type string expected, or nullptr for layouts that CLAP has no type string
        // for, such as quadraphonic.
        const char* type;
    } layouts[] = {
        { juce::AudioChannelSet::mono(), 1, CLAP_PORT_MONO },
        { juce::AudioChannelSet::stereo(), 2, CLAP_PORT_STEREO },
        { juce::AudioChannelSet::quadraphonic(), 4, nullptr },
    };

    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.layout.getDescription().toStdString());
        ProbeProcessor* probe = nullptr;
        // The layout is forwarded through activate to ProbeProcessor's constructor.
        const auto plugin = activate (probe, 44100.0, l.layout);
        const auto& ports = *(**plugin).extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);

        // Port 0 is checked in both directions, since input and output buses share the layout.
        for (const auto isInput : { true, false })
        {
            clap_audio_port_info info {};
            ASSERT_TRUE (ports.get (plugin->get(), 0, isInput, &info));
            EXPECT_EQ (info.channel_count, l.channels);
            // strcmp must not be given a null pointer, so a null expected type requires a null
            // port_type instead.
            EXPECT_TRUE (l.type == nullptr ? info.port_type == nullptr : std::strcmp (info.port_type, l.type) == 0);
        }
    }

    NamingProbe* naming = nullptr;
    const auto plugin = activate (naming, 44100.0);
    const auto* record = plugin->get();

    const auto& notePorts = *(**plugin).extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    // One note input and no note output.
    ASSERT_EQ (notePorts.count (record, true), 1u);
    EXPECT_EQ (notePorts.count (record, false), 0u);
    clap_note_port_info port {};
    ASSERT_TRUE (notePorts.get (record, 0, true, &port));
    EXPECT_EQ (port.id, 0x20u);
    // MPE is offered together with MIDI, but plain MIDI is the preferred dialect.
    EXPECT_EQ (port.supported_dialects, static_cast<uint32_t> (CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_MIDI_MPE));
    EXPECT_EQ (port.preferred_dialect, static_cast<uint32_t> (CLAP_NOTE_DIALECT_MIDI));
    EXPECT_STREQ (port.name, "JUCE Note Input");

    // Counted afresh each time, never appended to.
    const auto& noteNames = *(**plugin).extension<clap_plugin_note_name> (CLAP_EXT_NOTE_NAME);
    // Asked twice: a count that appended to a kept list would answer 32 the second time.
    ASSERT_EQ (noteNames.count (record), 16u);
    ASSERT_EQ (noteNames.count (record), 16u);

    // One name for each of the 16 MIDI channels, in channel order, all for key 60.
    for (uint32_t index = 0; index < 16; ++index)
    {
        clap_note_name name {};
        ASSERT_TRUE (noteNames.get (record, index, &name));
        EXPECT_STREQ (name.name, "Middle C");
        // -1 is the CLAP wildcard for the port, so the name applies to every port.
        EXPECT_EQ (name.port, -1);
        EXPECT_EQ (name.key, 60);
        EXPECT_EQ (name.channel, static_cast<int16_t> (index));
    }
}

namespace
{
struct StateProbe final : ProbeProcessor
{
    void setStateInformation (const void* data, int size) override
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        // Copies each block it is given, so the test can check both how many calls came and their
        // exact bytes.
        received.emplace_back (bytes, bytes + size);
    }

    std::vector<std::vector<uint8_t>> received;
};
} // namespace

TEST_F (ClapHostBridgeTest, AProcessorThatCannotTellGetsTheWholeStreamInOneBlockAndIsTakenAtItsWord)
{
    // 8292 bytes: two full 4096-byte reads and a final 100-byte one.
    std::vector<uint8_t> content (4096 + 4096 + 100);
    // The index times 7, truncated to a byte, so chunks that were joined in the wrong order or
    // offset would change the content.
    for (size_t index = 0; index < content.size(); ++index)
        content[index] = static_cast<uint8_t> (index * 7);

    StateProbe* probe = nullptr;
    const auto plugin = activate (probe, 44100.0);
    // The stream hands out at most 4096 bytes per read.
    ScriptedStream stream (ScriptedStream::reading (content, 4096));

    // Load reports success although the processor has no way to report failure.
    EXPECT_TRUE ((**plugin).state().load (plugin->get(), stream.input()));
    // Three reads return 4096, 4096 and 100 bytes, and a fourth finds the end of the stream.
    EXPECT_EQ (stream.calls(), 4);
    // One call with the whole stream, not one call per read.
    EXPECT_EQ (probe->received, std::vector<std::vector<uint8_t>> { content });
}

TEST_F (ClapHostBridgeTest, StateSavedAndLoadedOnTheMainThreadWhileTheAudioThreadProcesses)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    // The host offers params, so the plug-in can reach the host's parameter extension during these
    // calls.
    host.offer (CLAP_EXT_PARAMS, &host.params);
    ActivePlugin plugin (host, ClapInstance { module.create (host, soothgageId) }, 44100.0, 64);
    const auto& state = (*plugin).state();

    // `started` holds the audio thread back until the host knows which thread is the audio thread;
    // `done` ends its loop.
    std::atomic<bool> started { false }, done { false };
    std::atomic<int> refused { 0 };

    std::thread audio ([&] {
        while (! started)
            std::this_thread::yield();

        ProcessCall call (64);
        const auto tone = TestSignals::tone (44100.0, 64, 220.0, 0.4f);

        // Runs until the main thread is done and at least 50 blocks have been processed, so some
        // processing happens even if the state rounds finish quickly.
        for (int block = 0; ! done || block < 50; ++block)
        {
            std::copy (tone.begin(), tone.end(), call.input (0, 0));
            // The call is reused, so the events of the previous block are cleared first.
            call.in.clear();
            call.out.clear();
            // Sensitivity cycles through 0.0, 0.1 … 0.9 at frame 10, so each block changes
            // parameter state while the main thread saves and loads.
            call.in.push (paramValueEventAt (10, parameterIdOf ("SENSITIVITY"), (block % 10) / 10.0).header);
            call.in.push (noteEvent (CLAP_EVENT_NOTE_ON, 20, 0, 60, 0.5).header);

            call.record (64);

            // Counted rather than asserted, because a gtest assertion on another thread could not
            // stop the test.
            if (call.process (plugin.get()) != CLAP_PROCESS_CONTINUE)
                ++refused;
        }
    });

    // Set before releasing the audio thread, so the host can tell the threads apart from the first
    // block onwards.
    host.setAudioThread (audio.get_id());
    started = true;

    // Each round loads exactly the bytes it has just saved, 20 times over, while blocks run.
    for (int round = 0; round < 20; ++round)
    {
        MemoryStream saved;
        ASSERT_TRUE (state.save (plugin.get(), saved.output()));
        MemoryStream source (saved.content());
        ASSERT_TRUE (state.load (plugin.get(), source.input()));
    }

    done = true;
    audio.join();
    EXPECT_EQ (refused, 0);
    // A non-empty log would mean the wrapper reported a misuse, such as a call made on the wrong
    // thread.
    EXPECT_TRUE (host.logged().empty());
}

namespace
{
// Processes in both precisions and notes which one each block came in.
struct PrecisionProbe final : ProbeProcessor
{
    // Declaring double support is what makes the wrapper offer 64-bit audio ports.
    bool supportsDoublePrecisionProcessing() const override { return true; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { record ("float", buffer); }
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override { record ("double", buffer); }

    template <typename Sample>
    void record (const char* precision, juce::AudioBuffer<Sample>& buffer)
    {
        blocks.push_back (precision);
        // Doubling the samples shows which buffer was processed and that the result reached the
        // host's output.
        buffer.applyGain (Sample (2));
    }

    // One entry per block, in order: "float" or "double".
    std::vector<std::string> blocks;
};
} // namespace

TEST_F (ClapHostBridgeTest, AProcessorOfDoublePrecisionGetsThe64BitBuffersWhenEveryPortCarriesThem)
{
    PrecisionProbe* probe = nullptr;
    const auto plugin = activate (probe, 44100.0);

    clap_audio_port_info info {};
    ASSERT_TRUE ((**plugin).extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS)->get (plugin->get(), 0, true, &info));
    // The main port accepts 64-bit samples, prefers them, and requires all ports to share one
    // sample size.
    EXPECT_EQ (info.flags,
               static_cast<uint32_t> (CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS
                                      | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE));

    // 64-bit buffers, separate in and out: the input is copied into the output and processed there.
    std::vector<double> in0 (64, 0.25), in1 (64, 0.5), out0 (64), out1 (64);
    double* inputs[] = { in0.data(), in1.data() };
    double* outputs[] = { out0.data(), out1.data() };
    ProcessCall call (64);
    call.record (64);
    // Fields of clap_audio_buffer: no 32-bit data, the 64-bit channel pointers, 2 channels,
    // latency 0, and no constant mask.
    call.inputPorts()[0] = { nullptr, inputs, 2, 0, 0 };
    call.outputPorts()[0] = { nullptr, outputs, 2, 0, 0 };
    // Frame count comes from the earlier record (64).
    ASSERT_EQ (plugin->process (call), CLAP_PROCESS_CONTINUE);
    // 0.25 × 2 = 0.5 and 0.5 × 2 = 1.0.
    EXPECT_EQ (out0, std::vector<double> (64, 0.5));
    EXPECT_EQ (out1, std::vector<double> (64, 1.0));
    // Processing happens in the output, so the host's input is left unchanged.
    EXPECT_EQ (in0, std::vector<double> (64, 0.25));

    // 32-bit buffers only: the 32-bit path.
    std::fill_n (call.input (0, 0), 64, 0.25f);
    // Given a frame count, the call is set up again with 32-bit buffers, which selects the float
    // path.
    ASSERT_EQ (plugin->process (call, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (call.outputChannel (0, 0), std::vector<float> (64, 0.5f));
    // The first block went through the double overload and the second through the float one.
    EXPECT_EQ (probe->blocks, (std::vector<std::string> { "double", "float" }));
}
