// A state load with memory running out at each of its allocations in turn, inside the test
// program: every load either fails having changed nothing and asked the host for nothing, or
// succeeds with the block's values and exactly one request to rescan them. Where the panel is open
// its controls show the values an undone load put back, and the audio follows the values the host
// reads also after a load neither finished nor undone, or undone over another thread's change.
// (ClapWholeLoadTests does the same through the built plug-in, with its panel and its saves.)
//
// In ClapWrapperTests, whose operator new fails (also under the sanitizers). The C allocation
// functions cannot fail here: the framework's own arrays write through the null pointer that
// malloc would answer. ClapAllocationTests makes them fail while a host's stream is read.

#include "HostView.h"
#include "WrapperFixture.h"

#include "editor/EditorInspector.h"
#include "ReplacedOperatorNew.h"

#include <functional>
#include <new>
#include <thread>
#include <utility>

TEST (ClapStateMemory, ALoadEndsWhollyOrNotAtAllWhereverMemoryRunsOut)
{
    struct HostCase
    {
        const char* name;
        bool threadCheck;
        bool completeParams;
    };

    // Without a thread check the plug-in queues its request for the host's next main-thread callback;
    // with an incomplete params extension it reports, instead of the request, that it cannot ask.
    const HostCase hosts[] = { { "with a thread check", true, true },
                               { "without a thread check", false, true },
                               { "with an incomplete params extension", true, false } };

    for (const auto& c : hosts)
    {
        SCOPED_TRACE (c.name);
        ClapModule module { clap_entry, "Soothgage.clap" };
        FakeHost host;
        auto partialParams = host.params;
        partialParams.clear = nullptr;
        host.offer (CLAP_EXT_PARAMS, c.completeParams ? &host.params : &partialParams);

        if (! c.threadCheck)
            host.withdraw (CLAP_EXT_THREAD_CHECK);

        using Texts = std::vector<std::string>;
        const auto requested = c.completeParams ? Texts { "rescan 1" } : Texts {};
        const auto reported = c.completeParams ? Texts {} : Texts { "clap_host_params is partially implemented" };

        ClapInstance plugin { module.create (host, soothgageId) };
        ASSERT_TRUE (plugin && plugin->init (plugin.get()));
        const auto& state = plugin.state();

        // The block holds every value at its far end.
        plugin.flush (eventsSettingEach (farEndOf));
        MemoryStream saved;
        ASSERT_TRUE (state.save (plugin.get(), saved.output()));
        const auto blockValues = parameterValues (plugin);

        const auto defaults = eventsSettingEach (defaultOf);
        auto& sensitivity = *dynamic_cast<PluginProcessor&> (wrapperOf (plugin.get()).getProcessor()).apvts.getParameter ("SENSITIVITY");
        const auto sensitivityId = parameterIdOf ("SENSITIVITY");
        const std::vector<PushedEvent> edit { { CLAP_EVENT_PARAM_GESTURE_BEGIN, sensitivityId, 0.0 },
                                              { CLAP_EVENT_PARAM_VALUE, sensitivityId, 0.25 },
                                              { CLAP_EVENT_PARAM_GESTURE_END, sensitivityId, 0.0 } };
        auto refusals = 0;

        for (long n = 1;; ++n)
        {
            // The values moved off the block's, and an edit of the panel's waiting for the host.
            plugin.flush (defaults);
            sensitivity.beginChangeGesture();
            sensitivity.setValueNotifyingHost (0.25f);
            sensitivity.endChangeGesture();
            const auto before = parameterValues (plugin);
            ASSERT_NE (before, blockValues);
            host.clearCalls();
            host.clearLog();

            const auto [loaded, reached] = loadRunningOutOfMemory (plugin, saved.content(), n);
            const auto pushed = pushedEvents (plugin.flush());

            if (loaded)
            {
                EXPECT_EQ (parameterValues (plugin), blockValues) << "allocation " << n;
                EXPECT_EQ (host.calls(), requested) << "allocation " << n;
                EXPECT_EQ (host.messages(), reported) << "allocation " << n;
                EXPECT_EQ (pushed, (std::vector<PushedEvent> { edit[0], edit[2] })) << "allocation " << n;
            }
            else
            {
                ++refusals;
                EXPECT_EQ (parameterValues (plugin), before) << "allocation " << n;
                EXPECT_TRUE (host.calls().empty()) << "allocation " << n;
                EXPECT_EQ (pushed, edit) << "allocation " << n;

                for (const auto& message : host.messages())
                    EXPECT_EQ (message, "Plugin's function clap_plugin_state.load() threw an exception: std::bad_alloc");
            }

            // Every allocation went through: this was the last round.
            if (! reached)
            {
                EXPECT_TRUE (loaded);
                break;
            }
        }

        EXPECT_GT (refusals, 0);
    }
}

namespace
{
// The wrapper inside this program, with a block saved that holds every value at its far end.
class ClapLoadMemoryTest : public WrapperFixture
{
protected:
    ClapLoadMemoryTest() { host.offer (CLAP_EXT_GUI, &host.gui); }

    void SetUp() override
    {
        WrapperFixture::SetUp();
        flush (eventsSettingEach (farEndOf));
        block = plugin.saveState();
    }

    std::vector<uint8_t> block;
};

class ClapPanelLoadMemoryTest : public ClapLoadMemoryTest, public ::testing::WithParamInterface<FailingAllocation::Lasting>
{
};

// Runs out of memory inside the first change of a parameter on the thread that built it, as an
// open editor's control does, after letting another thread do its work there.
class FailingListener final : private juce::AudioProcessorParameter::Listener
{
public:
    FailingListener (juce::AudioProcessorParameter& parameterToWatch, std::function<void()> besideIt)
        : watched (parameterToWatch), beside (std::move (besideIt))
    {
        watched.addListener (this);
    }

    ~FailingListener() override { watched.removeListener (this); }

private:
    void parameterValueChanged (int, float) override
    {
        if (std::this_thread::get_id() != owner || std::exchange (failed, true))
            return;

        std::thread other (beside);
        other.join();
        throw std::bad_alloc();
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& watched;
    std::function<void()> beside;
    const std::thread::id owner = std::this_thread::get_id();
    bool failed = false;
};
} // namespace

// With the panel open, its controls follow every value a load changes, and allocate as they do. A
// load that runs out of memory there is undone, and the controls show the values put back; where
// memory stays exhausted from some allocation on, a load may be neither finished nor undone. The
// audio, which reads the values the parameter state keeps beside each parameter, follows the values
// the host reads either way.
TEST_P (ClapPanelLoadMemoryTest, TheAudioAndThePanelFollowTheValuesWhereverALoadRunsOutOfMemory)
{
    const auto lasting = GetParam();
    ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
    const PluginEditorInspector panel (*processor().getActiveEditor());
    const auto defaults = eventsSettingEach (defaultOf);
    auto undone = 0, unsettled = 0;

    for (long n = 1;; ++n)
    {
        SCOPED_TRACE ("allocation " + std::to_string (n));
        flush (defaults);
        host.clearCalls();

        const auto [loaded, reached] = loadRunningOutOfMemory (plugin, block, n, lasting);
        const auto asked = ! host.calls().empty();
        unsettled += ! loaded && asked ? 1 : 0;
        undone += ! loaded && ! asked ? 1 : 0;

        for (auto* parameter : processor().getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const auto plain = ranged.convertFrom0to1 (ranged.getValue());
            EXPECT_EQ (processor().apvts.getRawParameterValue (ranged.paramID)->load(), plain) << ranged.paramID;

            if (! loaded && ! asked)
            {
                EXPECT_NEAR (panel.plainValueShownFor (ranged.paramID), plain, 1.0e-4) << ranged.paramID;
            }
        }

        if (! reached)
            break;
    }

    EXPECT_GT (undone, 0);
    EXPECT_EQ (unsettled > 0, lasting == FailingAllocation::Lasting::yes);
    plugin.gui().destroy (plugin.get());
}

INSTANTIATE_TEST_SUITE_P (ClapStateMemory, ClapPanelLoadMemoryTest,
                          testing::Values (FailingAllocation::Lasting::no, FailingAllocation::Lasting::yes),
                          [] (const testing::TestParamInfo<FailingAllocation::Lasting>& tested) {
                              return tested.param == FailingAllocation::Lasting::yes ? "MemoryStayingExhausted" : "OneAllocationFailing";
                          });

// While a load that will run out of memory changes values, the host's audio thread applies
// automation to another parameter. Undoing the load puts that value back too, so the host, which
// believes its automation, is asked to read the values again.
TEST_F (ClapLoadMemoryTest, ALoadUndoneOverAnotherThreadsChangeHasTheHostReadTheValuesAgain)
{
    flush (eventsSettingEach (defaultOf));
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, 512));

    HostView view (host, plugin);
    const auto dryLevel = parameterIdOf ("DRY_GAIN");
    const FailingListener failing (parameter ("SENSITIVITY"), [&] {
        host.setAudioThread (std::this_thread::get_id());
        flush ({ paramValueEvent (dryLevel, 0.25) });
        view.values[dryLevel] = 0.25;
    });

    host.clearCalls();
    EXPECT_FALSE (plugin.loadState (block));
    plugin->on_main_thread (plugin.get());
    plugin->deactivate (plugin.get());

    EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });
    EXPECT_EQ (view.values, parameterValues (plugin));
}
