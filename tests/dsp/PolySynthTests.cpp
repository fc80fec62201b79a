/*
 * Exercises the polyphonic synthesiser and its Voice as the engine drives them: MIDI is dispatched
 * at sample 0 and rendered into a cleared stereo buffer through the Synth helper. The tests read
 * and set Voice fields (phase, phaseIncrement, baseIncrement, gain, envelope) directly to check
 * pitch and bend, velocity gain, the envelope stages, release and hard stop, and the polyBLEP
 * correction with its aliasing. A note must be dispatched before its voice is looked up by note
 * and channel. Voice stealing is compared block by block with a plain juce::Synthesiser holding
 * the same voices and sound.
 */
#include "dsp/PolySynth.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using DSP::Core::PolySynth;
using Voice = PolySynth::Voice;
using juce::MidiMessage;

constexpr double rate = 48000.0;
constexpr int sustainReached = 96 + 2880 + 100; // 2 ms attack and 60 ms decay at 48 kHz, and a margin
constexpr int releaseSamples = 3840;             // 80 ms at 48 kHz

// The synthesiser driven as the engine drives it: MIDI in, a cleared stereo buffer out.
class Synth
{
public:
    // The rate must be set before any note starts, because every expected sample count is derived
    // from it: 96 attack samples at 48 kHz, and 640 release samples at 8 kHz in the last test.
    explicit Synth (double sampleRate = rate)
    {
        synth.setCurrentPlaybackSampleRate (sampleRate);
    }

    // Renders numSamples with the messages at sample 0; with 0 samples it only dispatches them.
    juce::AudioBuffer<float> render (int numSamples, const std::vector<MidiMessage>& messages = {})
    {
        juce::MidiBuffer midi;

        for (const auto& message : messages)
            midi.addEvent (message, 0);

        // The buffer keeps at least one sample, so a dispatch-only call still returns a buffer
        // that can be indexed; its single sample stays at the cleared 0.
        juce::AudioBuffer<float> out (2, std::max (numSamples, 1));
        // Tests compare samples for exact equality with gain × envelope, so the buffer must start
        // at zero.
        out.clear();
        synth.renderNextBlock (out, midi, 0, numSamples);
        return out;
    }

    // Renders one sample at a time until the voice is free; returns channel 0 of every sample.
    std::vector<float> renderUntilFree (const Voice& voice, int limit)
    {
        std::vector<float> outputs;

        // The limit stops the loop if the voice never frees. Each pass renders one sample, so the
        // count includes the sample at which the voice ended; an 80 ms release at 48 kHz yields
        // about 3840 entries.
        while (voice.isVoiceActive() && static_cast<int> (outputs.size()) < limit)
            outputs.push_back (render (1).getSample (0, 0));

        return outputs;
    }

    // A reference dynamic_cast throws std::bad_cast rather than returning null; the first test
    // checks that all eight voices have this type.
    Voice& voice (int index) { return dynamic_cast<Voice&> (*synth.getVoice (index)); }

    // Returns the first voice that holds both the note and the channel, or nullptr when none does,
    // for example after that note was stolen.
    Voice* voicePlaying (int note, int channel)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (voice (i).getCurrentlyPlayingNote() == note && voice (i).isPlayingChannel (channel))
                return &voice (i);

        return nullptr;
    }

    int activeVoices()
    {
        int count = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += voice (i).isVoiceActive() ? 1 : 0;

        return count;
    }

    void setWaveform (int waveform)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            voice (i).setWaveform (waveform);
    }

    void setBendRange (float semitones)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            voice (i).setBendRange (semitones);
    }

    PolySynth synth;
};

// Holds a sounding voice's oscillator at a constant 1 (the square's upper half, where no correction
// applies without an advance), so that its output is gain × envelope.
void holdOscillatorAtOne (Voice& voice)
{
    voice.setWaveform (Voice::square);
    // Phase 0.25 lies in the first half, where the square is +1. With an increment of 0 the
    // polyBLEP gives no correction (see the t 0.3, dt 0 case), so each sample is exactly gain ×
    // envelope.
    voice.phase = 0.25;
    voice.phaseIncrement = 0.0;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    // getMagnitude spans every channel, so this is the largest absolute sample in the whole
    // buffer.
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

std::string waveformName (const testing::TestParamInfo<int>& info)
{
    switch (info.param)
    {
        case Voice::sine: return "Sine";
        case Voice::saw: return "Saw";
        case Voice::square: return "Square";
        // Values without a named constant, such as 3, still get a usable test name ("Waveform3").
        default: return "Waveform" + std::to_string (info.param);
    }
}

// Accepts every note and channel, so a rejection by canPlaySound can only come from the sound's
// type.
struct OtherSound final : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

TEST (PolySynth, HasEightOfItsVoicesAndOneSoundForEveryNoteAndChannel)
{
    Synth s;
    ASSERT_EQ (s.synth.getNumVoices(), 8);
    ASSERT_EQ (s.synth.getNumSounds(), 1);

    for (int i = 0; i < 8; ++i)
        EXPECT_NE (dynamic_cast<Voice*> (s.synth.getVoice (i)), nullptr);

    auto* sound = s.synth.getSound (0).get();
    EXPECT_NE (dynamic_cast<PolySynth::Sound*> (sound), nullptr);

    // The lowest, a middle and the highest MIDI note.
    for (const auto number : { 0, 40, 127 })
        EXPECT_TRUE (sound->appliesToNote (number));

    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_TRUE (sound->appliesToChannel (channel));
}

TEST (PolySynth, VoicePlaysOnlyItsOwnSound)
{
    Voice voice;
    PolySynth::Sound ours;
    OtherSound other;

    EXPECT_TRUE (voice.canPlaySound (&ours));
    EXPECT_FALSE (voice.canPlaySound (&other));
    EXPECT_FALSE (voice.canPlaySound (nullptr));
}

// ------------------------------------------------------------------------------------------------
struct IncrementCase
{
    int note;
    int wheel;
    float bendRange;
    double expectedHz;
    // When false the expectation is a relative tolerance of 1e-12, for bends that are not a whole
    // number of semitones.
    bool exact; // the arithmetic is exact, so the increment must be too
};

std::ostream& operator<< (std::ostream& os, const IncrementCase& c)
{
    return os << "note " << c.note << ", wheel " << c.wheel << ", range " << c.bendRange;
}

class VoiceIncrements : public testing::TestWithParam<IncrementCase>
{
};

TEST_P (VoiceIncrements, FollowTheNoteAndTheChannelsWheel)
{
    const auto& c = GetParam();
    Synth s;
    s.setBendRange (c.bendRange);

    // The wheel set before the note reaches startNote; the wheel moved after it reaches
    // pitchWheelMoved. Both must land on the same increment.
    s.render (0, { MidiMessage::pitchWheel (2, c.wheel), MidiMessage::noteOn (2, c.note, 1.0f) });
    // Channel 3 gets its own wheel, so the second copy of the note is only affected by the wheel
    // message sent after it.
    s.render (0, { MidiMessage::noteOn (3, c.note, 1.0f), MidiMessage::pitchWheel (3, c.wheel) });

    const auto* before = s.voicePlaying (c.note, 2);
    const auto* after = s.voicePlaying (c.note, 3);
    ASSERT_NE (before, nullptr);
    ASSERT_NE (after, nullptr);

    // Exact cases use octave steps: wheel 0 at range 12 is a full octave down, 440 → 220 Hz; at
    // range 48 it is four octaves down, 440 / 16 = 27.5 Hz.
    if (c.exact)
        EXPECT_EQ (before->phaseIncrement, c.expectedHz / rate);
    else
        EXPECT_NEAR (before->phaseIncrement * rate, c.expectedHz, c.expectedHz * 1e-12);

    EXPECT_EQ (after->phaseIncrement, before->phaseIncrement);
    EXPECT_EQ (after->baseIncrement, before->baseIncrement);
    // baseIncrement ignores the wheel: note 81 gives 880 Hz whatever the bend.
    EXPECT_NEAR (before->baseIncrement * rate, 440.0 * std::exp2 ((c.note - 69) / 12.0), 1e-9);
}

double bentHz (int note, int wheel, double range)
{
    return 440.0 * std::exp2 ((note - 69 + (wheel - 8192) * range / 8192.0) / 12.0);
}

// Wheel 12288 at range 24 is (4096 / 8192) × 24 = 12 semitones, so note 40 bent this way must
// match unbent note 52.
INSTANTIATE_TEST_SUITE_P (PolySynth,
                          VoiceIncrements,
                          testing::Values (IncrementCase { 69, 8192, 12.0f, 440.0, true },
                                           IncrementCase { 81, 8192, 12.0f, 880.0, true },
                                           IncrementCase { 57, 8192, 12.0f, 220.0, true },
                                           IncrementCase { 69, 0, 12.0f, 220.0, true },
                                           IncrementCase { 69, 0, 48.0f, 27.5, true },
                                           IncrementCase { 69, 16383, 12.0f, bentHz (69, 16383, 12.0), false },
                                           IncrementCase { 69, 16383, 2.0f, bentHz (69, 16383, 2.0), false },
                                           IncrementCase { 40, 12288, 24.0f, bentHz (52, 8192, 24.0), false },
                                           IncrementCase { 86, 1, 48.0f, bentHz (86, 1, 48.0), false }));

// ------------------------------------------------------------------------------------------------
struct GainCase
{
    float velocity;
    float gain;
};

std::ostream& operator<< (std::ostream& os, const GainCase& c)
{
    return os << "velocity " << c.velocity;
}

class VelocityGain : public testing::TestWithParam<GainCase>
{
};

TEST_P (VelocityGain, FollowsTheSquareOfTheVelocity)
{
    // Called directly: a MIDI note-on of velocity 0 would be a note-off.
    Voice voice;
    PolySynth::Sound sound;
    voice.setCurrentPlaybackSampleRate (rate);
    // 8192 is the centred wheel, so only the velocity affects the gain.
    voice.startNote (60, GetParam().velocity, &sound, 8192);

    EXPECT_FLOAT_EQ (voice.gain, GetParam().gain);
}

// The expected gains fit 0.15 + 0.5 × velocity²: velocity 0.5 gives 0.15 + 0.125 = 0.275, and
// 100/127 gives about 0.15 + 0.31 = 0.46.
INSTANTIATE_TEST_SUITE_P (PolySynth,
                          VelocityGain,
                          testing::Values (GainCase { 0.0f, 0.15f },
                                           GainCase { 0.5f, 0.275f },
                                           GainCase { 100.0f / 127.0f, 0.46000062f },
                                           GainCase { 1.0f, 0.65f }));

// ------------------------------------------------------------------------------------------------
TEST (PolySynth, EnvelopeRisesIn2msFallsTo70PercentIn60msAndHolds)
{
    Synth s;
    s.render (0, { MidiMessage::noteOn (1, 60, 1.0f) });
    auto& voice = *s.voicePlaying (60, 1);
    holdOscillatorAtOne (voice);

    const auto out = s.render (sustainReached + 500);
    // Dividing by the gain leaves the envelope alone, because the oscillator is held at 1.
    const auto level = [&] (int i) { return out.getSample (0, i) / voice.gain; };

    // A 96-sample attack that is already one step up on its first sample: level(47) = 48/96 = 0.5
    // and level(94) = 95/96.
    EXPECT_NEAR (level (0), 1.0f / 96.0f, 1e-6f) << "the attack starts from 0";
    EXPECT_NEAR (level (47), 0.5f, 1e-5f);
    EXPECT_NEAR (level (94), 95.0f / 96.0f, 1e-5f);
    EXPECT_TRUE (out.getSample (0, 95) == voice.gain || out.getSample (0, 96) == voice.gain) << "the attack ends at exactly 1";
    // Sample 95 + 1440 is halfway through the 2880-sample decay from 1 to 0.7, so 1 − 0.3 × 0.5 =
    // 0.85.
    EXPECT_NEAR (level (95 + 1440), 0.85f, 2e-4f) << "the decay is linear";

    for (int i = sustainReached; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.7f * voice.gain) << i;

    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << "every channel gets the voice";
}

// A released note sounds on for the 80 ms release and is freed at the sample where it ends,
// whatever its waveform renders, the silent one included.
class ReleasedNote : public testing::TestWithParam<int>
{
};

TEST_P (ReleasedNote, FadesOverTheReleaseAndFreesItsVoice)
{
    const auto waveform = GetParam();
    Synth s;
    s.setWaveform (waveform);
    s.render (0, { MidiMessage::noteOn (1, 60, 1.0f) });
    auto& voice = *s.voicePlaying (60, 1);

    // Only the held square gives a release shape that can be read off directly; the other
    // waveforms are checked for length and final silence only.
    if (waveform == Voice::square)
        holdOscillatorAtOne (voice);

    const auto sustained = s.render (sustainReached);

    s.render (0, { MidiMessage::noteOff (1, 60) });
    ASSERT_TRUE (voice.isVoiceActive()) << "a tail-off keeps the note";
    const auto released = s.renderUntilFree (voice, 2 * releaseSamples);

    EXPECT_FALSE (voice.isVoiceActive());
    // ±2 samples allows for the boundary of the stage at either end.
    EXPECT_NEAR (static_cast<int> (released.size()), releaseSamples, 2);
    EXPECT_EQ (released.back(), 0.0f) << "the sample where the release ends is silent";
    EXPECT_EQ (peak (s.render (64)), 0.0f) << "a freed voice adds nothing";

    if (waveform == Voice::square)
    {
        // Index 1919 is the 1920th release sample, halfway through 3840: 0.7 × 0.5 = 0.35 of the
        // gain.
        EXPECT_NEAR (released[releaseSamples / 2 - 1] / voice.gain, 0.35f, 1e-3f) << "the release is linear";
    }
    else if (waveform == 3)
    {
        EXPECT_EQ (peak (sustained), 0.0f);
        for (const auto sample : released)
            ASSERT_EQ (sample, 0.0f);
    }
}

// Waveform 3 is placed among the named ones to check that a voice rendering silence still times
// out and frees.
INSTANTIATE_TEST_SUITE_P (PolySynth, ReleasedNote, testing::Values (Voice::square, 3, Voice::sine, Voice::saw), waveformName);

TEST (PolySynth, HardStopSilencesAndFreesAtOnce)
{
    Synth s;
    s.render (0, { MidiMessage::noteOn (1, 60, 1.0f), MidiMessage::noteOn (2, 64, 1.0f) });
    ASSERT_GT (peak (s.render (512)), 0.1f);

    // Channel 0 addresses every channel, and false means no tail-off, so both voices must be
    // inactive before anything is rendered.
    s.synth.allNotesOff (0, false);

    EXPECT_EQ (s.activeVoices(), 0);
    const auto out = s.render (512);
    EXPECT_EQ (peak (out), 0.0f);

    // A voice reused afterwards attacks from 0 again.
    s.render (0, { MidiMessage::noteOn (1, 67, 1.0f) });
    auto& voice = *s.voicePlaying (67, 1);
    holdOscillatorAtOne (voice);
    // One rendered sample must be 1/96 of the gain, the first attack step, not a level carried
    // over from the stopped note.
    EXPECT_NEAR (s.render (1).getSample (0, 0) / voice.gain, 1.0f / 96.0f, 1e-6f);
}

// ------------------------------------------------------------------------------------------------
TEST (PolySynth, BendRangeChangeWaitsForTheNextWheelMessageOfTheChannel)
{
    Synth s;
    s.render (0, { MidiMessage::pitchWheel (2, 12288),
                   MidiMessage::noteOn (2, 60, 0.8f),
                   MidiMessage::noteOn (3, 64, 0.8f) });
    auto& bent = *s.voicePlaying (60, 2);
    auto& other = *s.voicePlaying (64, 3);

    // Wheel 12288 at range 12 is +6 semitones, a ratio of 2^(1/2).
    const auto halfUpAt12 = bent.phaseIncrement;
    EXPECT_NEAR (halfUpAt12 / bent.baseIncrement, std::exp2 (6.0 / 12.0), 1e-12);
    EXPECT_EQ (other.phaseIncrement, other.baseIncrement) << "each channel has its own wheel";

    s.setBendRange (48.0f);
    s.render (256);
    // Changing the range alone leaves a sounding voice's increment untouched, even across a
    // rendered block.
    EXPECT_EQ (bent.phaseIncrement, halfUpAt12);

    s.render (0, { MidiMessage::pitchWheel (2, 12288) });
    // The same wheel value at range 48 is +24 semitones, a ratio of exactly 4.
    EXPECT_NEAR (bent.phaseIncrement / bent.baseIncrement, 4.0, 1e-12);
    EXPECT_EQ (other.phaseIncrement, other.baseIncrement);

    // A note started later on the channel takes the channel's wheel at the new range.
    s.render (0, { MidiMessage::noteOn (2, 67, 0.8f) });
    const auto& later = *s.voicePlaying (67, 2);
    // The new note takes the wheel value channel 2 last received, scaled by the new range.
    EXPECT_NEAR (later.phaseIncrement / later.baseIncrement, 4.0, 1e-12);
}

TEST (PolySynth, NinthNoteStealsAVoiceThatRestartsFromSilence)
{
    Synth s;
    std::vector<MidiMessage> chord;

    // Eight notes on channels 2 to 9 take all eight voices, each sustaining.
    for (int k = 0; k < 8; ++k)
        chord.push_back (MidiMessage::noteOn (2 + k, 60 + k, 0.8f));

    s.render (0, chord);
    s.render (sustainReached);
    ASSERT_EQ (s.activeVoices(), 8);

    // A ninth note on channel 10, while no voice is free, forces a steal.
    s.render (0, { MidiMessage::noteOn (10, 72, 0.8f) });

    EXPECT_EQ (s.activeVoices(), 8);
    auto* stolen = s.voicePlaying (72, 10);
    ASSERT_NE (stolen, nullptr);

    int survivors = 0;
    for (int k = 0; k < 8; ++k)
        survivors += s.voicePlaying (60 + k, 2 + k) != nullptr ? 1 : 0;

    EXPECT_EQ (survivors, 7);
    EXPECT_EQ (stolen->phase, 0.0);
    // getNextSample advances the envelope by one step; from 0 the first step is 1/96, while a
    // voice left in sustain would return about 0.7.
    EXPECT_NEAR (stolen->envelope.getNextSample(), 1.0f / 96.0f, 1e-6f) << "the attack must start from 0, not from the sustain";
}

// The framework's own synthesiser with the same voices and sound: the rule every steal must follow.
class FrameworkStealing final : public juce::Synthesiser
{
public:
    // Same voice type, same voice count and same sound as PolySynth, but the voice to steal is
    // chosen by juce::Synthesiser itself, so it serves as the reference for that choice.
    FrameworkStealing()
    {
        for (int i = 0; i < PolySynth::numVoices; ++i)
            addVoice (new Voice());

        addSound (new PolySynth::Sound());
    }
};

// Random traffic that steals often: note-ons and note-offs over a few notes and channels (the same
// note again, held and released notes), the sustain pedal (voices held without a key down) and
// blocks of random length (release tails ending in between). After every block each voice of
// PolySynth holds exactly what the same voice of the framework's synthesiser holds, and the two
// render the same samples.
TEST (PolySynth, StealsTheVoiceTheFrameworksRuleChooses)
{
    PolySynth ours;
    FrameworkStealing reference;
    juce::Synthesiser* const synths[] = { &ours, &reference };
    for (auto* synth : synths)
        synth->setCurrentPlaybackSampleRate (rate);

    // A fixed seed makes the 3000 blocks repeat identically, so a failing block can be reproduced.
    juce::Random random (8191);
    juce::AudioBuffer<float> outputs[2] { { 2, 2048 }, { 2, 2048 } };

    for (int block = 0; block < 3000; ++block)
    {
        juce::MidiBuffer midi;
        // 0 to 5 events per block over channels 1 to 4 and notes 48 to 61. Kind 0 to 10 is a
        // note-on (11 in 20), 11 to 18 a note-off, 19 a sustain pedal press or lift.
        for (auto events = random.nextInt (6); --events >= 0;)
        {
            const auto channel = 1 + random.nextInt (4);
            const auto note = 48 + random.nextInt (14);
            const auto kind = random.nextInt (20);
            const auto message = kind < 11   ? MidiMessage::noteOn (channel, note, 0.1f + 0.9f * random.nextFloat())
                                 : kind < 19 ? MidiMessage::noteOff (channel, note)
                                             : MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0);
            midi.addEvent (message, 0);
        }

        // 1 to 2048 samples, never more than the 2048-sample buffers.
        const auto length = 1 + random.nextInt (2048);
        for (size_t k = 0; k < 2; ++k)
        {
            outputs[k].clear();
            synths[k]->renderNextBlock (outputs[k], midi, 0, length);
        }

        for (int v = 0; v < PolySynth::numVoices; ++v)
        {
            const auto* a = ours.getVoice (v);
            const auto* b = reference.getVoice (v);
            ASSERT_EQ (a->getCurrentlyPlayingNote(), b->getCurrentlyPlayingNote()) << "block " << block << ", voice " << v;
            ASSERT_EQ (a->isKeyDown(), b->isKeyDown()) << "block " << block << ", voice " << v;
            for (int channel = 1; channel <= 4; ++channel)
                ASSERT_EQ (a->isPlayingChannel (channel), b->isPlayingChannel (channel)) << "block " << block << ", voice " << v;
            // Each voice is also compared in start order with its neighbour, wrapping from the
            // last voice to voice 0, so both synths agree on which voice is older.
            ASSERT_EQ (a->wasStartedBefore (*ours.getVoice ((v + 1) % PolySynth::numVoices)),
                       b->wasStartedBefore (*reference.getVoice ((v + 1) % PolySynth::numVoices)));
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (outputs[0].getSample (channel, i), outputs[1].getSample (channel, i)) << "block " << block << ", sample " << i;
    }

    // Confirms the traffic really stole often enough for the comparison to mean something.
    EXPECT_GT (ours.getNumSteals(), 500);
}

// ------------------------------------------------------------------------------------------------
struct BlepCase
{
    float t;
    float dt;
    float expected;
};

std::ostream& operator<< (std::ostream& os, const BlepCase& c)
{
    return os << "t " << c.t << ", dt " << c.dt;
}

class PolyBlep : public testing::TestWithParam<BlepCase>
{
};

TEST_P (PolyBlep, CorrectsOnlyWithinOneStepOfTheWrap)
{
    // The expected values fit 2x − x² − 1 with x = t / dt just after the wrap: t 0.05, dt 0.1
    // gives x 0.5 and 1 − 0.25 − 1 = −0.25.
    EXPECT_NEAR (Voice::polyBlep (GetParam().t, GetParam().dt), GetParam().expected, 1e-6f);
}

// In the last case t 0.3 is both below dt and above 1 − dt = 0.2. The expected −0.390625 equals
// 0.75 − 0.140625 − 1 with x = 0.375, the after-the-wrap branch.
INSTANTIATE_TEST_SUITE_P (PolySynth,
                          PolyBlep,
                          testing::Values (BlepCase { 0.3f, 0.0f, 0.0f },         // no advance, no correction
                                           BlepCase { 0.0f, -0.1f, 0.0f },        // nor for a negative one
                                           BlepCase { 0.0f, 0.1f, -1.0f },        // just after the wrap
                                           BlepCase { 0.05f, 0.1f, -0.25f },
                                           BlepCase { 0.5f, 0.1f, 0.0f },         // away from it
                                           BlepCase { 0.95f, 0.1f, 0.25f },       // just before it
                                           BlepCase { 0.3f, 0.8f, -0.390625f })); // both sides apply: after the wrap wins

// ------------------------------------------------------------------------------------------------
// Saw and square at 2.5 kHz, exactly periodic in a 4096-point window (217 cycles), so that every
// component falls on a bin: the harmonics on multiples of 217, everything else is aliasing. The
// corrected oscillators must alias far less than the naive ones and keep their fundamental.
struct AliasMeasure
{
    double aliasToHarmonicDb;
    double fundamental;
};

AliasMeasure measureAliasing (const float* samples)
{
    // 2^12 = 4096 points. juce::dsp::FFT's frequency-only transform needs a buffer of twice the
    // size and leaves the magnitudes in its first half.
    constexpr int order = 12, size = 1 << order, cycles = 217;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    std::copy (samples, samples + size, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());

    double harmonic = 0.0, alias = 0.0;

    // Bin 0 (DC) and bins from Nyquist up are skipped. Bins 217, 434, … 1953 are harmonics, and
    // every other bin counts as alias power.
    for (int bin = 1; bin < size / 2; ++bin)
    {
        const auto power = static_cast<double> (data[static_cast<size_t> (bin)]) * data[static_cast<size_t> (bin)];
        (bin % cycles == 0 ? harmonic : alias) += power;
    }

    // A negative dB value means less alias power than harmonic power. The fundamental is the
    // magnitude at bin 217.
    return { 10.0 * std::log10 (alias / harmonic), data[cycles] };
}

class BandLimited : public testing::TestWithParam<int>
{
};

TEST_P (BandLimited, AliasesFarLessThanTheNaiveOscillator)
{
    constexpr int size = 4096;
    // 217/4096 is exact in binary, so repeated adds keep the phase on exact multiples of 1/4096
    // and both runs see identical phases.
    constexpr double increment = 217.0 / size;
    const auto waveform = GetParam();

    Synth s;
    s.setWaveform (waveform);
    s.render (0, { MidiMessage::noteOn (1, 60, 1.0f) });
    auto& voice = *s.voicePlaying (60, 1);
    voice.phaseIncrement = increment;
    // Rendering to sustain fixes the envelope at 0.7, the level the naive copy multiplies by.
    s.render (sustainReached);

    // The naive oscillator on the same phases (exact: multiples of 1/4096), at the same level.
    std::vector<float> naive (size);
    // Starting from the voice's own phase keeps the naive and the corrected runs aligned sample
    // for sample.
    auto phase = voice.phase;

    for (auto& sample : naive)
    {
        const auto t = static_cast<float> (phase);
        sample = (waveform == Voice::saw ? 2.0f * t - 1.0f : (t < 0.5f ? 1.0f : -1.0f)) * voice.gain * 0.7f;
        phase += increment;
        phase -= phase >= 1.0 ? 1.0 : 0.0;
    }

    const auto out = s.render (size);
    const auto corrected = measureAliasing (out.getReadPointer (0));
    const auto reference = measureAliasing (naive.data());

    // The corrected run must alias at least 15 dB less than the naive one.
    EXPECT_LT (corrected.aliasToHarmonicDb, reference.aliasToHarmonicDb - 15.0)
        << "corrected " << corrected.aliasToHarmonicDb << " dB, naive " << reference.aliasToHarmonicDb << " dB";
    EXPECT_NEAR (corrected.fundamental / reference.fundamental, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P (PolySynth, BandLimited, testing::Values (Voice::saw, Voice::square), waveformName);

// ------------------------------------------------------------------------------------------------
// A pitch at or above the sample rate cannot be represented by a phase that wraps once a sample:
// the voice stays silent with its phase held and sounds again when the pitch comes back into
// range. Just below one cycle per sample it still renders.
struct IncrementLimitCase
{
    const char* name;
    double increment;
    bool audible;
};

std::ostream& operator<< (std::ostream& os, const IncrementLimitCase& c)
{
    return os << c.name;
}

class IncrementLimit : public testing::TestWithParam<IncrementLimitCase>
{
};

TEST_P (IncrementLimit, KeepsThePhaseBoundedAndTheOutputFinite)
{
    const auto& c = GetParam();

    for (const auto waveform : { Voice::sine, Voice::saw, Voice::square })
    {
        SCOPED_TRACE (waveform);
        Synth s;
        s.setWaveform (waveform);
        s.render (0, { MidiMessage::noteOn (1, 60, 1.0f) });
        auto& voice = *s.voicePlaying (60, 1);
        // 100 samples leave the envelope partway through its decay, so a working oscillator is
        // clearly audible.
        s.render (100);

        const auto heldPhase = voice.phase;
        // Writing the increment directly skips the pitch calculation and reaches values no note or
        // wheel could produce, such as NaN.
        voice.phaseIncrement = c.increment;
        const auto out = s.render (2048);

        EXPECT_TRUE (allFinite (out));
        // The bound of 3 × gain allows for the correction overshooting the ±1 waveform.
        EXPECT_LE (peak (out), 3.0f * voice.gain);
        EXPECT_GE (voice.phase, 0.0);
        EXPECT_LT (voice.phase, 1.0);
        EXPECT_TRUE (voice.isVoiceActive()) << "the envelope runs on";

        if (c.audible)
        {
            EXPECT_GT (peak (out), 0.01f);
        }
        else
        {
            EXPECT_EQ (peak (out), 0.0f);
            EXPECT_EQ (voice.phase, heldPhase);
        }

        // Recomputes the increment from the note with a centred wheel, bringing the voice back
        // into range.
        voice.pitchWheelMoved (8192);
        const auto back = s.render (256);
        EXPECT_TRUE (allFinite (back));
        EXPECT_GT (peak (back), 0.01f);
    }
}

// 0.999 is just under one cycle per sample; from 1.0 upwards, and for non-finite or negative
// values, the voice must stay silent.
INSTANTIATE_TEST_SUITE_P (PolySynth,
                          IncrementLimit,
                          testing::Values (IncrementLimitCase { "JustBelowOne", 0.999, true },
                                           IncrementLimitCase { "One", 1.0, false },
                                           IncrementLimitCase { "OneAndAHalf", 1.5, false },
                                           IncrementLimitCase { "Huge", 1e300, false },
                                           IncrementLimitCase { "Infinite", std::numeric_limits<double>::infinity(), false },
                                           IncrementLimitCase { "NotANumber", std::numeric_limits<double>::quiet_NaN(), false },
                                           IncrementLimitCase { "Negative", -0.25, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PolySynth, NoteBentAboveTheSampleRateIsSilentAndStillReleasesOnTime)
{
    // Note 86 bent up four octaves is about 9.4 kHz, above a sample rate of 8 kHz.
    Synth s (8000.0);
    s.setBendRange (48.0f);
    s.render (0, { MidiMessage::pitchWheel (1, 16383), MidiMessage::noteOn (1, 86, 1.0f) });
    auto& voice = *s.voicePlaying (86, 1);
    // The bent pitch needs more than one cycle per sample at 8 kHz.
    ASSERT_GT (voice.phaseIncrement, 1.0);

    EXPECT_EQ (peak (s.render (800)), 0.0f);
    // The phase the note started from, 0, is held because nothing was rendered.
    EXPECT_EQ (voice.phase, 0.0);

    s.render (0, { MidiMessage::noteOff (1, 86) });
    // 80 ms at 8 kHz is 640 samples, so the release scales with the sample rate even while the
    // voice is silent.
    EXPECT_NEAR (static_cast<int> (s.renderUntilFree (voice, 2000).size()), 640, 2);
}
} // namespace
