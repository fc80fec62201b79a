#pragma once

#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// A parameter's value as the plug-in answers it.
inline double parameterValue (const ClapInstance& plugin, clap_id id)
{
    auto result = -1.0;
    EXPECT_TRUE (plugin.params().get_value (plugin.get(), id, &result));
    return result;
}

// Every parameter's value as the plug-in answers it, by id.
inline std::map<clap_id, double> parameterValues (const ClapInstance& plugin)
{
    std::map<clap_id, double> result;

    for (const auto& parameter : expectedParameters)
        result[parameter.id] = parameterValue (plugin, parameter.id);

    return result;
}

// The host's value events that set every parameter, to the value this gives it.
inline std::vector<clap_event_param_value> eventsSettingEach (double (*valueFor) (const ExpectedParameter&))
{
    std::vector<clap_event_param_value> events;

    for (const auto& parameter : expectedParameters)
        events.push_back (paramValueEvent (parameter.id, valueFor (parameter)));

    return events;
}

// A parameter's default value, and the end of its range farthest from it.
inline double defaultOf (const ExpectedParameter& parameter)
{
    return parameter.defaultValue;
}

inline double farEndOf (const ExpectedParameter& parameter)
{
    return parameter.defaultValue < 0.5 ? 1.0 : 0.0;
}

// What a host believes each parameter of the plug-in holds: every value read when the view starts
// and again at each rescan of the values the plug-in asks for, and changed by each value event the
// plug-in sends. A host whose view differs from the plug-in's values records and saves wrong ones.
class HostView final
{
public:
    HostView (FakeHost& hostToWatch, const ClapInstance& pluginToWatch) : host (hostToWatch), plugin (pluginToWatch)
    {
        values = parameterValues (plugin);
        host.onRescan = [this] (clap_param_rescan_flags flags) {
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                values = parameterValues (plugin);
        };
    }

    ~HostView() { host.onRescan = nullptr; }

    // Takes in the value events among what the plug-in pushed, in order.
    void receive (const EventList& out)
    {
        for (size_t index = 0; index < out.size(); ++index)
            if (out[index].type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& event = reinterpret_cast<const clap_event_param_value&> (out[index]);
                values[event.param_id] = event.value;
            }
    }

    std::map<clap_id, double> values;

private:
    FakeHost& host;
    const ClapInstance& plugin;

    HostView (const HostView&) = delete;
    HostView& operator= (const HostView&) = delete;
};

// The events about one parameter among what the plug-in pushed: gestures begun and ended, values
// and the last of them.
struct ParameterEvents
{
    int begins = 0, values = 0, ends = 0;
    double lastValue = -1.0;

    ParameterEvents (const EventList& out, clap_id id)
    {
        for (size_t index = 0; index < out.size(); ++index)
        {
            const auto type = out[index].type;

            if (type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& event = reinterpret_cast<const clap_event_param_value&> (out[index]);

                if (event.param_id == id)
                {
                    ++values;
                    lastValue = event.value;
                }
            }
            else if (type == CLAP_EVENT_PARAM_GESTURE_BEGIN || type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                if (reinterpret_cast<const clap_event_param_gesture&> (out[index]).param_id == id)
                    ++(type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? begins : ends);
            }
        }
    }
};

// The events an edit of one parameter on the plug-in's side (a knob turned from press to release)
// sent the host: its gesture begun and ended once, and its values only where they arrived, the
// last one the value the edit left.
inline void expectEditEvents (const EventList& out, clap_id id, bool valuesArrived, double edited)
{
    const ParameterEvents events (out, id);
    EXPECT_EQ (events.begins, 1);
    EXPECT_EQ (events.ends, 1);
    EXPECT_EQ (events.values > 0, valuesArrived);

    if (valuesArrived)
    {
        EXPECT_EQ (events.lastValue, edited);
    }
}
