#include "editor/StripChart.h"

#include "editor/Colours.h"

namespace Soothgage
{
namespace
{
constexpr int lowestNote = 40;
constexpr int highestNote = 76;
} // namespace

StripChart::StripChart()
{
    // Clicks and hovering pass through to the editor beneath.
    setInterceptsMouseClicks (false, false);
}

StripChart::~StripChart() = default;

void StripChart::pushColumn (uint64_t lowMask, uint64_t highMask)
{
    lowNotes[(size_t) writeIndex] = lowMask;
    highNotes[(size_t) writeIndex] = highMask;
    writeIndex = (writeIndex + 1) % numColumns;
    repaint();
}

bool StripChart::sounds (int slot, int note) const noexcept
{
    const auto mask = note < 64 ? lowNotes[(size_t) slot] : highNotes[(size_t) slot];
    return ((mask >> (note % 64)) & 1u) != 0;
}

void StripChart::paint (juce::Graphics& g)
{
    const auto s = uiScale;
    const auto plotW = juce::jmax ((float) getWidth() - 2.0f, 0.0f);
    const auto plotH = juce::jmax ((float) getHeight() - 2.0f, 0.0f);

    g.setColour (Colours::ink);
    g.fillRect (1.0f, 1.0f, plotW, plotH);

    const auto fontHeight = 9.0f * s;
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", fontHeight));

    // Note 40 sits 4 pixels above the plot's bottom edge and note 76 4 pixels below its top edge.
    const auto yBottom = 1.0f + plotH - 4.0f;
    const auto yTop = 5.0f;
    const auto noteY = [&] (int note)
    { return yBottom + (float) (note - lowestNote) * (yTop - yBottom) / (float) (highestNote - lowestNote); };

    // A column of width 24 * s stays free at the left for the note names.
    const auto x0 = 1.0f + 24.0f * s;
    const auto x1 = 1.0f + plotW;

    for (const auto& line : kStringLines)
    {
        const auto y = noteY (line.note);

        if (x0 < x1)
        {
            g.setColour (Colours::darkGridMajor);
            g.fillRect (x0, (float) juce::roundToInt (y), x1 - x0, 1.0f);
        }

        g.setColour (Colours::graphite);
        g.drawText (line.name, juce::Rectangle<float> (1.0f + 2.0f * s, y - 0.6f * fontHeight, 20.0f * s, 1.2f * fontHeight),
                    juce::Justification::centredLeft, true);
    }

    auto innerW = x1 - x0;
    auto colW = 0.0f;

    if (innerW > 0.0f)
        colW = innerW / (float) numColumns;
    else
        innerW = 0.0f;

    const auto thickness = juce::jmax (plotH / 36.0f * 0.5f, 1.6f * s);

    // Column c (0 = oldest, at the left) shows slot writeIndex + c. Every run of consecutive
    // sounding columns becomes one sub-path, and all of them are stroked at once.
    juce::Path runs;

    for (auto note = lowestNote; note <= highestNote; ++note)
    {
        const auto y = noteY (note);
        auto start = -1;

        for (auto c = 0; c <= numColumns; ++c)
        {
            const auto on = c < numColumns && sounds ((writeIndex + c) % numColumns, note);

            if (on && start < 0)
                start = c;

            if (! on && start >= 0)
            {
                runs.startNewSubPath (x0 + (float) start * colW, y);
                runs.lineTo (x0 + (float) c * colW, y);
                start = -1;
            }
        }
    }

    g.setColour (Colours::paper);
    g.strokePath (runs, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The present: a red cursor at the right edge with a dot for every note sounding now.
    const auto xNow = x0 + innerW;
    g.setColour (Colours::red);
    g.fillRect (xNow - 1.5f * s, 1.0f, 1.5f * s, plotH);

    const auto r = 0.9f * thickness;
    const auto newest = (writeIndex + numColumns - 1) % numColumns;

    for (auto note = lowestNote; note <= highestNote; ++note)
        if (sounds (newest, note))
            g.fillEllipse (xNow - r, noteY (note) - r, 2.0f * r, 2.0f * r);

    g.setColour (Colours::darkGridMajor);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}
} // namespace Soothgage
