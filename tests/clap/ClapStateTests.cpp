// The state of the built Soothgage.clap through the host's streams: the processor's block passes
// unchanged however the stream moves it, and a stream that fails, never ends or brings a block the
// processor refuses loads nothing and says so.

#include "ClapModule.h"
#include "ExpectedPlugin.h"
#include "HostView.h"
#include "ProcessCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Each test gets its own module, loaded from the built plug-in, and a fake host. plugin() makes a
// fresh, initialized instance, and the static helpers save, set and read its state.
class ClapStateTest : public ::testing::Test
{
protected:
    // The params extension is offered here, before any test calls plugin(), so every instance is
    // created by a host that has it; the rescan that the last test expects is asked for through
    // it.
    ClapStateTest() { host.offer (CLAP_EXT_PARAMS, &host.params); }

    // Throws rather than returning an empty instance, so a test stops at the first instance that
    // cannot be created or initialized.
    ClapInstance plugin()
    {
        ClapInstance instance { module.create (host, soothgageId) };

        if (! instance || ! instance->init (instance.get()))
            throw std::runtime_error ("no plug-in");

        return instance;
    }

    static const clap_plugin_state& state (const ClapInstance& instance)
    {
        return instance.state();
    }

    // A failed save is recorded as a test failure, but whatever reached the stream is still
    // returned, so the comparison that follows fails too.
    static Bytes save (const ClapInstance& instance)
    {
        MemoryStream stream;
        EXPECT_TRUE (state (instance).save (instance.get(), stream.output()));
        return stream.content();
    }

    // The value arrives as a single parameter-value event passed through a flush, as a host would
    // send it.
    static void set (const ClapInstance& instance, const char* identifier, double value)
    {
        instance.flush ({ paramValueEvent (parameterIdOf (identifier), value) });
    }

    static double value (const ClapInstance& instance, const char* identifier)
    {
        return parameterValue (instance, parameterIdOf (identifier));
    }

    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
};
} // namespace

TEST_F (ClapStateTest, TheBlockPassesUnchangedThroughStreamsThatMoveOneByteAtATime)
{
    const auto original = plugin();
    set (original, "SENSITIVITY", 0.25);
    set (original, "MPE_ENABLE", 0.0);
    set (original, "OUTPUT_GAIN", 0.3);

    Bytes written;
    ScriptedStream trickle ({}, ScriptedStream::writingTo (written, 1));
    ASSERT_TRUE (state (original).save (original.get(), trickle.output()));
    EXPECT_EQ (trickle.calls(), static_cast<int> (written.size()));

    // Exactly the processor's block: magic, text length, text, a zero byte; nothing added.
    ASSERT_GT (written.size(), 9u);
    EXPECT_EQ (std::string (written.begin(), written.begin() + 4), "VC2!");
    // The length field is little-endian in bytes 4 to 7 and excludes 9 bytes: 4 of magic, 4 of
    // length and the trailing zero. A 109-byte block, for example, carries 100.
    EXPECT_EQ (written[4] | written[5] << 8 | written[6] << 16 | written[7] << 24, static_cast<int> (written.size() - 9));
    EXPECT_EQ (written.back(), 0);
    // The one-byte-at-a-time save matches a save into a plain memory stream, so the way the host's
    // stream moves bytes does not change the block.
    EXPECT_EQ (written, save (original));

    const auto restored = plugin();
    // Reading also delivers one byte per call, so the load has to gather the block across many
    // short reads.
    ScriptedStream source (ScriptedStream::reading (written, 1));
    ASSERT_TRUE (state (restored).load (restored.get(), source.input()));

    for (const auto* identifier : { "SENSITIVITY", "MPE_ENABLE", "OUTPUT_GAIN" })
        EXPECT_EQ (value (restored, identifier), value (original, identifier)) << identifier;

    // Saving the restored instance gives back the same bytes, so nothing is lost or added in the
    // round trip.
    EXPECT_EQ (save (restored), written);
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapStateTest, AWriteThatFailsOrTakesNothingEndsTheSaveWithFalse)
{
    struct Case
    {
        const char* name;
        ScriptedStream::Write write;
        int calls;
    };

    Bytes sink;
    // The first call takes up to ten bytes into the sink and every later call fails, so the save
    // sees a partial write followed by an error.
    const auto takeTenThenFail = [&sink, taken = false] (const void* buffer, uint64_t size) mutable -> int64_t {
        if (taken)
            return -1;

        taken = true;
        return ScriptedStream::writingTo (sink, 10) (buffer, size);
    };

    const Case cases[] = {
        { "an error at once", [] (const void*, uint64_t) -> int64_t { return -1; }, 1 },
        { "nothing taken", [] (const void*, uint64_t) -> int64_t { return 0; }, 1 },
        { "an error midway", takeTenThenFail, 2 },
    };

    const auto instance = plugin();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedStream stream ({}, c.write);
        EXPECT_FALSE (state (instance).save (instance.get(), stream.output()));
        // The call counts show the save stops at the first error or zero-byte answer instead of
        // retrying: one call for each of those cases, and two when the error comes midway.
        EXPECT_EQ (stream.calls(), c.calls);
    }
}

TEST_F (ClapStateTest, AStreamThatFailsOrABlockTheProcessorRefusesLoadsNothingAndSaysSo)
{
    const auto instance = plugin();
    set (instance, "SENSITIVITY", 0.75);
    const auto before = save (instance);

    // The same block under another root element, its length unchanged.
    auto otherRoot = std::string (before.begin(), before.end());
    // Each "Parameters" becomes "SettingsAB", also ten characters, so the block's length field
    // still matches. The search starts again from the front each time, and it ends because the
    // replacement never contains the word.
    for (auto at = otherRoot.find ("Parameters"); at != std::string::npos; at = otherRoot.find ("Parameters"))
        otherRoot.replace (at, 10, "SettingsAB");

    // The first read delivers up to 100 bytes of the real block, and every read after it fails.
    auto readsThenFails = [good = ScriptedStream::reading (before, 100), calls = 0] (void* buffer, uint64_t size) mutable -> int64_t {
        return ++calls == 1 ? good (buffer, size) : -1;
    };

    // The stream fills the buffer but reports twice the bytes asked for, then reports an empty
    // stream. The load must reject a count larger than its request.
    auto claimsTooMuch = [calls = 0] (void* buffer, uint64_t size) mutable -> int64_t {
        std::memset (buffer, 'x', size);
        return ++calls == 1 ? static_cast<int64_t> (size * 2) : 0;
    };

    const struct
    {
        const char* name;
        ScriptedStream::Read read;
    } cases[] = {
        { "an error at once", [] (void*, uint64_t) -> int64_t { return -1; } },
        { "an empty stream", [] (void*, uint64_t) -> int64_t { return 0; } },
        { "an error after part of the block", readsThenFails },
        { "bytes that are no state", ScriptedStream::reading (Bytes (5000, 0x55), 4096) },
        { "the block cut short", ScriptedStream::reading (Bytes (before.begin(), before.begin() + 8), 4096) },
        { "a block of another root element", ScriptedStream::reading (Bytes (otherRoot.begin(), otherRoot.end()), 4096) },
        { "a stream that claims more than it was asked for", claimsTooMuch },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedStream stream (c.read);
        EXPECT_FALSE (state (instance).load (instance.get(), stream.input()));
        // After each refused load the saved block equals the one from before, so no case changed
        // any value.
        EXPECT_EQ (save (instance), before);
    }

    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapStateTest, AStreamThatNeverEndsIsCutOffAtSixteenMebibytesWithNothingLoaded)
{
    const auto instance = plugin();
    const auto before = save (instance);

    ScriptedStream endless ([] (void* buffer, uint64_t size) -> int64_t {
        std::memset (buffer, '<', size);
        return static_cast<int64_t> (size);
    });

    EXPECT_FALSE (state (instance).load (instance.get(), endless.input()));
    // The expected count of 4097 holds where the load asks for 4096 bytes per call: 4096 calls
    // fill exactly 16 MiB, and one more goes beyond it.
    EXPECT_EQ (endless.calls(), (16 << 20) / 4096 + 1);
    EXPECT_EQ (save (instance), before);
    EXPECT_EQ (host.messages(),
               std::vector<std::string> { "clap_plugin_state.load(): the host's stream goes on beyond 16 MiB; the state was not loaded" });
}

// As the CLAP validator checks it: a project's state loaded into a fresh instance tells the host by
// one rescan of the values, and not by parameter changes that a host writing automation would
// record as the user's.
TEST_F (ClapStateTest, ALoadAsksTheHostToRescanTheValuesAndSendsNoValueEvents)
{
    const auto countValueEvents = [] (const EventList& events) {
        auto count = 0;
        for (size_t index = 0; index < events.size(); ++index)
            count += events[index].type == CLAP_EVENT_PARAM_VALUE ? 1 : 0;
        return count;
    };

    // Every value of A away from its default, to its far end.
    const auto a = plugin();
    // Each default below 0.5 goes to 1.0 and every other default goes to 0.0, so every parameter
    // moves away from its default.
    for (const auto& parameter : expectedParameters)
        set (a, parameter.identifier, parameter.defaultValue < 0.5 ? 1.0 : 0.0);

    const auto block = save (a);

    // A fresh instance starts at the defaults, so the load has every value to change.
    const auto b = plugin();
    for (const auto& parameter : expectedParameters)
        EXPECT_NEAR (value (b, parameter.identifier), parameter.defaultValue, 1.0e-6) << parameter.identifier;

    host.clearCalls();
    MemoryStream stream (block);
    ASSERT_TRUE (state (b).load (b.get(), stream.input()));
    // Lets a request that the plug-in queued for the main thread reach the host before the calls
    // are checked.
    b->on_main_thread (b.get());

    const auto flushed = b.flush();
    EXPECT_EQ (countValueEvents (flushed), 0);

    ASSERT_TRUE (b->activate (b.get(), 44100.0, 1, 256));
    // The load must not send value events in a flush or in the first processed block, where a host
    // writing automation would record them.
    EXPECT_EQ (countValueEvents (processOneBlockThenDeactivate (host, b)), 0);

    EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });

    for (const auto& parameter : expectedParameters)
        EXPECT_EQ (value (b, parameter.identifier), value (a, parameter.identifier)) << parameter.identifier;

    // A block the processor refuses changes nothing and asks for nothing.
    host.clearCalls();
    // Only the magic and the length field survive, with no text, so the processor refuses the
    // block.
    MemoryStream refused (Bytes (block.begin(), block.begin() + 8));
    EXPECT_FALSE (state (b).load (b.get(), refused.input()));
    b->on_main_thread (b.get());
    EXPECT_EQ (b.flush().size(), 0u);
    EXPECT_TRUE (host.calls().empty());
    EXPECT_EQ (save (b), block);
    EXPECT_TRUE (host.logged().empty());
}
