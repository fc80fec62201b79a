#pragma once

#include "editor/PluginEditor.h"

#include <array>

// The editor keeps its parts private; the tests reach them through this friend.
struct PluginEditorInspector
{
    explicit PluginEditorInspector (juce::AudioProcessorEditor& e) : editor (dynamic_cast<PluginEditor&> (e)) {}

    PluginEditor& editor;

    Soothgage::LookAndFeel& lookAndFeel() const { return editor.lookAndFeel; }
    juce::ComponentBoundsConstrainer& sizeConstrainer() const { return editor.sizeConstrainer; }
    Soothgage::StripChart& stripChart() const { return editor.stripChart; }
    Soothgage::TruthMeter& truthMeter() const { return editor.truthMeter; }
    juce::Label& confidenceLabel() const { return editor.confidenceLabel; }
    juce::Label& latencyLabel() const { return editor.latencyLabel; }
    const DSP::Core::UiFrame& lastFrame() const { return editor.lastFrame; }

    juce::ComboBox& modeBox() const { return editor.modeBox; }
    juce::ComboBox& waveBox() const { return editor.waveBox; }
    juce::ComboBox& bendBox() const { return editor.bendBox; }
    juce::Label& modeLabel() const { return editor.modeLabel; }
    juce::Label& waveLabel() const { return editor.waveLabel; }
    juce::Label& bendLabel() const { return editor.bendLabel; }

    // In panel order, left to right.
    std::array<juce::Slider*, 6> knobs() const
    {
        return { &editor.sensitivityKnob, &editor.velocityKnob, &editor.inputKnob,
                 &editor.synthKnob,       &editor.dryKnob,      &editor.outputKnob };
    }

    std::array<juce::Label*, 6> knobCaptions() const
    {
        return { &editor.sensitivityLabel, &editor.velocityLabel, &editor.inputLabel,
                 &editor.synthLabel,       &editor.dryLabel,      &editor.outputLabel };
    }

    std::array<juce::ToggleButton*, 4> switches() const
    {
        return { &editor.midiToggle, &editor.mpeToggle, &editor.synthToggle, &editor.bypassToggle };
    }
};
