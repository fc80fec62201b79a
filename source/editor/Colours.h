#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's palette. The artwork in assets/ writes the first five as literal hex colours
// (#F4EFE2 and so on); the two forms must stay equal, which the asset tests check pixel by pixel.
namespace Soothgage::Colours
{
inline const juce::Colour paper { 0xFFF4EFE2 };
inline const juce::Colour ink { 0xFF1B1813 };
inline const juce::Colour red { 0xFFC8392B };
inline const juce::Colour graphite { 0xFF5B5750 };
inline const juce::Colour teal { 0xFF2E6B5F };
inline const juce::Colour gridMinor { 0xFFE9E1CC };
inline const juce::Colour gridMajor { 0xFFDDD3BA };
inline const juce::Colour darkGridMinor { 0xFF2B2722 };
inline const juce::Colour darkGridMajor { 0xFF3A352D };
} // namespace Soothgage::Colours
