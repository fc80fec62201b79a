#include "PolySynth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DSP::Core
{
namespace
{
constexpr int wheelCentre = 8192;
constexpr int32_t unrepresentable = -1; // renders silence like any unknown waveform

float oscillator (int32_t waveform, float t, float dt) noexcept
{
    using Voice = PolySynth::Voice;

    switch (waveform)
    {
        case Voice::sine:
            return std::sin (t * 6.2831855f);

        case Voice::saw:
            return 2.0f * t - 1.0f - Voice::polyBlep (t, dt);

        case Voice::square:
        {
            const auto u = std::fmod (t + 0.5f, 1.0f);
            return (t < 0.5f ? 1.0f : -1.0f) + Voice::polyBlep (t, dt) - Voice::polyBlep (u, dt);
        }

        default:
            return 0.0f;
    }
}
} // namespace

PolySynth::PolySynth()
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new Voice());

    addSound (new Sound());
}

juce::SynthesiserVoice* PolySynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const
{
    using VoicePointer = juce::SynthesiserVoice*;

    // The candidates live on the stack; a synthesiser given more voices than that takes the
    // framework's path.
    std::array<VoicePointer, numVoices> candidates {};
    if (voices.size() > static_cast<int> (candidates.size()))
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    // The lowest and the highest note that are held (not released) are protected.
    VoicePointer low = nullptr;
    VoicePointer top = nullptr;
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        candidates[count++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // With a single held note only the lowest is protected.
    if (top == low)
        top = nullptr;

    // Oldest first. Only sounding voices are candidates (a free one would have been taken), and
    // every start gives a voice a new start time, so the order is unique.
    const auto first = candidates.begin();
    const auto last = candidates.begin() + static_cast<std::ptrdiff_t> (count);
    for (auto i = first; i != last; ++i)
        for (auto j = i; j != first && (*j)->wasStartedBefore (**(j - 1)); --j)
            std::iter_swap (j, j - 1);

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    auto chosen = std::find_if (first, last, [&] (auto* voice) { return voice->getCurrentlyPlayingNote() == midiNoteNumber; });

    if (chosen == last)
        chosen = std::find_if (first, last, [&] (auto* voice) { return unprotected (voice) && voice->isPlayingButReleased(); });

    if (chosen == last)
        chosen = std::find_if (first, last, [&] (auto* voice) { return unprotected (voice) && ! voice->isKeyDown(); });

    if (chosen == last)
        chosen = std::find_if (first, last, unprotected);

    // Only protected voices are left: the highest, so that the lowest note keeps sounding.
    const auto voice = chosen != last ? *chosen : (top != nullptr ? top : low);

    if (voice != nullptr)
        ++steals;

    return voice;
}

bool PolySynth::Sound::appliesToNote (int)
{
    return true;
}

bool PolySynth::Sound::appliesToChannel (int)
{
    return true;
}

bool PolySynth::Voice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<Sound*> (sound) != nullptr;
}

void PolySynth::Voice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    const auto sampleRate = getSampleRate();

    phase = 0.0;
    baseIncrement = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0) / sampleRate;
    const auto bend = bendFactor (currentPitchWheelPosition);

    envelope.setSampleRate (sampleRate);
    envelope.setParameters ({ 0.002f, 0.06f, 0.7f, 0.08f });

    phaseIncrement = baseIncrement * bend;
    gain = 0.5f * velocity * velocity + 0.15f;

    // The framework stops a voice hard before it reuses it, so the attack starts from level 0.
    envelope.noteOn();
}

void PolySynth::Voice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // The voice keeps its note until the release ends inside renderNextBlock.
        envelope.noteOff();
        return;
    }

    envelope.reset();
    clearCurrentNote();
}

void PolySynth::Voice::pitchWheelMoved (int newPitchWheelValue)
{
    phaseIncrement = baseIncrement * bendFactor (newPitchWheelValue);
}

void PolySynth::Voice::controllerMoved (int, int)
{
}

void PolySynth::Voice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! envelope.isActive() || numSamples <= 0)
        return;

    // One wrap per sample keeps the phase in [0, 1) only while the advance is below one cycle per
    // sample. A pitch at or above the sample rate (or a non-finite one) cannot be represented, so
    // such a voice stays silent with its phase held; its envelope runs on, so that its release and
    // the freeing of the voice keep their timing, and it sounds again once a wheel message brings
    // the pitch back into range.
    const auto increment = phaseIncrement;
    const bool representable = increment >= 0.0 && increment < 1.0;
    const auto shape = representable ? waveform : unrepresentable;
    const auto advance = representable ? increment : 0.0;
    const auto dt = static_cast<float> (increment);
    const auto numChannels = outputBuffer.getNumChannels();
    auto* const* out = outputBuffer.getArrayOfWritePointers();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto e = envelope.getNextSample();
        const auto s = oscillator (shape, static_cast<float> (phase), dt);
        const auto value = s * gain * e;

        for (int channel = 0; channel < numChannels; ++channel)
            out[channel][i] += value;

        phase += advance;

        if (phase >= 1.0)
            phase -= 1.0;

        if (! envelope.isActive())
        {
            clearCurrentNote();
            break;
        }
    }
}

void PolySynth::Voice::setWaveform (int newWaveform) noexcept
{
    waveform = newWaveform;
}

void PolySynth::Voice::setBendRange (float semitones) noexcept
{
    bendRange = semitones;
}

float PolySynth::Voice::polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const auto x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const auto x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

double PolySynth::Voice::bendFactor (int wheelValue) const noexcept
{
    // The mix of precisions is deliberate: renders are compared to the bit.
    const auto semitones = static_cast<float> (wheelValue - wheelCentre) * bendRange * (1.0f / 8192.0f);
    return std::pow (2.0, static_cast<double> (semitones) / 12.0);
}
} // namespace DSP::Core
