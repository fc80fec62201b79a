#pragma once

#include "clap/ClapExtensions.h"

namespace clapbase
{
// The plug-in's side of a host's context menu: the builder record handed to the host's populate,
// which the host calls once for every item of its menu. A subclass decides what an item becomes.
class ContextMenuBuilder
{
public:
    ContextMenuBuilder() noexcept;

    // One item from the host: its kind (CLAP_CONTEXT_MENU_ITEM_...) and its record of that kind.
    virtual bool addItem (clap_context_menu_item_kind kind, const void* item) = 0;
    virtual bool supports (clap_context_menu_item_kind kind) = 0;
    virtual ~ContextMenuBuilder() = default;

    // The record to hand to the host; valid for the builder's life.
    const clap_context_menu_builder* record() const noexcept { return &builderRecord; }

    // The record's callbacks: they find the builder through the record's ctx. A record without a
    // builder, or an item the builder fails on, answers false.
    static bool CLAP_ABI clapAddItem (const clap_context_menu_builder* builder,
                                      clap_context_menu_item_kind kind,
                                      const void* item) noexcept;
    static bool CLAP_ABI clapSupports (const clap_context_menu_builder* builder, clap_context_menu_item_kind kind) noexcept;

private:
    clap_context_menu_builder builderRecord;

    ContextMenuBuilder (const ContextMenuBuilder&) = delete;
    ContextMenuBuilder& operator= (const ContextMenuBuilder&) = delete;
};
} // namespace clapbase
