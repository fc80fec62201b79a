#pragma once

#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <map>

// What a host believes each parameter of the plug-in holds: every value read when the view starts
// and again at each rescan of the values the plug-in asks for, and changed by each value event the
// plug-in sends. A host whose view differs from the plug-in's values records and saves wrong ones.
class HostView final
{
public:
    HostView (FakeHost& hostToWatch, const ClapInstance& pluginToWatch) : host (hostToWatch), plugin (pluginToWatch)
    {
        values = pluginsValues();
        host.onRescan = [this] (clap_param_rescan_flags flags) {
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                values = pluginsValues();
        };
    }

    ~HostView() { host.onRescan = nullptr; }

    // Takes in the value events among what the plug-in pushed, in order.
    template <typename List>
    void receive (const List& out)
    {
        for (size_t index = 0; index < out.size(); ++index)
            if (out[index].type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& event = reinterpret_cast<const clap_event_param_value&> (out[index]);
                values[event.param_id] = event.value;
            }
    }

    // Every parameter's value as the plug-in answers it, by id.
    std::map<clap_id, double> pluginsValues() const
    {
        std::map<clap_id, double> result;

        for (const auto& parameter : expectedParameters)
            EXPECT_TRUE (plugin.params().get_value (plugin.get(), parameter.id, &result[parameter.id]));

        return result;
    }

    std::map<clap_id, double> values;

private:
    FakeHost& host;
    const ClapInstance& plugin;

    HostView (const HostView&) = delete;
    HostView& operator= (const HostView&) = delete;
};
