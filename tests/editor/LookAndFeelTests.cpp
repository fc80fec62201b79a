/*
 * Draws single controls with Soothgage::LookAndFeel into images and checks where given colours
 * land, with no editor involved. Switch, selector and knob drawing are each tested at several
 * sizes and scales. The tests check where the track, thumb, text, arrow, knob face and pointer
 * sit, plus half opacity when disabled. Further tests check the menu, selector and label fonts and
 * the colours the look and feel sets on framework controls. Expected positions are worked out from
 * fixed artwork sizes (44 × 24 for switches, 80 × 80 for knobs) scaled to the control.
 */
#include "Pixels.h"

#include "editor/Colours.h"
#include "editor/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace PanelTestPixels;
namespace Colours = Soothgage::Colours;

// Used for the knob's rotary start and end angles, 1.25π and 2.75π.
constexpr float pi = juce::MathConstants<float>::pi;

//==============================================================================
// Switches

struct SwitchCase
{
    const char* name;
    int height;
    float uiScale;
    bool on;
    float imageTop; // the y at which the 44 x 24 artwork's top edge lands
    float k;        // the artwork's scale
    int textX;      // where the text box starts
};

// In each case textX is 44 × k + 8 rounded, so the gap after the artwork stays 8 at every scale.
// For example, 44 × 0.7511 + 8 ≈ 41 and 44 × 2 + 8 = 96. In the design and double cases the
// artwork is centred: (26 − 24) / 2 = 1 and (52 − 48) / 2 = 2. In the low button, k = 12 / 24 =
// 0.5.
const SwitchCase switchCases[] {
    { "OnAtDesignSize", 26, 1.0f, true, 1.0f, 1.0f, 52 },
    { "OffAtDesignSize", 26, 1.0f, false, 1.0f, 1.0f, 52 },
    // 0.7511 is the smallest editor's scale: the image is 18.03 high in a 19-pixel button.
    { "OnInSmallestEditor", 19, 0.7511f, true, -0.0132f, 0.7511f, 41 },
    { "OnAtDoubleSize", 52, 2.0f, true, 2.0f, 2.0f, 96 },
    // A button lower than 24 * uiScale shrinks the image to its own height.
    { "OffInLowButton", 12, 1.0f, false, 0.0f, 0.5f, 30 },
};

juce::Image drawSwitch (Soothgage::LookAndFeel& lnf, juce::ToggleButton& button, int height)
{
    // The width is fixed at 160, so only the height and scale decide the layout. The button is
    // drawn neither highlighted nor pressed.
    button.setSize (160, height);
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    lnf.drawToggleButton (g, button, false, false);
    return image;
}

class SwitchDrawing : public testing::TestWithParam<SwitchCase>
{
};

TEST_P (SwitchDrawing, PlacesImageAndTextAsDesigned)
{
    const auto& c = GetParam();
    Soothgage::LookAndFeel lnf;
    lnf.uiScale = c.uiScale;
    juce::ToggleButton button ("Midi");
    button.setToggleState (c.on, juce::dontSendNotification);
    const auto image = drawSwitch (lnf, button, c.height);

    // The track (teal when on, graphite-rimmed when off) spans the artwork's rectangle at 1, 1,
    // 42 x 22 plus half of its 1.6-wide stroke on either side.
    const auto track = boundsOf (image, c.on ? Colours::teal : Colours::graphite, image.getBounds());
    EXPECT_NEAR (track.getX(), 0.2f * c.k, 1.0f);
    EXPECT_NEAR (track.getRight(), 43.8f * c.k, 1.0f);
    EXPECT_NEAR (track.getY(), c.imageTop + 0.2f * c.k, 1.0f);
    EXPECT_NEAR (track.getBottom(), c.imageTop + 23.8f * c.k, 1.0f);

    // The thumb sits right when on, left when off.
    const juce::Point<float> thumb ((c.on ? 32.0f : 12.0f) * c.k, c.imageTop + 12.0f * c.k);
    EXPECT_TRUE (shows (image, thumb, Colours::paper));

    // Text is searched for only right of the artwork, so the paper thumb is not counted. For
    // example, with k = 0.7511 the search starts at ceil(33.05) + 1 = 35.
    const auto textArea = image.getBounds().withTrimmedLeft ((int) std::ceil (44.0f * c.k) + 1);
    const auto text = boundsOf (image, Colours::paper, textArea);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getX(), c.textX, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (LookAndFeel, SwitchDrawing, testing::ValuesIn (switchCases),
                          ByName());

TEST (SwitchText, IsShownInCapitals)
{
    Soothgage::LookAndFeel lnf;
    juce::ToggleButton mixedCase ("Bypass"), capitals ("BYPASS");
    // Mixed-case and all-capitals labels must give identical pixels, which shows the text is
    // upper-cased before it is drawn.
    const auto a = drawSwitch (lnf, mixedCase, 26);
    const auto b = drawSwitch (lnf, capitals, 26);

    for (auto y = 0; y < a.getHeight(); ++y)
        for (auto x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST (DisabledSwitch, IsDrawnAtHalfOpacity)
{
    Soothgage::LookAndFeel lnf;
    juce::ToggleButton button ("Synth");
    button.setToggleState (true, juce::dontSendNotification);

    const auto maxAlphaOf = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto alpha = 0;
        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    // The text area starts at 52, the design-size textX, and runs to the 160-wide button's right
    // edge.
    const juce::Rectangle<int> imageArea (0, 0, 44, 26), textArea (52, 0, 108, 26);
    const auto enabled = drawSwitch (lnf, button, 26);
    button.setEnabled (false);
    const auto disabled = drawSwitch (lnf, button, 26);

    EXPECT_EQ (maxAlphaOf (enabled, imageArea), 255);
    EXPECT_EQ (maxAlphaOf (enabled, textArea), 255);
    // Half of full opacity is 255 × 0.5 = 127.5, hence 128 with room for rounding.
    EXPECT_NEAR (maxAlphaOf (disabled, imageArea), 128, 2);
    EXPECT_NEAR (maxAlphaOf (disabled, textArea), 128, 2);

    // Half opacity, not another colour: the track keeps its teal.
    const auto track = disabled.getPixelAt (8, 13);
    EXPECT_NEAR (track.getRed(), Colours::teal.getRed(), 2);
    EXPECT_NEAR (track.getGreen(), Colours::teal.getGreen(), 2);
    EXPECT_NEAR (track.getBlue(), Colours::teal.getBlue(), 2);
}

//==============================================================================
// Selectors

struct ComboCase
{
    const char* name;
    int width;
    int height;
    juce::Rectangle<int> arrow; // the filled triangle's pixel extent
};

class ComboBoxDrawing : public testing::TestWithParam<ComboCase>
{
};

TEST_P (ComboBoxDrawing, DrawsDarkBoxWithTriangleNearTheRightEdge)
{
    const auto& c = GetParam();
    Soothgage::LookAndFeel lnf;
    juce::ComboBox box;
    box.setSize (c.width, c.height);
    auto image = blankImage (c.width, c.height);
    {
        juce::Graphics g (image);
        lnf.drawComboBox (g, c.width, c.height, false, 0, 0, c.width, c.height, box);
    }

    // A 3-pixel inset leaves out the graphite outline, so only the arrow counts toward the
    // graphite bounds.
    const auto interior = juce::Rectangle<int> (0, 0, c.width, c.height).reduced (3);
    const auto arrow = boundsOf (image, Colours::graphite, interior);
    EXPECT_NEAR (arrow.getX(), c.arrow.getX(), 1);
    EXPECT_NEAR (arrow.getRight(), c.arrow.getRight(), 1);
    EXPECT_NEAR (arrow.getY(), c.arrow.getY(), 1);
    EXPECT_NEAR (arrow.getBottom(), c.arrow.getBottom(), 1);

    // Pointing down: wide at the top, a single point at the bottom.
    EXPECT_TRUE (shows (image, c.arrow.getX() + 1, c.arrow.getY(), Colours::graphite));
    // One pixel in from the arrow's left, its top row is filled but its bottom row is not, since
    // the triangle narrows to a point.
    EXPECT_FALSE (shows (image, c.arrow.getX() + 1, c.arrow.getBottom() - 1, Colours::graphite));

    EXPECT_TRUE (shows (image, 10, c.height / 2, Colours::ink));
    EXPECT_TRUE (shows (image, 1, c.height / 2, Colours::graphite)); // the unfocused outline
}

// In all three cases the triangle is 8 × 5 and ends 9 pixels from the right edge, for example 97 +
// 8 = 105 = 114 − 9. Only its vertical position follows the height.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, ComboBoxDrawing,
    testing::Values (ComboCase { "DesignSize", 114, 26, { 97, 11, 8, 5 } },
                     ComboCase { "SmallestEditor", 85, 20, { 68, 8, 8, 5 } },
                     ComboCase { "DoubleSize", 228, 52, { 211, 24, 8, 5 } }),
    ByName());

//==============================================================================
// Knobs

juce::Image drawKnob (juce::Rectangle<int> area, float sliderPos)
{
    Soothgage::LookAndFeel lnf;
    juce::Slider slider;
    auto image = blankImage (area.getRight(), area.getBottom());
    juce::Graphics g (image);
    // Angles are clockwise from 12 o'clock, so 1.25π and 2.75π are −135° and +135°. Those match
    // the pointer cases' degrees.
    lnf.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), sliderPos, 1.25f * pi,
                          2.75f * pi, slider);
    return image;
}

// Maps a point of the 80 x 80 knob artwork into a knob area: the square is scaled to the area's
// shorter side and centred in it.
juce::Point<float> knobPoint (juce::Rectangle<int> area, juce::Point<float> art)
{
    // For example, a 107 × 159 area gives side 107, k = 1.3375 and a vertical offset of (159 −
    // 107) / 2 = 26.
    const auto side = (float) juce::jmin (area.getWidth(), area.getHeight());
    const auto k = side / 80.0f;
    return { (float) area.getX() + ((float) area.getWidth() - side) * 0.5f + art.x * k,
             (float) area.getY() + ((float) area.getHeight() - side) * 0.5f + art.y * k };
}

class KnobFacePlacement : public testing::TestWithParam<juce::Rectangle<int>>
{
};

TEST_P (KnobFacePlacement, ScalesToTheShorterSideAndCentres)
{
    const auto area = GetParam();
    const auto image = drawKnob (area, 0.5f);

    // The probes sit at fixed radii from the centre (40, 40): the rim at 26, the long tick at 34
    // and the gap at 28.5. Each probe gets scaled and centred for every area.
    EXPECT_TRUE (shows (image, knobPoint (area, { 40.0f, 40.0f }), Colours::paper));    // centre dot
    EXPECT_TRUE (shows (image, knobPoint (area, { 28.0f, 40.0f }), Colours::ink));      // face
    EXPECT_TRUE (shows (image, knobPoint (area, { 40.0f, 66.0f }), Colours::graphite)); // rim, bottom
    EXPECT_TRUE (shows (image, knobPoint (area, { 14.0f, 40.0f }), Colours::graphite)); // rim, left
    EXPECT_TRUE (shows (image, knobPoint (area, { 40.0f, 6.0f }), Colours::paper));     // top long tick
    EXPECT_TRUE (isClear (image, knobPoint (area, { 40.0f, 11.5f })));                  // gap tick to rim
    EXPECT_TRUE (isClear (image, knobPoint (area, { 40.0f, 0.5f })));                   // above the ticks
}

INSTANTIATE_TEST_SUITE_P (LookAndFeel, KnobFacePlacement,
                          testing::Values (juce::Rectangle<int> (0, 0, 107, 159), // 1.3375, top at y = 26
                                           juce::Rectangle<int> (0, 0, 159, 107),
                                           juce::Rectangle<int> (10, 20, 80, 80),
                                           juce::Rectangle<int> (3, 7, 230, 350)));

struct PointerCase
{
    const char* name;
    float sliderPos;
    float degrees; // clockwise from straight up
};

class KnobPointer : public testing::TestWithParam<PointerCase>
{
};

TEST_P (KnobPointer, PointsAtTheLongTickOfItsEndOfTheSweep)
{
    const auto& c = GetParam();
    // A 320-pixel square gives k = 4. At radius 18, a 27° step moves about 18 × 4 × 0.471 ≈ 34
    // pixels, well clear of the pointer.
    const juce::Rectangle<int> area (0, 0, 320, 320);
    const auto image = drawKnob (area, c.sliderPos);
    const auto at = [&] (float radius, float degrees)
    { return knobPoint (area, polar ({ 40.0f, 40.0f }, radius, degrees)); };

    EXPECT_TRUE (shows (image, at (18.0f, c.degrees), Colours::red));
    EXPECT_TRUE (shows (image, at (34.0f, c.degrees), Colours::paper)); // the long tick beyond it
    EXPECT_FALSE (shows (image, at (18.0f, c.degrees - 27.0f), Colours::red));
    EXPECT_FALSE (shows (image, at (18.0f, c.degrees + 27.0f), Colours::red));
}

INSTANTIATE_TEST_SUITE_P (LookAndFeel, KnobPointer,
                          testing::Values (PointerCase { "Minimum", 0.0f, -135.0f },
                                           PointerCase { "Centre", 0.5f, 0.0f },
                                           PointerCase { "Maximum", 1.0f, 135.0f }),
                          ByName());

//==============================================================================
// Fonts

class ControlFonts : public testing::TestWithParam<float>
{
};

TEST_P (ControlFonts, MenusAndSelectorsUsePlexMonoAtTwelveTimesScale)
{
    Soothgage::LookAndFeel lnf;
    lnf.uiScale = GetParam();
    juce::ComboBox box;

    for (const auto& font : { lnf.getPopupMenuFont(), lnf.getComboBoxFont (box) })
    {
        EXPECT_EQ (font.getTypefaceName(), "IBM Plex Mono");
        // For example, at the smallest editor's scale the height is 12 × 0.7511 = 9.0132.
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f * GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P (LookAndFeel, ControlFonts, testing::Values (0.5f, 0.7511f, 1.0f, 2.0f));

class LabelFonts : public testing::TestWithParam<float>
{
};

TEST_P (LabelFonts, KeepTheLabelsHeightInPlexMono)
{
    Soothgage::LookAndFeel lnf;
    lnf.uiScale = 2.0f; // labels ignore it: the editor sizes them itself
    juce::Label label;
    label.setFont (juce::Font (GetParam()));

    const auto font = lnf.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "IBM Plex Mono");
    EXPECT_FLOAT_EQ (font.getHeight(), GetParam());
}

// 8.26 is about 11 × 0.7511, the smallest editor's caption height, and 28 is the latency readout's
// height at double size.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, LabelFonts, testing::Values (8.26f, 11.0f, 13.0f, 28.0f));

TEST (LookAndFeelColours, SetsThePaletteOnTheFrameworksControls)
{
    Soothgage::LookAndFeel lnf;
    const std::pair<int, juce::Colour> expected[] {
        { juce::Label::textColourId, Colours::paper },
        { juce::Slider::textBoxTextColourId, Colours::graphite },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::ComboBox::backgroundColourId, Colours::ink },
        { juce::ComboBox::textColourId, Colours::paper },
        { juce::ComboBox::outlineColourId, Colours::graphite },
        { juce::ComboBox::arrowColourId, Colours::graphite },
        { juce::PopupMenu::backgroundColourId, Colours::ink },
        { juce::PopupMenu::textColourId, Colours::paper },
        { juce::PopupMenu::highlightedBackgroundColourId, Colours::darkGridMajor },
        { juce::PopupMenu::highlightedTextColourId, Colours::paper },
        { juce::ToggleButton::textColourId, Colours::paper },
        { juce::TextButton::buttonColourId, Colours::ink },
        { juce::TextButton::textColourOffId, Colours::paper },
    };

    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lnf.findColour (id).getARGB(), colour.getARGB()) << std::hex << id;
}
} // namespace
