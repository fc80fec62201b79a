#pragma once

// Counts every heap allocation made on a thread, and makes one fail where a test wants: an
// executable that links AllocationCounter.cpp has its C allocation functions (operator new and the
// framework's own malloc calls alike go through them) replaced by ones that count. Link it into one
// test executable of its own.
class AllocationCount
{
public:
    // Counts the allocations made on this thread while it lives.
    AllocationCount();
    ~AllocationCount();

    long count() const;
};

// Memory running out, where a test wants it: while one lives, the n-th call of malloc, calloc or
// realloc made on this thread (counting from 1 from its construction) fails, answering null, so that
// operator new throws std::bad_alloc. Every other allocation goes through, the aligned ones always.
class FailingAllocation
{
public:
    explicit FailingAllocation (long n);
    ~FailingAllocation();

    // Whether the n-th allocation was made (and failed).
    bool failed() const;
};
