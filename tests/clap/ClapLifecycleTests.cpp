// The built Soothgage.clap through an instance's life: init with the host's timer, activation,
// destruction in each state, and hosts that offer less than the plug-in could use.

#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

// Each test loads the built binary through dlopen and gets a fresh host.
class ClapLifecycleTest : public ::testing::Test
{
protected:
    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
};
} // namespace

// The 20 in "register_timer 20" is the requested period in milliseconds.
TEST_F (ClapLifecycleTest, InitRunsTheMessageLoopFromOneTwentyMillisecondTimerThatDestroyRemoves)
{
    // The host offers timer and descriptor support, so init can register its timer.
    host.offerEventLoop();
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin);
    // Creating an instance must not call into the host; calls only begin at init.
    EXPECT_TRUE (host.calls().empty()) << "the plug-in called the host before init";

    ASSERT_TRUE (plugin->init (plugin.get()));
    EXPECT_EQ (host.calls(), Calls { "register_timer 20" });
    ASSERT_EQ (host.timers().size(), 1u);

    // Ticks with nothing pending, and a tick for an id the plug-in never asked for, do no harm.
    plugin.fireTimers (host);
    plugin.fireTimers (host);
    // An unknown id (77) reaches the timer callback and must neither fail nor log anything.
    plugin.timerSupport().on_timer (plugin.get(), 77);

    // The id is read before destroy, because destroy removes the timer from the host's map.
    const auto id = host.timers().begin()->first;
    plugin.destroy();
    EXPECT_EQ (host.calls(), (Calls { "register_timer 20", "unregister_timer " + std::to_string (id) }));
    EXPECT_TRUE (host.timers().empty());
    EXPECT_TRUE (host.fds().empty());
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapLifecycleTest, DestroysAnInstanceInEveryStateItCanBeLeftIn)
{
    host.offerEventLoop();

    // Which lifecycle steps to run before destroy, and what the host's log must then hold.
    struct Case
    {
        const char* state;
        bool init, activate, deactivate;
        std::vector<std::string> expectedLog;
    };

    // Only destroying an instance that is still active logs a complaint. Every state must leave no
    // timer behind.
    const Case cases[] = {
        { "created, never initialised", false, false, false, {} },
        { "initialised, never activated", true, false, false, {} },
        { "activated and deactivated", true, true, true, {} },
        { "still active", true, true, false, { "host forgot to deactivate the plugin before destroying it" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        // The host is shared by all cases, so its log and calls are cleared before each one.
        host.clearLog();
        host.clearCalls();

        ClapInstance plugin { module.create (host, soothgageId) };
        ASSERT_TRUE (plugin);

        if (c.init)
            ASSERT_TRUE (plugin->init (plugin.get()));

        if (c.activate)
            ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 32, 512));

        if (c.deactivate)
            plugin->deactivate (plugin.get());

        plugin.destroy();
        EXPECT_EQ (host.messages(), c.expectedLog);
        EXPECT_TRUE (host.timers().empty());
    }
}

TEST_F (ClapLifecycleTest, ActivatesAgainAtAnotherRateAndOffersTheSameParametersThroughout)
{
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));

    // Each activation uses a new rate and frame range, and must be preceded by deactivate.
    for (const double rate : { 44100.0, 96000.0, 8000.0 })
    {
        ASSERT_TRUE (plugin->activate (plugin.get(), rate, 1, 4096)) << rate;
        // The parameter count stays the same across rates.
        EXPECT_EQ (plugin.params().count (plugin.get()), expectedParameters.size());
        plugin->deactivate (plugin.get());
    }

    EXPECT_TRUE (host.logged().empty());
}

// Without offerEventLoop the host offers no timer or descriptor support, so the plug-in must make
// no host calls at all.
TEST_F (ClapLifecycleTest, HostWithoutTimersOrDescriptorsHearsNothingFromTheEventLoop)
{
    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 64, 64));
    plugin->deactivate (plugin.get());
    plugin.destroy();

    EXPECT_TRUE (host.calls().empty());
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapLifecycleTest, HostWithAnIncompleteTimerRecordIsToldSoAndGetsNoTimer)
{
    auto partial = host.timerSupport;
    // The host offers a timer record that lacks unregister_timer.
    partial.unregister_timer = nullptr;
    host.offer (CLAP_EXT_TIMER_SUPPORT, &partial);

    ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    // Reported once at init, and no timer is registered.
    EXPECT_EQ (host.messages(), Calls { "clap_timer_support is partially implemented" });

    plugin.destroy();
    // Reported again at destroy, giving two messages in total and still no calls.
    EXPECT_EQ (host.messages(), Calls (2, "clap_timer_support is partially implemented"));
    EXPECT_TRUE (host.calls().empty());
}

TEST_F (ClapLifecycleTest, AnInstanceWhoseTimerWasRefusedLeavesTheOtherInstancesTimerAlone)
{
    // A host that numbers its timers from 0, so that the first instance's timer is 0, and that
    // writes an id even when it refuses a timer.
    host.offerEventLoop();
    // Numbering from 0 makes the id the host writes for a refused timer equal the first instance's
    // real id.
    host.numberTimersFrom (0);

    ClapInstance first { module.create (host, soothgageId) };
    ASSERT_TRUE (first && first->init (first.get()));
    ASSERT_EQ (host.timers(), (std::map<clap_id, uint32_t> { { 0, 20 } }));

    host.refuseTimers = true;
    ClapInstance second { module.create (host, soothgageId) };
    ASSERT_TRUE (second && second->init (second.get()));
    // Turned back off, so only the second instance's init was refused.
    host.refuseTimers = false;

    host.clearCalls();
    second.destroy();
    // The refused instance must not unregister the id written into it, because that id is the
    // first instance's timer.
    EXPECT_EQ (host.countCalls ("unregister_timer"), 0);
    EXPECT_EQ (host.timers(), (std::map<clap_id, uint32_t> { { 0, 20 } }));

    first.destroy();
    // The first instance still removes its own timer.
    EXPECT_EQ (host.countCalls ("unregister_timer"), 1);
    EXPECT_TRUE (host.timers().empty());
    EXPECT_TRUE (host.logged().empty());
}
