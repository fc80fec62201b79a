#include "PluginProcessor.h"

#include "StateBlock.h"
#include "dsp/MidiRoom.h"
#include "editor/PluginEditor.h"

#include <algorithm>
#include <new>

namespace
{
// Adds the MIDI of the segment of the block that starts at `start` to the host's buffer, at its
// place in the block. The MPE set-up (the engine's only controller messages) goes to the block's
// start, where it stands when the block is one segment.
void addSegmentMidi (juce::MidiBuffer& host, const juce::MidiBuffer& segment, int start, int length)
{
    for (const auto metadata : segment)
    {
        if (metadata.samplePosition >= length)
            break;

        const auto isSetUp = (metadata.data[0] & 0xF0) == 0xB0;
        host.addEvent (metadata.data, metadata.numBytes, isSetUp ? 0 : start + metadata.samplePosition);
    }
}
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    apvts.state.setProperty (Service::PresetManager::presetNameProperty, juce::String(), nullptr);
    presetManager = std::make_unique<Service::PresetManager> (apvts);

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = apvts.getRawParameterValue (ParameterIds::all[i]);
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const
{
    return "Soothgage";
}

void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    auto& e = engine;
    const auto numChannels = getTotalNumOutputChannels();

    // However long the host says its blocks may be, the buffers hold at most this: longer blocks run
    // in pieces. A host that announces no block size still gets working buffers.
    const auto blockLength = std::clamp (samplesPerBlock, 1, DSP::Core::SoothgageEngine::maxPreparedBlock);

    // Everything that allocates is made aside and swapped in once all of it succeeded: when memory
    // runs out the exception goes on to the wrapper, and the processor is as it was, its old buffers
    // whole and in use.
    juce::AudioBuffer<float> monoBuffer (1, blockLength);
    juce::AudioBuffer<float> synthBuffer (numChannels, blockLength);
    auto midiRoom = DSP::Core::makeMidiRoom (DSP::Core::SoothgageEngine::midiRoomFor (blockLength));
    e.tracker.prepare (sampleRate, blockLength);

    // Nothing from here on fails.
    e.sampleRate = sampleRate;
    e.numChannels = numChannels;
    e.monoBuffer = std::move (monoBuffer);
    e.synthBuffer = std::move (synthBuffer);
    e.engineMidi.swapWith (midiRoom);
    e.synth.setCurrentPlaybackSampleRate (sampleRate);
    e.resetChannels();
    e.mpeSetupPending = true;

    e.inputGain.prepare (sampleRate, 1.0);
    e.synthGain.prepare (sampleRate, 5.0);
    e.dryGain.prepare (sampleRate, 5.0);
    e.outputGain.prepare (sampleRate, 1.0);

    // Start from the gains of the parameters applied last, so the first block glides to the
    // current ones instead of jumping.
    e.updateParameters (e.params);
    for (auto* smoother : { &e.inputGain, &e.synthGain, &e.dryGain, &e.outputGain })
        smoother->current = smoother->target;

    e.updateParameters (readParameters());
}

void PluginProcessor::releaseResources()
{
    engine.tracker.reset();
    engine.synth.allNotesOff (0, false);
    engine.resetChannels();
    engine.bypassLatched = false;
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Saves the floating-point control state, flushes denormals and restores the state on return.
    const juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();

    for (auto ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, n);

    const auto p = readParameters();
    engine.updateParameters (p);

    if (p.bypass)
    {
        processBypassed (buffer, midi);
        return;
    }

    engine.bypassLatched = false;

    // Before the first prepareToPlay there is nothing to analyse with: pass the audio untouched.
    const auto capacity = engine.monoBuffer.getNumSamples();
    if (capacity == 0)
        return;

    // Blocks longer than the prepared size run in pieces that fit the work buffers; the hop count
    // carries across the pieces exactly as across blocks.
    auto start = 0;
    do
    {
        const auto length = std::min (n - start, capacity);
        processSegment (buffer, midi, start, length);
        start += length;
    } while (start < n);

    engine.pushMetering (buffer, n);
    engine.uiFrames.push (engine.makeUiFrame());
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int length)
{
    auto& e = engine;
    const auto numChannels = buffer.getNumChannels();

    // Mono mixdown through the input gain: the average of all channels. The channel sums go
    // channel by channel, each sample's in channel order.
    const auto* const* input = buffer.getArrayOfReadPointers();
    auto* mono = e.monoBuffer.getWritePointer (0);
    const auto inverse = 1.0f / static_cast<float> (std::max (numChannels, 1));
    std::fill (mono, mono + length, 0.0f);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            mono[i] += input[ch][start + i];

    if (e.inputGain.isSettled())
    {
        const auto gain = e.inputGain.current;
        for (int i = 0; i < length; ++i)
            mono[i] = (mono[i] * inverse) * gain;
    }
    else
    {
        for (int i = 0; i < length; ++i)
            mono[i] = (mono[i] * inverse) * e.inputGain.next();
    }

    e.tracker.trackBlock (mono, length);
    e.eventsToMidi();

    if (e.params.midiOut)
        addSegmentMidi (midi, e.engineMidi, start, length);

    // The synthesiser always plays the MIDI produced; the synth switch acts through its gain. Only
    // the segment's samples are cleared: the cost of a block follows the block, not the buffer.
    e.synthBuffer.clear (0, length);
    e.synth.renderNextBlock (e.synthBuffer, e.engineMidi, 0, length);

    // Dry input (without the input gain) and synthesiser, each smoother stepped once per sample
    // (settled smoothers keep their gains).
    auto* const* output = buffer.getArrayOfWritePointers();
    const auto* const* synthesised = e.synthBuffer.getArrayOfReadPointers();
    const auto lastSynthChannel = e.synthBuffer.getNumChannels() - 1;

    if (e.dryGain.isSettled() && e.synthGain.isSettled() && e.outputGain.isSettled())
    {
        const auto dryGain = e.dryGain.current, synthGain = e.synthGain.current, outputGain = e.outputGain.current;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = output[ch] + start;
            const auto* synth = synthesised[std::min (ch, lastSynthChannel)];
            for (int i = 0; i < length; ++i)
                out[i] = (out[i] * dryGain + synth[i] * synthGain) * outputGain;
        }

        return;
    }

    for (int i = 0; i < length; ++i)
    {
        const auto dryGain = e.dryGain.next();
        const auto synthGain = e.synthGain.next();
        const auto outputGain = e.outputGain.next();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& sample = output[ch][start + i];
            sample = (sample * dryGain + synthesised[std::min (ch, lastSynthChannel)][i] * synthGain) * outputGain;
        }
    }
}

void PluginProcessor::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto& e = engine;

    if (! e.bypassLatched)
    {
        if (e.params.midiOut)
        {
            // All Notes Off on channel 1, and on every member channel when MPE is on.
            const auto lastChannel = e.params.mpeEnable ? 16 : 1;
            for (auto channel = 1; channel <= lastChannel; ++channel)
            {
                const juce::uint8 allNotesOff[] = { static_cast<juce::uint8> (0xB0 | (channel - 1)), 0x7B, 0x00 };
                midi.addEvent (allNotesOff, 3, 0);
            }
        }

        e.synth.allNotesOff (0, false);
        e.tracker.reset();
        e.resetChannels();
    }

    e.bypassLatched = true;
    e.pushMetering (buffer, buffer.getNumSamples());
}

double PluginProcessor::getTailLengthSeconds() const
{
    return 0.1;
}

bool PluginProcessor::acceptsMidi() const
{
    return false;
}

bool PluginProcessor::producesMidi() const
{
    return true;
}

bool PluginProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

bool PluginProcessor::hasEditor() const
{
    return true;
}

int PluginProcessor::getNumPrograms()
{
    return 1;
}

int PluginProcessor::getCurrentProgram()
{
    return 0;
}

void PluginProcessor::setCurrentProgram (int)
{
}

const juce::String PluginProcessor::getProgramName (int)
{
    return {};
}

void PluginProcessor::changeProgramName (int, const juce::String&)
{
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlock::save (presetManager->copyState(), destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadStateBlock (data, sizeInBytes);
}

StateBlockLoader::Result PluginProcessor::loadStateBlock (const void* data, int sizeInBytes)
{
    juce::ValueTree tree;

    // A block that cannot be read for want of memory is refused like any other: nothing has
    // changed yet.
    try
    {
        tree = StateBlock::load (data, sizeInBytes, apvts);
    }
    catch (const std::bad_alloc&)
    {
        return Result::refused;
    }

    if (! tree.isValid())
        return Result::refused;

    switch (presetManager->replaceState (tree))
    {
        case Service::PresetManager::Replacement::replaced:
            return Result::loaded;
        case Service::PresetManager::Replacement::undone:
            return Result::refused;
        case Service::PresetManager::Replacement::undoneOverOtherChanges:
        case Service::PresetManager::Replacement::unsettled:
            break;
    }

    return Result::refusedButValuesMoved;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
