#include "EditorInspector.h"
#include "Pixels.h"

#include "editor/Colours.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The panel's layout at its design size, twice that and its smallest size; its size rules; and the
// background it paints under the controls.
namespace
{
using namespace PanelTestPixels;
namespace Colours = Soothgage::Colours;
using Rect = juce::Rectangle<int>;

struct PanelParts
{
    explicit PanelParts (juce::AudioProcessorEditor& editor) : inspect (editor)
    {
        parts = {
            { "latencyLabel", &inspect.latencyLabel() },     { "stripChart", &inspect.stripChart() },
            { "truthMeter", &inspect.truthMeter() },         { "confidenceLabel", &inspect.confidenceLabel() },
            { "modeLabel", &inspect.modeLabel() },           { "modeBox", &inspect.modeBox() },
            { "waveLabel", &inspect.waveLabel() },           { "waveBox", &inspect.waveBox() },
            { "bendLabel", &inspect.bendLabel() },           { "bendBox", &inspect.bendBox() },
            { "midiToggle", inspect.switches()[0] },         { "mpeToggle", inspect.switches()[1] },
            { "synthToggle", inspect.switches()[2] },        { "bypassToggle", inspect.switches()[3] },
        };

        for (size_t i = 0; i < 6; ++i)
        {
            parts["caption" + std::to_string (i)] = inspect.knobCaptions()[i];
            parts["knob" + std::to_string (i)] = inspect.knobs()[i];
        }
    }

    PluginEditorInspector inspect;
    std::map<std::string, juce::Component*> parts;
};

using BoundsTable = std::vector<std::pair<std::string, Rect>>;

// The design size, as the layout's own table gives it.
const BoundsTable designBounds {
    { "latencyLabel", { 536, 8, 170, 28 } },    { "stripChart", { 14, 48, 514, 167 } },
    { "truthMeter", { 544, 56, 154, 136 } },    { "confidenceLabel", { 536, 200, 170, 15 } },
    { "modeLabel", { 14, 219, 118, 15 } },      { "modeBox", { 16, 236, 114, 26 } },
    { "waveLabel", { 142, 219, 96, 15 } },      { "waveBox", { 144, 236, 92, 26 } },
    { "bendLabel", { 248, 219, 96, 15 } },      { "bendBox", { 250, 236, 92, 26 } },
    { "midiToggle", { 354, 236, 88, 26 } },     { "mpeToggle", { 442, 236, 88, 26 } },
    { "synthToggle", { 530, 236, 88, 26 } },    { "bypassToggle", { 618, 236, 88, 26 } },
    // Knob columns start at 14, 129, 244, 359, 474 and 589, 115 wide (the last 117); each cell is
    // inset by 4.
    { "caption0", { 18, 272, 107, 15 } },       { "knob0", { 18, 287, 107, 175 } },
    { "caption1", { 133, 272, 107, 15 } },      { "knob1", { 133, 287, 107, 175 } },
    { "caption2", { 248, 272, 107, 15 } },      { "knob2", { 248, 287, 107, 175 } },
    { "caption3", { 363, 272, 107, 15 } },      { "knob3", { 363, 287, 107, 175 } },
    { "caption4", { 478, 272, 107, 15 } },      { "knob4", { 478, 287, 107, 175 } },
    { "caption5", { 593, 272, 109, 15 } },      { "knob5", { 593, 287, 109, 175 } },
};

BoundsTable doubled (BoundsTable table)
{
    for (auto& [name, bounds] : table)
        bounds = bounds * 2;

    return table;
}

// The smallest size: s = 353 / 470; pads 6 and 11, header 33, caption rows 11. The selector boxes
// are 20 high in a control strip only 19 high, so they keep the strip's top; the last switch takes
// the remainder.
const BoundsTable smallestBounds {
    { "latencyLabel", { 401, 6, 128, 21 } },    { "stripChart", { 11, 36, 384, 125 } },
    { "truthMeter", { 407, 42, 116, 102 } },    { "confidenceLabel", { 401, 150, 128, 11 } },
    { "modeLabel", { 11, 164, 89, 11 } },       { "modeBox", { 12, 177, 86, 20 } },
    { "waveLabel", { 108, 164, 72, 11 } },      { "waveBox", { 109, 177, 69, 20 } },
    { "bendLabel", { 188, 164, 72, 11 } },      { "bendBox", { 189, 177, 69, 20 } },
    { "midiToggle", { 268, 177, 65, 19 } },     { "mpeToggle", { 333, 177, 65, 19 } },
    { "synthToggle", { 398, 177, 65, 19 } },    { "bypassToggle", { 463, 177, 66, 19 } },
    { "caption0", { 14, 204, 80, 11 } },        { "knob0", { 14, 215, 80, 132 } },
    { "caption1", { 100, 204, 80, 11 } },       { "knob1", { 100, 215, 80, 132 } },
    { "caption2", { 186, 204, 80, 11 } },       { "knob2", { 186, 215, 80, 132 } },
    { "caption3", { 272, 204, 80, 11 } },       { "knob3", { 272, 215, 80, 132 } },
    { "caption4", { 358, 204, 80, 11 } },       { "knob4", { 358, 215, 80, 132 } },
    { "caption5", { 444, 204, 82, 11 } },       { "knob5", { 444, 215, 82, 132 } },
};

struct LayoutCase
{
    std::string name;
    int width;
    int height;
    BoundsTable bounds;
    float scale;      // what the look and feel and the chart are given
    int textBoxH;     // of every knob's value box, as wide as the knob
    float labelFont;  // every caption
    float latencyFont;
};

const LayoutCase layoutCases[] {
    { "Design", 720, 470, designBounds, 1.0f, 16, 11.0f, 14.0f },
    { "Double", 1440, 940, doubled (designBounds), 2.0f, 32, 22.0f, 28.0f },
    { "Smallest", 540, 353, smallestBounds, 353.0f / 470.0f, 12, 11.0f * 353.0f / 470.0f, 14.0f * 353.0f / 470.0f },
};

struct Panel : testing::Test
{
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
    PanelParts panel { *editor };
};

// The editor's own surface, without its children.
juce::Image background (juce::Component& editor)
{
    auto image = blankImage (editor.getWidth(), editor.getHeight());
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

void expectLayout (const PanelParts& panel, const LayoutCase& expected)
{
    for (const auto& [name, bounds] : expected.bounds)
        EXPECT_EQ (panel.parts.at (name)->getBounds(), bounds) << name;

    for (auto* knob : panel.inspect.knobs())
    {
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob->isTextBoxEditable());
        EXPECT_EQ (knob->getTextBoxWidth(), knob->getWidth());
        EXPECT_EQ (knob->getTextBoxHeight(), expected.textBoxH);
    }

    for (auto* caption : { &panel.inspect.confidenceLabel(), &panel.inspect.modeLabel(), &panel.inspect.waveLabel(),
                           &panel.inspect.bendLabel() })
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), expected.labelFont);

    for (auto* caption : panel.inspect.knobCaptions())
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), expected.labelFont);

    EXPECT_FLOAT_EQ (panel.inspect.latencyLabel().getFont().getHeight(), expected.latencyFont);
    EXPECT_FLOAT_EQ (panel.inspect.lookAndFeel().uiScale, expected.scale);
    EXPECT_FLOAT_EQ (panel.inspect.stripChart().uiScale, expected.scale);
}

struct PanelLayout : Panel, testing::WithParamInterface<LayoutCase>
{
};

TEST_P (PanelLayout, PlacesEveryPartAsDesigned)
{
    editor->setSize (GetParam().width, GetParam().height);
    expectLayout (panel, GetParam());
}

INSTANTIATE_TEST_SUITE_P (Editor, PanelLayout, testing::ValuesIn (layoutCases), ByName());

TEST_F (Panel, IsLaidOutAsDesignedFromTheStartWithoutAResize)
{
    // The constructor's own set-up of the value boxes (84 wide) and the readout (13 high) must not
    // outlive the first layout.
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 720, 470));
    expectLayout (panel, layoutCases[0]);
}

TEST_F (Panel, BelowHalfSizeKeepsTheHalfSizeScale)
{
    // Only a host that ignores the size rules gets here; nothing shrinks further and nothing fails.
    for (const auto height : { 235, 120, 1, 0 })
    {
        editor->setSize (300, height);
        EXPECT_FLOAT_EQ (panel.inspect.lookAndFeel().uiScale, 0.5f) << height;
        EXPECT_FLOAT_EQ (panel.inspect.stripChart().uiScale, 0.5f) << height;
        EXPECT_FLOAT_EQ (panel.inspect.latencyLabel().getFont().getHeight(), 7.0f) << height;
        EXPECT_EQ (panel.inspect.latencyLabel().getBounds().withHeight (14), Rect (208, 4, 85, 14)) << height;
        background (*editor);
    }

    // Too narrow for the switches: the selectors keep their size, the first switch gets what is
    // left and the later ones nothing.
    editor->setSize (200, 235);
    EXPECT_EQ (panel.inspect.bendBox().getBounds(), Rect (125, 118, 46, 13));
    EXPECT_EQ (panel.inspect.switches()[0]->getBounds(), Rect (177, 118, 16, 13));

    for (auto* later : { panel.inspect.switches()[1], panel.inspect.switches()[2], panel.inspect.switches()[3] })
        EXPECT_EQ (later->getWidth(), 0);
}

TEST_F (Panel, SizeRulesKeepTheAspectRatioBetweenTheLimits)
{
    auto& constrainer = panel.inspect.sizeConstrainer();
    EXPECT_EQ (editor->getConstrainer(), &constrainer);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 720.0 / 470.0);
    EXPECT_EQ (constrainer.getMinimumWidth(), 540);
    EXPECT_EQ (constrainer.getMinimumHeight(), 353);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1440);
    EXPECT_EQ (constrainer.getMaximumHeight(), 940);

    // Whichever side the constrainer keeps, the result lies between the limits at the ratio (to a
    // pixel where the ratio has to be rounded), and the layout follows it.
    const Rect requests[] = { { 0, 0, 100, 60 },   { 0, 0, 5000, 5000 }, { 0, 0, 1080, 705 },
                              { 0, 0, 900, 470 },  { 0, 0, 1000, 2000 }, { 0, 0, 600, 300 } };

    for (const auto& asked : requests)
    {
        editor->setBoundsConstrained (asked);
        const auto got = editor->getBounds();
        EXPECT_GE (got.getWidth(), 540) << asked.toString();
        EXPECT_LE (got.getWidth(), 1440) << asked.toString();
        EXPECT_GE (got.getHeight(), 352) << asked.toString();
        EXPECT_LE (got.getHeight(), 940) << asked.toString();
        EXPECT_NEAR (got.getWidth(), got.getHeight() * 720.0 / 470.0, 1.0) << asked.toString();
        EXPECT_FLOAT_EQ (panel.inspect.lookAndFeel().uiScale, (float) got.getHeight() / 470.0f) << asked.toString();
    }

    struct Pinned
    {
        Rect asked;
        int width, height;
    };

    for (const auto& [asked, width, height] : { Pinned { { 0, 0, 100, 60 }, 540, 353 },
                                                 Pinned { { 0, 0, 5000, 5000 }, 1440, 940 },
                                                 Pinned { { 0, 0, 1080, 705 }, 1080, 705 } })
    {
        editor->setBoundsConstrained (asked);
        EXPECT_NEAR (editor->getWidth(), width, 1) << asked.toString();
        EXPECT_NEAR (editor->getHeight(), height, 1) << asked.toString();
    }
}

TEST_F (Panel, BackgroundIsInkUnderAFineAndACoarseGrid)
{
    const auto image = background (*editor);

    struct Probe
    {
        int x, y;
        juce::Colour colour;
    };

    const Probe probes[] = {
        { 3, 301, Colours::ink },            { 9, 302, Colours::ink },            { 717, 467, Colours::ink },
        { 8, 301, Colours::darkGridMinor },  { 3, 304, Colours::darkGridMinor },  { 0, 0, Colours::darkGridMajor },
        { 713, 469, Colours::ink },          { 712, 466, Colours::darkGridMinor },
        { 40, 301, Colours::darkGridMajor }, { 3, 320, Colours::darkGridMajor }, { 680, 440, Colours::darkGridMajor },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (shows (image, p.x, p.y, p.colour, 0)) << p.x << ", " << p.y << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true);

    // Counted along a row and a column clear of the nameplate: 90 fine and 18 coarse vertical
    // lines, 59 fine and 12 coarse horizontal ones, each coarse line over a fine one.
    const auto count = [&] (bool alongRow, juce::Colour colour)
    {
        auto n = 0;
        for (auto i = 0; i < (alongRow ? 720 : 470); ++i)
            n += shows (image, alongRow ? i : 3, alongRow ? 301 : i, colour, 0) ? 1 : 0;
        return n;
    };

    EXPECT_EQ (count (true, Colours::darkGridMinor), 90 - 18);
    EXPECT_EQ (count (true, Colours::darkGridMajor), 18);
    EXPECT_EQ (count (false, Colours::darkGridMinor), 59 - 12);
    EXPECT_EQ (count (false, Colours::darkGridMajor), 12);
}

struct NameplateCase
{
    std::string name;
    int width;
    int height;
    juce::Rectangle<float> box;
};

struct Nameplate : Panel, testing::WithParamInterface<NameplateCase>
{
};

TEST_P (Nameplate, FitsItsBoxAgainstTheLeftEdge)
{
    editor->setSize (GetParam().width, GetParam().height);
    const auto image = background (*editor);
    const auto box = GetParam().box;

    // Badge outline and name in paper, red trace, second line in graphite: colours the grid never
    // shows, so together they are the artwork's extent.
    const auto header = Rect (0, 0, editor->getWidth(), juce::roundToInt (box.getBottom()) + 8);
    auto drawn = boundsOf (image, Colours::paper, header);
    for (const auto colour : { Colours::red, Colours::graphite })
        drawn = drawn.getUnion (boundsOf (image, colour, header));

    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_TRUE (box.expanded (1.0f).contains (drawn.toFloat())) << drawn.toString() << " outside " << box.toString();

    // Scaled to the box's height (the artwork is far wider than the box's shape), against its left
    // edge; edge pixels only partly covered do not count, hence the tolerance.
    EXPECT_NEAR (drawn.getX(), box.getX(), 2.0f);
    EXPECT_NEAR (drawn.getY(), box.getY(), 2.0f);
    EXPECT_NEAR (drawn.getBottom(), box.getBottom(), 2.0f);
    EXPECT_LT (drawn.getRight(), box.getRight() - 20.0f);
}

INSTANTIATE_TEST_SUITE_P (Editor, Nameplate,
                          testing::Values (NameplateCase { "Design", 720, 470, { 14.0f, 8.0f, 220.0f, 28.0f } },
                                           NameplateCase { "Double", 1440, 940, { 28.0f, 16.0f, 440.0f, 56.0f } },
                                           // Pads truncated here (10, 6), not rounded as in the layout.
                                           NameplateCase { "Smallest", 540, 353, { 10.0f, 6.0f, 165.234f, 21.0f } }),
                          ByName());
} // namespace
