#include "Pixels.h"

#include "editor/Colours.h"
#include "editor/StripChart.h"

#include <gtest/gtest.h>

namespace
{
using namespace PanelTestPixels;
namespace Colours = Soothgage::Colours;

// Where the chart should put things, for a size and scale: the plot inside a one-pixel border,
// note 40 four pixels above its bottom and note 76 four below its top, 256 columns from x0 to
// the cursor at xNow.
struct Geometry
{
    int width;
    int height;
    float s = 1.0f;

    float plotH() const { return (float) height - 2.0f; }
    float x0() const { return 1.0f + 24.0f * s; }
    float xNow() const { return 1.0f + (float) width - 2.0f; }
    float colW() const { return (xNow() - x0()) / 256.0f; }
    float thickness() const { return juce::jmax (plotH() / 36.0f * 0.5f, 1.6f * s); }

    float noteY (int note) const
    {
        const auto bottom = 1.0f + plotH() - 4.0f;
        return bottom + (float) (note - 40) * (5.0f - bottom) / 36.0f;
    }

    // The centre of column c (0 = oldest) on the row of a note.
    juce::Point<float> cell (int column, int note) const
    {
        return { x0() + ((float) column + 0.5f) * colW(), noteY (note) };
    }

    juce::Rectangle<int> row (int note) const { return { 0, (int) noteY (note), width, 1 }; }
};

// The editor's design size: x0 = 25, cursor at 513, E2 to E5 on y = 162 .. 5.
const Geometry design { 514, 167 };

void push (Soothgage::StripChart& chart, std::initializer_list<int> notes, int times = 1)
{
    uint64_t low = 0, high = 0;
    for (const auto n : notes)
        (n < 64 ? low : high) |= uint64_t { 1 } << (n % 64);

    for (auto i = 0; i < times; ++i)
        chart.pushColumn (low, high);
}

struct Chart : testing::Test
{
    juce::Image render (const Geometry& g = design)
    {
        chart.uiScale = g.s;
        chart.setSize (g.width, g.height);
        return snapshot (chart);
    }

    Soothgage::StripChart chart;
};

TEST_F (Chart, EmptyChartShowsPlotReferenceLinesNamesCursorAndBorder)
{
    const auto image = render();

    EXPECT_TRUE (shows (image, 300, 80, Colours::ink, 0));
    for (const auto& [x, y] : { std::pair { 0, 80 }, { 513, 80 }, { 300, 0 }, { 300, 166 } })
        EXPECT_TRUE (shows (image, x, y, Colours::darkGridMajor, 0)) << x << ", " << y;

    // One-pixel reference lines on the rounded rows of E2, E3, E4 and E5, from x0 on.
    for (const auto row : { 162, 110, 57, 5 })
    {
        EXPECT_TRUE (shows (image, 25, row, Colours::darkGridMajor, 0)) << row;
        EXPECT_TRUE (shows (image, 500, row, Colours::darkGridMajor, 0)) << row;
        EXPECT_TRUE (shows (image, 500, row - 1, Colours::ink, 0)) << row;
        EXPECT_TRUE (shows (image, 500, row + 1, Colours::ink, 0)) << row;
        EXPECT_TRUE (shows (image, 23, row, Colours::ink, 0)) << row; // the label column stays free
    }

    // A name in graphite at the left of each line, centred on it.
    for (const auto note : { 40, 52, 64, 76 })
    {
        const auto y = (int) design.noteY (note);
        const auto name = boundsOf (image, Colours::graphite, { 1, y - 7, 23, 14 });
        ASSERT_FALSE (name.isEmpty()) << note;
        EXPECT_NEAR (name.getX(), 3, 1) << note;
        EXPECT_NEAR (name.getCentreY(), design.noteY (note), 1.5f) << note;
    }

    // The cursor: a red band 1.5 wide ending at xNow, the full height of the plot.
    for (const auto y : { 1, 80, 165 })
    {
        EXPECT_TRUE (shows (image, 512, y, Colours::red, 0)) << y;
        EXPECT_FALSE (shows (image, 510, y, Colours::red)) << y;
    }

    EXPECT_TRUE (boundsOf (image, Colours::paper, image.getBounds()).isEmpty());
}

TEST_F (Chart, NoteSoundingThroughoutDrawsOneStrokeFromXZeroToTheCursor)
{
    push (chart, { 50 }, 256);
    const auto image = render();
    const auto row = design.row (50);

    // The round cap reaches half the stroke's thickness (1.15) left of x0.
    EXPECT_NEAR (boundsOf (image, Colours::paper, row).getX(), design.x0() - 1.0f, 1.0f);

    for (auto x = (int) design.x0(); x < 510; ++x)
        ASSERT_TRUE (shows (image, x, row.getY(), Colours::paper)) << x;
}

TEST_F (Chart, EveryPushScrollsTheHistoryOneColumnLeft)
{
    // Twice the design width, so that neighbouring columns are four pixels apart.
    const Geometry wide { 1028, 167 };
    push (chart, { 60 }, 2);

    for (auto pushes = 1; pushes <= 8; ++pushes)
    {
        push (chart, {});
        const auto image = render (wide);
        const auto newest = 255 - pushes; // the older of the two columns holding the note
        EXPECT_TRUE (shows (image, wide.cell (newest, 60), Colours::paper)) << pushes;
        EXPECT_TRUE (shows (image, wide.cell (newest - 1, 60), Colours::paper)) << pushes;
        EXPECT_FALSE (shows (image, wide.cell (newest + 2, 60), Colours::paper)) << pushes;
        EXPECT_FALSE (shows (image, wide.cell (newest - 3, 60), Colours::paper)) << pushes;
    }
}

TEST_F (Chart, APauseOfOneColumnSplitsTheRun)
{
    const Geometry wide { 1028, 167 };
    push (chart, { 45 }, 10);
    push (chart, {});
    push (chart, { 45 }, 10);
    push (chart, {}, 20);
    const auto image = render (wide);

    // Oldest first: runs in columns 215-224 and 226-235, the pause at 225.
    EXPECT_TRUE (shows (image, wide.cell (220, 45), Colours::paper));
    EXPECT_TRUE (shows (image, wide.cell (230, 45), Colours::paper));
    EXPECT_TRUE (shows (image, wide.cell (225, 45), Colours::ink));
    EXPECT_TRUE (shows (image, wide.cell (213, 45), Colours::ink));
    EXPECT_TRUE (shows (image, wide.cell (237, 45), Colours::ink));
}

TEST_F (Chart, AFreshNoteEndsAtTheCursorWithADot)
{
    // Three times the design height: a stroke 6.9 thick and a dot 12.5 across.
    const Geometry tall { 514, 501 };
    push (chart, { 64 });
    const auto image = render (tall);
    const auto r = 0.9f * tall.thickness();
    const auto y = tall.noteY (64);

    // Left of the cursor only the dot's left part shows: from xNow - r, as high as the dot.
    const auto dot = boundsOf (image, Colours::red, { 480, (int) (y - 2 * r), 31, (int) (4 * r) });
    EXPECT_NEAR (dot.getX(), tall.xNow() - r, 1.0f);
    EXPECT_NEAR (dot.getCentreY(), y, 1.0f);
    EXPECT_NEAR (dot.getHeight(), 2 * r, 2.0f);

    // The stroke covers the newest column only, which lies wholly under the dot and the cursor:
    // no paper anywhere on the row.
    EXPECT_TRUE (boundsOf (image, Colours::paper, tall.row (64)).isEmpty());
}

TEST_F (Chart, NotesOutsideE2ToE5AreKeptButNotDrawn)
{
    push (chart, { 0, 39, 77, 127 }, 256);
    const auto image = render();
    EXPECT_TRUE (boundsOf (image, Colours::paper, image.getBounds()).isEmpty());
    EXPECT_TRUE (boundsOf (image, Colours::red, { 0, 0, 505, 167 }).isEmpty()); // no dots
}

TEST_F (Chart, WrapsAroundAfter256PushesReplacingEveryColumn)
{
    chart.setSize (design.width, design.height);
    auto& repaints = countRepaints (chart);

    push (chart, { 50 }, 100);
    EXPECT_EQ (chart.getWriteIndex(), 100);
    push (chart, { 50 }, 156);
    EXPECT_EQ (chart.getWriteIndex(), 0);
    push (chart, { 70 }, 256);
    EXPECT_EQ (chart.getWriteIndex(), 0);
    EXPECT_EQ (repaints.count, 512); // one whole repaint per push

    chart.setCachedComponentImage (nullptr);
    const auto image = render();
    EXPECT_TRUE (boundsOf (image, Colours::paper, design.row (50).expanded (0, 1)).isEmpty());
    EXPECT_TRUE (shows (image, design.cell (0, 70), Colours::paper));
    EXPECT_TRUE (shows (image, design.cell (254, 70), Colours::paper));
}

TEST_F (Chart, ScalesWithTheEditor)
{
    // At twice the design size and uiScale 2 every distance doubles: the label column, the run's
    // start, the cursor's width, the lettering.
    push (chart, { 52 }, 256);
    const auto one = render (design);
    const auto two = render ({ 2 * design.width, 2 * design.height, 2.0f });
    const Geometry doubled { 2 * design.width, 2 * design.height, 2.0f };

    const auto runOne = boundsOf (one, Colours::paper, design.row (52));
    const auto runTwo = boundsOf (two, Colours::paper, doubled.row (52));
    EXPECT_NEAR (runTwo.getX(), 2 * runOne.getX(), 2);

    const auto nameOne = boundsOf (one, Colours::graphite, design.row (52).withWidth (23).expanded (0, 7));
    const auto nameTwo = boundsOf (two, Colours::graphite, doubled.row (52).withWidth (47).expanded (0, 14));
    EXPECT_NEAR (nameTwo.getX(), 2 * nameOne.getX(), 2);
    EXPECT_NEAR (nameTwo.getHeight(), 2 * nameOne.getHeight(), 2);

    const auto cursorTwo = boundsOf (two, Colours::red, { 1000, 40, 40, 1 });
    EXPECT_EQ (cursorTwo.getX(), 1024);
    EXPECT_EQ (cursorTwo.getRight(), 1027);
}

TEST_F (Chart, TooNarrowForColumnsPutsTheCursorOnXZero)
{
    // 1 + plotW = 25 is not beyond x0 = 25: no columns; everything collapses onto x0.
    push (chart, { 50, 60 }, 10);
    const auto image = render ({ 26, 60 });

    EXPECT_TRUE (shows (image, 24, 2, Colours::red, 0));
    EXPECT_FALSE (shows (image, 22, 2, Colours::red));
}

TEST (StripChartMouse, LetsEveryClickThrough)
{
    Soothgage::StripChart chart;
    bool self = true, children = true;
    chart.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (chart.isOpaque());
}
} // namespace
