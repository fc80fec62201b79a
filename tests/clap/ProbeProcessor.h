#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor of some other product, for the wrapper's paths that Soothgage's own processor never
// takes: a test derives from it and adds the parameters, groups or optional bases it needs.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor() : ProbeProcessor (juce::AudioChannelSet::stereo()) {}

    // One input and one output bus of this layout.
    explicit ProbeProcessor (const juce::AudioChannelSet& layout)
        : juce::AudioProcessor (BusesProperties().withInput ("Input", layout, true).withOutput ("Output", layout, true))
    {
    }

    const juce::String getName() const override { return "Probe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    static std::unique_ptr<juce::AudioParameterFloat> makeParameter (const juce::String& id, const juce::String& name)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, 0.0f, 1.0f, 0.5f);
    }
};
