#include "StateBlock.h"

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

    // The framework's UTF-8 decoder trusts lead bytes: an ill-formed sequence makes its XML parser
    // step over the string's terminator and read past its buffer. Only well-formed UTF-8 (which
    // is all the framework ever writes) goes to the parser.
    bool isWellFormedUtf8 (const juce::uint8* text, size_t length)
    {
        size_t i = 0;

        while (i < length)
        {
            const auto lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            juce::uint8 low = 0x80, high = 0xbf; // the allowed range of the first continuation byte

            if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                extra = 2;
                low = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
                high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                extra = 3;
                low = lead == 0xf0 ? 0x90 : 0x80;
                high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
            }
            else
                return false;

            if (length - i <= extra || text[i + 1] < low || text[i + 1] > high)
                return false;

            for (size_t k = 2; k <= extra; ++k)
                if ((text[i + k] & 0xc0) != 0x80)
                    return false;

            i += extra + 1;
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
