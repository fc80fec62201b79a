#include "editor/PluginEditor.h"

#include "editor/Colours.h"
#include "processor/ParameterIds.h"

#include <BinaryData.h>

#include <iterator>
#include <utility>

namespace
{
namespace Colours = Soothgage::Colours;

// The panel is designed at 720 x 470 and drawn in proportion to its height. Below half size (only
// reachable when a host ignores the size rules) it stops shrinking: every size keeps the value it
// has at half size.
float panelScale (int height) noexcept
{
    const auto s = (float) height / 470.0f;
    return s > 0.5f ? s : 0.5f;
}

// One knob turns through 270 degrees, from 135 left of straight up, clockwise over the top.
constexpr float knobStartAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float knobEndAngle = juce::MathConstants<float>::pi * 2.75f;
} // namespace

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (&lookAndFeel);

    sizeConstrainer.setFixedAspectRatio (720.0 / 470.0);
    sizeConstrainer.setSizeLimits (540, 353, 1440, 940);
    setConstrainer (&sizeConstrainer);
    setResizable (true, true);
    setSize (720, 470);

    nameplate = juce::Drawable::createFromImageData (BinaryData::nameplate_svg, (size_t) BinaryData::nameplate_svgSize);

    addAndMakeVisible (stripChart);
    addAndMakeVisible (truthMeter);

    confidenceLabel.setText ("CONFIDENCE", juce::dontSendNotification);
    confidenceLabel.setJustificationType (juce::Justification::centred);
    confidenceLabel.setColour (juce::Label::textColourId, Colours::graphite);
    addAndMakeVisible (confidenceLabel);

    modeBox.addItemList ({ "FAST", "NORMAL", "ACCURATE" }, 1);
    waveBox.addItemList ({ "SINE", "SAW", "SQUARE" }, 1);

    // Built from the code point, so that the sign never depends on how a literal is encoded.
    const auto plusMinus = juce::String::charToString (0x00b1);
    bendBox.addItemList ({ plusMinus + "2 ST", plusMinus + "12 ST", plusMinus + "24 ST", plusMinus + "48 ST" }, 1);

    addAndMakeVisible (modeBox);
    addAndMakeVisible (waveBox);
    addAndMakeVisible (bendBox);

    modeLabel.setText ("MODE", juce::dontSendNotification);
    waveLabel.setText ("WAVE", juce::dontSendNotification);
    bendLabel.setText ("BEND", juce::dontSendNotification);

    for (auto* caption : { &modeLabel, &waveLabel, &bendLabel })
    {
        caption->setJustificationType (juce::Justification::centred);
        caption->setColour (juce::Label::textColourId, Colours::graphite);
        addAndMakeVisible (caption);
    }

    setupKnob (sensitivityKnob, sensitivityLabel, "SENSITIVITY");
    setupKnob (velocityKnob, velocityLabel, "VELOCITY");
    setupKnob (inputKnob, inputLabel, "INPUT");
    setupKnob (synthKnob, synthLabel, "SYNTH");
    setupKnob (dryKnob, dryLabel, "DRY");
    setupKnob (outputKnob, outputLabel, "OUTPUT");

    addAndMakeVisible (midiToggle);
    addAndMakeVisible (mpeToggle);
    addAndMakeVisible (synthToggle);
    addAndMakeVisible (bypassToggle);

    latencyLabel.setJustificationType (juce::Justification::centredRight);
    latencyLabel.setColour (juce::Label::textColourId, Colours::red);
    latencyLabel.setFont (juce::Font (13.0f));
    addAndMakeVisible (latencyLabel);

    // The first layout ran inside setSize, before the knobs' value boxes and the readout's font
    // were set up above; both would keep those set-up sizes until the first resize. Laying out
    // again makes the panel right from its first paint.
    resized();

    auto& tree = processorRef.apvts;
    using namespace ParameterIds;
    trackModeAttachment = std::make_unique<ComboBoxAttachment> (tree, TRACK_MODE, modeBox);
    synthWaveAttachment = std::make_unique<ComboBoxAttachment> (tree, SYNTH_WAVE, waveBox);
    bendRangeAttachment = std::make_unique<ComboBoxAttachment> (tree, BEND_RANGE, bendBox);
    mpeEnableAttachment = std::make_unique<ButtonAttachment> (tree, MPE_ENABLE, mpeToggle);
    sensitivityAttachment = std::make_unique<SliderAttachment> (tree, SENSITIVITY, sensitivityKnob);
    velocitySensAttachment = std::make_unique<SliderAttachment> (tree, VELOCITY_SENS, velocityKnob);
    inputGainAttachment = std::make_unique<SliderAttachment> (tree, INPUT_GAIN, inputKnob);
    synthGainAttachment = std::make_unique<SliderAttachment> (tree, SYNTH_GAIN, synthKnob);
    dryGainAttachment = std::make_unique<SliderAttachment> (tree, DRY_GAIN, dryKnob);
    outputGainAttachment = std::make_unique<SliderAttachment> (tree, OUTPUT_GAIN, outputKnob);
    midiOutAttachment = std::make_unique<ButtonAttachment> (tree, MIDI_OUT, midiToggle);
    synthEnableAttachment = std::make_unique<ButtonAttachment> (tree, SYNTH_ENABLE, synthToggle);
    bypassAttachment = std::make_unique<ButtonAttachment> (tree, BYPASS, bypassToggle);

    startTimer (33);
}

PluginEditor::~PluginEditor()
{
    stopTimer();

    // The look and feel is destroyed after every component; none may still use it meanwhile.
    setLookAndFeel (nullptr);
}

void PluginEditor::setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 84, 16);
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    addAndMakeVisible (knob);

    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, Colours::paper);
    addAndMakeVisible (caption);
}

void PluginEditor::timerCallback()
{
    // Only the newest reading of the tick is shown; the older ones are dropped unseen.
    auto gotFrame = false;

    while (processorRef.engine.uiFrames.pop (lastFrame))
        gotFrame = true;

    if (gotFrame)
    {
        truthMeter.setTarget (lastFrame.confidence);
        latencyLabel.setText ("LAT " + juce::String (lastFrame.latencyMs, 1) + " MS", juce::dontSendNotification);
    }

    // Without a new reading (bypass, a stopped transport) the chart goes on with the last notes.
    stripChart.pushColumn (lastFrame.noteMaskLow, lastFrame.noteMaskHigh);
    truthMeter.advance();
}

void PluginEditor::resized()
{
    const auto s = panelScale (getHeight());
    const auto scaled = [s] (float designSize) { return juce::roundToInt (designSize * s); };

    const auto topPad = scaled (8.0f);
    const auto sidePad = scaled (14.0f);
    const auto headerH = scaled (44.0f);
    const auto textBoxH = scaled (16.0f);
    const auto labelStripH = scaled (15.0f);
    const auto labelFont = 11.0f * s;
    const auto latencyFont = 14.0f * s;

    lookAndFeel.uiScale = s;
    stripChart.uiScale = s;

    auto area = getLocalBounds();
    const auto header = area.removeFromTop (headerH);

    // The readout sits at the header's right; its left part is free for the nameplate.
    latencyLabel.setFont (juce::Font (latencyFont));
    latencyLabel.setBounds (header.reduced (sidePad, topPad).removeFromRight (scaled (170.0f)));

    auto body = area.reduced (sidePad, scaled (4.0f));
    const auto bh = body.getHeight();

    // The chart and the meter get two fifths of the body, but never less than their design height.
    auto topRow = body.removeFromTop (juce::jmin (bh, juce::jmax (2 * bh / 5, scaled (120.0f))));
    auto meterColumn = topRow.removeFromRight (scaled (170.0f));

    confidenceLabel.setFont (juce::Font (labelFont));
    confidenceLabel.setBounds (meterColumn.removeFromBottom (labelStripH));
    truthMeter.setBounds (meterColumn.reduced (scaled (8.0f)));
    stripChart.setBounds (topRow.withTrimmedRight (scaled (8.0f)));

    auto band = body.removeFromTop (scaled (32.0f) + labelStripH).withTrimmedTop (scaled (4.0f));
    auto labelStrip = band.removeFromTop (labelStripH);
    band.removeFromTop (scaled (2.0f));
    auto controlStrip = band;

    const auto placeComboWithLabel = [&] (juce::ComboBox& box, juce::Label& caption, int designWidth)
    {
        const auto w = scaled ((float) designWidth);
        caption.setFont (juce::Font (labelFont));
        caption.setBounds (labelStrip.removeFromLeft (w));

        // Sized from w rather than the slot, so a box keeps its size when the strip runs out.
        const auto slot = controlStrip.removeFromLeft (w);
        box.setBounds (slot.withSizeKeepingCentre (w - scaled (4.0f), scaled (26.0f)));

        labelStrip.removeFromLeft (scaled (10.0f));
        controlStrip.removeFromLeft (scaled (10.0f));
    };

    placeComboWithLabel (modeBox, modeLabel, 118);
    placeComboWithLabel (waveBox, waveLabel, 96);
    placeComboWithLabel (bendBox, bendLabel, 96);

    const auto switchW = juce::jmax (controlStrip.getWidth() / 4, scaled (76.0f));
    midiToggle.setBounds (controlStrip.removeFromLeft (switchW));
    mpeToggle.setBounds (controlStrip.removeFromLeft (switchW));
    synthToggle.setBounds (controlStrip.removeFromLeft (switchW));
    bypassToggle.setBounds (controlStrip);

    body.removeFromTop (scaled (6.0f));
    auto knobRow = body;
    const auto colW = knobRow.getWidth() / 6;

    const std::pair<juce::Slider*, juce::Label*> knobs[] = {
        { &sensitivityKnob, &sensitivityLabel }, { &velocityKnob, &velocityLabel }, { &inputKnob, &inputLabel },
        { &synthKnob, &synthLabel },             { &dryKnob, &dryLabel },           { &outputKnob, &outputLabel },
    };

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        // The last column takes what the division left over.
        const auto column = i + 1 < std::size (knobs) ? knobRow.removeFromLeft (colW) : knobRow;
        auto cell = column.reduced (scaled (4.0f));

        auto& [knob, caption] = knobs[i];
        caption->setFont (juce::Font (labelFont));
        caption->setBounds (cell.removeFromTop (labelStripH));

        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, cell.getWidth(), textBoxH);
        knob->setBounds (cell);
    }
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (Colours::ink);

    // One-pixel lines; the coarse grid is drawn over every fifth fine line.
    const auto drawGrid = [&] (int step, juce::Colour colour)
    {
        g.setColour (colour);

        if (h > 0)
            for (auto x = 0; x < w; x += step)
                g.fillRect (x, 0, 1, h);

        if (w > 0)
            for (auto y = 0; y < h; y += step)
                g.fillRect (0, y, w, 1);
    };

    drawGrid (8, Colours::darkGridMinor);
    drawGrid (40, Colours::darkGridMajor);

    if (nameplate == nullptr)
        return;

    // The header's free left part. The pads are truncated here, not rounded as in the layout, so at
    // odd sizes the nameplate may sit a pixel off the readout's pads.
    const auto s = panelScale (h);
    const auto side = (int) (14.0f * s);
    const auto top = (int) (8.0f * s);
    const auto headerH = (int) (44.0f * s);
    const juce::Rectangle<float> box ((float) side,
                                      (float) top,
                                      juce::jmin ((float) juce::jmax (0, w - 2 * side), 220.0f * s),
                                      (float) juce::jmax (0, juce::jmin (h, headerH) - 2 * top));

    nameplate->drawWithin (g, box, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}
