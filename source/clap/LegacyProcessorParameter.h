#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter object for a processor that has none of its own: it reaches the processor's old
// index-based parameter functions, as the framework's own wrappers do for such processors.
// Soothgage's processor has real parameter objects, so it never needs one.
class LegacyProcessorParameter final : public juce::AudioProcessorParameter
{
public:
    LegacyProcessorParameter (juce::AudioProcessor& owner, int index) : processor (owner), parameterIndex (index) {}

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

    float getValue() const override { return processor.getParameter (parameterIndex); }
    void setValue (float newValue) override { processor.setParameter (parameterIndex, newValue); }
    float getDefaultValue() const override { return processor.getParameterDefaultValue (parameterIndex); }
    juce::String getName (int maximumLength) const override { return processor.getParameterName (parameterIndex, maximumLength); }
    juce::String getLabel() const override { return processor.getParameterLabel (parameterIndex); }
    int getNumSteps() const override { return processor.getParameterNumSteps (parameterIndex); }
    bool isDiscrete() const override { return processor.isParameterDiscrete (parameterIndex); }
    bool isBoolean() const override { return false; }
    bool isOrientationInverted() const override { return processor.isParameterOrientationInverted (parameterIndex); }
    bool isAutomatable() const override { return processor.isParameterAutomatable (parameterIndex); }
    bool isMetaParameter() const override { return processor.isMetaParameter (parameterIndex); }
    Category getCategory() const override { return processor.getParameterCategory (parameterIndex); }
    juce::String getCurrentValueAsText() const override { return processor.getParameterText (parameterIndex); }
    juce::String getParameterID() const { return processor.getParameterID (parameterIndex); }

    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The old interface has no conversions between texts and values.
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getText (float, int) const override { return {}; }

private:
    juce::AudioProcessor& processor;
    const int parameterIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegacyProcessorParameter)
};
