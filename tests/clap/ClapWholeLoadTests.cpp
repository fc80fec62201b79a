// A state load of the built Soothgage.clap with memory running out at each of its allocations in
// turn, with no panel and with the panel embedded in the host's window (whose controls follow every
// value the load changes): each load either fails having changed nothing and asked the host for
// nothing, or succeeds with the block's values and one request to rescan them. Where memory stays
// exhausted, so that undoing fails as well, the load fails having asked the host to rescan what the
// plug-in holds. Either way the saves follow the values, and the host's and the panel's later edits
// reach them.

#include "ClapModule.h"
#include "EmbeddedPanel.h"
#include "ExpectedPlugin.h"
#include "HostView.h"
#include "ReplacedOperatorNew.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Values = std::map<clap_id, double>;

const clap_plugin_state& stateOf (const ClapInstance& plugin)
{
    return *plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
}

Bytes save (const ClapInstance& plugin)
{
    MemoryStream stream;
    EXPECT_TRUE (stateOf (plugin).save (plugin.get(), stream.output()));
    return stream.content();
}

// What a save holds, read as the plug-in's values by another instance that loads it. A value
// passes through its text in the block, so it comes back within a float's rounding.
void expectSaveHolds (const ClapInstance& reader, const Bytes& saved, const Values& expected)
{
    MemoryStream stream (saved);
    ASSERT_TRUE (stateOf (reader).load (reader.get(), stream.input()));
    const auto loaded = parameterValues (reader);

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (loaded.at (id), value, 1.0e-6) << "parameter " << id;
}

struct WholeLoadCase
{
    const char* name;
    bool embedded;
    FailingAllocation::Lasting lasting;
};

void PrintTo (const WholeLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClapWholeLoadTest : public ::testing::TestWithParam<WholeLoadCase>
{
protected:
    ClapWholeLoadTest()
    {
        // The framework's XML parser leaks the element it is building when memory runs out (see
        // ReplacedOperatorNew.cpp). The leak checker names the leak by the frames it was made in,
        // which it can read only while the plug-in's code is mapped: it stays until the end.
        dlopen (SOOTHGAGE_CLAP_BINARY, RTLD_NOW | RTLD_NODELETE);

        host.offerEventLoop();
        host.offer (CLAP_EXT_PARAMS, &host.params);
        host.offer (CLAP_EXT_GUI, &host.gui);
    }

    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
};
} // namespace

TEST_P (ClapWholeLoadTest, ALoadEndsWhollyOrNotAtAllWhereverMemoryRunsOutAndLaterEditsReachTheSaves)
{
    ClapInstance plugin { module.create (host, soothgageId) }, reader { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    ASSERT_TRUE (reader && reader->init (reader.get()));

    // The block holds every value at its far end.
    plugin.flush (eventsSettingEach (farEndOf));
    const auto block = save (plugin);
    const auto blockValues = parameterValues (plugin);

    std::unique_ptr<EmbeddedPanel> panel;

    if (GetParam().embedded && (panel = EmbeddedPanel::open (host, plugin)) == nullptr)
        GTEST_SKIP() << "no X display to embed the editor in (tools/test.sh starts a virtual one)";

    const auto defaults = eventsSettingEach (defaultOf);
    const auto sensitivity = parameterIdOf ("SENSITIVITY");
    const auto lasting = GetParam().lasting == FailingAllocation::Lasting::yes;
    auto refusals = 0, unsettled = 0;
    const std::string threw = "Plugin's function clap_plugin_state.load() threw an exception: std::bad_alloc";

    for (long n = 1;; ++n)
    {
        SCOPED_TRACE ("allocation " + std::to_string (n));

        // The host moves every value off the block's, and knows what it set.
        plugin.flush (defaults);
        HostView view (host, plugin);
        const auto before = parameterValues (plugin);
        const auto savedBefore = save (plugin);
        host.clearCalls();
        host.clearLog();

        MemoryStream stream (block);
        auto loaded = false, reached = false;

        {
            const FailingAllocation failing (n, GetParam().lasting);
            loaded = stateOf (plugin).load (plugin.get(), stream.input());
            reached = failing.failed();
        }

        plugin->on_main_thread (plugin.get());

        if (loaded)
        {
            EXPECT_EQ (parameterValues (plugin), blockValues);
            EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });
            EXPECT_TRUE (host.logged().empty());
        }
        else if (host.calls().empty())
        {
            ++refusals;
            EXPECT_EQ (parameterValues (plugin), before);
            EXPECT_EQ (save (plugin), savedBefore) << "a refused load changed what the plug-in saves";
        }
        else
        {
            // Neither the load nor its undoing could be finished: the host reads what is left.
            ++unsettled;
            EXPECT_TRUE (lasting) << "a single failure left the values unsettled";
            EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });
        }

        // A log line is allowed, cut short where memory stays exhausted while it is written.
        if (! loaded)
            for (const auto& message : host.messages())
                EXPECT_TRUE (! message.empty() && threw.compare (0, message.size(), message) == 0) << message;

        EXPECT_EQ (view.values, parameterValues (plugin));

        // The host's edit, then the panel's, reach the host's view and the next save.
        plugin.flush ({ paramValueEvent (sensitivity, 0.25) });
        view.values[sensitivity] = 0.25;

        if (panel != nullptr)
        {
            ASSERT_TRUE (panel->turnSensitivityKnob()) << "the knob did not turn";
            EXPECT_GT (parameterValue (plugin, sensitivity), 0.25);
            view.receive (plugin.flush());
        }

        EXPECT_EQ (view.values, parameterValues (plugin));
        expectSaveHolds (reader, save (plugin), parameterValues (plugin));

        // Every allocation went through: this was the last round.
        if (! reached)
        {
            EXPECT_TRUE (loaded);
            break;
        }
    }

    EXPECT_GT (refusals, 0);

    // Only an open panel allocates while the load changes values, and so can fail its undoing.
    EXPECT_EQ (unsettled > 0, lasting && GetParam().embedded);
}

const WholeLoadCase wholeLoadCases[] {
    { "WithoutAPanel", false, FailingAllocation::Lasting::no },
    { "WithThePanelEmbedded", true, FailingAllocation::Lasting::no },
    { "WithThePanelEmbeddedAndMemoryStayingExhausted", true, FailingAllocation::Lasting::yes },
};

INSTANTIATE_TEST_SUITE_P (Clap, ClapWholeLoadTest, testing::ValuesIn (wholeLoadCases),
                          [] (const testing::TestParamInfo<WholeLoadCase>& tested) { return std::string (tested.param.name); });
