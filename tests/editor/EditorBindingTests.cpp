/*
 * Tests the plug-in editor's controls against the processor's parameters through
 * PluginEditorInspector. The Controls fixture builds a processor, opens its editor and wraps it in
 * an inspector; its helpers set a parameter as the host would, by plain value, and read it back
 * from the parameter's raw value. Table-driven suites run each row of bindings, knobCases and
 * typedCases through that fixture: the host sets a value and the control is read, then the control
 * is operated and the parameter is read. Further tests check layout facts those rows rely on, such
 * as selector item order, switch names and caption texts.
 */
#include "EditorInspector.h"
#include "Pixels.h"

#include "editor/Colours.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// The thirteen controls and their parameters, both ways: what the host or automation sets shows on
// the control, and what the user does with the control reaches the parameter.
namespace
{
using PanelTestPixels::ByName;

using ControlOf = juce::Component& (*) (const PluginEditorInspector&);

// One control's round trip: the host's plain value and what the control must then show, followed
// by the value put on the control and the plain value the parameter must then hold.
struct Binding
{
    std::string name; // the parameter ID
    ControlOf control;
    float hostSets;     // plain value
    double controlShows; // selector item id, knob value or switch state (0 or 1)
    const char* textShown; // the selector's item, or the knob's value box; null for switches
    double userSets;      // on the control
    float parameterGets;  // plain value
};

juce::Component& mode (const PluginEditorInspector& e) { return e.modeBox(); }
juce::Component& wave (const PluginEditorInspector& e) { return e.waveBox(); }
juce::Component& bend (const PluginEditorInspector& e) { return e.bendBox(); }
// The templates turn each panel index into its own plain function, so a row can name its control
// as a ControlOf pointer.
template <size_t i>
juce::Component& knob (const PluginEditorInspector& e) { return *e.knobs()[i]; }
template <size_t i>
juce::Component& toggle (const PluginEditorInspector& e) { return *e.switches()[i]; }

// The editor's ± texts, spelled here in UTF-8 bytes so that a wrongly decoded literal in the
// editor could not match by making the same mistake.
const auto plusMinus48 = "\xc2\xb1" "48 ST";

// Selector item ids are the choice index plus one, the order pinned by
// SelectorsListTheirItemsInChoiceOrder: the bend row's host value 3 shows item 4, and picking item
// 2 gives the parameter 1. Every hostSets must differ from the parameter's default, which the test
// asserts.
const Binding bindings[] {
    { ParameterIds::TRACK_MODE, mode, 2.0f, 3, "ACCURATE", 1, 0.0f },
    { ParameterIds::SENSITIVITY, knob<0>, 73.0f, 73.0, "73 %", 25.0, 25.0f },
    { ParameterIds::VELOCITY_SENS, knob<1>, 12.0f, 12.0, "12 %", 99.0, 99.0f },
    { ParameterIds::INPUT_GAIN, knob<2>, -12.5f, -12.5, "-12.5 dB", 6.3, 6.3f },
    { ParameterIds::MIDI_OUT, toggle<0>, 0.0f, 0.0, nullptr, 1.0, 1.0f },
    { ParameterIds::MPE_ENABLE, toggle<1>, 0.0f, 0.0, nullptr, 1.0, 1.0f },
    { ParameterIds::BEND_RANGE, bend, 3.0f, 4, plusMinus48, 2, 1.0f },
    { ParameterIds::SYNTH_ENABLE, toggle<2>, 0.0f, 0.0, nullptr, 1.0, 1.0f },
    { ParameterIds::SYNTH_WAVE, wave, 0.0f, 1, "SINE", 3, 2.0f },
    { ParameterIds::SYNTH_GAIN, knob<3>, -20.0f, -20.0, "-20.0 dB", 3.5, 3.5f },
    { ParameterIds::DRY_GAIN, knob<4>, -10.0f, -10.0, "-10.0 dB", -48.0, -48.0f },
    { ParameterIds::OUTPUT_GAIN, knob<5>, 12.0f, 12.0, "12.0 dB", -30.0, -30.0f },
    { ParameterIds::BYPASS, toggle<3>, 1.0f, 1.0, nullptr, 0.0, 0.0f },
};

// The label inside a knob that shows its value and takes typed values.
juce::Label& valueBox (juce::Slider& knob)
{
    // The first Label among the knob's children is taken as its value box.
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return *box;

    // Throwing turns a knob with no value box into a failed test rather than a reference to
    // nothing.
    throw std::logic_error ("a knob without a value box");
}

juce::String textShown (juce::Component& control)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return box->getText();

    // A control that is neither a selector nor a slider makes the reference dynamic_cast throw
    // std::bad_cast, so this is only called for rows with textShown set, which excludes the
    // switches.
    return valueBox (dynamic_cast<juce::Slider&> (control)).getText();
}

// What a user's pick in the menu, a drag or a click ends in.
void operate (juce::Component& control, double value)
{
    // Every branch notifies synchronously, so listeners have passed the value on to the parameter
    // before operate returns and the caller can read it at once.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedId ((int) value, juce::sendNotificationSync);
    else if (auto* knob = dynamic_cast<juce::Slider*> (&control))
        knob->setValue (value, juce::sendNotificationSync);
    else
        dynamic_cast<juce::Button&> (control).setToggleState (value != 0.0, juce::sendNotificationSync);
}

struct Controls : testing::Test
{
    juce::RangedAudioParameter& parameter (const std::string& id) const
    {
        // The ID must name a parameter of the processor's state.
        return *processor.apvts.getParameter (id);
    }

    float plain (const std::string& id) const
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    void hostSets (const std::string& id, float plainValue) const
    {
        auto& p = parameter (id);
        // The plain value is first mapped into the parameter's normalised 0 to 1 range, then set
        // as the host would, notifying the parameter's listeners.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // Members are built in declaration order, so the processor exists before its editor is created
    // and the inspector wraps that editor; they are destroyed in reverse, the editor first.
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
    PluginEditorInspector inspect { *editor };
};

struct ControlBinding : Controls, testing::WithParamInterface<Binding>
{
};

TEST_P (ControlBinding, FollowsTheParameterAndSetsIt)
{
    const auto& b = GetParam();
    auto& control = b.control (inspect);

    // A host value equal to the default would let an unbound control pass, since it would already
    // show the default.
    ASSERT_NE (plain (b.name), b.hostSets) << "the host's value must differ from the default";
    hostSets (b.name, b.hostSets);
    EXPECT_NEAR (PluginEditorInspector::reading (control), b.controlShows, 1.0e-4);

    if (b.textShown != nullptr)
    {
        // The expected bytes are read as UTF-8 so that rows with non-ASCII text compare character
        // for character.
        EXPECT_EQ (textShown (control), juce::String (juce::CharPointer_UTF8 (b.textShown)));
    }

    operate (control, b.userSets);
    EXPECT_NEAR (plain (b.name), b.parameterGets, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Editor, ControlBinding, testing::ValuesIn (bindings), ByName());

TEST_F (Controls, ShowTheParametersCurrentValuesFromTheStart)
{
    // The values are set before the editor is rebuilt, so the new editor must pick them up when it
    // is created, with no later change to prompt an update.
    hostSets (ParameterIds::BEND_RANGE, 0.0f);
    hostSets (ParameterIds::OUTPUT_GAIN, -7.5f);
    hostSets (ParameterIds::SYNTH_ENABLE, 0.0f);
    // The old editor is destroyed first so that createEditorIfNeeded makes a new one rather than
    // returning the open one.
    editor.reset();

    editor.reset (processor.createEditorIfNeeded());
    const PluginEditorInspector reopened { *editor };
    EXPECT_EQ (reopened.bendBox().getText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "2 ST")));
    EXPECT_EQ (reopened.knobs()[5]->getValue(), -7.5);
    EXPECT_FALSE (reopened.switches()[2]->getToggleState());
    // Mode and wave were not set here, so they must show their parameters' defaults.
    EXPECT_EQ (reopened.modeBox().getText(), "NORMAL");
    EXPECT_EQ (reopened.waveBox().getText(), "SAW");
}

TEST_F (Controls, SelectorsListTheirItemsInChoiceOrder)
{
    // Builds "id=text" pairs joined by commas, so one string comparison checks ids, texts and
    // order together.
    const auto items = [] (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (auto i = 0; i < box.getNumItems(); ++i)
            texts.add (juce::String (box.getItemId (i)) + "=" + box.getItemText (i));
        return texts.joinIntoString (",");
    };

    EXPECT_EQ (items (inspect.modeBox()), "1=FAST,2=NORMAL,3=ACCURATE");
    EXPECT_EQ (items (inspect.waveBox()), "1=SINE,2=SAW,3=SQUARE");
    EXPECT_EQ (items (inspect.bendBox()),
               juce::String (juce::CharPointer_UTF8 ("1=\xc2\xb1" "2 ST,2=\xc2\xb1" "12 ST,3=\xc2\xb1" "24 ST,4=\xc2\xb1" "48 ST")));
}

struct KnobCase
{
    std::string name; // the parameter ID
    size_t knob;      // in panel order
    const char* caption;
    float elsewhere;  // a value away from the default
    float defaultValue;
};

const KnobCase knobCases[] {
    { ParameterIds::SENSITIVITY, 0, "SENSITIVITY", 10.0f, 50.0f },  { ParameterIds::VELOCITY_SENS, 1, "VELOCITY", 10.0f, 80.0f },
    { ParameterIds::INPUT_GAIN, 2, "INPUT", 10.0f, 0.0f },          { ParameterIds::SYNTH_GAIN, 3, "SYNTH", 2.0f, -6.0f },
    { ParameterIds::DRY_GAIN, 4, "DRY", 2.0f, -48.0f },             { ParameterIds::OUTPUT_GAIN, 5, "OUTPUT", 10.0f, 0.0f },
};

struct Knob : Controls, testing::WithParamInterface<KnobCase>
{
    juce::Slider& knob() const { return *inspect.knobs()[GetParam().knob]; }
};

TEST_P (Knob, IsARotaryDialWithItsCaption)
{
    EXPECT_EQ (knob().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    const auto rotary = knob().getRotaryParameters();
    // The dial sweeps from 1.25π to 2.75π, 1.5π in all, and stopAtEnd keeps a drag from wrapping
    // past either end.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (inspect.knobCaptions()[GetParam().knob]->getText(), GetParam().caption);
}

TEST_P (Knob, DoubleClickReturnsToTheDefault)
{
    hostSets (GetParam().name, GetParam().elsewhere);
    // Compared exactly: the chosen value must reach the parameter unchanged, so that the reset
    // below is a real change.
    ASSERT_EQ (plain (GetParam().name), GetParam().elsewhere);

    const auto now = juce::Time::getCurrentTime();
    // The event is built by hand with a click count of 2 and the knob as both event and
    // originating component, then handed straight to mouseDoubleClick, so no real mouse input is
    // needed.
    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f }, {},
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                        juce::MouseInputSource::defaultTiltY, &knob(), &knob(), now, { 20.0f, 20.0f }, now,
                                        2, false);
    knob().mouseDoubleClick (doubleClick);

    // Both the parameter and the slider must reach the default, so the reset has to pass through
    // to the parameter rather than only moving the dial.
    EXPECT_EQ (plain (GetParam().name), GetParam().defaultValue);
    EXPECT_EQ (knob().getValue(), GetParam().defaultValue);
}

INSTANTIATE_TEST_SUITE_P (Editor, Knob, testing::ValuesIn (knobCases), ByName());

// One typed entry: the parameter ID, the knob's panel index, the value set first, the text
// entered, and the plain value and box text expected afterwards.
struct TypedCase
{
    std::string name;
    std::string parameter;
    size_t knob;
    float before;
    const char* typed;
    float after;
    const char* shown;
};

// Each row needs the parameter's own parser: "off" means anything only to the dry level's, and
// only the parameter clamps and snaps to its own range and step.
const TypedCase typedCases[] {
    { "PercentWithUnit", ParameterIds::SENSITIVITY, 0, 50.0f, "80 %", 80.0f, "80 %" },
    { "DryOff", ParameterIds::DRY_GAIN, 4, -12.0f, "off", -48.0f, "Off" },
    { "DryDecibels", ParameterIds::DRY_GAIN, 4, -48.0f, "-12 dB", -12.0f, "-12.0 dB" },
    { "ClampedToTheRange", ParameterIds::OUTPUT_GAIN, 5, 0.0f, "-100 dB", -48.0f, "-48.0 dB" },
    { "SnappedToTheStep", ParameterIds::SYNTH_GAIN, 3, 0.0f, "3.04", 3.0f, "3.0 dB" },
    { "NoNumberIsZero", ParameterIds::INPUT_GAIN, 2, 5.0f, "loud", 0.0f, "0.0 dB" },
};

struct TypedValue : Controls, testing::WithParamInterface<TypedCase>
{
};

TEST_P (TypedValue, IsReadByTheParametersOwnParser)
{
    const auto& c = GetParam();
    // In each row the before value differs from the after value, so a box that ignored the typing
    // would fail.
    hostSets (c.parameter, c.before);

    auto& knob = *inspect.knobs()[c.knob];
    auto& box = valueBox (knob);
    // Asserted first so that a read-only value box stops the test here with a clear failure.
    ASSERT_TRUE (box.isEditable());

    // Typing into the box and pressing return.
    box.showEditor();
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    // The text is set without notification, then hideEditor (false) keeps and commits it as
    // pressing return would; passing true would discard it.
    box.getCurrentTextEditor()->setText (c.typed, false);
    box.hideEditor (false);

    EXPECT_NEAR (plain (c.parameter), c.after, 1.0e-4);
    // The shown text comes back through the parameter's own formatting, so "off" typed for the dry
    // level reads back as "Off" and "3.04" for the synth level as "3.0 dB".
    EXPECT_EQ (box.getText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P (Editor, TypedValue, testing::ValuesIn (typedCases), ByName());

TEST_F (Controls, SwitchesHoldTheirNamesAsWritten)
{
    // The look and feel shows them in capitals; the buttons keep the names.
    const char* names[] = { "MIDI", "MPE", "Synth", "Bypass" };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (inspect.switches()[i]->getButtonText(), names[i]);
}

TEST_F (Controls, CaptionsCarryTheirTextsAndColours)
{
    namespace Colours = Soothgage::Colours;

    struct Caption
    {
        juce::Label& label;
        const char* text;
        juce::Colour colour;
        juce::Justification justification;
    };

    // The latency label is expected to be empty at the start, red and right-aligned; every other
    // caption is centred.
    const Caption captions[] = {
        { inspect.confidenceLabel(), "CONFIDENCE", Colours::graphite, juce::Justification::centred },
        { inspect.modeLabel(), "MODE", Colours::graphite, juce::Justification::centred },
        { inspect.waveLabel(), "WAVE", Colours::graphite, juce::Justification::centred },
        { inspect.bendLabel(), "BEND", Colours::graphite, juce::Justification::centred },
        { *inspect.knobCaptions()[0], "SENSITIVITY", Colours::paper, juce::Justification::centred },
        { *inspect.knobCaptions()[5], "OUTPUT", Colours::paper, juce::Justification::centred },
        { inspect.latencyLabel(), "", Colours::red, juce::Justification::centredRight },
    };

    for (const auto& c : captions)
    {
        EXPECT_EQ (c.label.getText(), c.text);
        // findColour also looks past the label itself, so a colour set on the label or one
        // supplied through a parent or the look and feel both satisfy the check.
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId), c.colour) << c.text;
        EXPECT_EQ (c.label.getJustificationType(), c.justification) << c.text;
    }
}
} // namespace
