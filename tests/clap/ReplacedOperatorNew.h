#pragma once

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
