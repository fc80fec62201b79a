#pragma once

#include "ParameterIds.h"
#include "dsp/SoothgageEngine.h"
#include "processor/StateBlockLoader.h"
#include "service/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <iterator>
#include <memory>

// The one audio processor of every deliverable: owns the parameter tree, the preset manager and
// the signal engine, in that order of construction.
class PluginProcessor final : public juce::AudioProcessor,
                              public StateBlockLoader
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    DSP::Core::SoothgageEngine::Parameters readParameters() const;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    Result loadStateBlock (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    std::unique_ptr<Service::PresetManager> presetManager;
    DSP::Core::SoothgageEngine engine;

private:
    // One stretch of the block that fits the prepared buffers: mixdown, tracking, MIDI, synthesiser
    // and mix.
    void processSegment (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int length);
    // The bypassed block: the one-time All Notes Off and resets, then metering only.
    void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // The current value of a parameter, one of the ParameterIds.
    float valueOf (const char* id) const noexcept;

    // The parameters' values in the order of ParameterIds::all, looked up once in the tree: every
    // block reads them.
    std::array<std::atomic<float>*, std::size (ParameterIds::all)> values {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
