// The built Soothgage.clap as a CLAP host finds it: opened with dlopen, through its exported
// clap_entry to the factory, the descriptor and new instances.

#include "CapturedStreams.h"
#include "ClapModule.h"
#include "ExpectedPlugin.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each test opens the built binary afresh through ClapModule and gets a new FakeHost, so no
// instance or host log carries over between tests.
class ClapEntryTest : public ::testing::Test
{
protected:
    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
};
} // namespace

TEST_F (ClapEntryTest, EntryDeclaresClapVersionAndFindsOnlyThePluginFactory)
{
    const auto& entry = module.entry();
    EXPECT_EQ (entry.clap_version.major, 1u);
    EXPECT_EQ (entry.clap_version.minor, 2u);
    EXPECT_EQ (entry.clap_version.revision, 7u);

    // The factory must be found by the exact id and must be the very object module.factory()
    // returns, not a copy.
    EXPECT_EQ (entry.get_factory (CLAP_PLUGIN_FACTORY_ID), &module.factory());

    // Lookup is exact: a case change, a trailing space or another factory's id each give null; the
    // quotes around the id make the empty string visible in a failure message.
    for (const char* other : { "", "CLAP.PLUGIN-FACTORY", "clap.plugin-factory ", "clap.preset-discovery-factory/2" })
        EXPECT_EQ (entry.get_factory (other), nullptr) << '"' << other << '"';

    // A null id must be answered with null, not dereferenced.
    EXPECT_EQ (entry.get_factory (nullptr), nullptr);

    // Any number of init and deinit pairs, in any order with the instances.
    EXPECT_TRUE (entry.init (SOOTHGAGE_CLAP_BINARY));
    entry.deinit();
    // A second init after a deinit must succeed again, so the pair is not one-shot.
    EXPECT_TRUE (entry.init (SOOTHGAGE_CLAP_BINARY));
    entry.deinit();
}

TEST_F (ClapEntryTest, FactoryHasOnePluginWhoseDescriptorEveryIndexGives)
{
    const auto& factory = module.factory();
    // ASSERT stops here because every later check reads the one descriptor.
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);

    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);

    // Indices past the count, up to UINT32_MAX, are not refused: each returns the same descriptor
    // as index 0.
    for (const uint32_t index : { 1u, 1000u, UINT32_MAX })
        EXPECT_EQ (factory.get_plugin_descriptor (&factory, index), descriptor) << index;

    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 7u);
    EXPECT_STREQ (descriptor->id, soothgageId);
    EXPECT_STREQ (descriptor->name, "Soothgage");
    EXPECT_STREQ (descriptor->vendor, "Marrowfen");
    EXPECT_STREQ (descriptor->version, "1.0.0");
    EXPECT_STREQ (descriptor->description, "Soothgage");

    // The three address fields are non-null empty strings, so a host can read them without a null
    // check.
    for (const auto* address : { descriptor->url, descriptor->manual_url, descriptor->support_url })
    {
        ASSERT_NE (address, nullptr);
        EXPECT_STREQ (address, "");
    }

    // features is a null-terminated array holding exactly one entry.
    ASSERT_NE (descriptor->features, nullptr);
    EXPECT_STREQ (descriptor->features[0], "audio-effect");
    EXPECT_EQ (descriptor->features[1], nullptr);
}

TEST_F (ClapEntryTest, CreatesIndependentInstancesForItsOwnIdOnly)
{
    CapturedStreams streams;
    // The temporary home lets presetFolderExistsIn show whether a processor was built, since
    // building one creates its preset folder there.
    const TemporaryHome home;

    // A foreign id gives a null instance and a single warning line naming both ids, before any
    // processor exists.
    const ClapInstance refused { module.create (host, "com.marrowfen.other") };
    EXPECT_FALSE (refused);
    EXPECT_EQ (streams.outputLines(),
               std::vector<std::string> { "Warning: CLAP asked for plugin_id 'com.marrowfen.other' and the plug-in ID "
                                          "is 'com.marrowfen.soothgage'" });
    EXPECT_FALSE (presetFolderExistsIn (home.path)) << "a processor was built for a refused id";

    const ClapInstance first { module.create (host, soothgageId) };
    const ClapInstance second { module.create (host, soothgageId) };
    // ASSERT because the checks below dereference both instances.
    ASSERT_TRUE (first && second);
    EXPECT_TRUE (presetFolderExistsIn (home.path));

    const auto& factory = module.factory();
    EXPECT_EQ (first->desc, factory.get_plugin_descriptor (&factory, 0));
    EXPECT_NE (first.get(), second.get());
    EXPECT_NE (first->plugin_data, nullptr);
    // Distinct plugin_data shows that each instance holds its own state rather than a shared one.
    EXPECT_NE (first->plugin_data, second->plugin_data);
    // The only output line is still the earlier warning: the two good creates print nothing.
    EXPECT_EQ (streams.outputLines().size(), 1u);
    EXPECT_TRUE (streams.errorLines().empty());

    // Creating asks the host nothing: its extensions are looked up when the host initialises.
    EXPECT_EQ (host.extensionQueries(), 0);
}

TEST_F (ClapEntryTest, RefusesANullHostOrIdWithoutBuildingAnything)
{
    CapturedStreams streams;
    const TemporaryHome home;
    const auto& factory = module.factory();

    // A null host is refused on the error stream, while a null id below is only a warning on the
    // output stream.
    EXPECT_EQ (factory.create_plugin (&factory, nullptr, soothgageId), nullptr);
    EXPECT_EQ (streams.errorLines(), std::vector<std::string> { "Soothgage could not be created: the host record is null" });

    // A null id is reported as an empty id in the warning, so it is handled like any other unknown
    // id.
    EXPECT_EQ (factory.create_plugin (&factory, host.record(), nullptr), nullptr);
    EXPECT_EQ (streams.outputLines(),
               std::vector<std::string> { "Warning: CLAP asked for plugin_id '' and the plug-in ID is 'com.marrowfen.soothgage'" });
    EXPECT_FALSE (presetFolderExistsIn (home.path));
}

TEST_F (ClapEntryTest, OffersParametersTimersAndDescriptorsButNoCapabilityExtensions)
{
    const ClapInstance plugin { module.create (host, soothgageId) };
    ASSERT_TRUE (plugin);
    // init comes before any extension lookup, as a host would do it.
    ASSERT_TRUE (plugin->init (plugin.get()));

    for (const char* id : { CLAP_EXT_PARAMS, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT })
        EXPECT_NE (plugin.extension<void> (id), nullptr) << id;

    // Only a processor with the optional capability base offers these; Soothgage's has none.
    for (const char* id : { CLAP_EXT_VOICE_INFO,
                            CLAP_EXT_PRESET_LOAD,
                            CLAP_EXT_PRESET_LOAD_COMPAT,
                            CLAP_EXT_REMOTE_CONTROLS,
                            CLAP_EXT_REMOTE_CONTROLS_COMPAT,
                            CLAP_EXT_PARAM_INDICATION,
                            CLAP_EXT_PARAM_INDICATION_COMPAT,
                            CLAP_EXT_THREAD_POOL,
                            CLAP_EXT_STATE_CONTEXT,
                            "clap.unknown" })
        EXPECT_EQ (plugin.extension<void> (id), nullptr) << id;

    // An empty log means the plug-in reported no host misbehaviour during these calls.
    EXPECT_TRUE (host.logged().empty());
}
