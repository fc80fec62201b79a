/*
 * Tests the truth meter without a display: how setTarget clamps its input, how advance() eases the
 * displayed value and when that repaints, where the artwork lands in bounds of other shapes, the
 * needle's angle for a value, and its mouse and tooltip handling. Each test builds its own meter.
 * Pixel tests snapshot it and probe points given in artwork coordinates, mapped through the case's
 * offset and scale. Glide tests call setTarget and then advance, and settle repeats advance until
 * the needle rests close enough to its target for those probes.
 */
#include "Pixels.h"

#include "editor/Colours.h"
#include "editor/TruthMeter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace PanelTestPixels;
namespace Colours = Soothgage::Colours;

// The value handed to setTarget and the value getTarget must then return; EXPECT_EQ compares
// exactly, so clamped results must land on 0 or 1 precisely.
struct ClampCase
{
    float confidence;
    float stored;
};

class TruthMeterTarget : public testing::TestWithParam<ClampCase>
{
};

TEST_P (TruthMeterTarget, IsClampedToZeroToOne)
{
    Soothgage::TruthMeter meter;
    meter.setTarget (GetParam().confidence);
    EXPECT_EQ (meter.getTarget(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P (TruthMeter, TruthMeterTarget,
                          testing::Values (ClampCase { -0.3f, 0.0f }, ClampCase { 1.7f, 1.0f }, ClampCase { 0.42f, 0.42f },
                                           ClampCase { 0.0f, 0.0f }, ClampCase { 1.0f, 1.0f },
                                           // A reading that is not a finite number shows no
                                           // confidence instead of sticking the needle for good.
                                           ClampCase { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                           ClampCase { std::numeric_limits<float>::infinity(), 0.0f },
                                           ClampCase { -std::numeric_limits<float>::infinity(), 0.0f }));

TEST (TruthMeterGlide, EasesAQuarterOfTheWayPerTickAndRepaintsOnlyVisibleMoves)
{
    Soothgage::TruthMeter meter;
    auto& repaints = countRepaints (meter);
    meter.setTarget (1.0f);

    // Each tick closes a quarter of the remaining gap to 1: 0.25, then 0.25 + 0.75 × 0.25 =
    // 0.4375, then 0.4375 + 0.5625 × 0.25 = 0.578125, then 0.68359375.
    for (const auto expected : { 0.25f, 0.4375f, 0.578125f, 0.68359375f })
    {
        const auto before = repaints.count;
        meter.advance();
        EXPECT_FLOAT_EQ (meter.getDisplayed(), expected);
        EXPECT_EQ (repaints.count, before + 1);
    }

    // Ticks go on until a step is 0.0001 or less: the needle still creeps, but nothing repaints.
    auto ticks = 4;
    // The condition is the size of the step the next tick would take. The loop therefore stops
    // just before the first step of 0.0001 or less.
    while (std::abs (1.0f - meter.getDisplayed()) * 0.25f > 0.0001f)
    {
        meter.advance();
        ++ticks;
    }
    // Every tick so far moved the needle by more than 0.0001, so each one repainted exactly once.
    EXPECT_EQ (repaints.count, ticks);

    const auto resting = meter.getDisplayed();
    meter.advance();
    // This tick still moves the needle, yet the count stays the same.
    EXPECT_GT (meter.getDisplayed(), resting);
    EXPECT_EQ (repaints.count, ticks);
}

TEST (TruthMeterGlide, ANewTargetTurnsTheNeedleBack)
{
    Soothgage::TruthMeter meter;
    meter.setTarget (1.0f);
    meter.advance();
    meter.setTarget (0.0f);
    meter.advance();
    // One tick toward 1 leaves 0.25. Turning to 0 then takes a quarter of that back: 0.25 - 0.0625
    // = 0.1875.
    EXPECT_FLOAT_EQ (meter.getDisplayed(), 0.1875f);
}

// Settles the needle on a value: the editor's ticks ease it there.
void settle (Soothgage::TruthMeter& meter, float value)
{
    meter.setTarget (value);
    // With a quarter of the gap closed per tick, 200 ticks leave 0.75^200 of it, far below
    // anything the probes can see.
    for (auto i = 0; i < 200; ++i)
        meter.advance();
}

struct PlacementCase
{
    const char* name;
    int width;
    int height;
    float scale;
    // The artwork is 140 × 84, scaled to fit and centred on the spare side. For EditorLayout the
    // scale is 154 / 140 = 1.1, the artwork is 92.4 high, and (136 - 92.4) / 2 = 21.8 is left
    // above it.
    juce::Point<float> offset; // where the artwork's origin lands
};

class TruthMeterPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P (TruthMeterPlacement, FitsTheArtworkAndCentresItAlongTheSpareSide)
{
    const auto& c = GetParam();
    Soothgage::TruthMeter meter;
    meter.setSize (c.width, c.height);
    const auto image = snapshot (meter);
    // Maps an artwork point to component pixels, for example hub (70, 76) in Large lands at (280,
    // 336).
    const auto at = [&] (juce::Point<float> art) { return c.offset + art * c.scale; };

    EXPECT_TRUE (shows (image, at ({ 70.0f, 76.0f }), Colours::paper));                          // hub
    EXPECT_TRUE (shows (image, at (polar ({ 70.0f, 76.0f }, 62.5f, 0.0f)), Colours::paper));    // middle long tick
    EXPECT_TRUE (shows (image, at (polar ({ 70.0f, 76.0f }, 62.5f, -55.0f)), Colours::paper));  // first long tick
    // A fresh meter's needle points along the first long tick at -55 degrees.
    EXPECT_TRUE (shows (image, at (polar ({ 70.0f, 76.0f }, 30.0f, -55.0f)), Colours::red));    // needle at rest
    EXPECT_TRUE (isClear (image, at ({ 70.0f, 40.0f })));

    // Nothing is drawn in the margins beside or above the artwork.
    EXPECT_EQ (boundsOf (image, Colours::paper, { 0, 0, (int) c.offset.x, c.height }), juce::Rectangle<int>());
    // Where the offset is zero these rectangles are empty, so the check passes trivially.
    EXPECT_EQ (boundsOf (image, Colours::paper, { 0, 0, c.width, (int) c.offset.y }), juce::Rectangle<int>());
}

INSTANTIATE_TEST_SUITE_P (
    TruthMeter, TruthMeterPlacement,
    testing::Values (PlacementCase { "Natural", 140, 84, 1.0f, { 0.0f, 0.0f } },
                     PlacementCase { "Wide", 280, 84, 1.0f, { 70.0f, 0.0f } },
                     PlacementCase { "Tall", 140, 168, 1.0f, { 0.0f, 42.0f } },
                     PlacementCase { "EditorLayout", 154, 136, 1.1f, { 0.0f, 21.8f } },
                     PlacementCase { "Large", 560, 400, 4.0f, { 0.0f, 32.0f } }),
    ByName());

TEST (TruthMeterPlacement, EmptyBoundsDrawNothingAndDoNotFail)
{
    Soothgage::TruthMeter meter;
    settle (meter, 0.6f);

    for (const auto& size : { juce::Point<int> (0, 84), juce::Point<int> (140, 0), juce::Point<int> (0, 0) })
    {
        meter.setSize (size.x, size.y);
        auto image = blankImage (8, 8);
        juce::Graphics g (image);
        // Paints directly into an 8 × 8 transparent image. Bounds with no width or height must
        // leave every pixel at alpha 0.
        meter.paint (g);
        EXPECT_TRUE (boundsOfAnything (image).isEmpty());
    }
}

struct NeedleCase
{
    const char* name;
    float displayed;
    float degrees;
    bool overTheArc;
};

class TruthMeterNeedle : public testing::TestWithParam<NeedleCase>
{
};

TEST_P (TruthMeterNeedle, SweepsFromTheFirstToTheLastLongTickAndCrossesTheArcFromThirtyDegrees)
{
    const auto& c = GetParam();
    constexpr auto scale = 4.0f;
    Soothgage::TruthMeter meter;
    meter.setSize (140 * 4, 84 * 4);
    settle (meter, c.displayed);
    const auto image = snapshot (meter);
    const auto at = [&] (float radius, float degrees) { return polar ({ 70.0f, 76.0f }, radius, degrees) * scale; };

    EXPECT_TRUE (shows (image, at (40.0f, c.degrees), Colours::red));
    // Eleven degrees at a radius of 160 pixels is about 30 pixels aside, so the needle must be
    // narrower than that.
    EXPECT_FALSE (shows (image, at (40.0f, c.degrees - 11.0f), Colours::red));
    EXPECT_FALSE (shows (image, at (40.0f, c.degrees + 11.0f), Colours::red));
    // The angle is -55 + 110 × displayed, so 0.74 gives 26.4 and 0.775 gives 30.25. Teal shows at
    // radius 70.5 only where the needle has reached the arc, which begins near 30 degrees.
    EXPECT_EQ (shows (image, at (70.5f, c.degrees), Colours::teal), c.overTheArc);
}

INSTANTIATE_TEST_SUITE_P (TruthMeter, TruthMeterNeedle,
                          testing::Values (NeedleCase { "Zero", 0.0f, -55.0f, false },
                                           NeedleCase { "Half", 0.5f, 0.0f, false },
                                           NeedleCase { "BelowTheArc", 0.74f, 26.4f, false },
                                           NeedleCase { "ArcStart", 0.775f, 30.25f, true },
                                           NeedleCase { "OverTheArc", 0.9f, 44.0f, true },
                                           NeedleCase { "Full", 1.0f, 55.0f, true }),
                          ByName());

TEST (TruthMeterMouse, TakesTheMouseForItsTooltipButNotForChildren)
{
    Soothgage::TruthMeter meter;
    bool self = false, children = true;
    // Starts self at false so that the expected true can only come from the call.
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (meter.getTooltip(),
               "Truth meter: pitch-tracking confidence. Needle swings right when the note read is strong and clean, "
               "left when the signal is weak or ambiguous. It shows detection quality, not pitch or level.");
}
} // namespace
