/*
 * Tests the plug-in's queue of tasks meant for the host's main thread, through PluginFixture's
 * plug-in, fake host and journal. A task posted off the main thread waits, and each post asks the
 * host for a callback. The host's `on_main_thread` call then runs the queued tasks in posting
 * order, followed by the plug-in's own onMainThread entry. Further cases cover a host without
 * thread check or request_callback, a task posting another, a call on the wrong thread, tasks left
 * at deletion, and tail queries racing activation.
 */
#include "PluginFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace
{
using MainThreadQueue = PluginFixture;

TEST_F (MainThreadQueue, TasksFromAnotherThreadRunInOrderOnTheNextCallback)
{
    initialise();

    // A plain `std::thread` is not the host's main thread, so the three posts are queued, not run.
    std::thread audio ([this] {
        for (const auto* name : { "first", "second", "third" })
            plugin->runOnMainThread ([this, name] { journal.push_back (name); });
    });
    audio.join();

    EXPECT_TRUE (journal.empty());
    // One callback request per post.
    EXPECT_EQ (host.callbackRequests(), 3);

    // The drain runs the tasks in posting order, then the plug-in's own on-main-thread work.
    record->on_main_thread (record);
    EXPECT_EQ (journal, (Lines { "first", "second", "third", "onMainThread" }));
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (MainThreadQueue, TasksFromManyThreadsAllRunOnceKeepingEachThreadsOrder)
{
    initialise();
    // 1000 tasks in all; each thread's tasks push their index into that thread's own vector.
    constexpr int threadCount = 4, tasksPerThread = 250;
    std::vector<std::vector<int>> ran (threadCount);
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([this, &ran, t] {
            for (int i = 0; i < tasksPerThread; ++i)
                plugin->runOnMainThread ([&ran, t, i] { ran[static_cast<size_t> (t)].push_back (i); });
        });

    // The main thread drains while the others still post.
    for (int drains = 0; drains < 20; ++drains)
        record->on_main_thread (record);

    for (auto& thread : threads)
        thread.join();

    // After every post has returned, one last drain empties the queue, so each vector must then
    // hold all 250 indices.
    record->on_main_thread (record);

    for (const auto& tasks : ran)
    {
        // ASSERT ends the case before a short vector is indexed.
        ASSERT_EQ (tasks.size(), static_cast<size_t> (tasksPerThread));

        // Index i at position i: a thread's tasks ran in its posting order, none twice and none
        // lost.
        for (int i = 0; i < tasksPerThread; ++i)
            EXPECT_EQ (tasks[static_cast<size_t> (i)], i);
    }
}

TEST_F (MainThreadQueue, TaskPostedOnTheMainThreadRunsAtOnce)
{
    initialise();
    // Posted on the main thread while the host offers a thread check, the task runs inside the
    // call.
    plugin->runOnMainThread ([this] { journal.push_back ("task"); });
    EXPECT_EQ (journal, Lines { "task" });
    EXPECT_EQ (host.callbackRequests(), 0);
}

TEST_F (MainThreadQueue, WithoutAThreadCheckEveryTaskIsQueued)
{
    // Without the thread check the plug-in cannot tell that it is on the main thread, so even here
    // it queues.
    host.withdraw (CLAP_EXT_THREAD_CHECK);
    initialise();

    plugin->runOnMainThread ([this] { journal.push_back ("task"); });
    EXPECT_TRUE (journal.empty());
    EXPECT_EQ (host.callbackRequests(), 1);

    record->on_main_thread (record);
    EXPECT_EQ (journal, (Lines { "task", "onMainThread" }));
}

TEST_F (MainThreadQueue, HostWithoutRequestCallbackStillGetsTheTasksRun)
{
    // Posts then request no callback, yet the task still runs at the host's next `on_main_thread`.
    host.removeRequestCallback();
    initialise();
    onAudioThread ([this] { plugin->runOnMainThread ([this] { journal.push_back ("task"); }); });

    record->on_main_thread (record);
    EXPECT_EQ (journal, (Lines { "task", "onMainThread" }));
}

TEST_F (MainThreadQueue, TaskQueuedDuringTheDrainRunsInTheSameDrain)
{
    host.withdraw (CLAP_EXT_THREAD_CHECK);
    initialise();
    // The outer task posts another during the drain; the inner one runs in that same drain, before
    // onMainThread.
    plugin->runOnMainThread ([this] {
        journal.push_back ("outer");
        plugin->runOnMainThread ([this] { journal.push_back ("inner"); });
    });

    record->on_main_thread (record);
    EXPECT_EQ (journal, (Lines { "outer", "inner", "onMainThread" }));
}

// A host may run on_main_thread from inside request_callback, on the posting thread: the queue
// must not be locked then.
TEST_F (MainThreadQueue, HostCallingBackFromRequestCallbackDoesNotDeadlock)
{
    host.withdraw (CLAP_EXT_THREAD_CHECK);
    initialise();
    // The host drains inside request_callback, on the posting thread, before `runOnMainThread`
    // returns.
    host.onRequestCallback = [this] { record->on_main_thread (record); };

    // Run on its own thread so that a deadlock shows as a timeout instead of a hung test.
    auto posted = std::async (std::launch::async, [this] {
        plugin->runOnMainThread ([this] { journal.push_back ("task"); });
    });

    if (posted.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        // Straight to the descriptor: the fixture holds std::cerr.
        std::fputs ("runOnMainThread deadlocked inside the host's request_callback\n", stderr);
        // Exits at once, because the `std::async` future's destructor would otherwise wait for the
        // stuck thread forever.
        std::_Exit (EXIT_FAILURE);
    }

    EXPECT_EQ (journal, (Lines { "task", "onMainThread" }));
}

TEST_F (MainThreadQueue, OnMainThreadFromAnotherThreadRunsNothing)
{
    initialise();
    onAudioThread ([this] { plugin->runOnMainThread ([this] { journal.push_back ("task"); }); });

    // The call seems to come from another thread: both sides report it, and the queued task stays
    // queued.
    host.pretend (FakeHost::Role::other);
    record->on_main_thread (record);
    host.stopPretending();

    EXPECT_EQ (host.logged(),
               (Log { { CLAP_LOG_HOST_MISBEHAVING,
                        "Host called the method clap_plugin.on_main_thread() on wrong thread! It must be called on "
                        "main thread!" },
                      { CLAP_LOG_PLUGIN_MISBEHAVING,
                        "plugin called runCallbacksOnMainThread(), but not on the main thread!" } }));
    // The plug-in's own onMainThread still ran; only the task was held back.
    EXPECT_EQ (journal, Lines { "onMainThread" });

    // A call on the main thread then runs the held task.
    record->on_main_thread (record);
    EXPECT_EQ (journal, (Lines { "onMainThread", "task", "onMainThread" }));
}

TEST_F (MainThreadQueue, TasksLeftAtDeletionAreDiscardedUnrun)
{
    initialise();
    auto witness = std::make_shared<int> (0);
    // The task holds a copy of `witness`, so the use count is 2 while the task is queued.
    onAudioThread ([&] { plugin->runOnMainThread ([this, witness] { journal.push_back ("task"); }); });
    EXPECT_EQ (witness.use_count(), 2);

    // Destroyed off the main thread, the drain is refused; the deletion discards the task.
    host.pretend (FakeHost::Role::audio);
    destroy();
    host.stopPretending();

    // Back to 1: the queued task was destroyed, and the journal shows it never ran.
    EXPECT_EQ (witness.use_count(), 1);
    EXPECT_EQ (journal, Lines { "~TestPlugin" });
}

// The activation state is shared by the host's threads: tail.get may come on any thread while the
// main thread activates and deactivates.
TEST_F (MainThreadQueue, TailQueriesRaceNothingWhileTheMainThreadActivates)
{
    // This plug-in's tail is 9.
    plugin->offers = { "tail" };
    initialise();
    const auto* tail = table<clap_plugin_tail> (CLAP_EXT_TAIL);
    std::atomic<bool> done { false };

    std::thread reader ([&] {
        // The reader queries while the main thread toggles activation, and every answer must still
        // be 9.
        for (int query = 0; query < 20000; ++query)
            EXPECT_EQ (tail->get (record), 9u);

        done = true;
    });

    // Stops once the reader has finished, or after 100000 cycles at most.
    for (int cycle = 0; ! done && cycle < 100000; ++cycle)
    {
        // A different rate each cycle, so a stale activation state would show as a mismatch.
        const auto rate = 44100.0 + cycle;
        record->activate (record, rate, 32, 1024);
        EXPECT_EQ (plugin->getActiveSampleRate(), rate);
        record->deactivate (record);
    }

    reader.join();
}
} // namespace
