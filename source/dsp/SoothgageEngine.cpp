/*
 * Applies a parameter record to the tracker, the synthesiser voices and the gain smoothers, turns
 * the tracker's note events into MIDI in engineMidi, and builds the meter and editor frames. With
 * MPE on, each new note takes the lowest free member channel 2 to 16; memberChannelNote and
 * noteChannel map both ways between channels and notes until the note-off frees them.
 * mpeSetupPending, raised when MPE or the bend range changes, sends the zone set-up before the
 * next MPE note-on. channelOneWheel records the last wheel sent on channel 1, so that a new note
 * without MPE can first undo an earlier bend.
 */
#include "SoothgageEngine.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace DSP::Core
{
namespace
{
float decibelsToGain (float decibels) noexcept
{
    // For example, -6 dB gives 10^-0.3, about 0.501, and 0 dB gives exactly 1.
    return std::pow (10.0f, 0.05f * decibels);
}

int32_t velocityToMidi (float velocity) noexcept
{
    // Velocity 0.5 gives 63.5, which rounds to even 64. Velocity 0 is raised to 1, since a note-on
    // with velocity 0 counts as a note-off in MIDI.
    return std::clamp (nearestEven (127.0f * velocity, 1000.0f), 1, 127);
}

// Peak and RMS of the first n samples of two channels, in one pass so that their sums (each added
// in sample order) run side by side.
void measure (const float* left, const float* right, int n, MeterFrame& frame) noexcept
{
    // The squares are formed in float and then summed in double. The caller ensures n > 0, so the
    // divisions below are defined.
    auto leftSquares = 0.0, rightSquares = 0.0;

    for (int i = 0; i < n; ++i)
    {
        frame.peak0 = std::max (frame.peak0, std::abs (left[i]));
        frame.peak1 = std::max (frame.peak1, std::abs (right[i]));
        leftSquares += static_cast<double> (left[i] * left[i]);
        rightSquares += static_cast<double> (right[i] * right[i]);
    }

    frame.rms0 = static_cast<float> (std::sqrt (leftSquares / n));
    frame.rms1 = static_cast<float> (std::sqrt (rightSquares / n));
}
} // namespace

void SoothgageEngine::updateParameters (const Parameters& p)
{
    // The old values are compared before params is overwritten. The flag is cleared only once the
    // set-up has been sent at an MPE note-on.
    if (params.mpeEnable != p.mpeEnable || params.bendRange != p.bendRange)
        mpeSetupPending = true;

    params = p;

    // The tracker is told of a mode change only when the clamped mode actually differs.
    const auto mode = std::clamp (p.trackMode, 0, 2);
    if (mode != tracker.mode)
    {
        tracker.mode = mode;
        tracker.modeChanged = true;
    }

    tracker.sensitivity = std::clamp (p.sensitivity, 0.0f, 1.0f);
    tracker.velocitySens = std::clamp (p.velocitySens, 0.0f, 1.0f);

    const auto waveform = std::clamp (p.synthWave, 0, 2);
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        if (auto* voice = dynamic_cast<PolySynth::Voice*> (synth.getVoice (i)))
        {
            voice->setWaveform (waveform);
            voice->setBendRange (static_cast<float> (p.bendRange));
        }
    }

    inputGain.target = decibelsToGain (p.inputGainDb);
    // A disabled synthesiser glides to silence rather than stopping hard.
    synthGain.target = p.synthEnable ? decibelsToGain (p.synthGainDb) : 0.0f;
    // The default of -48 dB lies below dryOffDb, so it gives exactly 0.
    dryGain.target = p.dryGainDb <= dryOffDb ? 0.0f : decibelsToGain (p.dryGainDb);
    outputGain.target = decibelsToGain (p.outputGainDb);
}

void SoothgageEngine::resetChannels() noexcept
{
    // -1 marks a member channel as free, and 0 means a note has no recorded channel. Entries 0 and
    // 1 of memberChannelNote are never used as member channels.
    memberChannelNote.fill (-1);
    noteChannel.fill (0);
}

void SoothgageEngine::pushMetering (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    MeterFrame frame;
    // An empty, cleared or channel-less buffer still pushes a frame of zeros. A full ring drops
    // the frame.
    n = std::min (n, buffer.getNumSamples());

    if (buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared() && n > 0)
    {
        // A mono buffer measures its channel twice and reports it once.
        const auto twoChannels = buffer.getNumChannels() >= 2;
        measure (buffer.getReadPointer (0), buffer.getReadPointer (twoChannels ? 1 : 0), n, frame);

        if (! twoChannels)
            frame.peak1 = frame.rms1 = 0.0f;
    }

    meterFrames.push (frame);
}

UiFrame SoothgageEngine::makeUiFrame() const noexcept
{
    UiFrame frame;
    frame.confidence = tracker.confidence;
    // For example, 1024 samples of delay at 48000 Hz gives 21.33 ms.
    frame.latencyMs = static_cast<float> (static_cast<double> (tracker.latencySamples()) / tracker.sampleRate * 1000.0);

    for (size_t k = 0; k < tracker.slots.size(); ++k)
    {
        if (! tracker.slots[k].active)
            continue;

        ++frame.activeNoteCount;
        // Slot k stands for MIDI note k, so note 70 sets bit 6 of the high mask.
        if (k < 64)
            frame.noteMaskLow |= uint64_t { 1 } << k;
        else
            frame.noteMaskHigh |= uint64_t { 1 } << (k - 64);
    }

    return frame;
}

int32_t SoothgageEngine::midiRoomFor (int32_t numSamples) noexcept
{
    // A note start takes two messages (its wheel and the note), every other event one, and the MPE
    // set-up goes out once at most. The buffer keeps each three-byte message with its position and
    // size.
    constexpr int32_t mpeSetupMessages = 12;
    // 4 + 2 + 3 gives 9 bytes per message. Ten events need (20 + 12) * 9 = 288 bytes.
    constexpr int32_t bytesPerMessage = static_cast<int32_t> (sizeof (int32_t) + sizeof (uint16_t) + 3);
    const auto events = PitchTracker::maxEventsIn (std::clamp (numSamples, 0, maxPreparedBlock));
    return (2 * events + mpeSetupMessages) * bytesPerMessage;
}

void SoothgageEngine::addMessage (int status, int data1, int data2, int samplePosition)
{
    const juce::uint8 bytes[] = { static_cast<juce::uint8> (status), static_cast<juce::uint8> (data1), static_cast<juce::uint8> (data2) };
    engineMidi.addEvent (bytes, 3, samplePosition);
}

void SoothgageEngine::addWheel (int channel, int32_t value, int samplePosition)
{
    // The 14-bit value is split into 7-bit halves: 8192 is sent as LSB 0 and MSB 64.
    addMessage (0xE0 | (channel - 1), value & 0x7F, value >> 7, samplePosition);

    if (channel == 1)
        channelOneWheel = value;
}

void SoothgageEngine::sendMpeConfiguration()
{
    // Registered parameters: (parameter LSB, MSB, data entry MSB, LSB). Parameter 6 configures the
    // lower zone with 15 member channels; parameter 0 sets the pitch-bend range of the manager
    // channel 1 and of the member channels (through channel 2).
    const auto range = std::clamp (params.bendRange, 0, 127);
    // Three groups of four messages give the 12 counted in midiRoomFor. Status 0xB1 addresses
    // channel 2.
    const int groups[3][2] = { { 0xB0, 6 }, { 0xB0, 0 }, { 0xB1, 0 } };

    for (const auto& [status, parameter] : groups)
    {
        // Controllers 100 and 101 select the parameter, then 6 and 38 carry its value.
        addMessage (status, 100, parameter, 0);
        addMessage (status, 101, 0, 0);
        addMessage (status, 6, parameter == 6 ? 15 : range, 0);
        addMessage (status, 38, 0, 0);
    }
}

void SoothgageEngine::eventsToMidi()
{
    engineMidi.clear();

    // Counted once, from the slots after the whole segment, so every bend in it sees the same
    // count.
    const auto activeNotes = std::count_if (tracker.slots.begin(), tracker.slots.end(), [] (const NoteSlot& s) { return s.active; });

    for (const auto& event : tracker.events)
    {
        const auto note = event.note & 0x7F;
        const auto position = event.sampleOffset;

        switch (event.type)
        {
            case NoteEvent::noteOn:
            {
                const auto velocity = velocityToMidi (event.velocity);

                if (! params.mpeEnable)
                {
                    if (channelOneWheel != wheelCentre)
                        addWheel (1, wheelCentre, position);

                    addMessage (0x90, note, velocity, position);
                    break;
                }

                if (mpeSetupPending)
                {
                    sendMpeConfiguration();
                    mpeSetupPending = false;
                }

                // When all fifteen member channels are busy, channel 16 is reused and its earlier
                // note's record replaced.
                auto channel = 16;
                for (auto ch = 2; ch <= 16; ++ch)
                {
                    if (memberChannelNote[static_cast<size_t> (ch)] < 0)
                    {
                        channel = ch;
                        break;
                    }
                }

                memberChannelNote[static_cast<size_t> (channel)] = note;
                noteChannel[static_cast<size_t> (note)] = channel;
                // Centring the wheel first keeps a bend left on the reused channel from reaching
                // the new note.
                addWheel (channel, wheelCentre, position);
                addMessage (0x90 | (channel - 1), note, velocity, position);
                break;
            }

            case NoteEvent::noteOff:
            {
                const auto recorded = noteChannel[static_cast<size_t> (note)];
                // A note with no recorded channel, for example one started without MPE, is ended
                // on channel 1.
                const auto channel = std::max (recorded, 1);
                addMessage (0x80 | std::min (channel - 1, 15), note, 0, position);

                // The channel is freed only if it still holds this note, because a reused channel
                // 16 may now carry another one.
                if (recorded > 0 && memberChannelNote[static_cast<size_t> (recorded)] == note)
                    memberChannelNote[static_cast<size_t> (recorded)] = -1;

                noteChannel[static_cast<size_t> (note)] = 0;
                break;
            }

            case NoteEvent::pitchBend:
            {
                // Without MPE one wheel bends every note on channel 1: only meaningful for one. (The
                // notes are counted after the segment's last frame: a block longer than the
                // prepared length counts them for each of its pieces.)
                if (! params.mpeEnable && activeNotes > 1)
                    break;

                // For example, 1.5 semitones with a range of 12 gives 1024, so the value is 9216.
                // A range of 0 is treated as 1.
                const auto scaled = event.bendSemitones / static_cast<float> (std::max (params.bendRange, 1)) * 8192.0f;
                const auto value = std::clamp (nearestEven (scaled, 16384.0f) + wheelCentre, 0, 16383);
                // Without MPE, or for a note with no recorded channel, the bend goes to channel 1.
                const auto channel = std::max (noteChannel[static_cast<size_t> (note)], 1);
                addWheel (std::min (channel, 16), value, position);
                break;
            }

            default:
                break;
        }
    }
}
} // namespace DSP::Core
