#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Soothgage
{
// The needle meter of the tracker's confidence: a fixed dial and a needle rotated about its pivot.
// It has no timer: the editor's tick hands it the newest reading (setTarget) and eases the needle
// towards it (advance).
class TruthMeter final : public juce::Component, public juce::SettableTooltipClient
{
public:
    TruthMeter();
    ~TruthMeter() override;

    // The confidence the needle moves towards, clamped to 0..1; NaN and infinities count as 0.
    void setTarget (float confidence) noexcept;

    // Moves the needle a quarter of the way to the target; repaints only when it visibly moved,
    // so a resting needle costs no painting.
    void advance();

    float getTarget() const noexcept { return target; }
    float getDisplayed() const noexcept { return displayed; }

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> dial;
    std::unique_ptr<juce::Drawable> needle;
    float target = 0.0f;
    float displayed = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TruthMeter)
};
} // namespace Soothgage
