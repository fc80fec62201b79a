#pragma once

#include <cstddef>

// Memory running out inside the test program, where a test wants it. The program's operator new is
// replaced (FailingAllocation.cpp) so that the allocations chosen here throw std::bad_alloc; every
// other allocation goes through unchanged. The C functions are left alone, for the sanitizers.
namespace FailingAllocation
{
// While it lives, every allocation of exactly this size fails, on any thread.
class OfSize
{
public:
    explicit OfSize (size_t size);
    ~OfSize();
};

// While it lives, the n-th allocation made on this thread (counting from 1) fails.
class Nth
{
public:
    explicit Nth (long n);
    ~Nth();

    // Whether the n-th allocation was made (and failed).
    bool failed() const;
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
} // namespace FailingAllocation
