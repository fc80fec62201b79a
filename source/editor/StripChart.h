#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace Soothgage
{
// The scrolling recorder of detected notes: 256 columns of note sets, oldest at the left, newest
// at the right, over notes 40 (E2) to 76 (E5) with labelled reference lines. The editor's tick
// pushes one column and so scrolls the chart whatever the audio does.
class StripChart final : public juce::Component
{
public:
    struct StringLine
    {
        int32_t note;
        const char* name;
    };

    static constexpr std::array<StringLine, 4> kStringLines { { { 40, "E2" }, { 52, "E3" }, { 64, "E4" }, { 76, "E5" } } };
    static constexpr int numColumns = 256;

    StripChart();
    ~StripChart() override;

    // Stores one column (bit n of lowMask is note n, bit n of highMask is note 64 + n) over the
    // oldest and repaints the whole chart.
    void pushColumn (uint64_t lowMask, uint64_t highMask);

    // The slot the next column goes to, which is also the oldest column shown.
    int getWriteIndex() const noexcept { return writeIndex; }

    void paint (juce::Graphics&) override;

    float uiScale = 1.0f;

private:
    bool sounds (int slot, int note) const noexcept;

    std::array<uint64_t, numColumns> lowNotes {};
    std::array<uint64_t, numColumns> highNotes {};
    int32_t writeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripChart)
};
} // namespace Soothgage
