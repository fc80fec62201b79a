#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace DSP::Core
{
// The built-in synthesiser that sounds the detected notes: eight single-oscillator voices with an
// ADSR envelope and a velocity curve, each following the pitch wheel of its own MIDI channel so
// that MPE bends reach the right note. Voice allocation, stealing and MIDI dispatch are the
// framework's.
class PolySynth final : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 8;

    // Plays every note on every channel.
    class Sound final : public juce::SynthesiserSound
    {
    public:
        bool appliesToNote (int midiNoteNumber) override;
        bool appliesToChannel (int midiChannel) override;
    };

    class Voice final : public juce::SynthesiserVoice
    {
    public:
        static constexpr int32_t sine = 0;
        static constexpr int32_t saw = 1;
        static constexpr int32_t square = 2;

        Voice() = default;

        bool canPlaySound (juce::SynthesiserSound* sound) override;
        void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
        void stopNote (float velocity, bool allowTailOff) override;
        void pitchWheelMoved (int newPitchWheelValue) override;
        void controllerMoved (int controllerNumber, int newControllerValue) override;
        void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
        using juce::SynthesiserVoice::renderNextBlock;

        // Any value other than sine, saw or square renders silence.
        void setWaveform (int newWaveform) noexcept;
        // Semitones for a full wheel throw; sounding notes keep their pitch until their next wheel
        // message.
        void setBendRange (float semitones) noexcept;

        // The polynomial band-limiting correction of a step at the phase wrap of an oscillator that
        // advances dt cycles per sample; zero away from the wrap and for dt <= 0.
        static float polyBlep (float t, float dt) noexcept;

        int32_t waveform = saw;
        double phase = 0.0;          // cycles, in [0, 1)
        double baseIncrement = 0.0;  // cycles per sample at the note's pitch
        double phaseIncrement = 0.0; // baseIncrement with the channel's bend applied
        float gain = 0.0f;
        float bendRange = 12.0f;
        juce::ADSR envelope;

    private:
        double bendFactor (int wheelValue) const noexcept;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Voice)
    };

    PolySynth();

    // Picks the voice the framework's rule picks (the oldest one playing the same note, else the
    // oldest released one, else the oldest with no key down, else the oldest unprotected one, the
    // lowest and highest held notes being protected), without the framework's allocation: its own
    // list of candidates is emptied with Array::clear(), which frees the storage, so every steal
    // would allocate on the audio thread.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;

    // Voices taken from a sounding note for a new one since construction.
    int64_t getNumSteals() const noexcept { return steals; }

private:
    mutable int64_t steals = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolySynth)
};
} // namespace DSP::Core
