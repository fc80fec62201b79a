#include "ReplacedOperatorNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The framework's XML parser holds the element it is building in a plain pointer, so memory running
// out inside it leaks that element and what hangs from it. Nothing outside the framework can free
// it; the leak checker of the sanitizer build is told so instead of failing the program.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::XmlDocument::readNextElement\n";
}

namespace
{
std::atomic<size_t> failingSize { 0 }; // 0: none
std::atomic<size_t> watchedSize { 0 }; // 0: none
std::atomic<void*> watchedBlock { nullptr };
std::atomic<bool> watchedBlockFreed { false };

void* allocate (size_t size)
{
    if (size != 0 && size == failingSize.load (std::memory_order_relaxed))
        throw std::bad_alloc();

    if (! FailingAllocation::allows())
        throw std::bad_alloc();

    auto* block = std::malloc (size != 0 ? size : 1);

    if (block == nullptr)
        throw std::bad_alloc();

    if (size != 0 && size == watchedSize.load (std::memory_order_relaxed))
    {
        watchedBlock = block;
        watchedBlockFreed = false;
    }

    return block;
}

void release (void* block) noexcept
{
    if (block != nullptr && block == watchedBlock.load (std::memory_order_relaxed))
        watchedBlockFreed = true;

    std::free (block);
}
} // namespace

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (size_t size, const std::nothrow_t& nothrow) noexcept { return operator new (size, nothrow); }
void operator delete (void* block) noexcept { release (block); }
void operator delete[] (void* block) noexcept { release (block); }
void operator delete (void* block, size_t) noexcept { release (block); }
void operator delete[] (void* block, size_t) noexcept { release (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { release (block); }

namespace OperatorNew
{
FailingSize::FailingSize (size_t size)
{
    failingSize = size;
}

FailingSize::~FailingSize()
{
    failingSize = 0;
}

Watch::Watch (size_t size)
{
    watchedBlock = nullptr;
    watchedBlockFreed = false;
    watchedSize = size;
}

Watch::~Watch()
{
    watchedSize = 0;
}

const void* Watch::block() const
{
    return watchedBlock.load();
}

bool Watch::freed() const
{
    return watchedBlockFreed.load();
}
} // namespace OperatorNew
