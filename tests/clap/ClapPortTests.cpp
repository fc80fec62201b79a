// The ports of the built Soothgage.clap as a host reads them: one stereo input and output, paired in
// place, one note output speaking MIDI, no note input and no note names.

#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Loads the built plugin binary, creates and initializes one instance per test through a fake
// host, and reads what the instance reports through its extensions: which extension ids it
// answers, its two audio ports, and its note ports and note names. Each info record is filled with
// a non-zero byte pattern before the query, and name fields are compared across their full width,
// so an unwritten field or stray bytes after a name's end fail the test.
class ClapPortTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp ends the test before its body runs, so every test below can use
    // the instance without checking it again.
    void SetUp() override { ASSERT_TRUE (plugin && plugin->init (plugin.get())); }

    // A name field holding the text and zero bytes to its end.
    static bool holdsOnly (const char (&field)[CLAP_NAME_SIZE], const std::string& text)
    {
        // Zero-initialized, so every byte after the copied text is zero; the text must fit in
        // CLAP_NAME_SIZE bytes. All CLAP_NAME_SIZE bytes are compared, not just up to the first
        // zero, so leftovers behind the terminator also fail.
        char expected[CLAP_NAME_SIZE] {};
        std::memcpy (expected, text.data(), text.size());
        return std::memcmp (field, expected, CLAP_NAME_SIZE) == 0;
    }

    // Members are built in declaration order, so the module and the host exist before the instance
    // created from them, and the instance is destroyed first.
    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
    ClapInstance plugin { module.create (host, soothgageId) };
};
} // namespace

TEST_F (ClapPortTest, OffersTheExtensionsOfProcessingStateAndPortsButNoPortConfigurations)
{
    for (const char* id : { CLAP_EXT_AUDIO_PORTS,
                            CLAP_EXT_NOTE_PORTS,
                            CLAP_EXT_NOTE_NAME,
                            CLAP_EXT_STATE,
                            CLAP_EXT_LATENCY,
                            CLAP_EXT_TAIL,
                            CLAP_EXT_RENDER,
                            CLAP_EXT_TRACK_INFO,
                            CLAP_EXT_TRACK_INFO_COMPAT })
        EXPECT_NE (plugin.extension<void> (id), nullptr) << id;

    for (const char* id : { CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_AUDIO_PORTS_ACTIVATION, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, CLAP_EXT_SURROUND })
        EXPECT_EQ (plugin.extension<void> (id), nullptr) << id;
}

TEST_F (ClapPortTest, OneStereoMainInputAndOutputPairedInPlace)
{
    const auto& ports = *plugin.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_EQ (ports.count (plugin.get(), true), 1u);
    ASSERT_EQ (ports.count (plugin.get(), false), 1u);

    struct Expected
    {
        bool isInput;
        clap_id id;
        const char* name;
        clap_id pair;
    };

    // The two ports name each other as in-place pairs: input 32768 points at output 1, and output
    // 1 points back at input 32768.
    for (const auto& e : { Expected { true, 32768, "Input", 1 }, Expected { false, 1, "Output", 32768 } })
    {
        SCOPED_TRACE (e.name);
        clap_audio_port_info info;
        // The 0xAA pattern makes any field the plugin does not write show up as garbage instead of
        // passing as zero.
        std::memset (&info, 0xAA, sizeof (info));
        ASSERT_TRUE (ports.get (plugin.get(), 0, e.isInput, &info));
        EXPECT_EQ (info.id, e.id);
        EXPECT_TRUE (holdsOnly (info.name, e.name));
        EXPECT_EQ (info.flags, static_cast<uint32_t> (CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_EQ (info.channel_count, 2u);
        ASSERT_NE (info.port_type, nullptr);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_EQ (info.in_place_pair, e.pair);
    }

    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapPortTest, OneNoteOutputSpeakingMidiAndNoNoteInputOrNoteNames)
{
    const auto& notePorts = *plugin.extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ (notePorts.count (plugin.get(), true), 0u);
    ASSERT_EQ (notePorts.count (plugin.get(), false), 1u);

    clap_note_port_info info;
    std::memset (&info, 0xAA, sizeof (info));
    ASSERT_TRUE (notePorts.get (plugin.get(), 0, false, &info));
    EXPECT_EQ (info.id, 4u);
    EXPECT_EQ (info.supported_dialects, static_cast<uint32_t> (CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (info.preferred_dialect, static_cast<uint32_t> (CLAP_NOTE_DIALECT_MIDI));
    EXPECT_TRUE (holdsOnly (info.name, "JUCE Note Output"));

    const auto& noteNames = *plugin.extension<clap_plugin_note_name> (CLAP_EXT_NOTE_NAME);
    EXPECT_EQ (noteNames.count (plugin.get()), 0u);
    clap_note_name name {};
    // With a count of zero, asking for entry 0 must fail rather than fill the record.
    EXPECT_FALSE (noteNames.get (plugin.get(), 0, &name));
}
