#pragma once

#include "ClapModule.h"

#include "support/FailingAllocation.h"

#include <cstddef>

// The test program's operator new is replaced (ReplacedOperatorNew.cpp) so that the allocations a
// test chooses throw std::bad_alloc: the n-th on a thread (a FailingAllocation) or those of one size
// (below). Every other allocation goes through unchanged. The C functions are left alone, for the
// sanitizers.
namespace OperatorNew
{
// While it lives, every allocation of exactly this size fails, on any thread.
class FailingSize
{
public:
    explicit FailingSize (size_t size);
    ~FailingSize();
};

// While it lives, keeps the address of the last block of exactly this size allocated on any thread,
// and whether it was freed since.
class Watch
{
public:
    explicit Watch (size_t size);
    ~Watch();

    const void* block() const;
    bool freed() const;
};
} // namespace OperatorNew

// A state load of the block with the n-th allocation made inside it failing (and with
// `Lasting::yes` every one after it), the host's stream never failing; after it the host runs its
// main-thread callbacks. Whether the plug-in loaded the block, and whether the n-th allocation was
// reached at all.
struct FailingLoad
{
    bool loaded = false, reached = false;
};

inline FailingLoad loadRunningOutOfMemory (const ClapInstance& plugin,
                                           const std::vector<uint8_t>& block,
                                           long n,
                                           FailingAllocation::Lasting lasting = FailingAllocation::Lasting::no)
{
    FailingLoad result;
    MemoryStream stream (block);

    {
        const FailingAllocation failing (n, lasting);
        result.loaded = plugin.state().load (plugin.get(), stream.input());
        result.reached = failing.failed();
    }

    plugin->on_main_thread (plugin.get());
    return result;
}
