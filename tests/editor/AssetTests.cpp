/*
 * Checks the embedded SVG artwork and fonts against what the editor expects of them. Each Artwork
 * row is parsed from its bytes and run through value-parameterised suites: one reads the raw text
 * as XML to check its form, one draws it with a margin to find paint outside the view box, and one
 * renders it scaled up to compare single pixels with the palette colours named in ColourProbe
 * rows. ColourProbe rows pick their artwork by index into artworks, so that array's order is part
 * of the tests. Separate tests pin the nine palette values, the nameplate's layout and the loading
 * of each embedded font.
 */
#include "Pixels.h"

#include "editor/Colours.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using namespace PanelTestPixels;
namespace Colours = Soothgage::Colours;

// One embedded SVG: its bytes and length, the view-box width and height it must declare, and the
// text its leading title element must hold.
struct Artwork
{
    const char* name;
    const char* data;
    int size;
    float width;
    float height;
    const char* title;
};

// Order matters: colourProbes and the nameplate test refer to rows by index, from 0 for the knob
// face through 6 for the nameplate.
const Artwork artworks[] {
    { "knobface", BinaryData::knobface_svg, BinaryData::knobface_svgSize, 80.0f, 80.0f, "Knob face" },
    { "knobpointer", BinaryData::knobpointer_svg, BinaryData::knobpointer_svgSize, 80.0f, 80.0f,
      "Knob pointer (rotate about 40,40)" },
    { "toggleon", BinaryData::toggleon_svg, BinaryData::toggleon_svgSize, 44.0f, 24.0f, "Toggle on" },
    { "toggleoff", BinaryData::toggleoff_svg, BinaryData::toggleoff_svgSize, 44.0f, 24.0f, "Toggle off" },
    { "meterdial", BinaryData::meterdial_svg, BinaryData::meterdial_svgSize, 140.0f, 84.0f, "Truth meter dial" },
    { "meterneedle", BinaryData::meterneedle_svg, BinaryData::meterneedle_svgSize, 140.0f, 84.0f,
      "Truth meter needle (rotate about 70,76)" },
    { "nameplate", BinaryData::nameplate_svg, BinaryData::nameplate_svgSize, 144.01f, 46.8f, "Chassis nameplate" },
};

juce::String textOf (const Artwork& art)
{
    // The length is passed explicitly, so the text ends at the resource's size rather than at a
    // terminator.
    return juce::String::fromUTF8 (art.data, art.size);
}

std::unique_ptr<juce::Drawable> parse (const Artwork& art)
{
    return juce::Drawable::createFromImageData (art.data, (size_t) art.size);
}

// The artwork drawn with its view box scaled up, so that interior points land on fully covered
// pixels.
juce::Image render (const Artwork& art, float scale)
{
    // Rounded up so that a fractional size still fits: the nameplate at scale 8 needs ceil
    // (1152.08) = 1153 by ceil (374.4) = 375 pixels.
    auto image = blankImage ((int) std::ceil (art.width * scale), (int) std::ceil (art.height * scale));
    juce::Graphics g (image);
    // The parse result is not checked for null here; ParsesAndDrawsInsideItsViewBox asserts that
    // each artwork parses.
    parse (art)->draw (g, 1.0f, juce::AffineTransform::scale (scale));
    return image;
}

class ArtworkResource : public testing::TestWithParam<Artwork>
{
};

TEST_P (ArtworkResource, IsOneLineSvgWithMatchingViewBoxAndTitleFirst)
{
    const auto& art = GetParam();
    const auto text = textOf (art);
    // containsAnyOf treats its argument as a set of characters, so either a carriage return or a
    // line feed fails the check.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.startsWith ("<?xml"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "svg");
    EXPECT_EQ (root->getStringAttribute ("xmlns"), "http://www.w3.org/2000/svg");

    // The view box must be exactly four space-separated tokens with a zero origin; its size is
    // compared as floats so that "144.01" matches 144.01f, while width and height must repeat
    // those tokens exactly as written.
    const auto viewBox = juce::StringArray::fromTokens (root->getStringAttribute ("viewBox"), " ", "");
    ASSERT_EQ (viewBox.size(), 4);
    EXPECT_EQ (viewBox[0], "0");
    EXPECT_EQ (viewBox[1], "0");
    EXPECT_FLOAT_EQ (viewBox[2].getFloatValue(), art.width);
    EXPECT_FLOAT_EQ (viewBox[3].getFloatValue(), art.height);
    EXPECT_EQ (root->getStringAttribute ("width"), viewBox[2]);
    EXPECT_EQ (root->getStringAttribute ("height"), viewBox[3]);

    ASSERT_NE (root->getFirstChildElement(), nullptr);
    EXPECT_EQ (root->getFirstChildElement()->getTagName(), "title");
    EXPECT_EQ (root->getFirstChildElement()->getAllSubText(), art.title);

    // All lettering is outlines: a text element would depend on fonts where it is shown.
    EXPECT_EQ (root->getChildByName ("text"), nullptr);
}

TEST_P (ArtworkResource, ParsesAndDrawsInsideItsViewBox)
{
    const auto& art = GetParam();
    const auto drawable = parse (art);
    ASSERT_NE (drawable, nullptr);

    // Drawn with a margin all round, so that anything outside the view box would show.
    constexpr auto scale = 4.0f, margin = 40.0f;
    // At scale 4 with a 40-pixel margin the knob face gets a 400 by 400 image whose view box
    // covers 40 to 360 on each axis; the truncating casts can drop a fraction of a pixel at the
    // right or bottom.
    auto image = blankImage ((int) (art.width * scale + 2 * margin), (int) (art.height * scale + 2 * margin));
    {
        juce::Graphics g (image);
        // The translation is applied after the scale, so the margin is in pixels, not view-box
        // units.
        drawable->draw (g, 1.0f, juce::AffineTransform::scale (scale).translated (margin, margin));
    }

    const auto painted = boundsOfAnything (image).toFloat();
    const juce::Rectangle<float> viewBox (margin, margin, art.width * scale, art.height * scale);
    EXPECT_FALSE (painted.isEmpty());
    // One pixel of slack on every side allows for anti-aliased edges that spill just past the view
    // box; for the knob face the painted bounds must lie within 39 to 361.
    EXPECT_TRUE (viewBox.expanded (1.0f).contains (painted)) << painted.toString() << " in " << viewBox.toString();
}

INSTANTIATE_TEST_SUITE_P (Assets, ArtworkResource, testing::ValuesIn (artworks),
                          ByName());

// A point of the artwork, in view-box units, that a shape of one palette colour covers fully.
struct ColourProbe
{
    const char* name;
    int artwork;
    juce::Point<float> at;
    juce::Colour colour;
};

// The second field indexes artworks. At scale 8 each point becomes a pixel by truncation, so the
// knob's (40, 52) is read at pixel (320, 416).
const ColourProbe colourProbes[] {
    { "knobCentreDotIsPaper", 0, { 40.0f, 40.0f }, Colours::paper },
    { "knobFaceIsInk", 0, { 40.0f, 52.0f }, Colours::ink },
    { "knobOutlineIsGraphite", 0, { 40.0f, 66.0f }, Colours::graphite },
    { "knobLongTickIsPaper", 0, { 40.0f, 6.0f }, Colours::paper },
    { "knobPointerIsRed", 1, { 40.0f, 22.0f }, Colours::red },
    { "toggleOnTrackIsTeal", 2, { 8.0f, 12.0f }, Colours::teal },
    { "toggleOnThumbIsPaper", 2, { 32.0f, 12.0f }, Colours::paper },
    { "toggleOffTrackIsInk", 3, { 32.0f, 12.0f }, Colours::ink },
    { "toggleOffOutlineIsGraphite", 3, { 22.0f, 1.0f }, Colours::graphite },
    { "dialArcIsTeal", 4, polar ({ 70.0f, 76.0f }, 70.5f, 42.5f), Colours::teal },
    { "dialShortTickIsGraphite", 4, polar ({ 70.0f, 76.0f }, 62.75f, -11.0f), Colours::graphite },
    { "needleIsRed", 5, { 70.0f, 40.0f }, Colours::red },
    { "needleHubIsPaper", 5, { 70.0f, 76.0f }, Colours::paper },
    { "nameplateBadgeIsInk", 6, { 3.0f, 16.0f }, Colours::ink },
};

class PaletteMatchesArtwork : public testing::TestWithParam<ColourProbe>
{
};

TEST_P (PaletteMatchesArtwork, PixelForPixel)
{
    const auto& probe = GetParam();
    // A large scale moves edge anti-aliasing away from each probe, so the exact ARGB comparison
    // sees an unblended pixel.
    constexpr auto scale = 8.0f;
    const auto image = render (artworks[probe.artwork], scale);
    const auto pixel = image.getPixelAt ((int) (probe.at.x * scale), (int) (probe.at.y * scale));
    EXPECT_EQ (pixel.getARGB(), probe.colour.getARGB()) << pixel.toDisplayString (true).toStdString();
}

INSTANTIATE_TEST_SUITE_P (Assets, PaletteMatchesArtwork, testing::ValuesIn (colourProbes),
                          ByName());

TEST (Palette, HoldsTheNineOpaqueColours)
{
    // Expected values are compared as whole ARGB words, so both the colour and its full opacity
    // are fixed.
    const std::pair<juce::Colour, juce::uint32> palette[] {
        { Colours::paper, 0xFFF4EFE2 },         { Colours::ink, 0xFF1B1813 },       { Colours::red, 0xFFC8392B },
        { Colours::graphite, 0xFF5B5750 },      { Colours::teal, 0xFF2E6B5F },      { Colours::gridMinor, 0xFFE9E1CC },
        { Colours::gridMajor, 0xFFDDD3BA },     { Colours::darkGridMinor, 0xFF2B2722 }, { Colours::darkGridMajor, 0xFF3A352D },
    };

    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (Nameplate, ShowsTheBadgeTraceAndBothLinesOfLettering)
{
    // At scale 4 the nameplate renders at 577 by 188 pixels; the thresholds below are view-box
    // units times 4.
    const auto image = render (artworks[6], 4.0f);
    const auto full = image.getBounds();
    const auto badge = boundsOf (image, Colours::red, full);
    // The name is sought only right of view-box x 30, so paper elsewhere in the badge is not
    // counted.
    const auto name = boundsOf (image, Colours::paper, full.withTrimmedLeft (30 * 4));
    // Paper blended over the badge's ink passes through graphite, so look right of the badge.
    const auto line = boundsOf (image, Colours::graphite, full.withTrimmedLeft (26 * 4));

    // The red trace sits inside the badge at the left; the name and the smaller second line
    // stand to its right, the second line below the name.
    EXPECT_LT (badge.getRight(), 23 * 4);
    EXPECT_FALSE (name.isEmpty());
    // The second line's top may sit up to 4 pixels, one view-box unit, above the name's bottom.
    EXPECT_GT (line.getY(), name.getBottom() - 4);
    EXPECT_LT (line.getHeight(), name.getHeight());
    EXPECT_GT (name.getX(), badge.getRight());
}

// One embedded font file, with the family and style names that the typeface built from its bytes
// must report.
struct FontResource
{
    const char* name;
    const char* data;
    int size;
    const char* family;
    const char* style;
};

class EmbeddedFont : public testing::TestWithParam<FontResource>
{
};

TEST_P (EmbeddedFont, LoadsAsItsFamilyWithGlyphs)
{
    const auto& font = GetParam();
    // The typeface is built from the bytes in memory, so the result does not depend on fonts
    // installed where the test runs.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (font.data, (size_t) font.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), font.family);
    EXPECT_EQ (typeface->getStyle(), font.style);

    juce::Path glyph;
    // A non-empty outline for 'S' shows that the font's glyph outlines can be read, beyond its
    // names.
    typeface->getOutlineForGlyph ('S', glyph);
    EXPECT_FALSE (glyph.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Assets, EmbeddedFont,
    testing::Values (FontResource { "IBMPlexMono", BinaryData::IBMPlexMonoRegular_ttf,
                                    BinaryData::IBMPlexMonoRegular_ttfSize, "IBM Plex Mono", "Regular" },
                     FontResource { "BigShouldersDisplay", BinaryData::BigShouldersDisplay_ttf,
                                    BinaryData::BigShouldersDisplay_ttfSize, "Big Shoulders Display", "Thin" },
                     FontResource { "InstrumentSans", BinaryData::InstrumentSansVariable_ttf,
                                    BinaryData::InstrumentSansVariable_ttfSize, "Instrument Sans", "Regular" }),
    ByName());
} // namespace
