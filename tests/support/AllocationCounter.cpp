#include "support/AllocationCounter.h"
#include "support/FailingAllocation.h"

#include <cerrno>
#include <cstddef>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void noteAllocation()
{
    if (counting)
        ++allocations;
}

// Counts an allocation that may be made to fail; false when it is the one to fail. Only the plain
// functions, which the framework and the containers use: FFTW's planner takes its memory aligned,
// and ends the program when it cannot have it.
bool noteFailableAllocation()
{
    noteAllocation();
    return FailingAllocation::allows();
}
} // namespace

AllocationCount::AllocationCount()
{
    allocations = 0;
    counting = true;
}

AllocationCount::~AllocationCount()
{
    counting = false;
}

long AllocationCount::count() const
{
    return allocations;
}

extern "C"
{
void* malloc (size_t size)
{
    return noteFailableAllocation() ? __libc_malloc (size) : nullptr;
}

void* calloc (size_t count, size_t size)
{
    return noteFailableAllocation() ? __libc_calloc (count, size) : nullptr;
}

void* realloc (void* pointer, size_t size)
{
    return noteFailableAllocation() ? __libc_realloc (pointer, size) : nullptr;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** pointer, size_t alignment, size_t size)
{
    noteAllocation();
    *pointer = __libc_memalign (alignment, size);
    return *pointer != nullptr ? 0 : ENOMEM;
}
}
