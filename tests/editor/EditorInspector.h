/*
 * Gives the tests a way into a PluginEditor's private parts by holding a reference to it and
 * returning its controls, labels, chart, meter, size constrainer and last UI frame. controlFor
 * maps a parameter ID to the control tied to it. reading turns a selector, knob or switch into one
 * number. plainValueShownFor joins the two and shifts a selector's item id down by one so it lines
 * up with the parameter's choice index.
 */
#pragma once

#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"

#include <array>
#include <stdexcept>
#include <utility>

// The editor keeps its parts private; the tests reach them through this friend.
struct PluginEditorInspector
{
    // The reference cast throws std::bad_cast when the editor is not a PluginEditor. The inspector
    // keeps only a reference, so it must not outlive the editor.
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
        // Index i here belongs to the same knob as index i of knobCaptions: sensitivity, velocity,
        // input, synth, dry, output.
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
        // The order is MIDI, MPE, synth, bypass, and the layout tests index into it by that order.
        return { &editor.midiToggle, &editor.mpeToggle, &editor.synthToggle, &editor.bypassToggle };
    }

    // The control attached to a parameter, by its ID.
    juce::Component& controlFor (const juce::String& id) const
    {
        // The table holds all 13 IDs and is searched front to back. Comparing a juce::String with
        // each const char* gives the first exact match.
        const std::pair<const char*, juce::Component*> controls[] {
            { ParameterIds::TRACK_MODE, &editor.modeBox },         { ParameterIds::SENSITIVITY, &editor.sensitivityKnob },
            { ParameterIds::VELOCITY_SENS, &editor.velocityKnob }, { ParameterIds::INPUT_GAIN, &editor.inputKnob },
            { ParameterIds::MIDI_OUT, &editor.midiToggle },        { ParameterIds::MPE_ENABLE, &editor.mpeToggle },
            { ParameterIds::BEND_RANGE, &editor.bendBox },         { ParameterIds::SYNTH_ENABLE, &editor.synthToggle },
            { ParameterIds::SYNTH_WAVE, &editor.waveBox },         { ParameterIds::SYNTH_GAIN, &editor.synthKnob },
            { ParameterIds::DRY_GAIN, &editor.dryKnob },           { ParameterIds::OUTPUT_GAIN, &editor.outputKnob },
            { ParameterIds::BYPASS, &editor.bypassToggle },
        };

        for (const auto& [parameterId, control] : controls)
            if (id == parameterId)
                return *control;

        // An ID missing from the table throws, so a test that asks for an unknown parameter fails
        // with the ID in its message instead of checking the wrong control.
        throw std::invalid_argument ("no control for " + id.toStdString());
    }

    // What a control shows: a selector's item id, a knob's value, a switch's state (0 or 1).
    static double reading (juce::Component& control)
    {
        // Selectors are tested before knobs and switches. A component of none of the three kinds
        // makes the reference cast on the last line throw std::bad_cast.
        if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
            return box->getSelectedId();

        if (auto* knob = dynamic_cast<juce::Slider*> (&control))
            return knob->getValue();

        return dynamic_cast<juce::Button&> (control).getToggleState() ? 1.0 : 0.0;
    }

    // The plain value of its parameter that the control attached to it shows (a selector's items
    // are the choices in order, from id 1).
    double plainValueShownFor (const juce::String& id) const
    {
        auto& control = controlFor (id);
        // Only selectors are shifted, since their item ids start at 1. For example, the third
        // choice is shown as id 3 and reads as plain value 2. With nothing selected, getSelectedId
        // gives 0, which comes out as -1.
        return reading (control) - (dynamic_cast<juce::ComboBox*> (&control) != nullptr ? 1.0 : 0.0);
    }
};
