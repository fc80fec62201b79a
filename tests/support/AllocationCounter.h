#pragma once

// Counts every heap allocation made on a thread: an executable that links AllocationCounter.cpp
// has its C allocation functions (operator new and the framework's own malloc calls alike go
// through them) replaced by ones that count, and that fail where a FailingAllocation says (malloc,
// calloc and realloc only). Link it into one test executable of its own.
class AllocationCount
{
public:
    // Counts the allocations made on this thread while it lives.
    AllocationCount();
    ~AllocationCount();

    long count() const;
};
