/*
 * Connects the host's C callbacks to a builder object. The record carries the builder's address as
 * its ctx. Each static callback recovers the builder from that address and forwards to the virtual
 * addItem or supports. A missing builder or any exception becomes false.
 */
#include "clap/ContextMenuBuilder.h"

namespace clapbase
{
namespace
{
ContextMenuBuilder* builderOf (const clap_context_menu_builder* record) noexcept
{
    return record != nullptr ? static_cast<ContextMenuBuilder*> (record->ctx) : nullptr;
}
} // namespace

// The record points back at this object, so a copy would carry the original's address.
ContextMenuBuilder::ContextMenuBuilder() noexcept : builderRecord { this, clapAddItem, clapSupports } {}

// Called from inside the host's code: nothing may escape into it.
bool ContextMenuBuilder::clapAddItem (const clap_context_menu_builder* record,
                                      clap_context_menu_item_kind kind,
                                      const void* item) noexcept
{
    try
    {
        auto* builder = builderOf (record);
        return builder != nullptr && builder->addItem (kind, item);
    }
    catch (...)
    {
        return false;
    }
}

bool ContextMenuBuilder::clapSupports (const clap_context_menu_builder* record, clap_context_menu_item_kind kind) noexcept
{
    try
    {
        auto* builder = builderOf (record);
        return builder != nullptr && builder->supports (kind);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace clapbase
