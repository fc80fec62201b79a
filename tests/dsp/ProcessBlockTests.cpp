// End to end through PluginProcessor::processBlock: a generated harmonic tone goes in at a fixed
// block size, and the host's MIDI, the synthesiser's pitch and the mixed audio come out.

#include "processor/ParameterIds.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace TestRig;
using DSP::Core::SoothgageEngine;

constexpr double sampleRate = 44100.0;

// A4 with three harmonics between toneStart and toneEnd, silence around it. A4 is resolved by the
// short spectrum of every mode, and the tone fades out over 50 ms instead of stopping dead (which
// would splatter into other notes), so the tracker reports this one note and nothing else.
constexpr size_t toneStart = 3000;
constexpr size_t toneEnd = 60000;
constexpr size_t phraseLength = 70000;
constexpr float toneAmplitude = 0.3f;
constexpr int toneHarmonics = 3;
constexpr size_t fadeLength = 2205;

// A block boundary (59 × 512) while the note of the phrase holds.
constexpr size_t whileTheNoteHolds = 30208;

std::vector<float> phrase (double cents = 0.0)
{
    std::vector<float> signal (phraseLength, 0.0f);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (69.0 + cents / 100.0), toneAmplitude, toneHarmonics, toneStart,
                          toneEnd - toneStart);
    for (size_t i = 0; i < fadeLength; ++i)
        signal[toneEnd - fadeLength + i] *= static_cast<float> (0.5 + 0.5 * std::cos (TestSignals::twoPi * 0.5 * static_cast<double> (i) / fadeLength));
    return signal;
}

// The phrase cut at whileTheNoteHolds, to change a parameter in between.
std::pair<std::vector<float>, std::vector<float>> phraseInTwo()
{
    const auto signal = phrase();
    const auto cut = signal.begin() + static_cast<std::ptrdiff_t> (whileTheNoteHolds);
    return { { signal.begin(), cut }, { cut, signal.end() } };
}

int frameLength (int mode)
{
    return 1024 << mode;
}

int hopOf (int mode)
{
    return frameLength (mode) / 4;
}

double centsBetween (double hz, double referenceHz)
{
    return 1200.0 * std::log2 (hz / referenceHz);
}

int blockStartOf (int position, size_t blockSize)
{
    return position / static_cast<int> (blockSize) * static_cast<int> (blockSize);
}

std::vector<MidiEvent> between (const std::vector<MidiEvent>& events, size_t from, size_t to)
{
    std::vector<MidiEvent> out;
    std::copy_if (events.begin(), events.end(), std::back_inserter (out), [&] (const MidiEvent& e)
                  { return e.position >= static_cast<int> (from) && e.position < static_cast<int> (to); });
    return out;
}

std::vector<MidiEvent> onChannel (const std::vector<MidiEvent>& events, int channelNibble)
{
    std::vector<MidiEvent> out;
    std::copy_if (events.begin(), events.end(), std::back_inserter (out), [&] (const MidiEvent& e) { return (e.status & 0x0F) == channelNibble; });
    return out;
}

// The twelve controller messages that announce the lower zone with 15 member channels and the
// bend range of its manager and member channels, all at one position.
std::vector<MidiEvent> mpeSetUp (int position, int bendRange)
{
    std::vector<MidiEvent> out;
    for (const auto& [status, parameter, value] : { std::tuple { 0xB0, 6, 15 }, std::tuple { 0xB0, 0, bendRange }, std::tuple { 0xB1, 0, bendRange } })
    {
        out.push_back ({ position, status, 100, parameter });
        out.push_back ({ position, status, 101, 0 });
        out.push_back ({ position, status, 6, value });
        out.push_back ({ position, status, 38, 0 });
    }
    return out;
}

// Frequency from the upward zero crossings of samples [from, to), each placed between its two
// samples by linear interpolation; over thousands of cycles this resolves far below a cent.
double zeroCrossingHz (const std::vector<float>& x, size_t from, size_t to)
{
    std::optional<double> first;
    double last = 0.0;
    int cycles = 0;

    for (size_t i = from + 1; i < to; ++i)
    {
        if (! (x[i - 1] < 0.0f && x[i] >= 0.0f))
            continue;

        const auto crossing = static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
        if (first.has_value())
            ++cycles;
        else
            first = crossing;
        last = crossing;
    }

    return first.has_value() && cycles > 0 ? cycles / (last - *first) * sampleRate : 0.0;
}

// --- Note-on bytes ------------------------------------------------------------------------------

struct NoteOnCase
{
    int mode;
    size_t blockSize;
    bool mpe;
    float velocitySensPercent;
};

std::ostream& operator<< (std::ostream& os, const NoteOnCase& c)
{
    return os << "mode " << c.mode << ", blocks of " << c.blockSize << (c.mpe ? ", MPE" : ", no MPE") << ", velocity sens "
              << c.velocitySensPercent;
}

class ToneThroughProcessBlock : public testing::TestWithParam<NoteOnCase>
{
};

// The tone becomes exactly one note and nothing else: the MPE set-up at the start of the block
// that holds the note-on, the centred wheel and the note-on at the onset frame, and the note-off
// on the same channel at most two missed frames after the tone has left the analysis window.
TEST_P (ToneThroughProcessBlock, BecomesOneNoteAtTheOnsetFrame)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.set ("TRACK_MODE", static_cast<float> (c.mode));
    rig.set ("MPE_ENABLE", c.mpe ? 1.0f : 0.0f);
    rig.set ("VELOCITY_SENS", c.velocitySensPercent);
    rig.prepare (sampleRate, static_cast<int> (c.blockSize));

    const auto signal = phrase();
    const auto events = rig.runStereo (signal, c.blockSize);

    // Analysis frames end every hop samples. The first frame that holds the tone is above the
    // gate; the fourth opens the onset count, and the mode's count of 1, 2 or 3 frames starts the
    // note.
    const auto hop = hopOf (c.mode);
    const auto firstFrame = (static_cast<int> (toneStart) / hop + 1) * hop - 1;
    const auto onset = firstFrame + (3 + c.mode) * hop;

    // The velocity follows the level of the onset frame, pulled toward 0.787 by the sensitivity.
    auto sumOfSquares = 0.0;
    for (auto i = onset - frameLength (c.mode) + 1; i <= onset; ++i)
        sumOfSquares += static_cast<double> (signal[static_cast<size_t> (i)]) * signal[static_cast<size_t> (i)];
    const auto levelDb = 10.0 * std::log10 (sumOfSquares / frameLength (c.mode));
    const auto raw = std::clamp ((levelDb + 50.0) * 0.9 / 40.0 + 0.1, 0.05, 1.0);
    const auto velocity = static_cast<int> (std::lround (127.0 * (0.787 + (raw - 0.787) * c.velocitySensPercent / 100.0)));

    std::vector<MidiEvent> expected;
    auto channel = 0;
    if (c.mpe)
    {
        expected = mpeSetUp (blockStartOf (onset, c.blockSize), 12);
        channel = 1;
        expected.push_back ({ onset, 0xE0 | channel, 0x00, 0x40 });
    }
    expected.push_back ({ onset, 0x90 | channel, 69, velocity });

    ASSERT_EQ (events.size(), expected.size() + 1);
    EXPECT_EQ (std::vector<MidiEvent> (events.begin(), events.end() - 1), expected);

    const auto off = events.back();
    EXPECT_EQ (off.status, 0x80 | channel);
    EXPECT_EQ (off.data1, 69);
    EXPECT_EQ (off.data2, 0);
    EXPECT_EQ (off.position % hop, hop - 1) << "at the end of an analysis frame";
    EXPECT_GT (off.position, static_cast<int> (toneEnd - fadeLength));
    EXPECT_LE (off.position, static_cast<int> (toneEnd) + frameLength (c.mode) + 2 * hop);
}

INSTANTIATE_TEST_SUITE_P (ProcessBlock,
                          ToneThroughProcessBlock,
                          testing::Values (NoteOnCase { 0, 64, true, 80.0f },
                                           NoteOnCase { 1, 256, true, 80.0f },
                                           NoteOnCase { 2, 1000, true, 80.0f },
                                           NoteOnCase { 0, 1000, false, 80.0f },
                                           NoteOnCase { 1, 64, false, 100.0f },
                                           NoteOnCase { 2, 256, true, 0.0f })); // always velocity 100

// --- MPE set-up ---------------------------------------------------------------------------------

std::vector<MidiEvent> controllers (const std::vector<MidiEvent>& events)
{
    return withStatus (events, 0xB0);
}

// The set-up must come first in the block of the phrase's note-on, and only there.
void expectSetUpBeforeTheNote (const std::vector<MidiEvent>& events, int bendRange)
{
    const auto ons = noteOns (events);
    ASSERT_FALSE (ons.empty());
    const auto expected = mpeSetUp (blockStartOf (ons[0].position, 512), bendRange);
    EXPECT_EQ (controllers (events), expected);
    ASSERT_GE (events.size(), expected.size());
    EXPECT_EQ (std::vector<MidiEvent> (events.begin(), events.begin() + static_cast<std::ptrdiff_t> (expected.size())), expected);
}

// Sets a parameter for one silent block, then to its final value.
void setForABlock (ProcessorRig& rig, const char* id, float during, float after)
{
    rig.set (id, during);
    rig.runStereo (std::vector<float> (512, 0.0f), 512);
    rig.set (id, after);
}

struct SetUpCase
{
    const char* name;
    void (*change) (ProcessorRig&);
    int resentRange; // 0: not resent
};

std::ostream& operator<< (std::ostream& os, const SetUpCase& c)
{
    return os << c.name;
}

class MpeSetUp : public testing::TestWithParam<SetUpCase>
{
};

// After the first phrase (with its set-up, as after every prepareToPlay) something happens; the
// next phrase's note carries the set-up again only when MPE or the bend range changed since the
// set-up last went to the synthesiser, or the processor was prepared again.
TEST_P (MpeSetUp, GoesOutBeforeTheFirstNoteAfterAChangeOnly)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.prepare (sampleRate, 512);
    expectSetUpBeforeTheNote (rig.runStereo (phrase(), 512), 12);

    c.change (rig);
    const auto next = rig.runStereo (phrase(), 512);

    ASSERT_EQ (noteOns (next).size(), 1u);
    if (c.resentRange > 0)
        expectSetUpBeforeTheNote (next, c.resentRange);
    else
        EXPECT_TRUE (controllers (next).empty());
}

INSTANTIATE_TEST_SUITE_P (
    ProcessBlock,
    MpeSetUp,
    testing::Values (SetUpCase { "NothingChanged", [] (ProcessorRig&) {}, 0 },
                     SetUpCase { "BendRangeChanged", [] (ProcessorRig& rig) { rig.set ("BEND_RANGE", 2.0f); }, 24 },
                     SetUpCase { "BendRangeChangedAndBack",
                                 [] (ProcessorRig& rig) { setForABlock (rig, "BEND_RANGE", 3.0f, 1.0f); },
                                 12 },
                     SetUpCase { "MpeOffForAPhraseThenOn",
                                 [] (ProcessorRig& rig)
                                 {
                                     rig.set ("MPE_ENABLE", 0.0f);
                                     const auto plain = rig.runStereo (phrase(), 512);
                                     EXPECT_TRUE (controllers (plain).empty());
                                     EXPECT_EQ (noteOns (plain).at (0).status, 0x90);
                                     rig.set ("MPE_ENABLE", 1.0f);
                                 },
                                 12 },
                     SetUpCase { "PreparedAgain", [] (ProcessorRig& rig) { rig.prepare (sampleRate, 512); }, 12 },
                     SetUpCase { "BypassedAndBack",
                                 [] (ProcessorRig& rig) { setForABlock (rig, "BYPASS", 1.0f, 0.0f); },
                                 0 },
                     // The synthesiser still receives the set-up, so the host never does.
                     SetUpCase { "ConsumedWhileMidiOutIsOff",
                                 [] (ProcessorRig& rig)
                                 {
                                     rig.set ("BEND_RANGE", 3.0f);
                                     rig.set ("MIDI_OUT", 0.0f);
                                     EXPECT_TRUE (rig.runStereo (phrase(), 512).empty());
                                     EXPECT_FALSE (rig.processor.engine.mpeSetupPending);
                                     rig.set ("MIDI_OUT", 1.0f);
                                 },
                                 0 },
                     SetUpCase { "MidiOutToggled",
                                 [] (ProcessorRig& rig) { setForABlock (rig, "MIDI_OUT", 0.0f, 1.0f); },
                                 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A note that went out on a member channel ends there when MPE is switched off while it sounds;
// the next note goes to channel 1 without a wheel message.
TEST (ProcessBlock, NoteStartedWithMpeEndsOnItsMemberChannelAfterMpeIsSwitchedOff)
{
    const auto [head, tail] = phraseInTwo();

    ProcessorRig rig;
    rig.prepare (sampleRate, 512);
    const auto started = rig.runStereo (head, 512);
    ASSERT_EQ (noteOns (started).size(), 1u);
    ASSERT_EQ (noteOns (started)[0].status, 0x91);

    rig.set ("MPE_ENABLE", 0.0f);
    const auto ended = rig.runStereo (tail, 512);
    std::vector<MidiEvent> offs;
    for (const auto& e : withStatus (ended, 0x80))
        if (e.data1 == 69)
            offs.push_back (e);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].status, 0x81);
    EXPECT_EQ (rig.processor.engine.memberChannelNote[2], -1) << "the member channel is free again";

    const auto next = rig.runStereo (phrase(), 512);
    ASSERT_EQ (noteOns (next).size(), 1u);
    EXPECT_EQ (noteOns (next)[0].status, 0x90);
    EXPECT_TRUE (withStatus (next, 0xE0).empty());
    EXPECT_TRUE (controllers (next).empty());
}

// --- Synthesiser pitch --------------------------------------------------------------------------

struct PitchCase
{
    int mode;
    double cents;
    int waveform;
    bool mpe;
};

std::ostream& operator<< (std::ostream& os, const PitchCase& c)
{
    return os << "mode " << c.mode << ", " << c.cents << " cents, waveform " << c.waveform << (c.mpe ? ", MPE" : ", no MPE");
}

class SynthPitch : public testing::TestWithParam<PitchCase>
{
};

// The synthesiser plays exactly the MIDI sent: its tone has the pitch of the note and the last
// wheel value of the note's channel, and that is the pitch of the input within the tracker's
// resolution (a bend goes out only once the pitch has moved by more than 0.03 semitone).
TEST_P (SynthPitch, IsTheDetectedNoteWithItsBend)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.set ("TRACK_MODE", static_cast<float> (c.mode));
    rig.set ("SYNTH_WAVE", static_cast<float> (c.waveform));
    rig.set ("MPE_ENABLE", c.mpe ? 1.0f : 0.0f);
    rig.prepare (sampleRate, 512);

    // The dry signal is off by default: the output is the synthesiser alone.
    std::vector<std::vector<float>> out;
    const auto events = rig.runStereo (phrase (c.cents), 512, &out);

    const auto ons = noteOns (between (events, 0, toneEnd));
    ASSERT_EQ (ons.size(), 1u);
    ASSERT_EQ (ons[0].data1, 69);
    const auto channel = ons[0].status & 0x0F;

    // Measured well after the attack and the first bends, before the tone ends.
    constexpr size_t from = 20000, to = 58000;
    const auto wheels = withStatus (onChannel (events, channel), 0xE0);
    ASSERT_TRUE (between (wheels, from, to).empty()) << "the pitch must hold while it is measured";
    const auto before = between (wheels, 0, from);
    const auto wheel = before.empty() ? 8192 : before.back().data1 + (before.back().data2 << 7);

    const auto bendSemitones = (wheel - 8192) * 12.0 / 8192.0;
    const auto sentHz = 440.0 * std::exp2 (bendSemitones / 12.0);
    const auto measuredHz = zeroCrossingHz (out[0], from, to);
    const auto inputHz = TestSignals::noteHz (69.0 + c.cents / 100.0);

    EXPECT_NEAR (centsBetween (measuredHz, sentHz), 0.0, 0.1) << measuredHz << " Hz, wheel " << wheel;
    EXPECT_NEAR (centsBetween (measuredHz, inputHz), 0.0, 5.0) << measuredHz << " Hz for an input of " << inputHz << " Hz";
    EXPECT_EQ (out[0], out[1]);
}

INSTANTIATE_TEST_SUITE_P (ProcessBlock,
                          SynthPitch,
                          testing::Values (PitchCase { 1, 0.0, 1, true },
                                           PitchCase { 1, 30.0, 1, true },
                                           PitchCase { 2, -40.0, 0, true },
                                           PitchCase { 0, 30.0, 2, true },
                                           PitchCase { 2, 30.0, 0, false },
                                           PitchCase { 1, -40.0, 2, false }));

// Without MPE both notes go out on channel 1. The first, a quarter tone sharp, is bent; the
// second, in tune, must not inherit that bend: a centred wheel goes out right before its note-on,
// and the synthesiser plays it at its pitch.
TEST (ProcessBlock, WithoutMpeANoteAfterABentNoteIsNotBent)
{
    constexpr size_t second = 70560; // 1 s of the first note, 0.6 s of silence
    std::vector<float> signal (second + 44100, 0.0f);
    TestSignals::addTone (signal, sampleRate, 226.45, 0.3f, 1, 0, 44100);
    TestSignals::addTone (signal, sampleRate, 220.0, 0.3f, 1, second, 44100);

    ProcessorRig rig;
    rig.set ("MPE_ENABLE", 0.0f);
    rig.set ("SYNTH_WAVE", 0.0f);
    rig.prepare (sampleRate, 512);
    std::vector<std::vector<float>> out;
    const auto events = rig.runStereo (signal, 512, &out);

    const auto ons = noteOns (events);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].status, 0x90);
    const auto wheels = withStatus (between (events, 0, static_cast<size_t> (ons[1].position)), 0xE0);
    ASSERT_FALSE (wheels.empty());
    EXPECT_NE (wheels.back().data1 + (wheels.back().data2 << 7), 8192) << "the first note was left bent";

    const auto atTheSecond = std::find (events.begin(), events.end(), ons[1]);
    ASSERT_NE (atTheSecond, events.begin());
    EXPECT_EQ (*(atTheSecond - 1), (MidiEvent { ons[1].position, 0xE0, 0x00, 0x40 }));

    // Measured after the attack, while no further wheel message moves the pitch.
    const auto from = static_cast<size_t> (ons[1].position) + 8820, to = second + 40000;
    ASSERT_TRUE (between (withStatus (events, 0xE0), from, to).empty());
    const auto measuredHz = zeroCrossingHz (out[0], from, to);
    EXPECT_NEAR (centsBetween (measuredHz, TestSignals::noteHz (ons[1].data1)), 0.0, 0.1) << measuredHz << " Hz";
}

// --- Gains --------------------------------------------------------------------------------------

struct MixCase
{
    const char* name;
    float dryDb;
    bool synthOn;
    float synthDb;
    float outputDb;
    float inputDb;
    float dryGain; // expected linear gains
    float synthGain;
    float outputGain;
};

std::ostream& operator<< (std::ostream& os, const MixCase& c)
{
    return os << c.name;
}

class OutputMix : public testing::TestWithParam<MixCase>
{
};

// Once the smoothers have settled, every output sample is (input × dry + synthesiser × synth) ×
// output. The synthesiser part is taken from a second processor that hears the same input with
// the synthesiser at 0 dB, the dry signal off and the output at 0 dB: the gains do not change what
// the tracker hears, so both play the same notes.
TEST_P (OutputMix, AppliesTheDrySynthAndOutputGains)
{
    const auto& c = GetParam();
    const auto signal = phrase();

    ProcessorRig reference;
    reference.set ("SYNTH_GAIN", 0.0f);
    reference.prepare (sampleRate, 512);
    std::vector<std::vector<float>> synthesised;
    reference.runStereo (signal, 512, &synthesised);

    ProcessorRig rig;
    rig.set ("DRY_GAIN", c.dryDb);
    rig.set ("SYNTH_ENABLE", c.synthOn ? 1.0f : 0.0f);
    rig.set ("SYNTH_GAIN", c.synthDb);
    rig.set ("OUTPUT_GAIN", c.outputDb);
    rig.set ("INPUT_GAIN", c.inputDb);
    rig.prepare (sampleRate, 512);
    std::vector<std::vector<float>> out;
    rig.runStereo (signal, 512, &out);

    constexpr size_t settled = 20000;
    ASSERT_GT (*std::max_element (synthesised[0].begin() + settled, synthesised[0].begin() + toneEnd), 0.1f);

    // A single-precision glide stops short of its target once its step rounds away: up to about
    // 7e-6 of the gain at the 5 ms time constant, and three such gains meet in this comparison.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (auto i = settled; i < phraseLength; ++i)
        {
            const auto dry = signal[i] * c.dryGain, synth = synthesised[ch][i] * c.synthGain;
            const auto tolerance = 5.0e-5f * (std::abs (dry) + std::abs (synth)) * c.outputGain + 1.0e-7f;
            ASSERT_NEAR (out[ch][i], (dry + synth) * c.outputGain, tolerance) << "channel " << ch << ", sample " << i;
        }
    }
}

// 10^(dB / 20), worked out in double precision.
constexpr float minus47_8dB = 0.00407380278f, minus12dB = 0.251188643f, minus6dB = 0.501187234f, plus6dB = 1.99526231f,
                plus12dB = 3.98107171f;

INSTANTIATE_TEST_SUITE_P (ProcessBlock,
                          OutputMix,
                          testing::Values (MixCase { "Defaults", -48.0f, true, -6.0f, 0.0f, 0.0f, 0.0f, minus6dB, 1.0f },
                                           MixCase { "DryOffFromMinus47_9", -47.9f, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },
                                           MixCase { "DryJustAboveOff", -47.8f, true, 0.0f, 0.0f, 0.0f, minus47_8dB, 1.0f, 1.0f },
                                           MixCase { "DryAtUnityPassesTheInput", 0.0f, false, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f },
                                           MixCase { "InputGainIsNotInTheDryPath", 0.0f, false, 0.0f, 0.0f, 24.0f, 1.0f, 0.0f, 1.0f },
                                           MixCase { "SynthOffSilencesItsLevel", -48.0f, false, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },
                                           MixCase { "OutputGainScalesBoth", 0.0f, true, 0.0f, -12.0f, 0.0f, 1.0f, 1.0f, minus12dB },
                                           MixCase { "AllThree", -6.0f, true, 6.0f, 12.0f, 0.0f, minus6dB, plus6dB, plus12dB }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Switching the synthesiser off while a note sounds glides its level to 0 through the 5 ms
// smoother, sample by sample, instead of cutting it.
TEST (ProcessBlock, SynthSwitchedOffFadesThroughItsSmoother)
{
    const auto [head, tail] = phraseInTwo();

    ProcessorRig reference, rig;
    for (auto* r : { &reference, &rig })
    {
        r->prepare (sampleRate, 512);
        r->runStereo (head, 512);
    }

    auto smoother = rig.processor.engine.synthGain;
    ASSERT_EQ (smoother.current, reference.processor.engine.synthGain.current);
    ASSERT_NEAR (smoother.current, minus6dB, 1.0e-6f);

    rig.set ("SYNTH_ENABLE", 0.0f);
    std::vector<std::vector<float>> kept, faded;
    reference.runStereo (tail, 512, &kept);
    rig.runStereo (tail, 512, &faded);

    smoother.target = 0.0f;
    const auto steady = smoother.current;
    constexpr size_t fiveMs = 221;
    for (size_t i = 0; i < 20 * fiveMs; ++i)
    {
        const auto gain = smoother.next();
        ASSERT_NEAR (faded[0][i], kept[0][i] / steady * gain, 1.0e-6f) << i;

        if (i == fiveMs - 1)
        {
            EXPECT_NEAR (gain / steady, std::exp (-1.0f), 0.01f) << "the time constant is 5 ms";
        }
    }

    EXPECT_GT (std::abs (faded[0][0]), 0.0f) << "no cut";
    const auto rest = juce::FloatVectorOperations::findMinAndMax (faded[0].data() + 20 * fiveMs, static_cast<int> (faded[0].size() - 20 * fiveMs));
    EXPECT_LT (std::max (-rest.getStart(), rest.getEnd()), 1.0e-8f);
}

// --- Hostile input ------------------------------------------------------------------------------

class NonFiniteInput : public testing::TestWithParam<float>
{
};

// A burst of samples that are not finite (or whose squares are not) must not poison the tracker,
// the synthesiser or the readings: the MIDI stays well-formed and the note comes back once the
// burst has left the analysis window. The burst itself passes through the dry path as it came.
TEST_P (NonFiniteInput, LeavesTheMidiTheSynthAndTheReadingsSound)
{
    auto signal = phrase();
    constexpr size_t burstStart = 20000, burstEnd = 20100;
    std::fill (signal.begin() + burstStart, signal.begin() + burstEnd, GetParam());

    ProcessorRig rig;
    rig.prepare (sampleRate, 512);
    std::vector<std::vector<float>> out;
    const auto events = rig.runStereo (signal, 512, &out);

    for (const auto& e : events)
    {
        ASSERT_TRUE (e.status >= 0x80 && e.status <= 0xEF && (e.status & 0xF0) != 0xA0 && (e.status & 0xF0) != 0xC0 && (e.status & 0xF0) != 0xD0);
        ASSERT_TRUE (e.data1 >= 0 && e.data1 < 128 && e.data2 >= 0 && e.data2 < 128);
    }

    const auto ons = noteOns (between (events, 0, toneEnd));
    ASSERT_GE (ons.size(), 2u);
    EXPECT_TRUE (std::all_of (ons.begin(), ons.end(), [] (const MidiEvent& e) { return e.data1 == 69; }));
    EXPECT_GT (ons.back().position, static_cast<int> (burstEnd));
    EXPECT_LT (ons.back().position, static_cast<int> (burstEnd) + DSP::Core::PitchTracker::kRingSize);

    for (size_t i = 0; i < phraseLength; ++i)
    {
        if (i < burstStart || i >= burstEnd)
        {
            ASSERT_TRUE (std::isfinite (out[0][i])) << i;
        }
    }

    // The ring holds the readings of the first 63 blocks, the burst's among them.
    DSP::Core::UiFrame reading;
    while (rig.processor.engine.uiFrames.pop (reading))
        ASSERT_TRUE (std::isfinite (reading.confidence));
    EXPECT_TRUE (std::isfinite (rig.processor.engine.tracker.confidence));
}

INSTANTIATE_TEST_SUITE_P (ProcessBlock,
                          NonFiniteInput,
                          testing::Values (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f));

// --- Non-finite automation ----------------------------------------------------------------------

enum class Arrival
{
    fromTheHost, // a normalised value, as a host's automation sets it
    raw          // the plain value itself, as any wrapper could store it
};

struct AutomationCase
{
    const char* id;
    Arrival arrival;
};

std::ostream& operator<< (std::ostream& os, const AutomationCase& c)
{
    return os << c.id << (c.arrival == Arrival::raw ? " (raw)" : " (from the host)");
}

std::vector<AutomationCase> automationCases()
{
    std::vector<AutomationCase> out;
    for (const auto* id : ParameterIds::all)
        for (const auto arrival : { Arrival::fromTheHost, Arrival::raw })
            out.push_back ({ id, arrival });
    return out;
}

bool sameRecord (const SoothgageEngine::Parameters& a, const SoothgageEngine::Parameters& b)
{
    return a.trackMode == b.trackMode && a.sensitivity == b.sensitivity && a.velocitySens == b.velocitySens && a.inputGainDb == b.inputGainDb
           && a.synthWave == b.synthWave && a.synthGainDb == b.synthGainDb && a.dryGainDb == b.dryGainDb && a.outputGainDb == b.outputGainDb
           && a.synthEnable == b.synthEnable && a.midiOut == b.midiOut && a.mpeEnable == b.mpeEnable && a.bendRange == b.bendRange
           && a.bypass == b.bypass;
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        if (! std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }))
            return false;
    return true;
}

class NonFiniteAutomation : public testing::TestWithParam<AutomationCase>
{
};

// A value that is not finite, whichever way it arrives, reads as the parameter's default while a
// note sounds through the dry path and the synthesiser; once the value is valid again the output
// goes on finite. (The sanitizer build also sees that no such value is converted to an integer.)
TEST_P (NonFiniteAutomation, ReadsAsTheDefaultAndLeavesTheOutputFinite)
{
    const auto& c = GetParam();
    const auto [head, tail] = phraseInTwo();
    const std::vector<float> block (tail.begin(), tail.begin() + 512), rest (tail.begin() + 512, tail.end());

    for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (value);

        ProcessorRig rig;
        rig.set ("DRY_GAIN", 0.0f);
        rig.prepare (sampleRate, 512);
        rig.runStereo (head, 512);

        auto* parameter = rig.processor.apvts.getParameter (c.id);
        const auto before = parameter->getValue();

        if (c.arrival == Arrival::fromTheHost)
            parameter->setValueNotifyingHost (value);
        else
            rig.processor.apvts.getRawParameterValue (c.id)->store (value);

        // The framework clamps an infinite normalised value into the range and snaps a choice's
        // NaN to a choice; what is left not finite must read as the default.
        const auto raw = rig.processor.apvts.getRawParameterValue (c.id)->load();
        ProcessorRig expected;
        expected.set ("DRY_GAIN", 0.0f);
        expected.set (c.id, std::isfinite (raw) ? raw : parameter->convertFrom0to1 (parameter->getDefaultValue()));
        EXPECT_TRUE (sameRecord (rig.processor.readParameters(), expected.processor.readParameters())) << "raw value " << raw;

        std::vector<std::vector<float>> out;
        rig.runStereo (block, 512, &out);
        EXPECT_TRUE (allFinite (out)) << "while the value is not finite";

        parameter->setValueNotifyingHost (before);
        rig.runStereo (rest, 512, &out);
        EXPECT_TRUE (allFinite (out)) << "once it is valid again";
        EXPECT_GT (juce::FloatVectorOperations::findMaximum (out[0].data(), static_cast<int> (out[0].size())), 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P (ProcessBlock,
                          NonFiniteAutomation,
                          testing::ValuesIn (automationCases()),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.id) + (testInfo.param.arrival == Arrival::raw ? "_raw" : "_fromTheHost"); });
} // namespace
