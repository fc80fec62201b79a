/*
 * Tests the state block that the processor saves and loads through StateBlock: an 8-byte header (a
 * fixed four-byte magic and a little-endian length of the text), UTF-8 XML text of the apvts tree,
 * and a final zero byte. The helpers wrap arbitrary bytes in a header, so tests can set any length
 * field, drop the zero byte, or feed text that the loader must refuse. A refused block must leave
 * the saved bytes exactly as before. A loaded block must keep unknown children, attribute order
 * and presetName, clamp or default bad values, and save into a block that loads back the same.
 * Depth tests are written against StateBlock::maximumDepth, so they follow that limit.
 */
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"
#include "../support/ProcessorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace
{
// The text between the 8 header bytes and the final zero byte: the size minus 9. This assumes the
// block ends in that zero.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                   static_cast<int> (block.getSize()) - 9);
}

// A block around any bytes: magic, the given length field (the text's length by default), text, 0.
juce::MemoryBlock blockOfBytes (const std::string& bytes, std::optional<juce::uint32> lengthField = {})
{
    // writeInt writes little-endian, matching the header layout checked below. A uint32 cast to
    // int keeps the same four bytes, so length fields with the top bit set pass through unchanged.
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (StateBlock::magic));
    // The length field can be made to disagree with the text, for example 1 << 20 or 0.
    out.writeInt (static_cast<int> (lengthField.value_or (static_cast<juce::uint32> (bytes.size()))));
    out.write (bytes.data(), bytes.size());
    // The terminating zero is not counted in the length field.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockOf (const juce::String& text, std::optional<juce::uint32> lengthField = {})
{
    return blockOfBytes (text.toStdString(), lengthField);
}

float plain (PluginProcessor& processor, const char* id)
{
    // The plain value, not the normalised one.
    return processor.apvts.getRawParameterValue (id)->load();
}

void setPlain (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // Converts the plain value to normalised and notifies the host, as an edit from the host
    // would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The declaration is followed by one space. Saved text has no line breaks, so the declaration and
// the root share one line.
const juce::String header = R"(<?xml version="1.0" encoding="UTF-8"?> )";

TEST (StateBlock, FreshBlockHasTheDocumentedLayout)
{
    PluginProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // A block must be longer than the header plus the zero byte, or it holds no text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts the text only: the total size, minus 8 header bytes, minus 1 zero byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith (header + "<Parameters presetName=\"\" stateSchemaVersion=\"3\">")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The PARAM children are written sorted by ID, not in the processor's parameter order, where
    // TRACK_MODE comes first.
    const char* sortedIds[] = { "BEND_RANGE",  "BYPASS",       "DRY_GAIN",   "INPUT_GAIN", "MIDI_OUT",
                                "MPE_ENABLE",  "OUTPUT_GAIN",  "SENSITIVITY", "SYNTH_ENABLE", "SYNTH_GAIN",
                                "SYNTH_WAVE",  "TRACK_MODE",   "VELOCITY_SENS" };
    ASSERT_EQ (xml->getNumChildElements(), 13);

    for (int i = 0; i < 13; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), sortedIds[i]);
        EXPECT_TRUE (child->hasAttribute ("value"));
    }

    // Saving must not leave the schema version in the live tree.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("stateSchemaVersion"));
}

TEST (StateBlock, SavingTwiceGivesIdenticalBytesAndOverwritesTheBlock)
{
    PluginProcessor processor;
    setPlain (processor, ParameterIds::OUTPUT_GAIN, -3.3f);

    const auto first = saveState (processor);
    // Block equality compares size as well as bytes, so the 4096 zeroed bytes must shrink to the
    // saved block's own size.
    juce::MemoryBlock second (4096, true); // earlier content must not be kept
    processor.getStateInformation (second);

    EXPECT_EQ (first, second);
}

TEST (StateBlock, RoundTripRestoresEveryParameter)
{
    PluginProcessor source;
    // Every value is away from its default. BEND_RANGE 3 is the last choice index.
    const std::pair<const char*, float> values[] = { { "TRACK_MODE", 2.0f },   { "SENSITIVITY", 13.0f },
                                                     { "INPUT_GAIN", -7.5f },  { "MPE_ENABLE", 0.0f },
                                                     { "BEND_RANGE", 3.0f },   { "SYNTH_WAVE", 2.0f },
                                                     { "DRY_GAIN", -20.0f },   { "BYPASS", 1.0f } };
    for (const auto& [id, value] : values)
        setPlain (source, id, value);

    PluginProcessor destination;
    loadState (destination, saveState (source));

    for (const auto* id : ParameterIds::all)
        EXPECT_EQ (plain (destination, id), plain (source, id)) << id;

    // Equal saved bytes also show that nothing outside the parameters differs, such as presetName
    // or the schema version.
    EXPECT_EQ (saveState (destination), saveState (source));
}

// A named way to spoil a block. make receives a valid saved block and returns the spoiled one.
struct Refusal
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
};

class RefusedBlocks : public testing::TestWithParam<Refusal>
{
};

// The processor gets a non-default gain and presetName "Kept", and the source's 6 dB differs from
// both. A refusal that reset to defaults, or that took part of the block, would change the saved
// bytes.
TEST_P (RefusedBlocks, ChangeNothing)
{
    PluginProcessor source;
    setPlain (source, ParameterIds::OUTPUT_GAIN, 6.0f);
    const auto valid = saveState (source);

    PluginProcessor processor;
    setPlain (processor, ParameterIds::OUTPUT_GAIN, -9.0f);
    processor.apvts.state.setProperty ("presetName", "Kept", nullptr);
    const auto before = saveState (processor);

    const auto block = GetParam().make (valid);
    // setStateInformation returns nothing, so comparing the saved blocks is the only check.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (saveState (processor), before) << GetParam().name;
}

// The block is taken by value, so each call returns a changed copy. index must lie inside the
// block.
juce::MemoryBlock withByte (juce::MemoryBlock block, size_t index, juce::uint8 value)
{
    static_cast<juce::uint8*> (block.getData())[index] = value;
    return block;
}

// Header faults: cut to 8 bytes, empty, magic in reversed byte order, length 0, and a length with
// the top bit set (byte 7 is the length's high byte). Text faults the parser must refuse: not XML,
// a wrong root, a self-expanding entity, a cut UTF-8 sequence, a duplicated attribute, a negative
// base64 size, cut character references, a processing instruction before text, an entity name
// holding markup, and 200000 levels of nesting.
INSTANTIATE_TEST_SUITE_P (
    StateBlock,
    RefusedBlocks,
    testing::Values (
        Refusal { "eight bytes", [] (const auto& valid) { return juce::MemoryBlock (valid.getData(), 8); } },
        Refusal { "empty", [] (const auto&) { return juce::MemoryBlock(); } },
        Refusal { "big-endian magic",
                  [] (const auto& valid)
                  {
                      auto block = withByte (valid, 0, 0x21);
                      block = withByte (block, 1, 0x32);
                      block = withByte (block, 2, 0x43);
                      return withByte (block, 3, 0x56);
                  } },
        Refusal { "length 0", [] (const auto& valid) { return withByte (withByte (valid, 4, 0), 5, 0); } },
        Refusal { "length with top bit", [] (const auto& valid) { return withByte (valid, 7, 0x80); } },
        Refusal { "not XML", [] (const auto&) { return blockOf ("this is not a document"); } },
        Refusal { "root Settings",
                  [] (const auto&) { return blockOf (header + R"(<Settings><PARAM id="OUTPUT_GAIN" value="1"/></Settings>)"); } },
        Refusal { "DOCTYPE with a recursive entity",
                  [] (const auto&)
                  {
                      // The entity refers to itself twice, so expanding it would never end. The
                      // block must be refused instead.
                      return blockOf (R"(<?xml version="1.0"?><!DOCTYPE Parameters [<!ENTITY a "&a;&a;">]>)"
                                      R"(<Parameters presetName="&a;"><PARAM id="OUTPUT_GAIN" value="1"/></Parameters>)");
                  } },
        Refusal { "ill-formed UTF-8",
                  [] (const auto&)
                  {
                      // A truncated four-byte sequence as the last character of an attribute.
                      return blockOfBytes (header.toStdString() + "<Parameters presetName=\"x\xf0\">"
                                      + R"(<PARAM id="OUTPUT_GAIN" value="1"/></Parameters>)");
                  } },
        Refusal { "an attribute twice on one element",
                  [] (const auto&) { return blockOf (header + R"(<Parameters presetName="A"><PARAM id="OUTPUT_GAIN" value="1" value="2"/></Parameters>)"); } },
        Refusal { "an attribute in base64 of a negative size",
                  [] (const auto&) { return blockOf (header + R"(<Parameters base64:presetName="-3.0"><PARAM id="OUTPUT_GAIN" value="1"/></Parameters>)"); } },
        Refusal { "character reference cut off by the end of the text",
                  [] (const auto&) { return blockOf (header + R"(<Parameters presetName="x"><PARAM id="OUTPUT_GAIN" value="1"/>&#x)"); } },
        Refusal { "character reference in a value cut off by the end of the text",
                  [] (const auto&) { return blockOf (header + R"(<Parameters presetName="&#x4)"); } },
        Refusal { "processing instruction before text in an element",
                  [] (const auto&) { return blockOf (header + R"(<Parameters presetName="x"><PARAM id="OUTPUT_GAIN" value="1"/><?pi?>text</Parameters>)"); } },
        Refusal { "entity whose name is markup",
                  [] (const auto&) { return blockOf (header + R"(<Parameters presetName=""><PARAM id="OUTPUT_GAIN" value="1"/>&<a><b>;</Parameters>)"); } },
        Refusal { "nesting deep enough to exhaust the stack",
                  [] (const auto&)
                  {
                      // Each repetition opens an element whose attribute value only looks like
                      // closing tags. Nothing is closed, so the depth reaches 200000.
                      std::string text = "<Parameters>";
                      for (int i = 0; i < 200000; ++i)
                          text += R"(<a x="</a></a>">)";
                      return blockOfBytes (text);
                  } }),
    [] (const auto& testInfo)
    {
        // Test names keep only letters, digits and spaces, then spaces become underscores:
        // "big-endian magic" becomes "bigendian_magic".
        auto name = juce::String (testInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
        return name.replaceCharacter (' ', '_').toStdString();
    });

// A document with the parameters and then `extra`, inside the root.
juce::MemoryBlock blockWithExtra (const std::string& extra)
{
    // The block sets OUTPUT_GAIN to -3.0, so a load shows as -3 and a refusal leaves the default
    // 0.
    return blockOfBytes (header.toStdString() + R"(<Parameters presetName="Kept"><PARAM id="OUTPUT_GAIN" value="-3.0"/>)" + extra
                         + "</Parameters>");
}

std::string repeated (const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Unknown children are kept and written back, however many there are.
TEST (StateBlock, FlatBlockWithManyUnknownChildrenLoadsAndIsWrittenBack)
{
    // 5000 repetitions of two elements give 10000 unknown children. Saving adds back the twelve
    // PARAM children the block lacked, for 13 in all.
    PluginProcessor processor;
    loadState (processor, blockWithExtra (repeated (R"(<Unknown a="1"/><Other>text</Other>)", 5000)));

    EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), -3.0f);
    const auto xml = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 10000 + 13);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kept");
}

// The root and its PARAM children are two levels; unknown children may nest up to the limit.
TEST (StateBlock, NestingUpToTheLimitLoadsAndDeeperIsRefused)
{
    // nested(n) opens n elements, each inside the last, then closes them all.
    const auto nested = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };

    PluginProcessor processor;
    // The root is level 1, so maximumDepth - 1 levels of a inside it reach exactly maximumDepth.
    // With a limit of 8, for example, the a elements take levels 2 to 8.
    loadState (processor, blockWithExtra (nested (StateBlock::maximumDepth - 1)));
    EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), -3.0f);
    // The innermost empty element is written back as <a/>, after maximumDepth - 2 open tags.
    EXPECT_TRUE (textOf (saveState (processor)).contains (juce::String (repeated ("<a>", StateBlock::maximumDepth - 2) + "<a/>")));

    PluginProcessor refusing;
    // maximumDepth levels inside the root reach one level past the limit.
    loadState (refusing, blockWithExtra (nested (StateBlock::maximumDepth)));
    // Refused: OUTPUT_GAIN keeps its default 0 instead of the block's -3.
    EXPECT_EQ (plain (refusing, ParameterIds::OUTPUT_GAIN), 0.0f);
}

struct DisguisedCase
{
    const char* name;
    const char* opening; // an element's start with closing tags that close nothing
    const char* closing; // what ends that element
};

// Prints only the opening markup, so a failure names the case by its markup instead of by raw
// bytes.
std::ostream& operator<< (std::ostream& os, const DisguisedCase& c)
{
    return os << c.opening;
}

class DisguisedClosingTags : public testing::TestWithParam<DisguisedCase>
{
};

// Closing tags that close nothing for the parser must not count: nesting one level too deep is
// refused whatever text sits between the levels, and the same elements side by side load.
TEST_P (DisguisedClosingTags, DoNotHideTheNesting)
{
    const auto& c = GetParam();

    PluginProcessor nested;
    // maximumDepth openings inside the root go one level past the limit. This is refused only if
    // the fake closing tags inside attribute values, comments, CDATA, processing instructions or
    // entity names do not lower the count.
    loadState (nested, blockWithExtra (repeated (c.opening, StateBlock::maximumDepth) + repeated (c.closing, StateBlock::maximumDepth)));
    EXPECT_EQ (plain (nested, ParameterIds::OUTPUT_GAIN), 0.0f);

    PluginProcessor sideBySide;
    // The same elements one after another stay at depth two under the root, so the block loads.
    loadState (sideBySide, blockWithExtra (repeated (std::string (c.opening) + c.closing, StateBlock::maximumDepth)));
    EXPECT_EQ (plain (sideBySide, ParameterIds::OUTPUT_GAIN), -3.0f);
}

INSTANTIATE_TEST_SUITE_P (StateBlock,
                          DisguisedClosingTags,
                          testing::Values (DisguisedCase { "InAnAttributeValue", R"(<a x="</a></a>">)", "</a>" },
                                           DisguisedCase { "InAComment", "<a><!-- </a></a> -->", "</a>" },
                                           DisguisedCase { "InACdataSection", "<a><![CDATA[</a></a>]]>", "</a>" },
                                           DisguisedCase { "InAProcessingInstruction", "<a><? </a></a> ?>", "</a>" },
                                           DisguisedCase { "InAnEntityName", "<a>&x </a></a>;", "</a>" },
                                           DisguisedCase { "InAnEntityNameInAValue", R"(<a x="&y </a></a>;">)", "</a>" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Three leniencies: a length field far beyond the text, no final zero byte, and a lower-case root.
TEST (StateBlock, AcceptsLongLengthFieldMissingZeroByteAndLowerCaseRoot)
{
    const auto document = header + R"(<parameters presetName="Lower"><PARAM id="OUTPUT_GAIN" value="4.5"/></parameters>)";

    {
        PluginProcessor processor;
        loadState (processor, blockOf (document, 1u << 20));
        EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), 4.5f);
    }
    {
        PluginProcessor processor;
        auto block = blockOf (document);
        // Drops the final zero byte.
        block.setSize (block.getSize() - 1);
        loadState (processor, block);
        EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), 4.5f);
        EXPECT_EQ (processor.apvts.state["presetName"].toString(), "Lower");
    }
}

TEST (StateBlock, SchemaVersionTakesNoPartAndIsRewrittenAsThree)
{
    // A version of 1, no version, and a version of 3 all load the same value and all save as 3.
    for (const auto* version : { R"( stateSchemaVersion="1")", "", R"( stateSchemaVersion="3")" })
    {
        PluginProcessor processor;
        loadState (processor,
                   blockOf (header + "<Parameters presetName=\"\"" + version
                            + R"(><PARAM id="SENSITIVITY" value="12.0"/></Parameters>)"));

        EXPECT_EQ (plain (processor, ParameterIds::SENSITIVITY), 12.0f) << version;
        EXPECT_TRUE (textOf (saveState (processor)).contains ("stateSchemaVersion=\"3\"")) << version;
    }
}

TEST (StateBlock, MissingParamChildKeepsTheValueAndIsWrittenAgain)
{
    PluginProcessor processor;
    setPlain (processor, ParameterIds::OUTPUT_GAIN, -12.0f);

    // Only SENSITIVITY is given. OUTPUT_GAIN keeps the -12 set before the load instead of
    // returning to its default, and the save still writes all 13 PARAM children.
    loadState (processor,
               blockOf (header + R"(<Parameters presetName=""><PARAM id="SENSITIVITY" value="30.0"/></Parameters>)"));

    EXPECT_EQ (plain (processor, ParameterIds::SENSITIVITY), 30.0f);
    EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), -12.0f);

    const auto xml = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (xml, nullptr);
    const auto* child = xml->getChildByAttribute ("id", "OUTPUT_GAIN");
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getDoubleAttribute ("value"), -12.0);
    EXPECT_EQ (xml->getNumChildElements(), 13);
}

TEST (StateBlock, LoadedDocumentKeepsItsOrderExtrasAndPresetName)
{
    PluginProcessor processor;
    loadState (processor,
               blockOf (header
                        + R"(<Parameters stateSchemaVersion="2" presetName="Warm Bass" currentCategory="Bass" extra="x">)"
                          R"(<PARAM id="TRACK_MODE" value="0.0"/><Unknown id="SOMETHING" value="1"/></Parameters>)"));

    const auto text = textOf (saveState (processor));
    // stateSchemaVersion keeps its place as the first attribute with the value 3. The other
    // attributes keep their order, and the unknown attribute and element survive.
    EXPECT_TRUE (text.contains (R"(<Parameters stateSchemaVersion="3" presetName="Warm Bass" currentCategory="Bass" extra="x">)"))
        << text;
    EXPECT_TRUE (text.contains (R"(<PARAM id="TRACK_MODE" value="0.0"/><Unknown id="SOMETHING" value="1"/>)")) << text;
    EXPECT_EQ (processor.readParameters().trackMode, 0);
}

// Blocks saved by this processor, kept as the fuzzer's seeds: each loads and saves back byte for
// byte, so a change of the block's format shows here, and the seeds stay real blocks.
TEST (StateBlock, SavedBlocksLoadAndSaveBackUnchanged)
{
    // Only .bin files directly in that directory are read, not those in subdirectories. An empty
    // directory fails the test instead of passing it with nothing checked.
    const auto seeds = juce::File (SOOTHGAGE_STATE_SEEDS_DIR).findChildFiles (juce::File::findFiles, false, "*.bin");
    ASSERT_FALSE (seeds.isEmpty());

    for (const auto& seed : seeds)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (seed.loadFileAsData (block));

        PluginProcessor processor;
        loadState (processor, block);
        // Byte-for-byte equality, so any change in formatting or ordering fails here.
        EXPECT_EQ (saveState (processor), block) << seed.getFileName();
    }
}

// Host state is untrusted. Feed many truncated and corrupted copies of real blocks: each must be
// loaded or refused without harm, leaving every parameter finite and in range and the processor
// able to save a block that loads back to the same state.
TEST (StateBlock, CorruptedAndTruncatedBlocksAreLoadedOrRefusedWithoutHarm)
{
    PluginProcessor source;
    setPlain (source, ParameterIds::SYNTH_GAIN, 1.5f);
    // A preset name with multi-byte UTF-8 characters, so corruptions can land inside a multi-byte
    // sequence.
    source.apvts.state.setProperty ("presetName", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn \xe2\x99\xaa")), nullptr);
    const auto valid = saveState (source);

    // A fixed seed makes the 3000 iterations repeat exactly.
    std::mt19937 random (20261212);
    // below(n) is uniform over 0 to n - 1 and needs n > 0.
    auto below = [&] (size_t n) { return static_cast<size_t> (std::uniform_int_distribution<size_t> (0, n - 1) (random)); };

    // One processor serves every iteration, so each corrupted block meets whatever state the
    // previous one left.
    PluginProcessor processor;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock block (valid);
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        // The five kinds of corruption take turns by iteration number.
        switch (iteration % 5)
        {
            case 0: // truncation anywhere, with the length field left claiming more
                // below(size + 1) gives 0 to size, so both the empty block and the uncut block
                // occur.
                block.setSize (below (valid.getSize() + 1));
                break;
            case 1: // a handful of random bytes anywhere, the header included
                // Overwrites 1 to 8 random positions. The same position may be hit more than once.
                for (int flips = 1 + static_cast<int> (below (8)); --flips >= 0;)
                    bytes[below (block.getSize())] = static_cast<juce::uint8> (below (256));
                break;
            case 2: // a random length field
                for (int i = 4; i < 8; ++i)
                    bytes[i] = static_cast<juce::uint8> (below (256));
                break;
            case 3: // high bytes (broken UTF-8 lead bytes) into the text, then truncate there
            {
                // at lies between 8 and the last byte, so it always falls in the text. The values
                // 0xf0 to 0xff start a four-byte sequence, and the block ends right after that
                // byte.
                const auto at = 8 + below (block.getSize() - 8);
                bytes[at] = static_cast<juce::uint8> (0xf0 | below (16));
                block.setSize (at + 1);
                break;
            }
            default: // random garbage after a valid header
            {
                // 8 to 71 bytes. The first 8 bytes keep the valid header, whose length field still
                // claims the original size. setSize may move the data, so the pointer is fetched
                // again.
                block.setSize (8 + below (64));
                bytes = static_cast<juce::uint8*> (block.getData());
                for (size_t i = 8; i < block.getSize(); ++i)
                    bytes[i] = static_cast<juce::uint8> (below (256));
                break;
            }
        }

        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            // Stops at the first bad parameter and reports the iteration and the parameter's name.
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << "iteration " << iteration << ", " << parameter->getName (64);
        }
    }

    // Whatever state the last corruption left must save a block that reloads to the same bytes.
    const auto after = saveState (processor);
    PluginProcessor reloaded;
    loadState (reloaded, after);
    EXPECT_EQ (saveState (reloaded), after);
}

TEST (StateBlock, NonFiniteValuesNeverReachAParameter)
{
    PluginProcessor processor;
    loadState (processor,
               blockOf (header
                        + R"(<Parameters presetName=""><PARAM id="OUTPUT_GAIN" value="nan"/>)"
                          R"(<PARAM id="INPUT_GAIN" value="inf"/><PARAM id="TRACK_MODE" value="-inf"/></Parameters>)"));

    for (const auto* id : { ParameterIds::OUTPUT_GAIN, ParameterIds::INPUT_GAIN, ParameterIds::TRACK_MODE })
        EXPECT_TRUE (std::isfinite (plain (processor, id))) << id;

    // A NaN counts as a missing value: the default. Infinities are clamped to the range.
    EXPECT_EQ (plain (processor, ParameterIds::OUTPUT_GAIN), 0.0f);
    // +inf clamps INPUT_GAIN to its range end of 24, and -inf clamps TRACK_MODE to 0. NaN gives
    // OUTPUT_GAIN its default of 0.
    EXPECT_EQ (plain (processor, ParameterIds::INPUT_GAIN), 24.0f);
    EXPECT_EQ (plain (processor, ParameterIds::TRACK_MODE), 0.0f);

    // The framework binds a parameter to the last child with its ID, of whatever type.
    setPlain (processor, ParameterIds::DRY_GAIN, 3.0f);
    loadState (processor, blockOf (header + R"(<Parameters presetName=""><PARAM id="DRY_GAIN" value="-12.0"/>)"
                                            R"(<Other id="DRY_GAIN" value="nan"/></Parameters>)"));
    // The later Other child with NaN wins over the PARAM child's -12. NaN counts as missing, so
    // DRY_GAIN goes from the 3 set before to its default of -48 rather than keeping 3, unlike an
    // absent child.
    EXPECT_EQ (plain (processor, ParameterIds::DRY_GAIN), -48.0f);

    // An exponent that would overflow the framework's reader of numbers counts as missing too.
    setPlain (processor, ParameterIds::SYNTH_GAIN, 3.0f);
    loadState (processor, blockOf (header + R"(<Parameters presetName=""><PARAM id="SYNTH_GAIN" value="1e4000000000"/></Parameters>)"));
    // SYNTH_GAIN goes from 3 to its default of -6, which shows that the overflowing exponent was
    // treated as missing rather than clamped.
    EXPECT_EQ (plain (processor, ParameterIds::SYNTH_GAIN), -6.0f);
}
} // namespace
