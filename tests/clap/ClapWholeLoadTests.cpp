// A state load of the built Soothgage.clap with memory running out at each of its allocations in
// turn, with no panel and with the panel embedded in the host's window (whose controls follow every
// value the load changes): each load either fails having changed nothing and asked the host for
// nothing, or succeeds with the block's values and one request to rescan them. Where memory stays
// exhausted, so that undoing fails as well, the load fails having asked the host to rescan what the
// plug-in holds. Either way the saves follow the values and the preset name, and the host's and
// the panel's later edits reach them.

#include "ClapModule.h"
#include "EmbeddedPanel.h"
#include "ExpectedPlugin.h"
#include "HostView.h"
#include "ReplacedOperatorNew.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Values = std::map<clap_id, double>;
using Lasting = FailingAllocation::Lasting;

// The preset name a state block carries, and the block with another one (its length mended).
const std::string namePrefix = "presetName=\"";

std::string presetNameIn (const Bytes& block)
{
    const std::string text (block.begin(), block.end());
    const auto start = text.find (namePrefix) + namePrefix.size();
    return text.substr (start, text.find ('"', start) - start);
}

Bytes withPresetName (const Bytes& block, const std::string& name)
{
    auto text = std::string (block.begin(), block.end());
    const auto start = text.find (namePrefix) + namePrefix.size();
    text.replace (start, text.find ('"', start) - start, name);
    Bytes result (text.begin(), text.end());
    const auto length = static_cast<uint32_t> (result.size() - 9);

    for (size_t i = 0; i < 4; ++i)
        result[4 + i] = static_cast<uint8_t> (length >> (8 * i));

    return result;
}

struct WholeLoadCase
{
    const char* name;
    bool embedded;
    Lasting lasting;
    // The host's last edit before the load, not yet written into the plug-in's tree (a save
    // would write it there).
    bool editNotInTheTree;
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
    const auto& c = GetParam();
    ClapInstance plugin { module.create (host, soothgageId) }, reader { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin && plugin->init (plugin.get()));
    ASSERT_TRUE (reader && reader->init (reader.get()));

    // Two named blocks: every value at its default, and every value at its far end.
    plugin.flush (eventsSettingEach (defaultOf));
    const auto before = withPresetName (plugin.saveState(), "Before");
    plugin.flush (eventsSettingEach (farEndOf));
    const auto block = withPresetName (plugin.saveState(), "Block");
    const auto blockValues = parameterValues (plugin);

    std::unique_ptr<EmbeddedPanel> panel;

    if (c.embedded && (panel = EmbeddedPanel::open (host, plugin)) == nullptr)
        GTEST_SKIP() << "no X display to embed the editor in (tools/test.sh starts a virtual one)";

    const auto sensitivity = parameterIdOf ("SENSITIVITY");
    const std::string threw = "Plugin's function clap_plugin_state.load() threw an exception: std::bad_alloc";
    auto refusals = 0, unsettled = 0;
    long firstUnsettled = 0;

    // One round: the values and the preset name before the block's (when `unsettleAt` is given,
    // left unsettled by a load failing from that allocation on), the load with memory running out
    // at the n-th allocation, and what follows. False once no allocation failed.
    const auto round = [&] (long n, Lasting lasting, long unsettleAt) {
        SCOPED_TRACE ("allocation " + std::to_string (n) + (lasting == Lasting::yes ? " and on" : ""));

        EXPECT_TRUE (plugin.loadState (before));
        plugin->on_main_thread (plugin.get());

        if (unsettleAt > 0)
        {
            host.clearCalls();
            EXPECT_FALSE (loadRunningOutOfMemory (plugin, block, unsettleAt, Lasting::yes).loaded);
            EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" }) << "the load before was not left unsettled";
        }

        const auto savedBefore = plugin.saveState();

        if (c.editNotInTheTree)
            plugin.flush ({ paramValueEvent (sensitivity, 0.75) });

        HostView view (host, plugin);
        const auto valuesBefore = parameterValues (plugin);
        host.clearCalls();
        host.clearLog();

        const auto [loaded, reached] = loadRunningOutOfMemory (plugin, block, n, lasting);

        if (loaded)
        {
            EXPECT_EQ (parameterValues (plugin), blockValues);
            EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });
            EXPECT_TRUE (host.logged().empty());
            EXPECT_EQ (presetNameIn (plugin.saveState()), "Block");
        }
        else if (host.calls().empty())
        {
            ++refusals;
            EXPECT_EQ (parameterValues (plugin), valuesBefore);

            if (! c.editNotInTheTree)
                EXPECT_EQ (plugin.saveState(), savedBefore) << "a refused load changed what the plug-in saves";
        }
        else
        {
            // Neither the load nor its undoing could be finished: the host reads what is left.
            if (unsettled++ == 0)
                firstUnsettled = n;

            EXPECT_EQ (lasting, Lasting::yes) << "a single failure left the values unsettled";
            EXPECT_EQ (host.calls(), std::vector<std::string> { "rescan 1" });
        }

        // A log line is allowed, cut short where memory stays exhausted while it is written.
        if (! loaded)
            for (const auto& message : host.messages())
                EXPECT_TRUE (! message.empty() && threw.compare (0, message.size(), message) == 0) << message;

        EXPECT_EQ (view.values, parameterValues (plugin));

        // The host's edit, then the panel's, reach the host's view and the next save, whose
        // preset name they clear.
        plugin.flush ({ paramValueEvent (sensitivity, 0.25) });
        view.values[sensitivity] = 0.25;

        if (panel != nullptr)
        {
            EXPECT_TRUE (panel->turnSensitivityKnob()) << "the knob did not turn";
            EXPECT_GT (parameterValue (plugin, sensitivity), 0.25);
            view.receive (plugin.flush());
        }

        const auto values = parameterValues (plugin);
        EXPECT_EQ (view.values, values);
        const auto saved = plugin.saveState();
        EXPECT_EQ (presetNameIn (saved), "");

        EXPECT_TRUE (reader.loadState (saved));
        const auto savedValues = parameterValues (reader);

        // A value passes through its text in the block, so it comes back within a float's rounding.
        for (const auto& [id, value] : values)
            EXPECT_NEAR (savedValues.at (id), value, 1.0e-6) << "parameter " << id;

        return reached;
    };

    for (long n = 1; round (n, c.lasting, 0); ++n)
    {
    }

    // After a load left unsettled, the next one still ends whole or undone wherever a single
    // allocation fails, the saves and the panel following.
    if (firstUnsettled > 0)
        for (long n = 1; round (n, Lasting::no, firstUnsettled); ++n)
        {
        }

    EXPECT_GT (refusals, 0);

    // Only an open panel allocates while the load changes values, and so can fail its undoing.
    EXPECT_EQ (unsettled > 0, c.lasting == Lasting::yes && c.embedded);
}

const WholeLoadCase wholeLoadCases[] {
    { "WithoutAPanel", false, Lasting::no, false },
    { "WithoutAPanelAndMemoryStayingExhausted", false, Lasting::yes, false },
    { "WithThePanelEmbedded", true, Lasting::no, false },
    { "WithThePanelEmbeddedAndAnEditNotInTheTreeYet", true, Lasting::no, true },
    { "WithThePanelEmbeddedAndMemoryStayingExhausted", true, Lasting::yes, false },
};

INSTANTIATE_TEST_SUITE_P (Clap, ClapWholeLoadTest, testing::ValuesIn (wholeLoadCases),
                          [] (const testing::TestParamInfo<WholeLoadCase>& tested) { return std::string (tested.param.name); });
