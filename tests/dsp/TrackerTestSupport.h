#pragma once

#include "dsp/PitchTracker.h"

#include <vector>

namespace TrackerTestSupport
{
using DSP::Core::NoteEvent;
using DSP::Core::PitchTracker;

// Writes samples into the tracker's ring as the block loop does, without analysing.
inline void fillRing (PitchTracker& tracker, const std::vector<float>& samples)
{
    for (const auto x : samples)
    {
        tracker.ring[static_cast<size_t> (tracker.ringWrite)] = x;
        tracker.ringWrite = (tracker.ringWrite + 1) % PitchTracker::kRingSize;
    }
}

// Runs the signal through trackBlock in blocks of `blockSize` and collects the events with their
// offsets made absolute.
inline std::vector<NoteEvent> track (PitchTracker& tracker, const std::vector<float>& samples, size_t blockSize)
{
    std::vector<NoteEvent> all;

    for (size_t start = 0; start < samples.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, samples.size() - start);
        tracker.trackBlock (samples.data() + start, static_cast<int32_t> (n));

        for (auto e : tracker.events)
        {
            e.sampleOffset += static_cast<int32_t> (start);
            all.push_back (e);
        }
    }

    return all;
}

inline std::vector<NoteEvent> eventsOfType (const std::vector<NoteEvent>& events, int32_t type)
{
    std::vector<NoteEvent> out;
    for (const auto& e : events)
        if (e.type == type)
            out.push_back (e);
    return out;
}
} // namespace TrackerTestSupport
