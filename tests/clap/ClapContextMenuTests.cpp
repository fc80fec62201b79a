// The host's own context menu as the editor gets it through its host context: the host's items
// built into a popup menu whose entries reach the host, nested and unbalanced submenus, the host's
// own popup, and the hosts and parameters that get no menu.

#include "EditorProbe.h"
#include "WrapperFixture.h"

#include "processor/ParameterIds.h"

namespace
{
using Calls = std::vector<std::string>;
using Lines = std::vector<std::string>;
using Item = FakeHost::MenuItem;

// Builds a plain host entry whose fields run kind, label, enabled, checked, host action id, so the
// checked flag is always false here.
Item entry (const char* label, clap_id action, bool enabled = true)
{
    return { CLAP_CONTEXT_MENU_ITEM_ENTRY, label, enabled, false, action };
}

// A check entry is always enabled; only its ticked state and action id vary.
Item checkEntry (const char* label, clap_id action, bool checked)
{
    return { CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY, label, true, checked, action };
}

// A submenu start carries no action id, so choosing it never reaches the host.
Item beginSubmenu (const char* label, bool enabled = true)
{
    return { CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU, label, enabled };
}

// Separators and submenu ends have an empty label and leave every other field at its default.
const Item separator { CLAP_CONTEXT_MENU_ITEM_SEPARATOR, "" };
const Item endSubmenu { CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, "" };

// The menu as lines: "<id> <text>" for an entry, "---" for a separator, "[<title>]" for a section
// header, "<label> >" for a submenu followed by its items indented; then " ticked" or " disabled".
void describe (const juce::PopupMenu& menu, const std::string& indent, Lines& lines)
{
    // The iterator walks only this level; submenus are reached by the recursive call below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto line = indent;

        if (item.isSeparator)
            line += "---";
        else if (item.isSectionHeader)
            line += "[" + item.text.toStdString() + "]";
        else if (item.subMenu != nullptr)
            line += item.text.toStdString() + " >";
        else
            line += std::to_string (item.itemID) + " " + item.text.toStdString();

        // " ticked" comes before " disabled", so a ticked, greyed entry would read "2 B ticked
        // disabled", and a disabled submenu reads "Inner > disabled".
        line += item.isTicked ? " ticked" : "";
        line += item.isEnabled ? "" : " disabled";
        lines.push_back (line);

        // The submenu's own line goes in first, then its items two spaces deeper, so nesting shows
        // as indentation.
        if (item.subMenu != nullptr)
            describe (*item.subMenu, indent + "  ", lines);
    }
}

Lines describe (const juce::PopupMenu& menu)
{
    Lines lines;
    describe (menu, "", lines);
    return lines;
}

// The iterator set to search submenus too finds the first item with this id that has an action and
// runs it. FAIL() records a fatal failure and returns only from this helper, so the calling test
// goes on.
void choose (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId && it.getItem().action)
            return it.getItem().action();

    FAIL() << "no item " << itemId;
}

// Gives the target as the host's log shows it: "1" followed by the parameter's clap id. An unknown
// identifier throws, so a misspelt name stops the test instead of matching nothing.
std::string target (const char* identifier)
{
    for (const auto& parameter : expectedParameters)
        if (std::strcmp (parameter.identifier, identifier) == 0)
            return "1 " + std::to_string (parameter.id);

    throw std::invalid_argument (identifier);
}

class ClapContextMenuTest : public WrapperFixture
{
protected:
    // The extension is offered in the constructor, so it is in place before WrapperFixture::SetUp
    // runs.
    ClapContextMenuTest() { host.offer (CLAP_EXT_CONTEXT_MENU, &host.contextMenu); }

    void SetUp() override
    {
        WrapperFixture::SetUp();
        // The editor has to exist, because context() and menuFor() dereference the active editor
        // without checking it.
        ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
        ASSERT_NE (processor().getActiveEditor(), nullptr);
    }

    juce::AudioProcessorEditorHostContext& context() const { return *processor().getActiveEditor()->getHostContext(); }

    std::unique_ptr<juce::HostProvidedContextMenu> menuFor (const char* identifier) const
    {
        // A null identifier asks for the menu of the plug-in as a whole, which the host sees as
        // target "0 0".
        return context().getContextMenuForParameter (identifier != nullptr ? &parameter (identifier) : nullptr);
    }
};
} // namespace

TEST_F (ClapContextMenuTest, TheHostsItemsBecomeAPopupMenuWhoseEntriesReachTheHost)
{
    // The panel itself never asks for a menu.
    plugin.fireTimers (host);
    // Only timers run here, so any context_menu call would have come from the panel by itself.
    EXPECT_EQ (host.countCalls ("context_menu"), 0);
    host.clearCalls();

    // The host's action ids 10 to 12 are not the popup's ids. The popup numbers its entries from 1
    // in order, and the title becomes a section header with no id.
    host.menuItems = { entry ("A", 10), separator, checkEntry ("B", 11, true), { CLAP_CONTEXT_MENU_ITEM_TITLE, "T" },
                       entry ("C", 12, false) };
    const auto menu = menuFor (ParameterIds::SENSITIVITY);
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (host.calls().empty()) << "the host is asked for its items only when the menu is wanted";

    const auto popup = menu->getEquivalentPopupMenu();
    EXPECT_EQ (describe (popup), (Lines { "1 A", "---", "2 B ticked", "[T]", "3 C disabled" }));

    // The entry's action holds what it needs: it works after the menu object is gone.
    host.clearCalls();
    // Popup id 2 is "B", so the host receives its own action id 11 for the Sensitivity target.
    choose (popup, 2);
    EXPECT_EQ (host.calls(), (Calls { "context_menu.perform " + target ("SENSITIVITY") + " 11" }));

    // Asked again, the host adds to the same menu, with item ids counting on.
    host.menuItems = { entry ("D", 13) };
    // The second populate appends "D" after the earlier items, so it gets id 4 and not 1.
    EXPECT_EQ (describe (menu->getEquivalentPopupMenu()), (Lines { "1 A", "---", "2 B ticked", "[T]", "3 C disabled", "4 D" }));

    // The plug-in as a whole.
    host.clearCalls();
    // The menu object is a temporary gone at the end of this line; the host call has already been
    // made by then.
    menuFor (nullptr)->getEquivalentPopupMenu();
    EXPECT_EQ (host.calls(), (Calls { "context_menu.populate 0 0" }));
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapContextMenuTest, SubmenusKeepTheirOwnLabelsAndUnbalancedEndsAreHarmless)
{
    struct Case
    {
        const char* name;
        std::vector<Item> items;
        Lines menu;
        // The id "Next" should get on the second request: one more than the entries the first
        // request numbered.
        int nextId;
    };

    const Case cases[] = {
        { "nested",
          { beginSubmenu ("Outer"), entry ("C", 3), beginSubmenu ("Inner", false), entry ("D", 4), endSubmenu,
            entry ("E", 5), endSubmenu, entry ("F", 6) },
          { "Outer >", "  1 C", "  Inner > disabled", "    2 D", "  3 E", "4 F" },
          5 },
        // The framework shows an empty submenu disabled.
        { "end without a begin",
          { endSubmenu, entry ("A", 1), beginSubmenu ("S"), endSubmenu, endSubmenu, entry ("B", 2) },
          { "1 A", "S > disabled", "2 B" },
          3 },
        { "begins without an end",
          { beginSubmenu ("S"), entry ("A", 1), beginSubmenu ("T"), entry ("B", 2) },
          { "S >", "  1 A", "  T >", "    2 B" },
          3 },
        { "unknown kinds and missing records",
          { { 9, "X" },
            { CLAP_CONTEXT_MENU_ITEM_ENTRY, "Y", true, false, 7, true },
            { CLAP_CONTEXT_MENU_ITEM_TITLE, "Z", true, false, 0, true },
            entry ("A", 1) },
          { "1 A" },
          2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.menuItems = c.items;
        const auto menu = menuFor (ParameterIds::BYPASS);
        EXPECT_EQ (describe (menu->getEquivalentPopupMenu()), c.menu);

        // A second request starts at the top again, whatever the first one left open.
        host.menuItems = { entry ("Next", 8) };
        // The last line has no indent, so whatever the first request left open was closed before
        // "Next".
        EXPECT_EQ (describe (menu->getEquivalentPopupMenu()).back(), std::to_string (c.nextId) + " Next");
    }

    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapContextMenuTest, TheHostShowsItsOwnMenuOnlyWhenItCanPopUp)
{
    const auto menu = menuFor (ParameterIds::TRACK_MODE);

    for (const auto canPopup : { false, true })
    {
        host.canPopup = canPopup;
        host.clearCalls();
        // can_popup is always asked first; popup follows with the same coordinates only when it
        // answers true.
        menu->showNativeMenu ({ 12, 34 });
        EXPECT_EQ (host.calls(), canPopup ? (Calls { "context_menu.can_popup",
                                                     "context_menu.popup " + target ("TRACK_MODE") + " 0 12 34" })
                                          : Calls { "context_menu.can_popup" });
    }
}

TEST_F (ClapContextMenuTest, AHostWithoutACompleteExtensionGetsNoRequests)
{
    auto partial = host.contextMenu;
    // A copy of the complete table with just popup removed makes the extension incomplete.
    partial.popup = nullptr;

    struct Case
    {
        const char* name;
        const void* extension;
        std::vector<FakeHost::LogEntry> log;
    };

    const Case cases[] = {
        { "none", nullptr, {} },
        { "without popup", &partial,
          { { CLAP_LOG_HOST_MISBEHAVING, "clap_host_context_menu is partially implemented" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A separate host and instance keep these offers apart from the fixture's own host.
        FakeHost other;
        other.offer (CLAP_EXT_CONTEXT_MENU, c.extension);
        ClapInstance instance { module.create (other, soothgageId) };
        ASSERT_TRUE (instance->init (instance.get()));
        ASSERT_TRUE (instance.gui().create (instance.get(), CLAP_WINDOW_API_X11, false));

        auto& editorOfOther = *wrapperOf (instance.get()).getProcessor().getActiveEditor();
        // Even the whole-plug-in menu is null, so no parameter's menu can reach the host.
        EXPECT_EQ (editorOfOther.getHostContext()->getContextMenuForParameter (nullptr), nullptr);
        EXPECT_EQ (other.logged(), c.log);
        EXPECT_TRUE (other.calls().empty());
    }
}

namespace
{
// A parameter of the framework's most basic kind: no range, no identifier.
class PlainParameter final : public juce::AudioProcessorParameter
{
public:
    // It derives straight from AudioProcessorParameter, so it has no range; its values are fixed.
    float getValue() const override { return 0.5f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Plain"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

struct ProbeWithPlainParameter final : EditorProbe
{
    explicit ProbeWithPlainParameter (Record& r) : EditorProbe (r)
    {
        // The release hands ownership to addParameter. The order makes parameters[0] the ranged
        // one and parameters[1] the plain one.
        addParameter (makeParameter ("ranged", "Ranged").release());
        addParameter (new PlainParameter());
    }
};
} // namespace

TEST (ClapContextMenuParameters, AParameterWithoutARangeGetsNoMenuAndOneTheWrapperDoesNotKnowGetsId0)
{
    FakeHost host;
    host.offer (CLAP_EXT_CONTEXT_MENU, &host.contextMenu);
    EditorProbe::Record record;
    auto* probe = new ProbeWithPlainParameter (record);
    auto plugin = wrapperInstance (host, std::unique_ptr<juce::AudioProcessor> (probe));
    ASSERT_TRUE (plugin->init (plugin.get()));
    ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
    const auto& context = *probe->getActiveEditor()->getHostContext();

    const auto& parameters = probe->getParameters();
    // A parameter without a range gets no menu, and the plug-in logs itself as misbehaving.
    EXPECT_EQ (context.getContextMenuForParameter (parameters[1]), nullptr);
    EXPECT_EQ (host.logged(), (std::vector<FakeHost::LogEntry> {
                                  { CLAP_LOG_PLUGIN_MISBEHAVING, "No host context menu for the parameter \"Plain\": it has no range" } }));

    // "stranger" is never added to the processor, so the wrapper does not know it.
    const auto stranger = ProbeProcessor::makeParameter ("stranger", "Stranger");
    context.getContextMenuForParameter (parameters[0])->getEquivalentPopupMenu();
    context.getContextMenuForParameter (stranger.get())->getEquivalentPopupMenu();
    // The known parameter's clap id is its identifier's hashCode() cast to clap_id; the unknown
    // one is sent as id 0, still with target kind 1.
    EXPECT_EQ (host.calls(), (Calls { "context_menu.populate 1 " + std::to_string (static_cast<clap_id> (juce::String ("ranged").hashCode())),
                                      "context_menu.populate 1 0" }));
}
