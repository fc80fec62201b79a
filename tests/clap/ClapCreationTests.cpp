// Creating the plug-in inside the test program: what the factory tells a processor while building
// it, and memory running out while the processor or the wrapper is built. The program's operator
// new is replaced here so that one allocation of a chosen size can fail; every other allocation of
// the program goes through it unchanged.

#include "WrapperFixture.h"

#include "support/TemporaryHome.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace
{
// An allocation of this size fails (0: none does); the address of the last one of `watchedSize`
// made, and whether it was freed since.
std::atomic<size_t> failingSize { 0 };
std::atomic<size_t> watchedSize { 0 };
std::atomic<void*> watchedBlock { nullptr };
std::atomic<bool> watchedBlockFreed { false };

void* allocate (size_t size)
{
    if (size != 0 && size == failingSize.load (std::memory_order_relaxed))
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

namespace
{
// The failure stays armed only while the object lives.
struct FailingAllocation
{
    explicit FailingAllocation (size_t size) { failingSize = size; }
    ~FailingAllocation() { failingSize = 0; }
};

class ClapCreationTest : public ::testing::Test
{
protected:
    ClapModule module { clap_entry, "Soothgage.clap" };
    FakeHost host;
};
} // namespace

TEST_F (ClapCreationTest, TheFactoryTellsWhoIsBeingBuiltOnlyWhileItBuilds)
{
    using Properties = clap_extensions::clap_properties;

    const ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin);

    EXPECT_EQ (Properties::clap_version_major, 1);
    EXPECT_EQ (Properties::clap_version_minor, 2);
    EXPECT_EQ (Properties::clap_version_revision, 7);
    EXPECT_FALSE (Properties::building_clap);
    EXPECT_EQ (clap_extensions::clap_processor_capabilities::clapHostStatic, nullptr);
}

TEST_F (ClapCreationTest, MemoryRunningOutWhileBuildingGivesNoInstanceAndLeavesNothingBehind)
{
    struct Case
    {
        const char* what;
        size_t size;
        bool processorBuilt;
    };

    const Case cases[] = {
        { "the processor", sizeof (PluginProcessor), false },
        { "the wrapper", sizeof (ClapProcessorWrapper), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TemporaryHome home;
        CapturedStreams streams;
        watchedSize = sizeof (PluginProcessor);
        watchedBlock = nullptr;

        {
            const FailingAllocation failing (c.size);
            EXPECT_EQ (module.create (host, soothgageId), nullptr);
        }

        EXPECT_EQ (streams.errorLines(), std::vector<std::string> { "Soothgage could not be created: std::bad_alloc" });
        EXPECT_EQ (presetFolderExistsIn (home.path), c.processorBuilt);

        // A processor that was built is deleted again.
        EXPECT_EQ (watchedBlock.load() != nullptr, c.processorBuilt);

        if (c.processorBuilt)
        {
            EXPECT_TRUE (watchedBlockFreed);
        }

        watchedSize = 0;
    }

    // Memory back, creation works again.
    const ClapInstance plugin { module.create (host, soothgageId) };
    EXPECT_TRUE (plugin);
}
