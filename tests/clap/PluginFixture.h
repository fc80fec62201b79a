#pragma once

#include "CapturedStreams.h"
#include "FakeHost.h"
#include "TestPlugin.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

// A test plug-in on a host of its own, for tables whose cases each need a fresh one.
struct SeparatePlugin
{
    ~SeparatePlugin()
    {
        host.pretend (FakeHost::Role::main);
        record->destroy (record);
    }

    FakeHost host;
    std::vector<std::string> journal;
    TestPlugin* plugin = new TestPlugin (host.record(), journal);
    const clap_plugin* record = plugin->clapPlugin();
};

// A fresh test plug-in on a fake host, created the way a factory hands it out; destroyed through
// its record at the end unless the test destroyed it. The standard streams are captured.
class PluginFixture : public ::testing::Test
{
protected:
    ~PluginFixture() override
    {
        if (record != nullptr)
            record->destroy (record);
    }

    // init, then forget what it logged and called.
    void initialise()
    {
        ASSERT_TRUE (record->init (record));
        host.clearLog();
        journal.clear();
    }

    void activate (double sampleRate = 44100.0) { ASSERT_TRUE (record->activate (record, sampleRate, 32, 1024)); }

    template <typename Call>
    auto onAudioThread (Call&& call)
    {
        host.pretend (FakeHost::Role::audio);
        struct Restore
        {
            FakeHost& host;
            ~Restore() { host.stopPretending(); }
        } restore { host };
        return call();
    }

    void startProcessing()
    {
        ASSERT_TRUE (onAudioThread ([this] { return record->start_processing (record); }));
    }

    template <typename Table>
    const Table* table (const char* id) const
    {
        return static_cast<const Table*> (record->get_extension (record, id));
    }

    void destroy()
    {
        record->destroy (record);
        record = nullptr;
        plugin = nullptr;
    }

    FakeHost host;
    std::vector<std::string> journal;
    TestPlugin* plugin = new TestPlugin (host.record(), journal);
    const clap_plugin* record = plugin->clapPlugin();
    CapturedStreams streams;
};
