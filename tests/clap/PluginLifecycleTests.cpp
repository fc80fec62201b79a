/*
 * Exercises the wrapper's lifecycle checks through the plug-in record's function pointers: init,
 * activate, start and stop processing, process, reset, deactivate, on_main_thread and destroy.
 * Most tests use the fixture's plug-in. Table-driven cases that need a state of their own build a
 * SeparatePlugin per case, so one case's state cannot leak into the next. Each test compares what
 * was reported (the captured error stream before init, the host's log after) with the journal of
 * calls that reached the test plug-in. That comparison tells a refused call apart from one carried
 * out despite being reported.
 */
#include "PluginFixture.h"

#include <cmath>
#include <limits>

namespace
{
using Lifecycle = PluginFixture;

// A repeated init still answers true, but the plug-in is not initialised again: the journal keeps
// one init, and the host is asked for no further extensions.
TEST_F (Lifecycle, SecondInitIsReportedAndChangesNothing)
{
    ASSERT_TRUE (record->init (record));
    // Snapshot of the extension look-ups made by the first init, to show that the second init
    // makes none.
    const auto queries = host.extensionQueries();
    // Drop whatever the first init wrote, so the comparison below sees only the second call's
    // report.
    streams.clear();

    EXPECT_TRUE (record->init (record));
    EXPECT_EQ (streams.errorLines(), Lines { "clap_plugin.init() has been called twice" });
    EXPECT_EQ (host.extensionQueries(), queries);
    EXPECT_EQ (journal, Lines { "init" });
}

// One call made on a plug-in that has not been initialised. initOrderName is the clap_plugin
// member name built into the expected message; carriedOut is the journal the call must leave.
struct BeforeInitCase
{
    const char* initOrderName;
    std::function<void (const clap_plugin*)> call;
    Lines carriedOut;
};

// Every lifecycle call made before init is reported on the error stream (the host's log is not
// known yet) and carried out all the same.
TEST_F (Lifecycle, CallsBeforeInitAreReportedAndCarriedOut)
{
    // get_extension leaves nothing in the journal, so its carriedOut is empty; each of the other
    // calls journals one entry.
    const BeforeInitCase cases[] = {
        { "activate", [] (auto* r) { r->activate (r, 44100, 32, 1024); }, { "activate 44100 32 1024" } },
        { "start_processing", [] (auto* r) { r->start_processing (r); }, { "startProcessing" } },
        { "reset", [] (auto* r) { r->reset (r); }, { "reset" } },
        { "process",
          [] (auto* r) {
              // Value-initialised, so every count is zero and every pointer null.
              clap_process process {};
              r->process (r, &process);
          },
          { "process" } },
        { "stop_processing", [] (auto* r) { r->stop_processing (r); }, { "stopProcessing" } },
        { "deactivate", [] (auto* r) { r->deactivate (r); }, { "deactivate" } },
        { "extension", [] (auto* r) { r->get_extension (r, CLAP_EXT_PARAMS); }, {} },
        { "on_maint_thread", [] (auto* r) { r->on_main_thread (r); }, { "onMainThread" } },
    };

    // The cases share the fixture's plug-in, which is never initialised. Each case expects the
    // two-line report again, so the report is not limited to the first call made before init.
    for (const auto& beforeInit : cases)
    {
        SCOPED_TRACE (beforeInit.initOrderName);
        streams.clear();
        journal.clear();

        beforeInit.call (record);
        EXPECT_EQ (streams.errorLines(),
                   (Lines { "Host is required to call clap_plugin.init() first",
                            std::string ("clap_plugin.") + beforeInit.initOrderName
                                + "() was called before clap_plugin.init()" }));
        EXPECT_EQ (journal, beforeInit.carriedOut);
    }
}

// The state to set up (activated, processing), the call to make, the value it must answer and the
// single message logged. Calls that return void answer -1 through the comma operator, so they fit
// the int signature.
struct RefusalCase
{
    const char* name;
    bool activated, processing;
    std::function<int (const clap_plugin*)> call;
    int refusal;
    const char* message;
};

// Processing calls on a plug-in that is not active (or not processing) are refused and never
// reach the plug-in.
TEST_F (Lifecycle, ProcessingCallsOutOfOrderAreRefused)
{
    const auto process = [] (const clap_plugin* r) {
        clap_process block {};
        return r->process (r, &block);
    };

    // Booleans are compared as ints: a refused start before activate answers false (0), while
    // "start twice" expects true even though it is reported.
    const RefusalCase cases[] = {
        { "start before activate", false, false, [] (auto* r) { return int (r->start_processing (r)); }, false,
          "Host called clap_plugin.start_processing() on a deactivated plugin" },
        { "stop before activate", false, false, [] (auto* r) { return r->stop_processing (r), -1; }, -1,
          "Host called clap_plugin.stop_processing() on a deactivated plugin" },
        { "reset before activate", false, false, [] (auto* r) { return r->reset (r), -1; }, -1,
          "Host called clap_plugin.reset() on a deactivated plugin" },
        { "process before activate", false, false, process, CLAP_PROCESS_ERROR,
          "Host called clap_plugin.process() on a deactivated plugin" },
        { "process before start", true, false, process, CLAP_PROCESS_ERROR,
          "Host called clap_plugin.process() without calling clap_plugin.start_processing()" },
        { "stop before start", true, false, [] (auto* r) { return r->stop_processing (r), -1; }, -1,
          "Host called clap_plugin.stop_processing() twice" },
        { "start twice", true, true, [] (auto* r) { return int (r->start_processing (r)); }, true,
          "Host called clap_plugin.start_processing() twice" },
        { "process without a process record", true, true, [] (auto* r) { return r->process (r, nullptr); },
          CLAP_PROCESS_ERROR, "clap_plugin.process called with a null process pointer" },
    };

    for (const auto& refusal : cases)
    {
        SCOPED_TRACE (refusal.name);
        // A fresh plug-in and host per case, since the cases need different states. Its destructor
        // switches the host back to the main role before destroying the plug-in.
        SeparatePlugin separate;
        const auto* r = separate.record;
        r->init (r);

        if (refusal.activated)
            r->activate (r, 48000, 1, 512);

        // Processing calls belong on the audio thread. Pretending here keeps a wrong-thread report
        // out of the log, so the expected refusal is the only entry.
        separate.host.pretend (FakeHost::Role::audio);

        if (refusal.processing)
            r->start_processing (r);

        // The set-up calls are forgotten, so only the refused call's log and journal are checked.
        // An empty journal shows that the call never reached the plug-in.
        separate.host.clearLog();
        separate.journal.clear();

        EXPECT_EQ (refusal.call (r), refusal.refusal);
        EXPECT_EQ (separate.host.logged(), Log { hostMisbehaving (refusal.message) });
        EXPECT_TRUE (separate.journal.empty());
    }
}

// With init, activate and start in order, and the call made in the audio role, process passes the
// plug-in's own status through and nothing is logged.
TEST_F (Lifecycle, ProcessAfterStartReturnsThePluginsStatus)
{
    initialise();
    activate();
    startProcessing();
    clap_process block {};
    EXPECT_EQ (onAudioThread ([&] { return record->process (record, &block); }), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (Lifecycle, FailedStartLeavesProcessingOff)
{
    initialise();
    activate();
    // The test plug-in answers start_processing with this value.
    plugin->startResult = false;

    EXPECT_FALSE (onAudioThread ([&] { return record->start_processing (record); }));
    // A refused start leaves processing off, so the next process is refused as if start had never
    // been called.
    EXPECT_FALSE (plugin->isProcessing());
    clap_process block {};
    EXPECT_EQ (onAudioThread ([&] { return record->process (record, &block); }), CLAP_PROCESS_ERROR);
}

// The arguments for one activate call that the wrapper must refuse, together with the message it
// logs.
struct InvalidActivation
{
    double sampleRate;
    uint32_t minFrames, maxFrames;
    const char* message;
};

TEST_F (Lifecycle, ActivationWithInvalidArgumentsIsRefused)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // The cases cover sample rates that are zero, negative, NaN or infinite; a minimum of zero
    // frames; a maximum of 0x80000000, printed in decimal in the message; and a minimum above the
    // maximum (64 > 63).
    const InvalidActivation cases[] = {
        { 0.0, 32, 1024, "The plugin was activated with an invalid sample rates: 0" },
        { -1.0, 32, 1024, "The plugin was activated with an invalid sample rates: -1" },
        { nan, 32, 1024, "The plugin was activated with an invalid sample rates: nan" },
        { inf, 32, 1024, "The plugin was activated with an invalid sample rates: inf" },
        { 44100, 0, 1024, "The plugin was activated with an invalid minimum frame count: 0" },
        { 44100, 32, 0x80000000u, "The plugin was activated with an invalid maximum frame count: 2147483648" },
        { 44100, 64, 63, "The plugin was activated with an invalid minmum and maximum frame count: min > max: 64 > 63" },
    };

    initialise();

    for (const auto& invalid : cases)
    {
        SCOPED_TRACE (invalid.message);
        host.clearLog();
        // Every refusal is checked on the same initialised plug-in, and none may leave it active.
        EXPECT_FALSE (record->activate (record, invalid.sampleRate, invalid.minFrames, invalid.maxFrames));
        EXPECT_EQ (host.logged(), Log { hostMisbehaving (invalid.message) });
        EXPECT_FALSE (plugin->isActive());
    }

    // Nothing reached the plug-in. Equal minimum and maximum (64 and 64) are then accepted, so min
    // == max is not treated as min > max.
    EXPECT_TRUE (journal.empty());
    EXPECT_TRUE (record->activate (record, 44100, 64, 64));
    EXPECT_EQ (journal, Lines { "activate 44100 64 64" });
}

// A refused second activation must not take down the running one first.
TEST_F (Lifecycle, RefusedSecondActivationLeavesThePluginRunning)
{
    initialise();
    activate (44100);
    journal.clear();

    // Activating at 48000 with a minimum of 0 logs both the double activation and the bad
    // argument, in that order. The running activation at 44100 is untouched: the journal shows no
    // deactivate.
    EXPECT_FALSE (record->activate (record, 48000, 0, 1024));
    EXPECT_EQ (host.logged(),
               (Log { hostMisbehaving ("Plugin was activated twice"),
                      hostMisbehaving ("The plugin was activated with an invalid minimum frame count: 0") }));
    EXPECT_TRUE (journal.empty());
    EXPECT_TRUE (plugin->isActive());
    EXPECT_EQ (plugin->getActiveSampleRate(), 44100);
}

TEST_F (Lifecycle, SecondActivationAtAnotherRateSimulatesDeactivation)
{
    initialise();
    activate (44100);
    journal.clear();

    // A second activation at 48000 after 44100 is accepted, but the wrapper first deactivates the
    // plug-in itself, so the journal shows deactivate before the new activate.
    EXPECT_TRUE (record->activate (record, 48000, 32, 1024));
    EXPECT_EQ (host.logged(),
               (Log { hostMisbehaving ("Plugin was activated twice"),
                      hostMisbehaving ("The plugin was activated twice and with different sample rates: 44100 and 48000. "
                                       "The host must deactivate the plugin first.\nSimulating deactivation.") }));
    EXPECT_EQ (journal, (Lines { "deactivate", "activate 48000 32 1024" }));
    EXPECT_EQ (plugin->getActiveSampleRate(), 48000);
}

TEST_F (Lifecycle, SecondActivationAtTheSameRateActivatesAgain)
{
    initialise();
    activate (44100);
    journal.clear();

    // Same rate with new frame bounds (16 to 512): only the double activation is reported, and the
    // plug-in is activated again with no deactivate in between.
    EXPECT_TRUE (record->activate (record, 44100, 16, 512));
    EXPECT_EQ (host.logged(), Log { hostMisbehaving ("Plugin was activated twice") });
    EXPECT_EQ (journal, Lines { "activate 44100 16 512" });
    EXPECT_TRUE (plugin->isActive());
}

TEST_F (Lifecycle, FailedActivationKeepsTheStateItFound)
{
    // The latency query at the end serves as a probe: it leaves one log entry when the plug-in is
    // neither active nor still activating.
    plugin->offers = { "latency" };
    initialise();
    activate (44100);
    // The next activate fails inside the plug-in, after the wrapper's simulated deactivation of
    // the 44100 activation.
    plugin->activateResult = false;

    // Fails after the simulated deactivation: inactive, and no longer activating afterwards.
    EXPECT_FALSE (record->activate (record, 96000, 32, 1024));
    EXPECT_FALSE (plugin->isActive());
    EXPECT_EQ (plugin->getActiveSampleRate(), 0);

    // Only the latency query's report should be in the log from here on.
    host.clearLog();
    auto* latency = table<clap_plugin_latency> (CLAP_EXT_LATENCY);
    latency->get (record);
    EXPECT_EQ (host.logged().size(), 1u);
}

TEST_F (Lifecycle, DeactivatingTwiceIsReported)
{
    initialise();
    activate();
    record->deactivate (record);
    EXPECT_FALSE (plugin->isActive());
    EXPECT_EQ (plugin->getActiveSampleRate(), 0);
    journal.clear();

    // The second deactivate is reported and does not reach the plug-in.
    record->deactivate (record);
    EXPECT_EQ (host.logged(), Log { hostMisbehaving ("The plugin was deactivated twice.") });
    EXPECT_TRUE (journal.empty());
}

// A lifecycle call, the thread role it is made under and the wrong-thread message it must log.
struct WrongThreadCase
{
    const char* name;
    FakeHost::Role role;
    std::function<void (const clap_plugin*)> call;
    const char* message;
};

// Each lifecycle call is checked against the thread it belongs to, and carried out regardless.
TEST_F (Lifecycle, CallsOnTheWrongThreadAreReported)
{
    const WrongThreadCase cases[] = {
        { "activate", FakeHost::Role::audio, [] (auto* r) { r->activate (r, 44100, 32, 1024); },
          "Host called the method clap_plugin.activate() on wrong thread! It must be called on main thread!" },
        { "start", FakeHost::Role::main, [] (auto* r) { r->start_processing (r); },
          "Host called the method clap_plugin.start_processing() on wrong thread! It must be called on audio "
          "thread!" },
        { "process", FakeHost::Role::other,
          [] (auto* r) {
              clap_process block {};
              r->process (r, &block);
          },
          "Host called the method clap_plugin.process() on wrong thread! It must be called on audio thread!" },
        { "reset", FakeHost::Role::main, [] (auto* r) { r->reset (r); },
          "Host called the method clap_plugin.reset() on wrong thread! It must be called on audio thread!" },
        { "stop", FakeHost::Role::main, [] (auto* r) { r->stop_processing (r); },
          "Host called the method clap_plugin.stop_processing() on wrong thread! It must be called on audio "
          "thread!" },
        { "deactivate", FakeHost::Role::audio, [] (auto* r) { r->deactivate (r); },
          "Host called the method clap_plugin.deactivate() on wrong thread! It must be called on main thread!" },
    };

    // The cases run in order on one plug-in (activate, start, process, reset, stop, deactivate),
    // so each call finds a state in which only its thread is wrong, and exactly one report is
    // expected.
    initialise();

    for (const auto& wrongThread : cases)
    {
        SCOPED_TRACE (wrongThread.name);
        journal.clear();
        host.clearLog();
        host.pretend (wrongThread.role);
        wrongThread.call (record);
        host.stopPretending();

        EXPECT_EQ (host.logged(), Log { hostMisbehaving (wrongThread.message) });
        // Exactly one journal entry: the call reached the plug-in despite the report.
        EXPECT_EQ (journal.size(), 1u);
    }
}

// Init made in the audio role still answers true and is reported, because the thread check becomes
// available through the look-up done during init.
TEST_F (Lifecycle, InitOnTheWrongThreadIsReportedAfterTheLookUp)
{
    host.pretend (FakeHost::Role::audio);
    EXPECT_TRUE (record->init (record));
    EXPECT_EQ (host.logged(),
               Log { hostMisbehaving (
                   "Host called the method clap_plugin.init() on wrong thread! It must be called on main thread!") });
    host.stopPretending();
}

TEST_F (Lifecycle, NoWrongThreadReportWithoutACompleteThreadCheck)
{
    // A copy of the host's thread-check table with is_audio_thread removed.
    auto withoutAudio = host.threadCheck;
    withoutAudio.is_audio_thread = nullptr;

    // Two hosts: one offers no thread-check extension, the other a table without is_audio_thread.
    // In neither may a call be reported as made on the wrong thread, even in the other role.
    for (const void* threadCheck : { static_cast<const void*> (nullptr), static_cast<const void*> (&withoutAudio) })
    {
        SeparatePlugin separate;
        separate.host.offer (CLAP_EXT_THREAD_CHECK, threadCheck);
        separate.host.pretend (FakeHost::Role::other);
        const auto* r = separate.record;

        r->init (r);
        r->activate (r, 44100, 32, 1024);
        r->start_processing (r);
        r->stop_processing (r);
        r->deactivate (r);
        r->on_main_thread (r);

        EXPECT_TRUE (separate.host.logged().empty());
    }
}

TEST_F (Lifecycle, DestroyTearsDownWhatTheHostLeftBehind)
{
    // Destroy is set up to find an open gui, an active plug-in and a queued main-thread task.
    plugin->offers = { "gui" };
    initialise();
    activate();
    auto* gui = table<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (record, CLAP_WINDOW_API_X11, false));
    // runOnMainThread is called in the audio role, and the task is left for later: after the
    // journal is cleared, it only runs during destroy.
    host.pretend (FakeHost::Role::audio);
    auto* destroying = plugin;
    // The task captures the raw pointer because it runs inside destroy, where it records whether
    // the plug-in already reports isDestroying.
    plugin->runOnMainThread ([&journal = journal, destroying] {
        journal.push_back (destroying->isDestroying() ? "task while destroying" : "task");
    });
    host.stopPretending();
    journal.clear();
    host.clearLog();

    destroy();

    EXPECT_EQ (host.logged(),
               (Log { hostMisbehaving ("host forgot to destroy the gui"),
                      hostMisbehaving ("host forgot to deactivate the plugin before destroying it") }));
    // Tear-down order: the gui is destroyed, then the plug-in is deactivated, then pending tasks
    // run, and then the plug-in object is deleted.
    EXPECT_EQ (journal, (Lines { "guiDestroy", "deactivate", "task while destroying", "~TestPlugin" }));
}

// While processing, destroy deactivates the plug-in but never calls stop_processing: the journal
// has no stopProcessing.
TEST_F (Lifecycle, DestroyWhileProcessingDeactivatesWithoutStopping)
{
    initialise();
    activate();
    startProcessing();
    journal.clear();

    destroy();
    EXPECT_EQ (journal, (Lines { "deactivate", "~TestPlugin" }));
}

TEST_F (Lifecycle, BrokenRecordIsReportedAndRefused)
{
    // A copy of the record with plugin_data cleared, to show that the wrapper checks both the
    // record pointer and its plugin_data.
    clap_plugin broken = *record;
    broken.plugin_data = nullptr;
    const auto* nullPluginData = "called with a null clap_plugin->plugin_data pointer! The host must never change this pointer!";

    EXPECT_FALSE (record->init (nullptr));
    EXPECT_FALSE (record->activate (&broken, 44100, 32, 1024));
    EXPECT_EQ (record->process (&broken, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_EQ (record->get_extension (nullptr, CLAP_EXT_PARAMS), nullptr);
    record->destroy (&broken);

    // Five reports in call order, with different messages for a null record and for a null
    // plugin_data. The real record is untouched, so the fixture still destroys the plug-in at the
    // end.
    EXPECT_EQ (streams.errorLines(),
               (Lines { "called with a null clap_plugin pointer!", nullPluginData, nullPluginData,
                        "called with a null clap_plugin pointer!", nullPluginData }));
    EXPECT_TRUE (journal.empty());
}

// operation is the value given to throwIn, callbackName the interface function named in the
// report, and refusal the answer expected instead.
struct ThrowingCase
{
    const char* operation;
    FakeHost::Role role;
    std::function<int (const clap_plugin*)> call;
    int refusal;
    const char* callbackName;
};

// An exception from the plug-in's side never unwinds into the host: it is reported and the call
// answers its refusal.
TEST (LifecycleExceptions, AreStoppedAtTheInterface)
{
    const ThrowingCase cases[] = {
        { "activate", FakeHost::Role::main, [] (auto* r) { return int (r->activate (r, 44100, 32, 1024)); }, false,
          "clap_plugin.activate" },
        { "startProcessing", FakeHost::Role::audio, [] (auto* r) { return int (r->start_processing (r)); }, false,
          "clap_plugin.start_processing" },
        { "process", FakeHost::Role::audio,
          [] (auto* r) {
              // process needs a started plug-in, so the call starts processing first.
              r->start_processing (r);
              clap_process block {};
              return r->process (r, &block);
          },
          CLAP_PROCESS_ERROR, "clap_plugin.process" },
        { "paramsValue", FakeHost::Role::main,
          [] (auto* r) {
              double value = 0;
              auto* params = static_cast<const clap_plugin_params*> (r->get_extension (r, CLAP_EXT_PARAMS));
              return int (params->get_value (r, 3, &value));
          },
          false, "clap_plugin_params.value" },
        { "onMainThread", FakeHost::Role::main, [] (auto* r) { return r->on_main_thread (r), -1; }, -1,
          "clap_plugin.on_main_thread" },
    };

    // Every case runs twice: once with a standard exception whose message is "boom", and once with
    // a non-standard throw, which is reported as unknown.
    for (const auto throwStandardException : { true, false })
    {
        for (const auto& throwing : cases)
        {
            SCOPED_TRACE (throwing.operation);
            // Streams are captured locally, since this test has no fixture.
            CapturedStreams streams;
            SeparatePlugin separate;
            separate.plugin->offers = { "params" };
            separate.plugin->paramIds = { 3 };
            separate.plugin->throwStandardException = throwStandardException;
            separate.plugin->throwIn = throwing.operation;
            separate.record->init (separate.record);

            // Cases in the audio role need an active plug-in, or start_processing would be refused
            // before reaching the plug-in.
            if (throwing.role == FakeHost::Role::audio)
                separate.record->activate (separate.record, 44100, 32, 1024);

            separate.host.clearLog();
            separate.host.pretend (throwing.role);
            EXPECT_EQ (throwing.call (separate.record), throwing.refusal);

            const auto expected = std::string ("Plugin's function ") + throwing.callbackName + "() threw "
                                  + (throwStandardException ? "an exception: boom" : "an unknown exception");
            EXPECT_EQ (separate.host.logged(), Log { pluginMisbehaving (expected) });
        }
    }
}

TEST_F (Lifecycle, ThrowingActivationLeavesNoActivationBehind)
{
    plugin->offers = { "latency" };
    initialise();
    // The plug-in's activate throws. The wrapper answers false and must not stay in the activating
    // state.
    plugin->throwIn = "activate";
    EXPECT_FALSE (record->activate (record, 44100, 32, 1024));
    EXPECT_FALSE (plugin->isActive());

    // Still inactive and no longer activating: the latency question is reported.
    host.clearLog();
    table<clap_plugin_latency> (CLAP_EXT_LATENCY)->get (record);
    EXPECT_EQ (host.logged().size(), 1u);
}

// The exception thrown from deactivate during destroy is reported under destroy, and the plug-in
// is still deleted afterwards, as the ~TestPlugin entry shows.
TEST_F (Lifecycle, DestroyFreesThePluginEvenWhenTearDownThrows)
{
    initialise();
    activate();
    plugin->throwIn = "deactivate";
    journal.clear();
    host.clearLog();

    destroy();
    EXPECT_EQ (journal, (Lines { "deactivate", "~TestPlugin" }));
    // Only the last entry is checked, since the forgotten deactivate is also reported before it.
    EXPECT_EQ (host.logged().back(), pluginMisbehaving ("Plugin's function clap_plugin.destroy() threw an exception: boom"));
}
} // namespace
