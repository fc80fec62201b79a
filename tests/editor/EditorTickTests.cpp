/*
 * Drives the editor's tick by calling timerCallback directly, with no message loop, while the test
 * pushes UiFrame readings into the processor's ring in place of the audio thread. Each test then
 * checks the latency readout text, the truth meter's target and displayed needle, and the strip
 * chart. The chart is checked pixel by pixel against a fresh chart given the expected note
 * columns. The cases cover no readings, several readings between ticks, readings that stop and
 * resume, non-finite confidence, a full ring, a reopened editor, and a real bypassed processor.
 */
#include "EditorInspector.h"
#include "Pixels.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// The editor's 33 ms tick, driven by hand: the test body plays the audio thread and pushes the
// readings into the processor's ring.
namespace
{
using PanelTestPixels::ByName;
using PanelTestPixels::snapshot;
using DSP::Core::UiFrame;

// Builds one reading. A note below 64 sets its own bit in the low mask, and a higher note sets bit
// note − 64 in the high mask. For example, 40 sets bit 40 of the low mask and 76 sets bit 12 of
// the high mask. The active count goes up once per listed note.
UiFrame reading (float confidence, float latencyMs, std::initializer_list<int> notes = {})
{
    UiFrame frame;
    frame.confidence = confidence;
    frame.latencyMs = latencyMs;

    for (const auto note : notes)
    {
        auto& mask = note < 64 ? frame.noteMaskLow : frame.noteMaskHigh;
        mask |= uint64_t { 1 } << (note % 64);
        ++frame.activeNoteCount;
    }

    return frame;
}

using Column = std::pair<uint64_t, uint64_t>;

// A chart column is just the pair of note masks, so a frame with no notes gives {0, 0}.
Column columnOf (const UiFrame& frame)
{
    return { frame.noteMaskLow, frame.noteMaskHigh };
}

struct Tick : testing::Test
{
    // The push returns false once the ring is full. A failed ASSERT here ends only this helper,
    // and the calling test goes on.
    void publish (const UiFrame& frame) { ASSERT_TRUE (processor.engine.uiFrames.push (frame)); }
    // One call is exactly one tick, so the tests count ticks instead of waiting on a timer.
    void tick() { editor->timerCallback(); }

    juce::String readout() const { return inspect.latencyLabel().getText(); }

    // The chart must look exactly like a new chart of its size that was given these columns.
    void expectChartShows (const std::vector<Column>& columns) const
    {
        auto& chart = inspect.stripChart();
        Soothgage::StripChart reference;
        reference.uiScale = chart.uiScale;
        reference.setBounds (chart.getLocalBounds());

        for (const auto& [low, high] : columns)
            reference.pushColumn (low, high);

        EXPECT_EQ (chart.getWriteIndex(), reference.getWriteIndex());

        const auto shown = snapshot (chart);
        const auto expected = snapshot (reference);
        for (auto y = 0; y < shown.getHeight(); ++y)
            for (auto x = 0; x < shown.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
    }

    PluginProcessor processor;
    // Members are built in declaration order, so the editor exists before the inspector takes a
    // reference to it. In teardown the editor goes before the processor that created it.
    std::unique_ptr<PluginEditor> editor { dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()) };
    PluginEditorInspector inspect { *editor };
};

TEST_F (Tick, BeforeTheFirstReadingTheReadoutIsEmptyTheNeedleRestsAndTheChartScrolls)
{
    EXPECT_EQ (readout(), "");

    for (auto i = 0; i < 3; ++i)
        tick();

    EXPECT_EQ (readout(), "");
    EXPECT_EQ (inspect.truthMeter().getTarget(), 0.0f);
    EXPECT_EQ (inspect.truthMeter().getDisplayed(), 0.0f);
    // Each of the three ticks still pushes a column, with no notes, so the chart keeps scrolling
    // before any reading arrives.
    expectChartShows ({ {}, {}, {} });
}

TEST_F (Tick, AReadingSetsTheReadoutTheNeedleAndTheChart)
{
    const auto frame = reading (0.8f, 46.44f, { 40, 64, 76 });
    publish (frame);
    tick();

    EXPECT_EQ (readout(), "LAT 46.4 MS");
    EXPECT_FLOAT_EQ (inspect.truthMeter().getTarget(), 0.8f);
    // The needle moves a quarter of the way to its target each tick, so from rest 0 + (0.8 − 0) ×
    // 0.25 = 0.2.
    EXPECT_FLOAT_EQ (inspect.truthMeter().getDisplayed(), 0.2f);
    expectChartShows ({ columnOf (frame) });
}

TEST_F (Tick, TheReadoutShowsOneDecimal)
{
    // Each case publishes and ticks once. 58.05f is expected to read as 58.0.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "LAT 0.0 MS" }, { 23.22f, "LAT 23.2 MS" }, { 58.05f, "LAT 58.0 MS" }, { 139.32f, "LAT 139.3 MS" },
    };

    for (const auto& [latency, text] : cases)
    {
        publish (reading (0.5f, latency));
        tick();
        EXPECT_EQ (readout(), text);
    }
}

TEST_F (Tick, SeveralReadingsBetweenTicksGiveOneColumnWithTheNewest)
{
    publish (reading (0.1f, 10.0f, { 45 }));
    publish (reading (0.2f, 20.0f, { 50 }));
    const auto newest = reading (0.9f, 30.0f, { 60, 72 });
    publish (newest);
    // The three readings wait in the ring until this one tick, which takes all of them.
    tick();

    EXPECT_EQ (readout(), "LAT 30.0 MS");
    EXPECT_FLOAT_EQ (inspect.truthMeter().getTarget(), 0.9f);
    expectChartShows ({ columnOf (newest) });

    // The ring is drained: the next tick has nothing new and repeats the newest notes.
    UiFrame left;
    // A failed pop shows the tick emptied the ring and did not leave the older readings for later
    // ticks.
    EXPECT_FALSE (processor.engine.uiFrames.pop (left));
}

TEST_F (Tick, WhileNoReadingsArriveTheReadingHoldsAndTheChartGoesOnWithItsNotes)
{
    // As while the processor is bypassed: it publishes nothing.
    const auto last = reading (0.6f, 58.05f, { 52 });
    publish (last);
    tick();

    const auto needleBefore = inspect.truthMeter().getDisplayed();
    // No readings arrive in these five ticks. Each tick repeats the held frame's notes, so the
    // chart holds six copies of the last column, and the needle keeps closing on 0.6.
    for (auto i = 0; i < 5; ++i)
        tick();

    EXPECT_EQ (readout(), "LAT 58.0 MS");
    EXPECT_FLOAT_EQ (inspect.truthMeter().getTarget(), 0.6f);
    EXPECT_GT (inspect.truthMeter().getDisplayed(), needleBefore); // still settling on the target
    expectChartShows (std::vector<Column> (6, columnOf (last)));

    // Readings again: the chart takes the new notes from the next column on.
    const auto next = reading (0.3f, 58.05f, { 55 });
    publish (next);
    tick();
    // The six held columns stay, and the seventh is the first with the new notes.
    auto columns = std::vector<Column> (6, columnOf (last));
    columns.push_back (columnOf (next));
    expectChartShows (columns);
}

struct NonFinite
{
    std::string name;
    float confidence;
};

struct NonFiniteConfidence : Tick, testing::WithParamInterface<NonFinite>
{
};

TEST_P (NonFiniteConfidence, CountsAsNoneAndLeavesTheNeedleWorking)
{
    // The first finite reading moves the needle off rest, so the check below covers an easing step
    // from a non-zero start.
    publish (reading (1.0f, 10.0f));
    tick();
    publish (reading (GetParam().confidence, 10.0f));
    tick();

    EXPECT_EQ (inspect.truthMeter().getTarget(), 0.0f);
    EXPECT_TRUE (std::isfinite (inspect.truthMeter().getDisplayed()));

    publish (reading (1.0f, 10.0f));
    const auto before = inspect.truthMeter().getDisplayed();
    tick();
    // Normal easing must still work after the bad value, at a quarter of the gap per tick. For
    // example, from before = 0.25 the needle would reach 0.4375. A NaN carried into the needle
    // would keep it non-finite.
    EXPECT_FLOAT_EQ (inspect.truthMeter().getDisplayed(), before + (1.0f - before) * 0.25f);
}

INSTANTIATE_TEST_SUITE_P (Editor, NonFiniteConfidence,
                          testing::Values (NonFinite { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                           NonFinite { "PlusInfinity", std::numeric_limits<float>::infinity() },
                                           NonFinite { "MinusInfinity", -std::numeric_limits<float>::infinity() }),
                          ByName());

TEST (TickOnAFullRing, TakesEveryStaleReadingAndShowsTheNewest)
{
    // Nobody read the ring while the editor was closed: it holds 63 readings and dropped the rest.
    PluginProcessor processor;
    auto& ring = processor.engine.uiFrames;

    // 63 pushes succeed and the 64th is refused, so the ring holds at most 63 readings.
    for (auto i = 0; i < 63; ++i)
        ASSERT_TRUE (ring.push (reading (0.5f, (float) i)));

    EXPECT_FALSE (ring.push (reading (0.5f, 99.0f)));

    std::unique_ptr<PluginEditor> editor { dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()) };
    // A single tick takes all 63 stale readings. The readout shows the newest, whose latency is 62
    // (i = 62), not the first.
    editor->timerCallback();
    EXPECT_EQ (PluginEditorInspector (*editor).latencyLabel().getText(), "LAT 62.0 MS");

    // The next reading gets through again.
    EXPECT_TRUE (ring.push (reading (0.5f, 7.0f)));
    editor->timerCallback();
    EXPECT_EQ (PluginEditorInspector (*editor).latencyLabel().getText(), "LAT 7.0 MS");
}

TEST (TickOnAReopenedEditor, StartsWithAnEmptyChartAndTheNeedleAtRest)
{
    PluginProcessor processor;
    processor.engine.uiFrames.push (reading (1.0f, 10.0f, { 60 }));

    {
        // This editor's four ticks take the reading out of the ring, and it is then destroyed at
        // the end of the block.
        std::unique_ptr<PluginEditor> first { dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()) };
        for (auto i = 0; i < 4; ++i)
            first->timerCallback();
    }

    std::unique_ptr<PluginEditor> reopened { dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()) };
    const PluginEditorInspector inspect { *reopened };
    // The chart position, needle and readout start fresh in each editor; none of them is carried
    // over through the processor.
    EXPECT_EQ (inspect.stripChart().getWriteIndex(), 0);
    EXPECT_EQ (inspect.truthMeter().getDisplayed(), 0.0f);
    EXPECT_EQ (inspect.latencyLabel().getText(), "");
}

TEST (TickWhileBypassed, TheProcessorPublishesNothingSoTheReadingHoldsWhileTheChartScrolls)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    std::unique_ptr<PluginEditor> editor { dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()) };
    const PluginEditorInspector inspect { *editor };
    auto& ring = processor.engine.uiFrames;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto phase = 0.0f;
    const auto processBlocks = [&] (int count)
    {
        for (auto block = 0; block < count; ++block)
        {
            for (auto i = 0; i < buffer.getNumSamples(); ++i, phase += 220.0f / 44100.0f)
                for (auto ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * phase));

            midi.clear();
            processor.processBlock (buffer, midi);
        }
    };

    // Forty blocks of a 220 Hz sine give the processor time to publish readings with notes, which
    // the assertions below need.
    processBlocks (40);
    editor->timerCallback();
    const auto readout = inspect.latencyLabel().getText();
    const auto target = inspect.truthMeter().getTarget();
    const auto last = inspect.lastFrame();
    ASSERT_TRUE (readout.startsWith ("LAT ")) << readout;
    ASSERT_NE (last.noteMaskLow | last.noteMaskHigh, 0u) << "the A3 should sound when bypass starts";

    auto& bypass = *processor.apvts.getParameter (ParameterIds::BYPASS);
    bypass.setValueNotifyingHost (1.0f);
    // The ring's write index and the chart's column index are taken as bypass starts, so the
    // checks below can measure what changed.
    const auto published = ring.writeIndex.load();
    const auto columns = inspect.stripChart().getWriteIndex();

    for (auto tick = 0; tick < 5; ++tick)
    {
        processBlocks (3);
        editor->timerCallback();
    }

    EXPECT_EQ (ring.writeIndex.load(), published);
    EXPECT_EQ (inspect.latencyLabel().getText(), readout);
    EXPECT_EQ (inspect.truthMeter().getTarget(), target);
    EXPECT_EQ (inspect.lastFrame().noteMaskLow, last.noteMaskLow);
    EXPECT_EQ (inspect.lastFrame().noteMaskHigh, last.noteMaskHigh);
    // Five ticks push five columns, and the chart's index wraps at 256. For example, from 254 it
    // would end at 3.
    EXPECT_EQ (inspect.stripChart().getWriteIndex(), (columns + 5) % 256);

    // Back from bypass, readings flow again.
    bypass.setValueNotifyingHost (0.0f);
    processBlocks (1);
    // One unbypassed block is enough to publish again. The tick then drains the ring, as the
    // failed pop shows.
    EXPECT_NE (ring.writeIndex.load(), published);
    editor->timerCallback();
    UiFrame left;
    EXPECT_FALSE (ring.pop (left));

    processor.releaseResources();
}
} // namespace
