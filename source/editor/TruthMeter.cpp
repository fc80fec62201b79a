#include "editor/TruthMeter.h"

#include <BinaryData.h>

#include <cmath>

namespace Soothgage
{
TruthMeter::TruthMeter()
    : dial (juce::Drawable::createFromImageData (BinaryData::meterdial_svg, (size_t) BinaryData::meterdial_svgSize)),
      needle (juce::Drawable::createFromImageData (BinaryData::meterneedle_svg,
                                                   (size_t) BinaryData::meterneedle_svgSize))
{
    // The meter takes the mouse itself so that the tooltip window finds it under the pointer.
    setInterceptsMouseClicks (true, false);
    setTooltip ("Truth meter: pitch-tracking confidence. Needle swings right when the note read is strong and "
                "clean, left when the signal is weak or ambiguous. It shows detection quality, not pitch or level.");
}

TruthMeter::~TruthMeter() = default;

void TruthMeter::setTarget (float confidence) noexcept
{
    // A reading that is not a number would stick the needle for good (every later step of the
    // glide would stay NaN), and an infinite one is no more a measurement than a NaN: both show as
    // no confidence.
    target = std::isfinite (confidence) ? juce::jlimit (0.0f, 1.0f, confidence) : 0.0f;
}

void TruthMeter::advance()
{
    const auto before = displayed;
    displayed = displayed + (target - displayed) * 0.25f;

    if (std::abs (displayed - before) > 0.0001f)
        repaint();
}

void TruthMeter::paint (juce::Graphics& g)
{
    if (dial == nullptr || needle == nullptr)
        return;

    // The 140 x 84 artwork fits without distortion and is centred along the spare dimension.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = juce::jmin (h / 84.0f, w / 140.0f);
    const auto placed = juce::AffineTransform::scale (s).translated ((w - 140.0f * s) * 0.5f, (h - 84.0f * s) * 0.5f);
    dial->draw (g, 1.0f, placed);

    // 0 .. 1 sweeps the needle from 55 degrees left of vertical to 55 degrees right, over the
    // dial's first, middle and last long ticks.
    const auto angle = (110.0f * displayed - 55.0f) * 0.017453292f;
    needle->draw (g, 1.0f, juce::AffineTransform::rotation (angle, 70.0f, 76.0f).followedBy (placed));
}
} // namespace Soothgage
