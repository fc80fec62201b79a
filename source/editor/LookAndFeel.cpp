/*
 * Builds the panel's look from the embedded artwork and fonts. The constructor parses four
 * drawings and three typefaces once, then maps the framework's colour ids to the palette. The
 * drawing methods scale each piece of artwork from its design size to the size they are given or
 * to uiScale: 80 units square for knobs and 24 units tall for switches. Every control text goes
 * through plexMono.
 */
#include "editor/LookAndFeel.h"

#include "editor/Colours.h"

#include <BinaryData.h>

namespace Soothgage
{
namespace
{
std::unique_ptr<juce::Drawable> parseArtwork (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

LookAndFeel::LookAndFeel()
    : knobFace (parseArtwork (BinaryData::knobface_svg, BinaryData::knobface_svgSize)),
      knobPointer (parseArtwork (BinaryData::knobpointer_svg, BinaryData::knobpointer_svgSize)),
      toggleOn (parseArtwork (BinaryData::toggleon_svg, BinaryData::toggleon_svgSize)),
      toggleOff (parseArtwork (BinaryData::toggleoff_svg, BinaryData::toggleoff_svgSize)),
      plexMonoTypeface (loadTypeface (BinaryData::IBMPlexMonoRegular_ttf, BinaryData::IBMPlexMonoRegular_ttfSize)),
      bigShouldersTypeface (loadTypeface (BinaryData::BigShouldersDisplay_ttf, BinaryData::BigShouldersDisplay_ttfSize)),
      instrumentSansTypeface (loadTypeface (BinaryData::InstrumentSansVariable_ttf,
                                            BinaryData::InstrumentSansVariable_ttfSize))
{
    // These are defaults only; a label's own setColour, as the editor uses for its captions, takes
    // precedence.
    setColour (juce::Label::textColourId, Colours::paper);
    setColour (juce::Slider::textBoxTextColourId, Colours::graphite);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, Colours::ink);
    setColour (juce::ComboBox::textColourId, Colours::paper);
    setColour (juce::ComboBox::outlineColourId, Colours::graphite);
    setColour (juce::ComboBox::arrowColourId, Colours::graphite);
    setColour (juce::PopupMenu::backgroundColourId, Colours::ink);
    setColour (juce::PopupMenu::textColourId, Colours::paper);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colours::darkGridMajor);
    setColour (juce::PopupMenu::highlightedTextColourId, Colours::paper);
    setColour (juce::ToggleButton::textColourId, Colours::paper);
    setColour (juce::TextButton::buttonColourId, Colours::ink);
    setColour (juce::TextButton::textColourOffId, Colours::paper);
}

LookAndFeel::~LookAndFeel() = default;

juce::Font LookAndFeel::plexMono (float height) const
{
    // A face FreeType could not read comes back nameless, and a font needs a family name.
    if (plexMonoTypeface != nullptr && plexMonoTypeface->getName().isNotEmpty())
        return juce::Font (plexMonoTypeface).withHeight (height);

    // This is the framework's default typeface at the same height, so callers always get a font of
    // the asked size.
    return juce::Font (height);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Hover and press leave the switch as it is: a panel switch only shows its position.
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto enabled = button.isEnabled();

    // The switch artwork is 24 units tall and is drawn at 24 × uiScale, but never taller than the
    // button. k maps artwork units to pixels: uiScale 1.5 on a 30-pixel button gives d = 30 and k
    // = 1.25.
    const auto d = juce::jmin ((float) h, 24.0f * uiScale);
    const auto k = d / 24.0f;

    // The image is centred vertically. With h = 30 and d = 24, its top sits at 15 − 12 = 3. A
    // drawing that failed to parse is null and is simply not drawn.
    if (auto* image = button.getToggleState() ? toggleOn.get() : toggleOff.get())
        image->draw (g, enabled ? 1.0f : 0.5f,
                     juce::AffineTransform::scale (k).translated (0.0f, (float) (h / 2) - d / 2.0f));

    g.setColour (Colours::paper.withAlpha (enabled ? 1.0f : 0.5f));
    g.setFont (plexMono (12.0f * uiScale));

    // The text starts 8 pixels past the artwork's 44-unit width; k = 1 gives x0 = 52. The width is
    // clamped at zero for buttons narrower than that.
    const auto x0 = juce::roundToInt (44.0f * k) + 8;
    g.drawText (button.getButtonText().toUpperCase(),
                juce::Rectangle<float> ((float) x0, 0.0f, (float) juce::jmax (0, w - x0), (float) h),
                juce::Justification::centredLeft, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return plexMono (12.0f * uiScale);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                juce::ComboBox& box)
{
    // The rectangle is inset by 0.8 on each side. Its size is clamped at zero, so a box under 1.6
    // pixels gets an empty rectangle rather than a negative one.
    const juce::Rectangle<float> r (0.8f, 0.8f, juce::jmax (0.0f, (float) width - 1.6f),
                                    juce::jmax (0.0f, (float) height - 1.6f));
    g.setColour (Colours::ink);
    g.fillRect (r);

    // Focus on the box or any of its children brightens the outline from graphite to paper.
    g.setColour (box.hasKeyboardFocus (true) ? Colours::paper : Colours::graphite);
    g.drawRect (r, 1.4f);

    const auto w = (float) width;
    const auto midY = (float) height * 0.5f;
    juce::Path arrow;
    // The arrow is fixed in pixels and does not follow uiScale. It is an 8-by-5 triangle ending 9
    // pixels from the right edge, pointing down around midY.
    arrow.addTriangle (w - 17.0f, midY - 2.0f, w - 9.0f, midY - 2.0f, w - 13.0f, midY + 3.0f);
    g.setColour (Colours::graphite);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plexMono (12.0f * uiScale);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The editor sizes each caption and the readout itself; only the typeface is replaced.
    return plexMono (label.getFont().getHeight());
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // A face without its pointer would show no value at all, so a knob is drawn whole or not at all.
    if (knobFace == nullptr || knobPointer == nullptr)
        return;

    // The square artwork is fitted to the shorter side and centred along the longer one. A 100 ×
    // 80 area gives k = 1 and shifts the face 10 pixels right.
    const auto side = (float) juce::jmin (width, height);
    const auto k = side / 80.0f;
    const auto face = juce::AffineTransform::scale (k).translated ((float) x + ((float) width - side) * 0.5f,
                                                                  (float) y + ((float) height - side) * 0.5f);
    knobFace->draw (g, 1.0f, face);

    // sliderPos runs from 0 to 1 across the range. The pointer turns about the artwork's centre
    // (40, 40) before the face's transform is applied, so it pivots on the knob's centre at every
    // size.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    knobPointer->draw (g, 1.0f, juce::AffineTransform::rotation (angle, 40.0f, 40.0f).followedBy (face));
}
} // namespace Soothgage
