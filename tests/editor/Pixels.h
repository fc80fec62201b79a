#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

// Headless pixel helpers for the panel tests: everything renders into a juce::Image with the
// software renderer, so no display is needed.
namespace PanelTestPixels
{
// Whether a pixel shows the colour: mostly covered (alpha above one half) and within a small
// distance per channel, which absorbs anti-aliased blending at shape edges.
inline bool shows (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 24)
{
    if (! image.getBounds().contains (x, y))
        return false;

    const auto p = image.getPixelAt (x, y);
    return p.getAlpha() > 127 && std::abs (p.getRed() - colour.getRed()) <= tolerance
           && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
           && std::abs (p.getBlue() - colour.getBlue()) <= tolerance;
}

inline bool shows (const juce::Image& image, juce::Point<float> at, juce::Colour colour, int tolerance = 24)
{
    return shows (image, (int) std::floor (at.x), (int) std::floor (at.y), colour, tolerance);
}

inline bool isClear (const juce::Image& image, juce::Point<float> at)
{
    return image.getPixelAt ((int) std::floor (at.x), (int) std::floor (at.y)).getAlpha() < 32;
}

// The smallest rectangle holding every pixel inside `within` that shows the colour.
inline juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> within)
{
    within = within.getIntersection (image.getBounds());
    std::optional<juce::Rectangle<int>> found;

    for (auto y = within.getY(); y < within.getBottom(); ++y)
        for (auto x = within.getX(); x < within.getRight(); ++x)
            if (shows (image, x, y, colour))
                found = found ? found->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);

    return found.value_or (juce::Rectangle<int>());
}

// The smallest rectangle holding every pixel that is not fully transparent.
inline juce::Rectangle<int> boundsOfAnything (const juce::Image& image)
{
    std::optional<juce::Rectangle<int>> found;

    for (auto y = 0; y < image.getHeight(); ++y)
        for (auto x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                found = found ? found->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);

    return found.value_or (juce::Rectangle<int>());
}

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The point at `radius` from `centre` in the direction `degrees` clockwise from straight up.
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

// Names the cases of a parameterised test after their `name` field.
struct ByName
{
    template <typename Info>
    std::string operator() (const Info& testCase) const
    {
        return testCase.param.name;
    }
};

// Counts the repaint requests a component makes, without a window: a visible component hands
// every repaint() to its cached image first.
struct RepaintCounter final : juce::CachedComponentImage
{
    int count = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
};

// Installs a counter on the component (which owns it from then on) and returns it.
inline RepaintCounter& countRepaints (juce::Component& component)
{
    component.setVisible (true);
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    counter->count = 0;
    return *counter;
}
} // namespace PanelTestPixels
