// A state load with memory running out at each of its allocations in turn, inside the test
// program: every load either fails having changed nothing and asked the host for nothing, or
// succeeds with the block's values and exactly one request to rescan them; one that can be neither
// finished nor undone leaves the audio following what the host reads. (ClapWholeLoadTests does the
// same through the built plug-in, with its panel and its saves.)
//
// In ClapWrapperTests, whose operator new fails (also under the sanitizers). The C allocation
// functions cannot fail here: the framework's own arrays write through the null pointer that
// malloc would answer. ClapAllocationTests makes them fail while a host's stream is read.

#include "HostView.h"
#include "WrapperFixture.h"

#include "support/FailingAllocation.h"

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
        const auto& state = *plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);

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

            MemoryStream stream (saved.content());
            auto loaded = false, reached = false;

            {
                const FailingAllocation failing (n);
                loaded = state.load (plugin.get(), stream.input());
                reached = failing.failed();
            }

            plugin->on_main_thread (plugin.get());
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

// With the panel open, its controls follow every value a load changes, and allocate as they do.
// Where memory stays exhausted from some allocation on, a load may then be neither finished nor
// undone. The audio, which reads the values the parameter state keeps beside each parameter, then
// follows the values the host reads in its rescan.
TEST (ClapStateMemory, ALoadNeitherFinishedNorUndoneLeavesTheAudioFollowingTheValuesTheHostReads)
{
    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    host.offer (CLAP_EXT_PARAMS, &host.params);
    host.offer (CLAP_EXT_GUI, &host.gui);
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
    const auto& state = *plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    auto& processor = dynamic_cast<PluginProcessor&> (wrapperOf (plugin.get()).getProcessor());

    plugin.flush (eventsSettingEach (farEndOf));
    MemoryStream saved;
    ASSERT_TRUE (state.save (plugin.get(), saved.output()));
    const auto defaults = eventsSettingEach (defaultOf);
    auto unsettled = 0;

    for (long n = 1;; ++n)
    {
        SCOPED_TRACE ("allocation " + std::to_string (n));
        plugin.flush (defaults);
        host.clearCalls();

        MemoryStream stream (saved.content());
        auto loaded = false, reached = false;

        {
            const FailingAllocation failing (n, FailingAllocation::Lasting::yes);
            loaded = state.load (plugin.get(), stream.input());
            reached = failing.failed();
        }

        plugin->on_main_thread (plugin.get());

        if (! loaded && ! host.calls().empty())
            ++unsettled;

        for (auto* parameter : processor.getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            EXPECT_EQ (processor.apvts.getRawParameterValue (ranged.paramID)->load(), ranged.convertFrom0to1 (ranged.getValue()))
                << ranged.paramID;
        }

        if (! reached)
            break;
    }

    EXPECT_GT (unsettled, 0);
    plugin.gui().destroy (plugin.get());
}
