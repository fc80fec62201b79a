// The framework's message loop inside a CLAP host: run from the host's timer and from the file
// descriptors the framework watches, which the wrapper registers with the host.

#include "WrapperFixture.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
using Calls = std::vector<std::string>;

class ClapMessageLoopTest : public WrapperFixture
{
protected:
    // A message posted from a thread of its own, as the framework's timers and the processor's
    // asynchronous updates post them.
    void postFromAnotherThread()
    {
        std::thread poster ([this] { juce::MessageManager::callAsync ([this] { ++delivered; }); });
        poster.join();
    }

    std::atomic<int> delivered { 0 };
};

// A pipe whose reading end the framework watches while the object lives.
struct WatchedPipe
{
    WatchedPipe()
    {
        if (::pipe (ends) != 0)
            throw std::runtime_error ("no pipe");

        juce::LinuxEventLoop::registerFdCallback (ends[0], [this] (int fd) {
            char byte = 0;

            if (::read (fd, &byte, 1) == 1)
                ++reads;
        });
    }

    ~WatchedPipe()
    {
        unwatch();
        ::close (ends[0]);
        ::close (ends[1]);
    }

    void unwatch()
    {
        if (watched)
            juce::LinuxEventLoop::unregisterFdCallback (ends[0]);

        watched = false;
    }

    void write() const { [[maybe_unused]] const auto written = ::write (ends[1], "x", 1); }

    int ends[2] {};
    bool watched = true;
    std::atomic<int> reads { 0 };
};
} // namespace

TEST_F (ClapMessageLoopTest, AMessagePostedFromAnotherThreadIsDeliveredWhenTheHostFiresTheTimer)
{
    ASSERT_EQ (host.timers().size(), 1u);
    EXPECT_EQ (host.timers().begin()->second, 20u);

    postFromAnotherThread();
    postFromAnotherThread();

    // Nothing in the test program runs the framework's loop: only the host's timer does, and one
    // tick delivers everything pending.
    EXPECT_EQ (delivered, 0);
    plugin.fireTimers (host);
    EXPECT_EQ (delivered, 2);

    plugin.fireTimers (host);
    EXPECT_EQ (delivered, 2);
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapMessageLoopTest, DescriptorsTheFrameworkWatchesAreRegisteredWithTheHostAndServedFromIt)
{
    EXPECT_TRUE (host.fds().empty()) << "registered before the framework changed its descriptors";

    auto pipe = std::make_unique<WatchedPipe>();
    const auto watched = host.fds();

    // The pipe and the framework's own message queue, each for reading.
    ASSERT_GE (watched.size(), 2u);
    EXPECT_EQ (watched.count (pipe->ends[0]), 1u);

    for (const auto& [fd, flags] : watched)
        EXPECT_EQ (flags, CLAP_POSIX_FD_READ) << fd;

    Calls registrations { "register_timer 20" };

    for (const auto& [fd, flags] : watched)
        registrations.push_back ("register_fd " + std::to_string (fd) + " 1");

    EXPECT_EQ (host.calls(), registrations);

    // The host calls back for a descriptor that is ready; the framework serves it.
    pipe->write();
    plugin.posixFdSupport().on_fd (plugin.get(), pipe->ends[0], CLAP_POSIX_FD_READ);
    EXPECT_EQ (pipe->reads, 1);

    // A message posted to the framework makes its queue's descriptor ready: served from there too.
    postFromAnotherThread();

    for (const auto& [fd, flags] : watched)
        if (fd != pipe->ends[0])
            plugin.posixFdSupport().on_fd (plugin.get(), fd, CLAP_POSIX_FD_READ);

    EXPECT_EQ (delivered, 1);

    // A change unregisters every descriptor, then registers the framework's current ones.
    host.clearCalls();
    pipe->unwatch();
    auto remaining = watched;
    remaining.erase (pipe->ends[0]);
    EXPECT_EQ (host.fds(), remaining);

    Calls change;

    for (const auto& [fd, flags] : watched)
        change.push_back ("unregister_fd " + std::to_string (fd));

    for (const auto& [fd, flags] : remaining)
        change.push_back ("register_fd " + std::to_string (fd) + " 1");

    EXPECT_EQ (host.calls(), change);

    // Destroying the plug-in leaves the host nothing to watch.
    plugin.destroy();
    EXPECT_TRUE (host.fds().empty());
    EXPECT_TRUE (host.timers().empty());
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapMessageLoopTest, HostWithAnIncompleteDescriptorRecordIsToldSoAtEachChange)
{
    // Another instance on a host whose record lacks modify_fd.
    FakeHost partialHost;
    auto partial = partialHost.posixFdSupport;
    partial.modify_fd = nullptr;
    partialHost.offer (CLAP_EXT_POSIX_FD_SUPPORT, &partial);

    ClapInstance other { module.create (partialHost, soothgageId) };
    ASSERT_TRUE (other && other->init (other.get()));

    {
        const WatchedPipe pipe;
        EXPECT_EQ (partialHost.messages(), Calls (2, "clap_posix_fd_support is partially implemented"));
    }

    EXPECT_EQ (partialHost.messages().size(), 4u);
    EXPECT_TRUE (partialHost.calls().empty());
}
