#include "dsp/MidiRoom.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace
{
using namespace TestRig;
using DSP::Core::NoteEvent;
using DSP::Core::SoothgageEngine;

constexpr double sampleRate = 44100.0;

std::vector<float> testTone (size_t length = 44100, double hz = 440.0)
{
    return TestSignals::tone (sampleRate, length, hz, 0.5f, 3);
}

// The MIDI without the MPE set-up, which goes out at sample 0 of the block that holds the first
// note and so moves with the block boundaries.
std::vector<MidiEvent> withoutSetUp (const std::vector<MidiEvent>& events)
{
    std::vector<MidiEvent> out;
    std::copy_if (events.begin(), events.end(), std::back_inserter (out), [] (const MidiEvent& e) { return (e.status & 0xF0) != 0xB0; });
    return out;
}

// --- Gains ---------------------------------------------------------------------------------------

// Known values of the glide toward 0.5 from 0.25, worked out in double precision for the time
// constant in samples τ = rate × time: the coefficient 1 − e^(−1/τ), the gain after one sample,
// and after n (≈ τ) and 10n samples 0.5 − 0.25 (1 − coefficient)^n, about 63 % and all but
// 0.005 % of the way.
struct SmootherCase
{
    double rate;
    double timeMs;
    float coefficient;
    float afterOne;
    int n;
    float afterN;
    float afterTenN;
};

std::ostream& operator<< (std::ostream& os, const SmootherCase& c)
{
    return os << c.timeMs << " ms at " << c.rate << " Hz";
}

class SmootherGlide : public testing::TestWithParam<SmootherCase>
{
};

TEST_P (SmootherGlide, ApproachesItsTargetWithTheTimeConstant)
{
    const auto& c = GetParam();
    DSP::Core::GainSmoother smoother;
    smoother.current = 0.25f;
    smoother.target = 0.5f;
    smoother.prepare (c.rate, c.timeMs);

    EXPECT_NEAR (smoother.coeff, c.coefficient, 1.0e-6f * c.coefficient);
    EXPECT_EQ (smoother.current, 0.25f) << "preparing keeps the gain";

    EXPECT_NEAR (smoother.next(), c.afterOne, 1.0e-7f);

    for (int i = 1; i < c.n; ++i)
        smoother.next();
    EXPECT_NEAR (smoother.current, c.afterN, 2.0e-6f);

    for (int i = c.n; i < 10 * c.n; ++i)
        smoother.next();
    EXPECT_NEAR (smoother.current, c.afterTenN, 2.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Engine,
                          SmootherGlide,
                          testing::Values (SmootherCase { 44100.0, 1.0, 0.0224205747f, 0.255605144f, 44, 0.407821355f, 0.49998839f },
                                           SmootherCase { 44100.0, 5.0, 0.00452487914f, 0.25113122f, 220, 0.407821355f, 0.49998839f },
                                           SmootherCase { 96000.0, 1.0, 0.0103626011f, 0.25259065f, 96, 0.40803014f, 0.49998865f },
                                           SmootherCase { 48000.0, 5.0, 0.00415799815f, 0.2510395f, 240, 0.40803014f, 0.49998865f }));

class SmootherAtAnUnusableRate : public testing::TestWithParam<double>
{
};

TEST_P (SmootherAtAnUnusableRate, StepsStraightToItsTargetAndStaysFinite)
{
    // A host may announce a NaN, negative, zero or infinite rate, where a glide means nothing: a
    // NaN or negative coefficient would make every later gain NaN or grow without bound, and a
    // zero coefficient would freeze the gain.
    DSP::Core::GainSmoother smoother;
    smoother.current = 0.25f;
    smoother.prepare (GetParam(), 1.0);

    for (const auto target : { 0.5f, 4.0f, 0.0f, 1.0f })
    {
        smoother.target = target;
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE (std::isfinite (smoother.next())) << target << ", sample " << i;
        EXPECT_EQ (smoother.current, target);
    }
}

INSTANTIATE_TEST_SUITE_P (Engine,
                          SmootherAtAnUnusableRate,
                          testing::Values (std::numeric_limits<double>::quiet_NaN(), -44100.0, 0.0, std::numeric_limits<double>::infinity()));

TEST (Engine, PrepareSetsTheFourSmoothers)
{
    ProcessorRig rig;
    rig.prepare (44100.0);
    const auto& e = rig.processor.engine;

    EXPECT_NEAR (e.inputGain.coeff, 0.0224f, 1.0e-4f);
    EXPECT_NEAR (e.synthGain.coeff, 0.00452f, 1.0e-5f);
    EXPECT_EQ (e.dryGain.coeff, e.synthGain.coeff);
    EXPECT_EQ (e.outputGain.coeff, e.inputGain.coeff);
    EXPECT_EQ (e.inputGain.timeMs, 1.0);
    EXPECT_EQ (e.synthGain.timeMs, 5.0);
}

struct GainTargetCase
{
    const char* id;
    float decibels;
    bool synthEnable;
    float expected;
};

class GainTarget : public testing::TestWithParam<GainTargetCase>
{
};

TEST_P (GainTarget, IsTenToTheDecibelsOverTwenty)
{
    const auto& c = GetParam();
    SoothgageEngine engine;
    SoothgageEngine::Parameters p;
    p.synthEnable = c.synthEnable;
    const std::string id = c.id;

    if (id == "dry")
        p.dryGainDb = c.decibels;
    else if (id == "synth")
        p.synthGainDb = c.decibels;
    else if (id == "input")
        p.inputGainDb = c.decibels;
    else
        p.outputGainDb = c.decibels;

    engine.updateParameters (p);

    const auto actual = id == "dry"     ? engine.dryGain.target
                        : id == "synth" ? engine.synthGain.target
                        : id == "input" ? engine.inputGain.target
                                        : engine.outputGain.target;
    if (c.expected == 0.0f)
        EXPECT_EQ (actual, 0.0f);
    else
        EXPECT_NEAR (actual, c.expected, 1.0e-6f * c.expected);
    EXPECT_EQ (engine.dryGain.current, 0.0f);
}

// 10^(dB / 20), worked out in double precision: -47.8 dB is 0.00407380278, -6 dB 0.501187234,
// 24 dB 15.8489319, -48 dB 0.00398107171.
INSTANTIATE_TEST_SUITE_P (Engine,
                          GainTarget,
                          testing::Values (GainTargetCase { "dry", -48.0f, true, 0.0f },
                                           GainTargetCase { "dry", -47.9f, true, 0.0f },
                                           GainTargetCase { "dry", -47.8f, true, 0.00407380278f },
                                           GainTargetCase { "dry", 0.0f, true, 1.0f },
                                           GainTargetCase { "synth", -6.0f, true, 0.501187234f },
                                           GainTargetCase { "synth", 6.0f, false, 0.0f },
                                           GainTargetCase { "input", 24.0f, true, 15.8489319f },
                                           GainTargetCase { "output", -48.0f, true, 0.00398107171f }));

TEST (Engine, FirstBlockAfterPrepareGlidesFromThePreviouslyAppliedGains)
{
    ProcessorRig rig;
    rig.set ("DRY_GAIN", 0.0f);
    rig.set ("OUTPUT_GAIN", -12.0f);
    rig.set ("SYNTH_ENABLE", 0.0f);
    rig.prepare();

    // Never processed before: the default record's gains (dry off, output 0 dB) are the start.
    // The first sample of 0.5 gets one step of each glide: the dry gain 0.00452487914 of the way
    // from 0 to 1 (5 ms at 44.1 kHz), the output gain 0.0224205747 of the way from 1 to
    // 0.251188643 (1 ms, -12 dB), 0.983211219; 0.5 × both is 0.00222445597. After 0.1 s the gains
    // have arrived: 0.5 × 0.251188643 = 0.125594322.
    std::vector<float> dc (4410, 0.5f);
    std::vector<std::vector<float>> out;
    rig.runStereo (dc, 441, &out);

    EXPECT_NEAR (out[0][0], 0.00222445597f, 1.0e-6f * 0.00222445597f);
    EXPECT_NEAR (out[0].back(), 0.125594322f, 1.0e-5f);
    EXPECT_EQ (out[0], out[1]);

    // Prepared again with unchanged parameters: the gains start where they were applied.
    rig.prepare();
    rig.runStereo (dc, 441, &out);
    EXPECT_NEAR (out[0][0], 0.125594322f, 1.0e-6f);
}

TEST (Engine, SwitchingTheSynthOnFadesInNotesAlreadySounding)
{
    ProcessorRig rig;
    rig.set ("SYNTH_ENABLE", 0.0f);
    rig.prepare();

    std::vector<std::vector<float>> out;
    const auto events = rig.runStereo (testTone (22050), 512, &out);
    ASSERT_EQ (noteOns (events).size(), 1u);
    // Synth off and dry off: silence (the synth gain has glided from its start of −6 dB to almost
    // nothing before the note starts), although a voice plays.
    EXPECT_LT (*std::max_element (out[0].begin(), out[0].end()), 1.0e-5f);
    EXPECT_TRUE (rig.processor.engine.synth.getVoice (0)->isVoiceActive());

    rig.set ("SYNTH_ENABLE", 1.0f);
    rig.runStereo (testTone (2048), 2048, &out);

    // The voice sounds at once, growing over the 5 ms smoother.
    auto earlyPeak = 0.0f, latePeak = 0.0f;
    for (size_t i = 0; i < 64; ++i)
        earlyPeak = std::max (earlyPeak, std::abs (out[0][i]));
    for (size_t i = 1024; i < 2048; ++i)
        latePeak = std::max (latePeak, std::abs (out[0][i]));
    EXPECT_GT (earlyPeak, 0.0f);
    EXPECT_LT (earlyPeak, 0.5f * latePeak);
}

// --- Block flow ----------------------------------------------------------------------------------

TEST (Engine, ToneBecomesAnMpeNoteOnAtTheFifthFrameInNormalMode)
{
    ProcessorRig rig;
    rig.prepare();

    const auto events = rig.runStereo (testTone(), 512);
    const auto ons = noteOns (events);

    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].position, 5 * 512 - 1);
    EXPECT_EQ (ons[0].status, 0x91); // the first member channel
    EXPECT_EQ (ons[0].data1, 69);
    EXPECT_TRUE (withStatus (events, 0x80).empty());

    const auto frame = rig.processor.engine.makeUiFrame();
    EXPECT_EQ (frame.activeNoteCount, 1);
    EXPECT_EQ (frame.noteMaskLow, 0u);
    EXPECT_EQ (frame.noteMaskHigh, uint64_t { 1 } << (69 - 64));
    EXPECT_EQ (frame.latencyMs, static_cast<float> (2560.0 / 44100.0 * 1000.0));
    EXPECT_GT (frame.confidence, 0.5f);
}

TEST (Engine, MonoMixdownIsTheAverageOfAllChannels)
{
    ProcessorRig rig;
    rig.prepare();

    // Opposite channels cancel: nothing to track.
    auto left = testTone();
    auto right = left;
    for (auto& x : right)
        x = -x;
    std::vector<std::vector<float>> channels { left, right };
    EXPECT_TRUE (noteOns (rig.run (channels, 512)).empty());

    // One channel alone is tracked at half its level.
    std::vector<std::vector<float>> oneSided { left, std::vector<float> (left.size(), 0.0f) };
    EXPECT_EQ (noteOns (rig.run (oneSided, 512)).size(), 1u);
}

TEST (Engine, EveryBlockPublishesOneReadingAndOneMeterFrame)
{
    ProcessorRig rig;
    rig.prepare();
    auto& e = rig.processor.engine;

    std::vector<std::vector<float>> empty { {}, {} };
    rig.run (empty, 512);

    DSP::Core::UiFrame reading;
    ASSERT_TRUE (e.uiFrames.pop (reading));
    EXPECT_EQ (reading.activeNoteCount, 0);
    DSP::Core::MeterFrame meter { 1.0f, 1.0f, 1.0f, 1.0f };
    ASSERT_TRUE (e.meterFrames.pop (meter));
    EXPECT_EQ (meter.peak0, 0.0f);
    EXPECT_EQ (meter.rms1, 0.0f);

    rig.set ("DRY_GAIN", 0.0f);
    rig.prepare();
    std::vector<float> ramp (512);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i) / 1024.0f;
    std::vector<std::vector<float>> out;
    rig.runStereo (ramp, 512, &out);

    ASSERT_TRUE (e.meterFrames.pop (meter));
    auto sum = 0.0;
    for (const auto x : out[0])
        sum += static_cast<double> (x * x);
    EXPECT_EQ (meter.peak0, out[0].back());
    EXPECT_EQ (meter.rms0, static_cast<float> (std::sqrt (sum / 512.0)));
    EXPECT_EQ (meter.peak1, meter.peak0);
    EXPECT_FALSE (e.meterFrames.pop (meter));
}

struct MaskCase
{
    std::vector<int> notes;
    uint64_t low;
    uint64_t high;
};

std::ostream& operator<< (std::ostream& os, const MaskCase& c)
{
    os << "notes";
    for (const auto note : c.notes)
        os << " " << note;
    return os;
}

class NoteMasks : public testing::TestWithParam<MaskCase>
{
};

TEST_P (NoteMasks, SplitTheSoundingNotesAtSixtyFour)
{
    const auto& c = GetParam();
    SoothgageEngine engine;
    for (const auto note : c.notes)
        engine.tracker.slots[static_cast<size_t> (note)].active = true;

    const auto frame = engine.makeUiFrame();
    EXPECT_EQ (frame.noteMaskLow, c.low);
    EXPECT_EQ (frame.noteMaskHigh, c.high);
    EXPECT_EQ (frame.activeNoteCount, static_cast<int32_t> (c.notes.size()));
}

constexpr uint64_t bit (int k)
{
    return uint64_t { 1 } << k;
}

INSTANTIATE_TEST_SUITE_P (Engine,
                          NoteMasks,
                          testing::Values (MaskCase { {}, 0, 0 },
                                           MaskCase { { 63 }, bit (63), 0 },
                                           MaskCase { { 64 }, 0, 1 },
                                           MaskCase { { 63, 64 }, bit (63), 1 },
                                           MaskCase { { 0, 127 }, 1, bit (63) },
                                           MaskCase { { 40, 69, 86 }, bit (40), bit (5) | bit (22) }));

// Channel 0 alternates between ±0.5 and channel 1 holds 0.25 with one −0.75 at sample 10, over the
// first n samples; every sample from n on (and every sample of further channels) is 8, which no
// measurement may see.
struct MeterCase
{
    const char* name;
    int channels;
    int n;
    bool silent;
    DSP::Core::MeterFrame expected;
};

std::ostream& operator<< (std::ostream& os, const MeterCase& c)
{
    return os << c.name;
}

class Metering : public testing::TestWithParam<MeterCase>
{
};

TEST_P (Metering, MeasuresPeakAndRmsOfTheFirstTwoChannelsOverTheBlock)
{
    const auto& c = GetParam();
    const auto n = std::max (c.n, 0);
    juce::AudioBuffer<float> buffer (c.channels, n + 16);

    for (int ch = 0; ch < c.channels; ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = ch == 0 ? (i % 2 == 0 ? 0.5f : -0.5f) : ch == 1 ? (i == 10 ? -0.75f : 0.25f) : 8.0f;
            buffer.setSample (ch, i, i >= n ? 8.0f : c.silent ? 0.0f : value);
        }
    }

    SoothgageEngine engine;
    engine.pushMetering (buffer, c.n);

    DSP::Core::MeterFrame frame { -1.0f, -1.0f, -1.0f, -1.0f };
    ASSERT_TRUE (engine.meterFrames.pop (frame));
    EXPECT_FLOAT_EQ (frame.peak0, c.expected.peak0);
    EXPECT_FLOAT_EQ (frame.peak1, c.expected.peak1);
    EXPECT_FLOAT_EQ (frame.rms0, c.expected.rms0);
    EXPECT_FLOAT_EQ (frame.rms1, c.expected.rms1);
    EXPECT_FALSE (engine.meterFrames.pop (frame));
}

INSTANTIATE_TEST_SUITE_P (
    Engine,
    Metering,
    testing::Values (MeterCase { "Stereo", 2, 512, false, { 0.5f, 0.75f, 0.5f, std::sqrt (32.5f / 512.0f) } },
                     MeterCase { "StereoSilence", 2, 512, true, { 0.0f, 0.0f, 0.0f, 0.0f } },
                     MeterCase { "MonoLeavesChannelOneAtZero", 1, 512, false, { 0.5f, 0.0f, 0.5f, 0.0f } },
                     MeterCase { "ThirdChannelIsNotMeasured", 3, 512, false, { 0.5f, 0.75f, 0.5f, std::sqrt (32.5f / 512.0f) } },
                     MeterCase { "OnlyTheFirstNSamples", 2, 11, false, { 0.5f, 0.75f, 0.5f, std::sqrt (1.1875f / 11.0f) } },
                     MeterCase { "NoSamples", 2, 0, false, { 0.0f, 0.0f, 0.0f, 0.0f } },
                     MeterCase { "NegativeCount", 2, -3, false, { 0.0f, 0.0f, 0.0f, 0.0f } },
                     MeterCase { "NoChannels", 0, 512, false, { 0.0f, 0.0f, 0.0f, 0.0f } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Engine, StereoBlockOnAMonoPreparedEngineTakesSynthChannelZeroTwice)
{
    ProcessorRig rig;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (rig.processor.setBusesLayout (mono));
    rig.prepare();
    ASSERT_EQ (rig.processor.engine.numChannels, 1);
    ASSERT_EQ (rig.processor.engine.synthBuffer.getNumChannels(), 1);

    std::vector<std::vector<float>> out;
    rig.runStereo (testTone (22050), 512, &out);

    EXPECT_GT (*std::max_element (out[1].begin(), out[1].end()), 0.01f);
    EXPECT_EQ (out[0], out[1]);
}

TEST (Engine, BlockSizesDoNotChangeTheMidi)
{
    // Two notes overlapping, then a gap: positions are counted across blocks.
    std::vector<float> signal (60000, 0.0f);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (52), 0.3f, 4, 0, 30000);
    TestSignals::addTone (signal, sampleRate, TestSignals::noteHz (71), 0.3f, 3, 10000, 30000);

    ProcessorRig reference;
    reference.prepare (sampleRate, static_cast<int> (signal.size()));
    const auto expected = reference.runStereo (signal, signal.size());
    ASSERT_GE (noteOns (expected).size(), 2u);
    ASSERT_GE (withStatus (expected, 0x80).size(), 2u);
    ASSERT_FALSE (withStatus (expected, 0xE0).empty());

    // The MPE set-up goes out at the start of the block of the first note, wherever that falls.
    for (const size_t blockSize : { size_t { 1 }, size_t { 7 }, size_t { 511 }, size_t { 4096 } })
    {
        ProcessorRig rig;
        rig.prepare (sampleRate, 4096);
        const auto events = rig.runStereo (signal, blockSize);
        EXPECT_EQ (withoutSetUp (events), withoutSetUp (expected)) << "blocks of " << blockSize;

        ASSERT_EQ (withStatus (events, 0xB0).size(), 12u);
        const auto block = static_cast<int> (blockSize);
        EXPECT_EQ (events[0].position, (noteOns (expected)[0].position / block) * block);
    }
}

TEST (Engine, BlockLongerThanPreparedIsProcessedInPiecesWithTheSameOutput)
{
    const auto signal = testTone (20000);

    // Blocks of 5000 samples, each in one piece: the note starts some way into the first block.
    ProcessorRig whole;
    whole.prepare (sampleRate, 5000);
    std::vector<std::vector<float>> expectedAudio;
    const auto expected = whole.runStereo (signal, 5000, &expectedAudio);
    ASSERT_EQ (noteOns (expected).size(), 1u);
    ASSERT_GT (noteOns (expected)[0].position, 256);
    ASSERT_EQ (withStatus (expected, 0xB0).size(), 12u);

    // Prepared for 256 samples, or with no block size at all (pieces of one sample): the same MIDI,
    // the MPE set-up at the block's start included, and the same audio.
    for (const auto prepared : { 256, 0 })
    {
        ProcessorRig oversized;
        oversized.prepare (sampleRate, prepared);
        std::vector<std::vector<float>> out;
        EXPECT_EQ (oversized.runStereo (signal, 5000, &out), expected) << prepared;
        EXPECT_EQ (out, expectedAudio) << prepared;

        // One reading per host block, and the synthesiser sounded through every piece.
        auto frames = 0;
        DSP::Core::UiFrame reading;
        while (oversized.processor.engine.uiFrames.pop (reading))
            ++frames;
        EXPECT_EQ (frames, 4) << prepared;
        EXPECT_GT (*std::max_element (out[0].begin() + 15000, out[0].end()), 0.01f) << prepared;
    }
}

TEST (Engine, BlockBeforePrepareLeavesTheAudioAlone)
{
    ProcessorRig rig;
    std::vector<std::vector<float>> out;
    const auto signal = testTone (1024);
    EXPECT_TRUE (rig.runStereo (signal, 512, &out).empty());
    EXPECT_EQ (out[0], signal);
}

// --- Mode changes --------------------------------------------------------------------------------

TEST (Engine, ModeChangeEndsSoundingNotesAtSampleZeroOfTheNextBlockWithSamples)
{
    ProcessorRig rig;
    rig.prepare();
    const auto events = rig.runStereo (testTone (8192), 512);
    ASSERT_EQ (noteOns (events).size(), 1u);
    const auto channel = noteOns (events)[0].status & 0x0F;

    rig.set ("TRACK_MODE", 0.0f);

    // A block without samples carries nothing to the host: its note-offs wait for the next block.
    std::vector<std::vector<float>> empty { {}, {} };
    EXPECT_TRUE (rig.run (empty, 512).empty());

    const auto next = rig.runStereo (std::vector<float> (512, 0.0f), 512);
    ASSERT_FALSE (next.empty());
    EXPECT_EQ (next[0], (MidiEvent { 0, 0x80 | channel, 69, 0 }));
    EXPECT_EQ (rig.processor.engine.tracker.mode, 0);
    EXPECT_EQ (rig.processor.engine.makeUiFrame().latencyMs, static_cast<float> (1024.0 / 44100.0 * 1000.0));
}

// --- Bypass --------------------------------------------------------------------------------------

struct BypassCase
{
    bool midiOut;
    bool mpe;
    int allNotesOffMessages;
};

class Bypass : public testing::TestWithParam<BypassCase>
{
};

TEST_P (Bypass, SendsAllNotesOffOnceAndPassesTheAudioUntouched)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.set ("MIDI_OUT", c.midiOut ? 1.0f : 0.0f);
    rig.set ("MPE_ENABLE", c.mpe ? 1.0f : 0.0f);
    rig.prepare();
    auto& e = rig.processor.engine;

    rig.runStereo (testTone (8192), 512);
    ASSERT_TRUE (e.tracker.slots[69].active);
    DSP::Core::UiFrame reading;
    while (e.uiFrames.pop (reading)) {}
    DSP::Core::MeterFrame meter;
    while (e.meterFrames.pop (meter)) {}

    rig.set ("BYPASS", 1.0f);
    const auto input = testTone (1024);
    std::vector<std::vector<float>> out;
    const auto first = rig.runStereo (input, 512, &out);

    ASSERT_EQ (first.size(), static_cast<size_t> (c.allNotesOffMessages));
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ (first[i], (MidiEvent { 0, 0xB0 | static_cast<int> (i), 0x7B, 0x00 }));

    EXPECT_EQ (out[0], input);
    EXPECT_EQ (out[1], input);
    EXPECT_FALSE (e.tracker.slots[69].active);
    EXPECT_FALSE (e.synth.getVoice (0)->isVoiceActive());
    EXPECT_EQ (e.memberChannelNote[2], -1);

    // No readings while bypassed, but one meter frame per block, of the untouched input.
    EXPECT_FALSE (e.uiFrames.pop (reading));
    auto meters = 0;
    while (e.meterFrames.pop (meter))
    {
        ASSERT_LT (meters, 2);
        const auto block = input.begin() + 512 * meters++;
        const auto peak = std::abs (*std::max_element (block, block + 512, [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        EXPECT_EQ (meter.peak0, peak);
        EXPECT_EQ (meter.peak1, peak);
        EXPECT_GT (meter.rms0, 0.0f);
    }
    EXPECT_EQ (meters, 2);

    // Later bypassed blocks send nothing, and the smoothers stand still.
    const auto outputGain = e.outputGain.current;
    EXPECT_TRUE (rig.runStereo (testTone (8192), 512).empty());
    EXPECT_EQ (e.outputGain.current, outputGain);

    // Back on: tracking starts again from an empty ring and needs the full onset count.
    rig.set ("BYPASS", 0.0f);
    rig.set ("MIDI_OUT", 1.0f);
    const auto resumed = rig.runStereo (testTone (8192), 512);
    ASSERT_EQ (noteOns (resumed).size(), 1u);
    EXPECT_EQ (noteOns (resumed)[0].position, 5 * 512 - 1);
    EXPECT_TRUE (e.uiFrames.pop (reading));
}

INSTANTIATE_TEST_SUITE_P (Engine,
                          Bypass,
                          testing::Values (BypassCase { true, true, 16 }, BypassCase { true, false, 1 }, BypassCase { false, true, 0 },
                                           BypassCase { false, false, 0 }));

TEST (Engine, ReleaseStopsVoicesAndForgetsNotesWithoutMidi)
{
    ProcessorRig rig;
    rig.prepare();
    rig.runStereo (testTone (8192), 512);
    auto& e = rig.processor.engine;
    ASSERT_TRUE (e.synth.getVoice (0)->isVoiceActive());

    e.bypassLatched = true;
    e.mpeSetupPending = false;
    rig.processor.releaseResources();

    EXPECT_FALSE (e.synth.getVoice (0)->isVoiceActive());
    EXPECT_FALSE (e.tracker.slots[69].active);
    EXPECT_EQ (e.noteChannel[69], 0);
    EXPECT_FALSE (e.bypassLatched);
    EXPECT_FALSE (e.mpeSetupPending);
}

// --- MIDI conversion -----------------------------------------------------------------------------

class MidiConversion : public testing::Test
{
protected:
    void SetUp() override
    {
        engine.tracker.prepare (sampleRate);
        engine.engineMidi.ensureSize (512);
        engine.resetChannels();
    }

    std::vector<MidiEvent> convert (std::vector<NoteEvent> events)
    {
        engine.tracker.events = std::move (events);
        engine.eventsToMidi();
        return eventsOf (engine.engineMidi);
    }

    static NoteEvent on (int note, int offset = 10, float velocity = 0.787f)
    {
        return { NoteEvent::noteOn, note, velocity, 0.0f, offset };
    }

    static NoteEvent off (int note, int offset = 20)
    {
        return { NoteEvent::noteOff, note, 0.0f, 0.0f, offset };
    }

    SoothgageEngine engine;
};

TEST_F (MidiConversion, FirstMpeNoteIsPrecededByTheZoneSetUpAtSampleZero)
{
    const auto events = convert ({ off (50, 0), on (60, 100) });

    const std::vector<MidiEvent> expected {
        { 0, 0x80, 50, 0 },                                                                                  // already at 0
        { 0, 0xB0, 100, 6 },  { 0, 0xB0, 101, 0 }, { 0, 0xB0, 6, 15 }, { 0, 0xB0, 38, 0 },                    // zone
        { 0, 0xB0, 100, 0 },  { 0, 0xB0, 101, 0 }, { 0, 0xB0, 6, 12 }, { 0, 0xB0, 38, 0 },                    // manager range
        { 0, 0xB1, 100, 0 },  { 0, 0xB1, 101, 0 }, { 0, 0xB1, 6, 12 }, { 0, 0xB1, 38, 0 },                    // member range
        { 100, 0xE1, 0, 64 }, { 100, 0x91, 60, 100 },
    };
    EXPECT_EQ (events, expected);
    EXPECT_FALSE (engine.mpeSetupPending);

    // Not again until MPE or the bend range changes.
    EXPECT_EQ (convert ({ on (62) }).size(), 2u);
    auto p = engine.params;
    p.bendRange = 48;
    engine.updateParameters (p);
    const auto again = convert ({ on (64) });
    ASSERT_EQ (again.size(), 14u);
    EXPECT_EQ (again[10], (MidiEvent { 0, 0xB1, 6, 48 }));
}

// What a prepare for the longest block reserves holds the most MIDI such a block can make: every
// event a note start (with MPE, its wheel and the note) and the zone set-up, without the buffer
// growing on the audio thread.
TEST_F (MidiConversion, TheRoomForTheLongestBlockHoldsTheMostMidiItCanMake)
{
    constexpr auto length = SoothgageEngine::maxPreparedBlock;
    engine.engineMidi = DSP::Core::makeMidiRoom (SoothgageEngine::midiRoomFor (length));
    const auto* storage = engine.engineMidi.data.getRawDataPointer();

    std::vector<NoteEvent> events;
    const auto count = DSP::Core::PitchTracker::maxEventsIn (length);
    for (int i = 0; i < count; ++i)
        events.push_back (on (40 + i % 47, i * length / count));

    ASSERT_TRUE (engine.mpeSetupPending);
    EXPECT_EQ (convert (std::move (events)).size(), static_cast<size_t> (2 * count + 12));
    EXPECT_EQ (engine.engineMidi.data.getRawDataPointer(), storage);
}

TEST_F (MidiConversion, MemberChannelsAreTakenLowestFirstAndTheSixteenthIsOverwritten)
{
    std::vector<NoteEvent> ons;
    for (int i = 0; i < 16; ++i)
        ons.push_back (on (40 + i));
    const auto events = withStatus (convert (ons), 0x90);

    ASSERT_EQ (events.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (events[static_cast<size_t> (i)].status, 0x91 + i);
    EXPECT_EQ (events[15].status, 0x9F);
    EXPECT_EQ (engine.memberChannelNote[16], 55);

    // The displaced note still ends on channel 16; the channel stays owned by the newer note.
    EXPECT_EQ (convert ({ off (54) }), (std::vector<MidiEvent> { { 20, 0x8F, 54, 0 } }));
    EXPECT_EQ (engine.memberChannelNote[16], 55);
    EXPECT_EQ (engine.noteChannel[54], 0);

    // Only the newer note's note-off frees it.
    EXPECT_EQ (convert ({ off (55) }), (std::vector<MidiEvent> { { 20, 0x8F, 55, 0 } }));
    EXPECT_EQ (engine.memberChannelNote[16], -1);

    // Freed channels are reused, lowest first.
    convert ({ off (43), off (41) });
    EXPECT_EQ (withStatus (convert ({ on (80) }), 0x90)[0].status, 0x92);
    EXPECT_EQ (withStatus (convert ({ on (81) }), 0x90)[0].status, 0x94);
    EXPECT_EQ (withStatus (convert ({ on (82) }), 0x90)[0].status, 0x9F);
}

TEST_F (MidiConversion, WithoutMpeNotesGoToChannelOneAndBendsOnlyWhileOneNoteSounds)
{
    auto p = engine.params;
    p.mpeEnable = false;
    engine.updateParameters (p);

    EXPECT_EQ (convert ({ on (60, 5, 1.0f) }), (std::vector<MidiEvent> { { 5, 0x90, 60, 127 } }));

    const NoteEvent bend { NoteEvent::pitchBend, 60, 0.0f, 6.0f, 7 };
    engine.tracker.slots[60].active = true;
    EXPECT_EQ (convert ({ bend }), (std::vector<MidiEvent> { { 7, 0xE0, 0, 96 } }));

    engine.tracker.slots[64].active = true;
    EXPECT_TRUE (convert ({ bend }).empty());

    // A note that went out on a member channel ends there after MPE is switched off.
    engine.noteChannel[64] = 5;
    engine.memberChannelNote[5] = 64;
    EXPECT_EQ (convert ({ off (64) }), (std::vector<MidiEvent> { { 20, 0x84, 64, 0 } }));
    EXPECT_EQ (engine.memberChannelNote[5], -1);
    EXPECT_TRUE (engine.mpeSetupPending);
}

// Without MPE every note shares channel 1, whose wheel stays where the last bend left it: a note
// after a bent one must start with the wheel centred, and only then.
TEST_F (MidiConversion, WithoutMpeANoteAfterABendStartsWithTheWheelCentred)
{
    auto p = engine.params;
    p.mpeEnable = false;
    engine.updateParameters (p);

    const auto bend = [] (int note, float semitones) { return NoteEvent { NoteEvent::pitchBend, note, 0.0f, semitones, 7 }; };
    using Events = std::vector<MidiEvent>;

    EXPECT_EQ (convert ({ on (57, 5) }), (Events { { 5, 0x90, 57, 100 } })) << "nothing to undo before the first bend";
    engine.tracker.slots[57].active = true;
    EXPECT_EQ (convert ({ bend (57, 0.5f) }), (Events { { 7, 0xE0, 85, 66 } }));
    engine.tracker.slots[57].active = false;

    EXPECT_EQ (convert ({ off (57, 3), on (59, 9) }), (Events { { 3, 0x80, 57, 0 }, { 9, 0xE0, 0x00, 0x40 }, { 9, 0x90, 59, 100 } }));
    EXPECT_EQ (convert ({ on (61, 4) }), (Events { { 4, 0x90, 61, 100 } })) << "the wheel is centred already";

    // A bend back to the centre leaves nothing to undo; a bend that was dropped (two notes
    // sounding) never moved the wheel.
    engine.tracker.slots[59].active = true;
    convert ({ bend (59, -1.0f), bend (59, 0.0f) });
    EXPECT_EQ (convert ({ on (62, 4) }), (Events { { 4, 0x90, 62, 100 } }));
    engine.tracker.slots[62].active = true;
    EXPECT_TRUE (convert ({ bend (62, 2.0f) }).empty());
    EXPECT_EQ (convert ({ on (64, 4) }), (Events { { 4, 0x90, 64, 100 } }));

    // A bend left on channel 1 is still undone after MPE was on in between (its notes go to
    // member channels and never centre channel 1).
    engine.tracker.slots[62].active = false;
    convert ({ bend (59, 1.0f) });
    p.mpeEnable = true;
    engine.updateParameters (p);
    convert ({ on (66, 4) });
    p.mpeEnable = false;
    engine.updateParameters (p);
    EXPECT_EQ (convert ({ on (67, 4) }), (Events { { 4, 0xE0, 0x00, 0x40 }, { 4, 0x90, 67, 100 } }));
}

struct WheelCase
{
    int32_t bendRange;
    float semitones;
    int value;
};

class PitchWheel : public testing::TestWithParam<WheelCase>
{
};

TEST_P (PitchWheel, IsTheNearestStepOfTheBendRangeClamped)
{
    const auto& c = GetParam();
    SoothgageEngine engine;
    engine.resetChannels();
    engine.params.bendRange = c.bendRange;
    engine.noteChannel[60] = 3;
    engine.tracker.events = { { NoteEvent::pitchBend, 60, 0.0f, c.semitones, 0 } };
    engine.eventsToMidi();

    EXPECT_EQ (eventsOf (engine.engineMidi), (std::vector<MidiEvent> { { 0, 0xE2, c.value & 0x7F, c.value >> 7 } }));
}

INSTANTIATE_TEST_SUITE_P (MidiConversion,
                          PitchWheel,
                          testing::Values (WheelCase { 12, 12.0f, 16383 },
                                           WheelCase { 12, -12.0f, 0 },
                                           WheelCase { 12, 0.0f, 8192 },
                                           WheelCase { 12, 6.0f, 12288 },
                                           WheelCase { 12, -6.0f, 4096 },
                                           WheelCase { 2, 1.0f, 12288 },
                                           WheelCase { 2, 2.0f, 16383 },       // 16384 clamps
                                           WheelCase { 2, -2.0f, 0 },
                                           WheelCase { 2, -3.0f, 0 },
                                           WheelCase { 24, 24.0f, 16383 },
                                           WheelCase { 24, -24.0f, 0 },
                                           WheelCase { 24, 1.0f, 8533 },       // 341.33 rounds down
                                           WheelCase { 24, -0.5f, 8021 },      // -170.67 rounds to -171
                                           WheelCase { 48, 48.0f, 16383 },
                                           WheelCase { 48, -48.0f, 0 },
                                           WheelCase { 48, 100.0f, 16383 },
                                           WheelCase { 48, 0.5f, 8277 },        // 85.33 rounds down
                                           WheelCase { 2, 3.0f / 8192.0f, 8194 },  // 1.5 steps: ties to even
                                           WheelCase { 2, 5.0f / 8192.0f, 8194 })); // 2.5 steps: ties to even

struct VelocityCase
{
    float velocity;
    int midi;
};

class MidiVelocity : public testing::TestWithParam<VelocityCase>
{
};

TEST_P (MidiVelocity, IsTheNearestOf127StepsAtLeastOne)
{
    const auto& c = GetParam();
    SoothgageEngine engine;
    engine.resetChannels();
    engine.params.mpeEnable = false;
    engine.tracker.events = { { NoteEvent::noteOn, 60, c.velocity, 0.0f, 0 } };
    engine.eventsToMidi();

    EXPECT_EQ (eventsOf (engine.engineMidi), (std::vector<MidiEvent> { { 0, 0x90, 60, c.midi } }));
}

INSTANTIATE_TEST_SUITE_P (MidiConversion,
                          MidiVelocity,
                          testing::Values (VelocityCase { 0.787f, 100 },
                                           VelocityCase { 0.0f, 1 },
                                           VelocityCase { 0.05f, 6 },
                                           VelocityCase { 1.0f, 127 },
                                           VelocityCase { 1.5f, 127 },
                                           VelocityCase { 0.5f, 64 })); // 63.5: ties to even
} // namespace
