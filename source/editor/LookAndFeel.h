#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Soothgage
{
// The panel's instrument look: knobs and switches drawn from the embedded artwork, dark selectors
// with a small triangular arrow, and every control text in IBM Plex Mono. Fonts and switch images
// follow uiScale, which the editor sets on every layout.
class LookAndFeel final : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    float uiScale = 1.0f;

private:
    // IBM Plex Mono at the given height; the framework's default typeface should the embedded face
    // ever fail to load, so a broken resource costs the look, never a crash.
    juce::Font plexMono (float height) const;

    std::unique_ptr<juce::Drawable> knobFace;
    std::unique_ptr<juce::Drawable> knobPointer;
    std::unique_ptr<juce::Drawable> toggleOn;
    std::unique_ptr<juce::Drawable> toggleOff;
    juce::Typeface::Ptr plexMonoTypeface;
    // Loaded and held for the panel's lifetime although nothing here draws with them yet.
    juce::Typeface::Ptr bigShouldersTypeface;
    juce::Typeface::Ptr instrumentSansTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace Soothgage
