#pragma once

#include "GainSmoother.h"
#include "PitchTracker.h"
#include "PolySynth.h"
#include "ReadingRings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace DSP::Core
{
// The signal engine: pitch tracker, MIDI conversion, synthesiser, gain smoothers and the reading
// rings. The processor drives it from prepareToPlay, processBlock and releaseResources; the engine
// itself only offers the steps those share.
class SoothgageEngine final
{
public:
    // The thirteen parameter values as the engine uses them, read once a block.
    struct Parameters
    {
        int32_t trackMode = 1;
        float sensitivity = 0.5f;
        float velocitySens = 0.8f;
        float inputGainDb = 0.0f;
        int32_t synthWave = 1;
        float synthGainDb = -6.0f;
        float dryGainDb = -48.0f;
        float outputGainDb = 0.0f;
        bool synthEnable = true;
        bool midiOut = true;
        bool mpeEnable = true;
        int32_t bendRange = 12;
        bool bypass = false;
    };

    // At and below this dry level the dry signal is off (its gain exactly 0, its text "Off").
    static constexpr float dryOffDb = -47.9f;

    // The pitch-wheel value that bends nothing.
    static constexpr int32_t wheelCentre = 8192;

    // The processor prepares its buffers for blocks of at most this many samples, whatever the host
    // announces; longer blocks are processed in pieces of the prepared length. So memory does not
    // grow with the announcement, and every maximum a host may announce can be prepared for.
    static constexpr int32_t maxPreparedBlock = 8192;

    // Room in bytes for all the MIDI that eventsToMidi can make of one block of up to
    // maxPreparedBlock samples, so that such a block never allocates.
    static int32_t midiRoomFor (int32_t numSamples) noexcept;

    // Applies a parameter record: tracker mode and sensitivities, synthesiser voices and the gain
    // targets (the gains glide there).
    void updateParameters (const Parameters& p);

    // Frees every MPE member channel and forgets every note's channel.
    void resetChannels() noexcept;

    // Measures peak and RMS of channels 0 and 1 over the first n samples and pushes the frame.
    void pushMetering (const juce::AudioBuffer<float>& buffer, int n) noexcept;

    // Turns the tracker's events of the block into MIDI in engineMidi, in event order. Its only
    // controller messages are the MPE set-up's.
    void eventsToMidi();

    // Adds the MPE zone and pitch-bend-range set-up to engineMidi at sample 0.
    void sendMpeConfiguration();

    // The block's reading for the editor.
    UiFrame makeUiFrame() const noexcept;

    double sampleRate = 44100.0;
    int32_t numChannels = 2;
    Parameters params;
    bool bypassLatched = false;
    bool mpeSetupPending = true;
    std::array<int32_t, 17> memberChannelNote {};
    std::array<int32_t, 128> noteChannel {};
    // The last pitch-wheel value sent on channel 1 (centred at first). The synthesiser and any
    // instrument behind the host keep a channel's wheel until the next wheel message, and without
    // MPE every note shares channel 1: a bend left there must be undone before the next note.
    int32_t channelOneWheel = wheelCentre;
    PitchTracker tracker;
    PolySynth synth;
    juce::AudioBuffer<float> monoBuffer;
    juce::AudioBuffer<float> synthBuffer;
    juce::MidiBuffer engineMidi;
    GainSmoother inputGain;
    GainSmoother synthGain;
    GainSmoother dryGain;
    GainSmoother outputGain;
    MeterFrameRing meterFrames;
    UiFrameRing uiFrames;

private:
    void addMessage (int status, int data1, int data2, int samplePosition);
    // A pitch-wheel message (value 0 to 16383) on a channel 1 to 16.
    void addWheel (int channel, int32_t value, int samplePosition);
};
} // namespace DSP::Core
