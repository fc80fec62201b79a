// Changes made on the plug-in's side (the editor's controls acting on the parameters) reach the
// host as output events through the lock-free queue, while the host's own values are never echoed.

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
    const auto& state = *plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    const auto loadOnThisThread = [&] (const std::vector<uint8_t>& block) {
        MemoryStream stream (block);
        return state.load (plugin.get(), stream.input());
    };

    // The host sets a value, saves, and sets another: loading the block changes it back.
    flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.8) });
    MemoryStream saved;
    ASSERT_TRUE (state.save (plugin.get(), saved.output()));
    flush ({ paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.2) });
    host.clearCalls();

    // A load on another thread, held inside its change of the value while the editor edits another.
    {
        NotificationGate gate (parameter (ParameterIds::SENSITIVITY));
        auto loaded = false;
        std::thread loader ([&] {
            gate.holdThisThread();
            loaded = loadOnThisThread (saved.content());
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
    ASSERT_TRUE (loadOnThisThread (saved.content()));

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
