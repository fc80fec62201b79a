/*
 * Builds a popup menu from the host's items using a stack of open menus. During populate,
 * MenuBuilder adds entries to the innermost open menu. It pushes a new menu at each submenu begin
 * and folds it into its parent at each end. getEquivalentPopupMenu then closes whatever the host
 * left open and copies the root. Each entry's action sends the host's action id back through
 * perform, while the framework item id comes from a separate counter.
 */
#include "clap/EditorContextMenu.h"

#include "clap/HostText.h"

EditorContextMenu::EditorContextMenu (const clapbase::HostProxy& hostProxy, const clap_context_menu_target& menuTarget)
    : target (menuTarget), host (hostProxy), builder (hostProxy, target)
{
}

EditorContextMenu::~EditorContextMenu() = default;

juce::PopupMenu EditorContextMenu::getEquivalentPopupMenu() const
{
    if (const auto* menu = host.usableContextMenu())
    {
        host.ensureMainThread ("context_menu.populate");
        menu->populate (host.host(), &target, builder.record());
    }

    // Without this, a submenu whose end the host never sent would never reach the root.
    builder.closeOpenSubmenus();
    return builder.rootMenu();
}

void EditorContextMenu::showNativeMenu (juce::Point<int> position) const
{
    const auto* menu = host.usableContextMenu();

    if (menu == nullptr)
        return;

    host.ensureMainThread ("context_menu.can_popup");

    // A host that declines shows nothing, and the call simply returns.
    if (! menu->can_popup (host.host()))
        return;

    host.ensureMainThread ("context_menu.popup");
    // The position goes through unchanged, with screen index 0.
    menu->popup (host.host(), &target, 0, position.x, position.y);
}

// --- The builder --------------------------------------------------------------------------------

EditorContextMenu::MenuBuilder::MenuBuilder (const clapbase::HostProxy& hostProxy, const clap_context_menu_target& menuTarget)
    : menuStack (1), host (hostProxy), target (menuTarget)
{
}

bool EditorContextMenu::MenuBuilder::addItem (clap_context_menu_item_kind kind, const void* item)
{
    // Entries, check entries, submenu begins and titles need their record. Without one the item is
    // skipped but still answered true, so the host goes on adding.
    if (item == nullptr && kind != CLAP_CONTEXT_MENU_ITEM_SEPARATOR && kind != CLAP_CONTEXT_MENU_ITEM_END_SUBMENU)
        return true;

    switch (kind)
    {
        case CLAP_CONTEXT_MENU_ITEM_ENTRY:
        {
            const auto& entry = *static_cast<const clap_context_menu_entry*> (item);
            addEntry (entry.label, entry.is_enabled, false, entry.action_id);
            break;
        }

        case CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY:
        {
            const auto& entry = *static_cast<const clap_context_menu_check_entry*> (item);
            addEntry (entry.label, entry.is_enabled, entry.is_checked, entry.action_id);
            break;
        }

        case CLAP_CONTEXT_MENU_ITEM_SEPARATOR:
            menuStack.back().menu.addSeparator();
            break;

        case CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU:
        {
            const auto& submenu = *static_cast<const clap_context_menu_submenu*> (item);
            // The new menu's label and enabled flag wait here until the matching end adds it to
            // its parent.
            menuStack.push_back ({ {}, hostText (submenu.label), submenu.is_enabled });
            break;
        }

        case CLAP_CONTEXT_MENU_ITEM_END_SUBMENU:
            // An end without a begin closes nothing: the root stays.
            if (menuStack.size() > 1)
                endSubmenu();
            break;

        case CLAP_CONTEXT_MENU_ITEM_TITLE:
            menuStack.back().menu.addSectionHeader (hostText (static_cast<const clap_context_menu_item_title*> (item)->title));
            break;

        default:
            break;
    }

    return true;
}

void EditorContextMenu::MenuBuilder::addEntry (const char* label, bool enabled, bool ticked, clap_id actionId)
{
    juce::PopupMenu::Item entry (hostText (label));
    // Ids count on from 1 across every populate call. They are independent of the host's action
    // id, which only the action keeps.
    entry.itemID = ++lastItemId;
    entry.isEnabled = enabled;
    entry.isTicked = ticked;

    // Refers to the wrapper's host proxy, not to this menu, so it stays valid after the menu goes.
    entry.action = [&proxy = host, menuTarget = target, actionId] {
        if (const auto* menu = proxy.usableContextMenu())
        {
            proxy.ensureMainThread ("context_menu.perform");
            menu->perform (proxy.host(), &menuTarget, actionId);
        }
    };

    menuStack.back().menu.addItem (std::move (entry));
}

void EditorContextMenu::MenuBuilder::endSubmenu()
{
    // Moved out before pop_back destroys it; back() then names the parent.
    auto finished = std::move (menuStack.back());
    menuStack.pop_back();
    menuStack.back().menu.addSubMenu (finished.label, std::move (finished.menu), finished.enabled);
}

void EditorContextMenu::MenuBuilder::closeOpenSubmenus()
{
    // Example: begin A, then begin B, with no ends, leaves three menus. The first pass folds B
    // into A, the second folds A into the root.
    while (menuStack.size() > 1)
        endSubmenu();
}
