#pragma once

#include "clap/ContextMenuBuilder.h"
#include "clap/HostProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One context menu that the CLAP host fills, for one target (a parameter or the whole plug-in): as
// a framework popup menu whose entries send the user's choice back to the host, or as the host's
// own menu shown by the host. Main thread only.
class EditorContextMenu final : public juce::HostProvidedContextMenu
{
public:
    // Turns the host's items into popup menu entries, as the host adds them inside populate.
    class MenuBuilder final : public clapbase::ContextMenuBuilder
    {
    public:
        MenuBuilder (const clapbase::HostProxy& host, const clap_context_menu_target& target);

        // Always true; an item of an unknown kind, or without its record, adds nothing.
        bool addItem (clap_context_menu_item_kind kind, const void* item) override;
        bool supports (clap_context_menu_item_kind) override { return true; }

        // Folds the submenus the host left open into their menus, innermost first.
        void closeOpenSubmenus();
        // The root menu as filled so far.
        const juce::PopupMenu& rootMenu() const noexcept { return menuStack.front().menu; }

    private:
        // A menu being filled: the root, or a submenu the host began and has not ended yet, with
        // the label and enabled flag it gets in its parent when it ends.
        struct OpenMenu
        {
            juce::PopupMenu menu;
            juce::String label;
            bool enabled = false;
        };

        void addEntry (const char* label, bool enabled, bool ticked, clap_id actionId);
        void endSubmenu();

        int32_t lastItemId = 0;
        std::vector<OpenMenu> menuStack;
        const clapbase::HostProxy& host;
        const clap_context_menu_target& target;
    };

    // The host proxy is the wrapper's and outlives the menu and every copy of its popup menu.
    EditorContextMenu (const clapbase::HostProxy& host, const clap_context_menu_target& target);
    ~EditorContextMenu() override;

    // Asks the host to add its items, then answers a copy of the whole menu. Each call asks again,
    // adding to the same menu, with item ids counting on.
    juce::PopupMenu getEquivalentPopupMenu() const override;

    // Asks the host to show its own menu at this position, when it can.
    void showNativeMenu (juce::Point<int> position) const override;

private:
    const clap_context_menu_target target;
    const clapbase::HostProxy& host;
    mutable MenuBuilder builder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorContextMenu)
};
