// Creating the plug-in inside the test program: what the factory tells a processor while building
// it, and memory running out while the processor or the wrapper is built.

#include "ReplacedOperatorNew.h"
#include "WrapperFixture.h"

#include "support/TemporaryHome.h"

#include <filesystem>

namespace
{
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
        const OperatorNew::Watch processorBlock (sizeof (PluginProcessor));

        {
            const OperatorNew::FailingSize failing (c.size);
            EXPECT_EQ (module.create (host, soothgageId), nullptr);
        }

        EXPECT_EQ (streams.errorLines(), std::vector<std::string> { "Soothgage could not be created: std::bad_alloc" });
        EXPECT_EQ (presetFolderExistsIn (home.path), c.processorBuilt);

        // A processor that was built is deleted again.
        EXPECT_EQ (processorBlock.block() != nullptr, c.processorBuilt);

        if (c.processorBuilt)
        {
            EXPECT_TRUE (processorBlock.freed());
        }
    }

    // Memory back, creation works again.
    const ClapInstance plugin { module.create (host, soothgageId) };
    EXPECT_TRUE (plugin);
}
