// Writes a PNG of every panel piece and of the whole panel into a folder, for a person to look
// at, each on the panel's ink so that the light marks show. The tests check what the pieces show;
// these pictures are for the eye. Usage: soothgage-renderings FOLDER

#include "editor/Colours.h"
#include "editor/LookAndFeel.h"
#include "editor/PluginEditor.h"
#include "editor/StripChart.h"
#include "editor/TruthMeter.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cstdlib>
#include <iostream>

namespace
{
namespace Colours = Soothgage::Colours;

// Used for the knobs' rotary angles in radians.
constexpr float pi = juce::MathConstants<float>::pi;

class Renderings
{
public:
    explicit Renderings (juce::File folderToWriteTo)
        : folder (std::move (folderToWriteTo))
    {
    }

    // Writes one piece; false when the file cannot be written.
    bool write (const juce::String& name, juce::Component& piece, float scale = 2.0f)
    {
        // The snapshot is taken at the given scale, twice the component's size by default, so the
        // pictures show detail.
        const auto content = piece.createComponentSnapshot (piece.getLocalBounds(), true, scale);
        // The canvas is 16 pixels larger than the snapshot, so the piece sits on an 8-pixel border
        // of ink on each side.
        juce::Image image (juce::Image::ARGB, content.getWidth() + 16, content.getHeight() + 16, true);
        {
            juce::Graphics g (image);
            g.fillAll (Colours::ink);
            g.drawImageAt (content, 8, 8);
        }

        const auto file = folder.getChildFile (name + ".png");
        // The old file is removed because a file output stream writes after any existing content.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
            return true;

        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        // A failed piece is recorded, and the remaining pieces are still written; main then
        // returns failure.
        ok = false;
        return false;
    }

    void knobs()
    {
        for (const auto value : { 0.0, 0.5, 1.0 })
        {
            juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
            knob.setLookAndFeel (&lookAndFeel);
            // The knob sweeps from 1.25π to 2.75π, a turn of 1.5π (270 degrees), stopping at both
            // ends. The pictures show it at the start, the middle and the end of that sweep.
            knob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
            knob.setRange (0.0, 1.0);
            knob.setValue (value, juce::dontSendNotification);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 107, 16);
            knob.setBounds (0, 0, 107, 175);
            write ("knob-" + juce::String (value, 1), knob);
            // The local knob is detached from the shared look and feel before it goes out of
            // scope.
            knob.setLookAndFeel (nullptr);
        }
    }

    void switches()
    {
        for (const auto on : { true, false })
        {
            juce::ToggleButton button ("Synth");
            button.setLookAndFeel (&lookAndFeel);
            button.setToggleState (on, juce::dontSendNotification);
            button.setBounds (0, 0, 88, 26);
            write (on ? "switch-on" : "switch-off", button);
            button.setLookAndFeel (nullptr);
        }
    }

    void selector()
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        box.addItemList ({ "FAST", "NORMAL", "ACCURATE" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setBounds (0, 0, 114, 26);
        write ("selector", box);
        box.setLookAndFeel (nullptr);
    }

    void meters()
    {
        for (const auto confidence : { 0.0f, 0.5f, 0.85f })
        {
            Soothgage::TruthMeter meter;
            meter.setBounds (0, 0, 154, 136);
            meter.setTarget (confidence);
            // The meter is stepped 200 times after its target is set, and only then drawn.
            for (auto i = 0; i < 200; ++i)
                meter.advance();
            write ("meter-" + juce::String (confidence, 2), meter);
        }
    }

    void chart()
    {
        Soothgage::StripChart stripChart;
        stripChart.setBounds (0, 0, 514, 167);

        // A short phrase: a held low E, a rising line, a chord and a pause, then a held top note.
        const auto bit = [] (int note) { return uint64_t { 1 } << note; };
        // Notes 0 to 63 are bits of low and notes 64 to 127 are bits of high at note - 64, so A4
        // (69) is bit 5 of high. Each step repeats its masks for its column count.
        const struct
        {
            uint64_t low, high;
            int columns;
        } phrase[] { { bit (40), 0, 40 }, { 0, 0, 6 },          { bit (45), 0, 14 }, { bit (47), 0, 14 },
                     { bit (52), 0, 20 }, { 0, 0, 8 },           { bit (52) | bit (56) | bit (59), 0, 36 },
                     { 0, 0, 20 },        { 0, bit (69 - 64), 30 }, { 0, bit (76 - 64), 40 }, { 0, 0, 12 },
                     { bit (57) | bit (62), bit (66 - 64), 16 } };

        // The phrase pushes 256 columns in all (40 + 6 + 14 + 14 + 20 + 8 + 36 + 20 + 30 + 40 + 12
        // + 16).
        for (const auto& step : phrase)
            for (auto i = 0; i < step.columns; ++i)
                stripChart.pushColumn (step.low, step.high);

        write ("chart", stripChart);
    }

    void nameplate()
    {
        // The nameplate is the SVG built into the binary data.
        auto drawable = juce::Drawable::createFromImageData (BinaryData::nameplate_svg, (size_t) BinaryData::nameplate_svgSize);
        if (drawable == nullptr)
        {
            std::cerr << "the nameplate artwork does not parse\n";
            ok = false;
            return;
        }

        // The artwork is fitted into 220 by 28, at the left and centred vertically, and
        // snapshotted at 4 times for its fine lines.
        drawable->setTransformToFit ({ 0.0f, 0.0f, 220.0f, 28.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        juce::Component plate;
        plate.setBounds (0, 0, 220, 28);
        plate.addAndMakeVisible (*drawable);
        write ("nameplate", plate, 4.0f);
    }

    void wholePanel()
    {
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));

        // A few seconds of readings, as the audio thread would publish them: a rising line of
        // notes with the tracker fairly sure of them.
        for (auto tick = 0; tick < 200; ++tick)
        {
            DSP::Core::UiFrame reading;
            reading.confidence = 0.8f;
            reading.latencyMs = 58.05f;
            // Each note lasts 12 ticks, sounding for the first 10 and silent for 2, and rises by 2
            // semitones: tick 30 gives 40 + 2 * 2 = 44. Over 200 ticks the highest note is 40 + 16
            // * 2 = 72.
            const auto note = 40 + (tick / 12) * 2;
            if (tick % 12 < 10 && note <= 76)
                (note < 64 ? reading.noteMaskLow : reading.noteMaskHigh) |= uint64_t { 1 } << (note % 64);
            processor.engine.uiFrames.push (reading);
            // The editor's timer callback is called after each push, so it takes in every reading
            // without waiting for its timer.
            editor->timerCallback();
        }

        // The whole panel is drawn at its own size.
        write ("panel", *editor, 1.0f);
    }

    bool ok = true;

private:
    juce::File folder;
    Soothgage::LookAndFeel lookAndFeel;
};
} // namespace

int main (int argc, char** argv)
{
    // Any other argument count prints the usage and returns 2.
    if (argc != 2)
    {
        std::cerr << "usage: soothgage-renderings FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // Creating the folder also succeeds when it already exists.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    Renderings renderings (folder);
    renderings.knobs();
    renderings.switches();
    renderings.selector();
    renderings.meters();
    renderings.chart();
    renderings.nameplate();
    renderings.wholePanel();
    // Every piece is attempted, and any failed one makes the run fail.
    return renderings.ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
