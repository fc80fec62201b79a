#pragma once

#include "dsp/ReadingRings.h"
#include "editor/LookAndFeel.h"
#include "editor/StripChart.h"
#include "editor/TruthMeter.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The instrument panel: three selectors, six knobs and four switches bound to the parameter tree by
// identifier, the truth meter, the strip chart and the latency readout. A 33 ms tick drains the
// processor's reading ring, the only data that crosses from the audio thread.
class PluginEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Keeps the newest reading of the tick and scrolls the chart by one column whether or not a
    // reading arrived, so the chart's time axis is the editor's clock, not the audio's.
    void timerCallback() override;

private:
    // The tests look at the panel's parts through this.
    friend struct PluginEditorInspector;

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text);

    PluginProcessor& processorRef;
    Soothgage::LookAndFeel lookAndFeel;
    juce::ComponentBoundsConstrainer sizeConstrainer;
    juce::TooltipWindow tooltipWindow { this, 600 };
    std::unique_ptr<juce::Drawable> nameplate;
    Soothgage::StripChart stripChart;
    Soothgage::TruthMeter truthMeter;
    juce::Label confidenceLabel;

    juce::ComboBox modeBox;
    juce::ComboBox waveBox;
    juce::ComboBox bendBox;

    juce::Slider sensitivityKnob;
    juce::Slider velocityKnob;
    juce::Slider inputKnob;
    juce::Slider synthKnob;
    juce::Slider dryKnob;
    juce::Slider outputKnob;

    juce::Label sensitivityLabel;
    juce::Label velocityLabel;
    juce::Label inputLabel;
    juce::Label synthLabel;
    juce::Label dryLabel;
    juce::Label outputLabel;

    juce::Label modeLabel;
    juce::Label waveLabel;
    juce::Label bendLabel;

    juce::Label latencyLabel;

    juce::ToggleButton midiToggle { "MIDI" };
    juce::ToggleButton mpeToggle { "MPE" };
    juce::ToggleButton synthToggle { "Synth" };
    juce::ToggleButton bypassToggle { "Bypass" };

    // Declared after the controls they bind, so they are destroyed first.
    std::unique_ptr<ComboBoxAttachment> trackModeAttachment;
    std::unique_ptr<ComboBoxAttachment> synthWaveAttachment;
    std::unique_ptr<ComboBoxAttachment> bendRangeAttachment;

    std::unique_ptr<SliderAttachment> sensitivityAttachment;
    std::unique_ptr<SliderAttachment> velocitySensAttachment;
    std::unique_ptr<SliderAttachment> inputGainAttachment;
    std::unique_ptr<SliderAttachment> synthGainAttachment;
    std::unique_ptr<SliderAttachment> dryGainAttachment;
    std::unique_ptr<SliderAttachment> outputGainAttachment;

    std::unique_ptr<ButtonAttachment> midiOutAttachment;
    std::unique_ptr<ButtonAttachment> mpeEnableAttachment;
    std::unique_ptr<ButtonAttachment> synthEnableAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment;

    DSP::Core::UiFrame lastFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
