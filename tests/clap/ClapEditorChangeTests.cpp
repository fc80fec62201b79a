// Changes made on the plug-in's side (the editor's controls acting on the parameters) reach the
// host as output events through the lock-free queue, while the host's own values are never echoed.

#include "HostView.h"
#include "ProcessCall.h"
#include "WrapperFixture.h"

#include "editor/EditorInspector.h"
#include "processor/ParameterIds.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
PushedEvent begin (const char* identifier)
{
    return { CLAP_EVENT_PARAM_GESTURE_BEGIN, parameterIdOf (identifier), 0.0 };
}

PushedEvent end (const char* identifier)
{
    return { CLAP_EVENT_PARAM_GESTURE_END, parameterIdOf (identifier), 0.0 };
}

PushedEvent valueOf (const char* identifier, float normalised)
{
    return { CLAP_EVENT_PARAM_VALUE, parameterIdOf (identifier), static_cast<double> (normalised) };
}

using Events = std::vector<PushedEvent>;

class ClapEditorChangeTest : public WrapperFixture
{
protected:
    // Turns the Sensitivity knob as a user does with the mouse, in the editor: pressed, dragged
    // up in three steps, released. Each step queues a value between the gestures.
    void turnSensitivityKnob (float pixels) const
    {
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor().createEditor());
        auto& knob = *PluginEditorInspector (*editor).knobs()[0];
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

        const auto mouseAt = [&] (float up, juce::ModifierKeys mods) {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.translated (0.0f, -up), mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                     juce::MouseInputSource::defaultTiltY, &knob, &knob, now, centre, now, 1, up != 0.0f);
        };

        knob.mouseDown (mouseAt (0.0f, leftButton));

        for (const auto step : { 1.0f, 2.0f, 3.0f })
            knob.mouseDrag (mouseAt (pixels * step / 3.0f, leftButton));

        knob.mouseUp (mouseAt (pixels, {}));
    }

    double currentValue (const char* identifier) const { return parameterValue (plugin, parameterIdOf (identifier)); }

    // The host sets Sensitivity to 0.8 and saves the state, then sets it to 0.2.
    std::vector<uint8_t> savedWithSensitivityAt08() const
    {
        flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.8) });
        auto saved = plugin.saveState();
        flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.2) });
        return saved;
    }
};

// Holds one thread inside a parameter's change notification until another thread has done its
// work: the two then meet inside the notification, in that order.
class NotificationGate final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit NotificationGate (juce::AudioProcessorParameter& parameterToWatch) : watched (parameterToWatch)
    {
        watched.addListener (this);
    }

    ~NotificationGate() override { watched.removeListener (this); }

    // The calling thread is the one to hold, at its next change of the parameter.
    void holdThisThread()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        heldThread = std::this_thread::get_id();
    }

    // Waits until the held thread is inside the notification, does the work and lets it go on. A
    // thread that never arrives fails the test after ten seconds, without the work.
    void whileHeld (const std::function<void()>& work)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (changed.wait_for (lock, patience, [this] { return holding; }))
            work();
        else
            ADD_FAILURE() << "the thread to hold never changed the parameter";

        done = true;
        changed.notify_all();
    }

private:
    static constexpr std::chrono::seconds patience { 10 };

    void parameterValueChanged (int, float) override
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (std::this_thread::get_id() != heldThread)
            return;

        holding = true;
        changed.notify_all();
        changed.wait_for (lock, patience, [this] { return done; });
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& watched;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id heldThread;
    bool holding = false, done = false;
};
} // namespace

TEST_F (ClapEditorChangeTest, AnEditInTheEditorReachesTheHostAsEventsInTheNextFlush)
{
    {
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor().createEditor());
        const PluginEditorInspector inspector (*editor);

        // A value typed into a knob (its gestures come from the mouse), then a switch clicked.
        inspector.knobs()[0]->setValue (73.0, juce::sendNotificationSync);
        inspector.switches()[3]->setToggleState (true, juce::sendNotificationSync);
    }

    // Each change asks the host to flush; the changes wait for it, also across an activation.
    EXPECT_EQ (host.countCalls ("request_flush"), 4);
    ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 32, 512));
    plugin->deactivate (plugin.get());

    EXPECT_EQ (pushedEvents (flush()),
               (Events { valueOf ("SENSITIVITY", 0.73f), begin ("BYPASS"), valueOf ("BYPASS", 1.0f), end ("BYPASS") }));
    EXPECT_EQ (flush().size(), 0u);
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapEditorChangeTest, FlushRequestsFollowWhatTheHostsParamsExtensionOffers)
{
    struct Case
    {
        const char* host;
        bool offered, complete;
        int requests;
        std::vector<std::string> log;
    };

    const Case cases[] = {
        { "complete", true, true, 1, {} },
        { "without clap.params", false, false, 0, {} },
        { "without clear", true, false, 0, { "clap_host_params is partially implemented" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        FakeHost other;
        auto partial = other.params;
        partial.clear = nullptr;

        if (c.offered)
            other.offer (CLAP_EXT_PARAMS, c.complete ? &other.params : &partial);

        ClapInstance instance { module.create (other, soothgageId) };
        ASSERT_TRUE (instance && instance->init (instance.get()));

        auto& p = *dynamic_cast<PluginProcessor&> (wrapperOf (instance.get()).getProcessor()).apvts.getParameter (ParameterIds::DRY_GAIN);
        p.setValueNotifyingHost (0.5f);

        EXPECT_EQ (other.countCalls ("request_flush"), c.requests);
        EXPECT_EQ (other.messages(), c.log);

        // Whatever the host was told, the change is there at its next flush.
        EXPECT_EQ (pushedEvents (instance.flush()), Events { valueOf ("DRY_GAIN", 0.5f) });
    }
}

TEST_F (ClapEditorChangeTest, AFullQueueDropsTheNewestChangeAndKeepsTheOthersIntact)
{
    auto& p = parameter (ParameterIds::SENSITIVITY);
    constexpr int capacity = 65535;

    for (int change = 0; change <= capacity; ++change)
        p.setValueNotifyingHost (static_cast<float> (change % 100) / 100.0f);

    EXPECT_EQ (host.countCalls ("request_flush"), capacity + 1);

    const auto pushed = pushedEvents (flush());
    ASSERT_EQ (pushed.size(), static_cast<size_t> (capacity));

    for (int change = 0; change < capacity; ++change)
        ASSERT_EQ (pushed[static_cast<size_t> (change)], valueOf ("SENSITIVITY", static_cast<float> (change % 100) / 100.0f)) << change;

    // The queue works on after it ran full.
    p.setValueNotifyingHost (0.42f);
    EXPECT_EQ (pushedEvents (flush()), Events { valueOf ("SENSITIVITY", 0.42f) });
}

TEST_F (ClapEditorChangeTest, ChangesMadeWhileTheAudioThreadFlushesArriveOnceEachInOrder)
{
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 32, 256));

    constexpr int gestures = 2000;
    const char* const identifiers[] = { ParameterIds::INPUT_GAIN, ParameterIds::OUTPUT_GAIN };
    std::atomic<bool> editsDone { false };
    Events received;

    // The host's audio thread flushes while the plug-in is active, over and over.
    std::thread audio ([&] {
        host.setAudioThread (std::this_thread::get_id());

        for (;;)
        {
            const auto finished = editsDone.load();
            const auto pushed = pushedEvents (flush());
            received.insert (received.end(), pushed.begin(), pushed.end());

            if (finished)
                break;
        }
    });

    Events sent;

    for (int gesture = 0; gesture < gestures; ++gesture)
    {
        const auto* identifier = identifiers[gesture % 2];
        auto& p = parameter (identifier);
        const auto normalised = static_cast<float> (gesture % 97) / 96.0f;

        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
        sent.insert (sent.end(), { begin (identifier), valueOf (identifier, normalised), end (identifier) });
    }

    editsDone = true;
    audio.join();
    plugin->deactivate (plugin.get());

    EXPECT_EQ (received, sent);
}

TEST_F (ClapEditorChangeTest, AnEditWhileTheAudioThreadAppliesAHostValueStillReachesTheHost)
{
    auto& automated = parameter (ParameterIds::SENSITIVITY);
    NotificationGate gate (automated);
    ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 32, 512));

    EventList fromAudioThread;
    std::thread audio ([&] {
        host.setAudioThread (std::this_thread::get_id());
        gate.holdThisThread();
        fromAudioThread = flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.9) });
    });

    gate.whileHeld ([this] { parameter (ParameterIds::DRY_GAIN).setValueNotifyingHost (0.25f); });
    audio.join();
    plugin->deactivate (plugin.get());

    EXPECT_EQ (fromAudioThread.size(), 0u);
    EXPECT_FLOAT_EQ (automated.getValue(), 0.9f);
    EXPECT_EQ (pushedEvents (flush()), Events { valueOf ("DRY_GAIN", 0.25f) }) << "the editor's change was lost";
}

// A state load's values are the host's own: it rescans them instead of taking them as edits. The
// edits made beside a load, and right after it, still reach the host as ever.
TEST_F (ClapEditorChangeTest, EditsBesideAndAfterAStateLoadReachTheHostAndTheLoadsValuesDoNot)
{
    // The host sets a value, saves, and sets another: loading the block changes it back.
    const auto saved = savedWithSensitivityAt08();
    host.clearCalls();

    // A load on another thread, held inside its change of the value while the editor edits another.
    {
        NotificationGate gate (parameter (ParameterIds::SENSITIVITY));
        auto loaded = false;
        std::thread loader ([&] {
            gate.holdThisThread();
            loaded = plugin.loadState (saved);
        });

        gate.whileHeld ([this] { parameter (ParameterIds::DRY_GAIN).setValueNotifyingHost (0.25f); });
        loader.join();
        ASSERT_TRUE (loaded);
    }

    plugin->on_main_thread (plugin.get());
    EXPECT_FLOAT_EQ (parameter (ParameterIds::SENSITIVITY).getValue(), 0.8f);
    EXPECT_EQ (host.calls(), (std::vector<std::string> { "request_flush", "rescan 1" }));
    EXPECT_EQ (pushedEvents (flush()), Events { valueOf ("DRY_GAIN", 0.25f) });

    // A load on the main thread, and a panel edit right after it.
    flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.2) });
    host.clearCalls();
    ASSERT_TRUE (plugin.loadState (saved));

    {
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor().createEditor());
        PluginEditorInspector (*editor).knobs()[0]->setValue (73.0, juce::sendNotificationSync);
    }

    // (The editor also has the host watch the display's descriptors.)
    EXPECT_EQ (host.countCalls ("rescan"), 1);
    EXPECT_EQ (host.countCalls ("rescan 1"), 1);
    EXPECT_EQ (host.countCalls ("request_flush"), 1);
    EXPECT_EQ (pushedEvents (flush()), Events { valueOf ("SENSITIVITY", 0.73f) });
}

// The user turns the Sensitivity knob, and the host loads a saved state before the edit reaches it:
// a load that succeeds outdates the queued values, and the host learns the loaded one by its
// rescan; a refused load keeps them. A block the audio thread processes while the load reads its
// slow stream sends none of them, and the host handles that block's output only after the rescan,
// as hosts do on their main thread. Either way the gestures arrive whole, and the host ends up
// believing exactly what the plug-in holds.
enum class Delivery
{
    flushedAfter,             // the host's flush after the load
    processedAfter,           // one block after the load
    processedDuringAndAfter   // one block while the load reads, one after it
};

struct QueuedEditCase
{
    const char* name;
    bool refusedBlock;
    Delivery delivery;
    // Expected: Sensitivity's values that reach the host, and rescan requests.
    bool editArrives;
    int rescans;
};

void PrintTo (const QueuedEditCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClapQueuedEditAndLoadTest : public ClapEditorChangeTest, public ::testing::WithParamInterface<QueuedEditCase>
{
};

TEST_P (ClapQueuedEditAndLoadTest, HostAndPluginAgreeOnEveryValue)
{
    const auto& c = GetParam();
    auto block = savedWithSensitivityAt08();

    if (c.refusedBlock)
        block.resize (8);

    if (c.delivery != Delivery::flushedAfter)
    {
        ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 1, 256));
    }

    HostView view (host, plugin);
    host.clearCalls();

    turnSensitivityKnob (75.0f);
    const auto edited = currentValue ("SENSITIVITY");
    ASSERT_GT (edited, 0.3);
    ASSERT_LT (edited, 0.7);
    const auto flushRequests = host.countCalls ("request_flush");

    const auto load = loadFromSlowStream (host, plugin, block, c.delivery == Delivery::processedDuringAndAfter);
    EXPECT_EQ (load.loaded, ! c.refusedBlock);
    plugin->on_main_thread (plugin.get());
    EXPECT_EQ (load.pushedBeside.size(), 0u) << "a block processed while the load ran sent what was queued before it";
    view.receive (load.pushedBeside);

    // What the held block left waiting is asked for again, else it would wait for the next edit.
    EXPECT_EQ (host.countCalls ("request_flush") - flushRequests, c.delivery == Delivery::processedDuringAndAfter ? 1 : 0);

    const auto out = c.delivery == Delivery::flushedAfter ? flush() : processOneBlockThenDeactivate (host, plugin);
    view.receive (out);
    EXPECT_EQ (view.values, parameterValues (plugin));
    EXPECT_DOUBLE_EQ (currentValue ("SENSITIVITY"), c.editArrives ? edited : static_cast<double> (0.8f));
    EXPECT_EQ (host.countCalls ("rescan"), c.rescans);
    EXPECT_EQ (host.countCalls ("rescan 1"), c.rescans);

    expectEditEvents (out, parameterIdOf ("SENSITIVITY"), c.editArrives, edited);
    EXPECT_TRUE (host.logged().empty());
}

const QueuedEditCase queuedEditCases[] {
    { "FlushedAfterALoad", false, Delivery::flushedAfter, false, 1 },
    { "ProcessedAfterALoad", false, Delivery::processedAfter, false, 1 },
    { "ProcessedWhileALoadReadsAndAfter", false, Delivery::processedDuringAndAfter, false, 1 },
    { "FlushedAfterARefusedLoad", true, Delivery::flushedAfter, true, 0 },
    { "ProcessedAfterARefusedLoad", true, Delivery::processedAfter, true, 0 },
    { "ProcessedWhileARefusedLoadReadsAndAfter", true, Delivery::processedDuringAndAfter, true, 0 },
};

INSTANTIATE_TEST_SUITE_P (Clap, ClapQueuedEditAndLoadTest, testing::ValuesIn (queuedEditCases),
                          [] (const testing::TestParamInfo<QueuedEditCase>& tested) { return std::string (tested.param.name); });

// A load on another thread, held inside its change of Sensitivity, with an edit of the panel's
// queued before it and two made while it is held: Dry Level, which the load has applied already,
// and Synth Level, which it applies afterwards. The first edit is replaced by the load; the other
// two reach the host with the values the load leaves, so the host believes what the plug-in holds.
TEST_F (ClapEditorChangeTest, EditsQueuedBeforeAndMadeBesideALoadElsewhereLeaveTheHostBelievingThePluginsValues)
{
    const auto block = savedWithSensitivityAt08();
    HostView view (host, plugin);
    host.clearCalls();

    turnSensitivityKnob (75.0f);

    {
        NotificationGate gate (parameter (ParameterIds::SENSITIVITY));
        auto loaded = false;
        std::thread loader ([&] {
            gate.holdThisThread();
            loaded = plugin.loadState (block);
        });

        gate.whileHeld ([this] {
            parameter (ParameterIds::DRY_GAIN).setValueNotifyingHost (0.25f);
            parameter (ParameterIds::SYNTH_GAIN).setValueNotifyingHost (0.25f);
        });
        loader.join();
        ASSERT_TRUE (loaded);
    }

    plugin->on_main_thread (plugin.get());
    EXPECT_EQ (host.countCalls ("rescan 1"), 1);

    const auto out = flush();
    view.receive (out);
    EXPECT_EQ (view.values, parameterValues (plugin));
    EXPECT_FLOAT_EQ (parameter (ParameterIds::SENSITIVITY).getValue(), 0.8f);
    EXPECT_FLOAT_EQ (parameter (ParameterIds::DRY_GAIN).getValue(), 0.25f);
    EXPECT_NE (parameter (ParameterIds::SYNTH_GAIN).getValue(), 0.25f) << "the load did not apply Synth Level after the edit";

    expectEditEvents (out, parameterIdOf ("SENSITIVITY"), false, 0.0);
    EXPECT_EQ (ParameterEvents (out, parameterIdOf ("DRY_GAIN")).lastValue, static_cast<double> (0.25f));
}
