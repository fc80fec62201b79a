#pragma once

#include "CapturedStreams.h"
#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include "clap/ClapProcessorWrapper.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// The wrapper behind a plug-in record created in this program.
inline ClapProcessorWrapper& wrapperOf (const clap_plugin* record)
{
    return static_cast<ClapProcessorWrapper&> (*static_cast<clapbase::Plugin*> (record->plugin_data));
}

// A wrapper around this processor, created directly on this host (not through the factory), held
// through its record as a host holds it.
inline ClapInstance wrapperInstance (const FakeHost& host, std::unique_ptr<juce::AudioProcessor> processor)
{
    return ClapInstance { (new ClapProcessorWrapper (host.record(), std::move (processor)))->clapPlugin() };
}

// The wrapper inside the test program: created through the clap_entry linked into it, exactly as
// a host creates the plug-in from the library, on a host that offers the event loop and params
// extensions. The test reaches the wrapper and the processor behind the host's record.
class WrapperFixture : public ::testing::Test
{
protected:
    WrapperFixture()
    {
        host.offerEventLoop();
        host.offer (CLAP_EXT_PARAMS, &host.params);
    }

    void SetUp() override
    {
        ASSERT_TRUE (plugin);
        ASSERT_TRUE (plugin->init (plugin.get()));
    }

    ClapProcessorWrapper& wrapper() const { return wrapperOf (plugin.get()); }
    PluginProcessor& processor() const { return dynamic_cast<PluginProcessor&> (wrapper().getProcessor()); }

    juce::RangedAudioParameter& parameter (const char* identifier) const
    {
        return *processor().apvts.getParameter (identifier);
    }

    // The host's flush: these events in, what the plug-in pushed out.
    EventList flush (const std::vector<clap_event_param_value>& events = {}) const { return plugin.flush (events); }

    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
    ClapInstance plugin { module.create (host, soothgageId) };
};

// One event the plug-in pushed, in a form that compares and prints.
struct PushedEvent
{
    uint16_t type;
    clap_id id;
    double value; // 0 for gestures

    bool operator== (const PushedEvent& other) const
    {
        return type == other.type && id == other.id && value == other.value;
    }
};

inline std::ostream& operator<< (std::ostream& out, const PushedEvent& e)
{
    return out << "{type " << e.type << ", id " << e.id << ", value " << e.value << "}";
}

// The events pushed, checking as it goes that each has the record's own size, time 0, the core
// space, no flags and (for values) no cookie and zero note fields, as the plug-in builds them.
inline std::vector<PushedEvent> pushedEvents (const EventList& out)
{
    std::vector<PushedEvent> result;

    for (size_t index = 0; index < out.size(); ++index)
    {
        const auto& header = out[index];
        EXPECT_EQ (header.time, 0u);
        EXPECT_EQ (header.space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_EQ (header.flags, 0u);

        if (header.type == CLAP_EVENT_PARAM_VALUE)
        {
            EXPECT_EQ (header.size, sizeof (clap_event_param_value));
            const auto& event = reinterpret_cast<const clap_event_param_value&> (header);
            EXPECT_EQ (event.cookie, nullptr);
            EXPECT_EQ (event.note_id, 0);
            EXPECT_EQ (event.port_index, 0);
            EXPECT_EQ (event.channel, 0);
            EXPECT_EQ (event.key, 0);
            result.push_back ({ header.type, event.param_id, event.value });
        }
        else
        {
            EXPECT_EQ (header.size, sizeof (clap_event_param_gesture));
            result.push_back ({ header.type, reinterpret_cast<const clap_event_param_gesture&> (header).param_id, 0.0 });
        }
    }

    return result;
}
