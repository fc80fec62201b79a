#pragma once

#include "ReadingRings.h"

#include <cstdint>

namespace DSP::Core
{
// The signal engine: pitch tracker, MIDI conversion, synthesiser, gain smoothers and the reading
// rings. The processor drives it from prepareToPlay, processBlock and releaseResources.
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

    double sampleRate = 44100.0;
    int32_t numChannels = 2;
    Parameters params;
    MeterFrameRing meterFrames;
    UiFrameRing uiFrames;
};
} // namespace DSP::Core
