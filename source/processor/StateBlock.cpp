#include "StateBlock.h"

#include "ParameterIds.h"
#include "ParameterText.h"
#include "ParameterValues.h"
#include "WellFormedUtf8.h"
#include "XmlParserWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace StateBlock
{
namespace
{
    // A DOCTYPE lets the framework's XML parser expand entities recursively: never parsed.
    bool containsDoctype (const char* text, size_t length)
    {
        static constexpr char doctype[] = "<!DOCTYPE";
        static constexpr size_t doctypeLength = sizeof (doctype) - 1;

        for (size_t i = 0; i + doctypeLength <= length; ++i)
            if (text[i] == '<' && std::memcmp (text + i, doctype, doctypeLength) == 0)
                return true;

        return false;
    }

    // XML allows an attribute once per element. The framework's parser keeps a repeated one, its
    // value tree then answers with the first and writes the last, so a block with repeats would
    // not load back as it was loaded.
    bool repeatsAProperty (const juce::ValueTree& tree)
    {
        std::vector<const void*> names; // identifiers are pooled: one name, one address
        names.reserve (static_cast<size_t> (tree.getNumProperties()));

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto& child : tree)
            if (repeatsAProperty (child))
                return true;

        return false;
    }

    // Makes a loaded tree bind to the parameters the way the state block promises:
    // - a parameter without a child keeps its current value (the framework would reset it to its
    //   default), through a child appended with that value, in ascending ID order as the
    //   framework appends them;
    // - a value that is not a number (only a corrupted block holds one) counts as missing, so the
    //   parameter takes its default instead of a NaN that would reach the audio; so does one that
    //   the framework cannot read (an overlong exponent). Every child with a parameter's ID is
    //   looked at: the framework binds each parameter to the last of them.
    void bindLoadedTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
    {
        static const juce::Identifier idProperty { "id" }, valueProperty { "value" }, paramType { "PARAM" };

        std::array<bool, std::size (ParameterIds::all)> found {};

        for (auto child : tree)
        {
            const auto* idValue = child.getPropertyPointer (idProperty);

            if (idValue == nullptr)
                continue;

            const auto id = idValue->toString();
            const auto known = std::find_if (std::begin (ParameterIds::all), std::end (ParameterIds::all), [&] (const char* k) { return id == k; });

            if (known == std::end (ParameterIds::all))
                continue;

            found[static_cast<size_t> (known - std::begin (ParameterIds::all))] = true;
            const auto* value = child.getPropertyPointer (valueProperty);

            if (value != nullptr && (ParameterText::hasOverlongExponent (value->toString()) || std::isnan (static_cast<double> (*value))))
                child.setProperty (valueProperty, ParameterValues::defaultOf (*apvts.getParameter (*known)), nullptr);
        }

        juce::StringArray missing;

        for (size_t k = 0; k < found.size(); ++k)
            if (! found[k])
                missing.add (ParameterIds::all[k]);

        missing.sort (false);

        for (const auto& id : missing)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, ParameterValues::currentOf (apvts, id.toRawUTF8()), nullptr);
            tree.appendChild (child, nullptr);
        }
    }
} // namespace

void write (const juce::XmlElement& element, juce::MemoryBlock& block)
{
    {
        // Written into memory of its own, then copied into a new block that takes the place of the
        // caller's: a stream over the caller's block would trim it in its destructor, where running
        // out of memory ends the program, and a block that fails to grow loses its content.
        juce::MemoryOutputStream out;
        out.writeInt (static_cast<int> (magic));
        out.writeInt (0);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);

        juce::MemoryBlock written (out.getData(), out.getDataSize());
        block.swapWith (written);
    }

    // Go back and fill in the length of the text, little-endian like the magic.
    const auto textLength = static_cast<juce::uint32> (block.getSize() - (headerSize + 1));
    auto* lengthField = static_cast<juce::uint8*> (block.getData()) + 4;

    for (int i = 0; i < 4; ++i)
        lengthField[i] = static_cast<juce::uint8> (textLength >> (8 * i));
}

void save (juce::ValueTree state, juce::MemoryBlock& block)
{
    state.setProperty (schemaVersionProperty, schemaVersion, nullptr);

    if (const auto xml = state.createXml())
        write (*xml, block);
}

std::unique_ptr<juce::XmlElement> read (const void* data, int size)
{
    if (data == nullptr || size <= headerSize)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    // The text ends at the length field, the end of the data or a 0 byte, whichever comes first.
    const auto available = static_cast<size_t> (juce::jmin (size - headerSize, length));
    const auto* terminator = std::memchr (bytes + headerSize, 0, available);
    const auto textLength = terminator != nullptr ? static_cast<size_t> (static_cast<const juce::uint8*> (terminator) - (bytes + headerSize))
                                                  : available;

    const auto* chars = reinterpret_cast<const char*> (bytes + headerSize);

    if (! isWellFormedUtf8 (bytes + headerSize, textLength) || containsDoctype (chars, textLength))
        return {};

    const auto text = juce::String::fromUTF8 (chars, static_cast<int> (textLength));

    if (! XmlParserWalk (text.getCharPointer()).isSafe (maximumDepth))
        return {};

    return juce::parseXML (text);
}

juce::ValueTree load (const void* data, int size, const juce::AudioProcessorValueTreeState& parameters)
{
    const auto xml = read (data, size);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (repeatsAProperty (tree))
        return {};

    bindLoadedTree (tree, parameters);
    return tree;
}
} // namespace StateBlock
