#include "StateBlock.h"

#include "WellFormedUtf8.h"

#include <cstring>

namespace StateBlock
{
namespace
{
    // The framework's XML parser recurses once per nested element and expands DTD entities
    // recursively, so hostile text could exhaust the stack. Depth can never exceed the number of
    // element openings, which is what this counts: a '<' that starts neither a closing tag, a
    // comment or declaration ("<!") nor a processing instruction ("<?"). Counting rather than
    // tracking depth cannot be fooled by closing tags hidden in attribute values or comments.
    bool isSafeToParse (const char* text, size_t length)
    {
        static constexpr char doctype[] = "<!DOCTYPE";
        static constexpr size_t doctypeLength = sizeof (doctype) - 1;

        int openings = 0;

        for (size_t i = 0; i < length; ++i)
        {
            if (text[i] != '<')
                continue;

            if (i + doctypeLength <= length && std::memcmp (text + i, doctype, doctypeLength) == 0)
                return false;

            const auto next = i + 1 < length ? text[i + 1] : '\0';

            if (next != '/' && next != '!' && next != '?' && ++openings > maximumElements)
                return false;
        }

        return true;
    }
} // namespace

void write (const juce::XmlElement& element, juce::MemoryBlock& block)
{
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (magic));
        out.writeInt (0);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // Go back and fill in the length of the text, little-endian like the magic.
    const auto textLength = static_cast<juce::uint32> (block.getSize() - (headerSize + 1));
    auto* lengthField = static_cast<juce::uint8*> (block.getData()) + 4;

    for (int i = 0; i < 4; ++i)
        lengthField[i] = static_cast<juce::uint8> (textLength >> (8 * i));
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

    if (! isWellFormedUtf8 (bytes + headerSize, textLength) || ! isSafeToParse (chars, textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (chars, static_cast<int> (textLength)));
}
} // namespace StateBlock
