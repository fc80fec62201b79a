#include "StateBlock.h"

#include "ParameterIds.h"
#include "ParameterValues.h"

#include <algorithm>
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

    // The framework's XML parser (juce::XmlDocument) recurses once per level of nesting, so deep
    // nesting could exhaust the stack. This walks the text exactly as that parser does, without
    // building anything, and finds how deep the parser would go before it is allowed to run. Only
    // a faithful walk can tell: a closing tag inside an attribute value, a comment, a CDATA
    // section or the name of an entity closes nothing. It also finds the inputs on which the
    // parser itself goes wrong: a character reference in hexadecimal cut off by the end of the text
    // (the parser steps over the terminator and reads past the text), an unknown entity whose name
    // starts with '<' in element content (the parser parses such a name as markup, a recursion of
    // its own), and a processing instruction followed by text in element content (the parser
    // never ends). And it refuses attributes in base64 (see openElement).
    class ParserWalk
    {
    public:
        explicit ParserWalk (juce::String::CharPointerType text)
            : input (text)
        {
        }

        // Whether parsing the text stays within the given nesting depth and clear of the
        // parser's faults.
        bool isSafe (int maximumDepth)
        {
            // The parser gives up before any element on an empty text or a broken header.
            if (input.isEmpty() || ! skipHeader())
                return true;

            if (openElement() != Opening::withChildren)
                return ! unsafe;

            for (auto depth = 1; depth > 0 && ! unsafe;)
            {
                switch (readChild())
                {
                    case Child::opened:
                        if (++depth > maximumDepth)
                            return false;
                        break;

                    case Child::endOfChildren:
                        --depth;
                        break;

                    case Child::other:
                        break;
                }
            }

            return ! unsafe;
        }

    private:
        enum class Opening
        {
            none,            // no element: the parser returns nothing
            withoutChildren, // "/>", or an element cut short by an error
            withChildren     // ">": the parser goes one level deeper
        };

        enum class Child
        {
            other,        // text, a CDATA section or an element without children
            opened,       // an element whose children are read next
            endOfChildren // the closing tag, the end of the text or an error
        };

        using Chars = juce::CharacterFunctions;

        // The framework's table of the characters of names.
        static bool isIdentifierChar (juce::juce_wchar c) noexcept
        {
            static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

            if (static_cast<int> (c) < static_cast<int> (std::size (legalChars)) * 32)
                return (legalChars[c >> 5] & (juce::uint32 { 1 } << (c & 31))) != 0;

            return Chars::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static juce::String::CharPointerType endOfToken (juce::String::CharPointerType p) noexcept
        {
            while (isIdentifierChar (*p))
                ++p;

            return p;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        // Skips whitespace, comments and processing instructions.
        void skipWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    if (! skipPast ("-->"))
                        return;
                    continue;
                }

                if (*input == '<' && input[1] == '?')
                {
                    input += 2;
                    if (! skipPast ("?>"))
                        return;
                    continue;
                }

                return;
            }
        }

        bool skipPast (const char* end)
        {
            const auto at = input.indexOf (juce::CharPointer_ASCII (end));

            if (at < 0)
            {
                outOfData = true;
                return false;
            }

            input += at + static_cast<int> (std::strlen (end));
            return true;
        }

        bool skipHeader()
        {
            skipWhiteSpace();

            if (Chars::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto headerEnd = Chars::find (input, juce::CharPointer_ASCII ("?>"));

                if (headerEnd.isEmpty())
                    return false;

                input = headerEnd + 2;
                skipWhiteSpace();
            }

            return true;
        }

        void readEntity (bool inContent)
        {
            ++input; // the ampersand

            for (const auto* known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = static_cast<int> (std::strlen (known));

                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (known), length) == 0)
                {
                    input += length;
                    return;
                }
            }

            if (*input == '#')
            {
                ++input;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;

                    for (auto digits = 0; input[0] != ';'; ++input)
                        if (Chars::getHexDigitValue (input[0]) < 0 || ++digits > 8)
                            break;

                    // The parser steps over the character that ended the digits, even the
                    // terminator.
                    if (*input == 0)
                        unsafe = true;
                    else
                        ++input;
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    for (auto digits = 0;; ++input)
                    {
                        if (input[0] == 0)
                            return;

                        if (input[0] == ';' || ++digits > 12)
                            break;
                    }

                    ++input;
                }

                return;
            }

            const auto semicolon = input.indexOf (static_cast<juce::juce_wchar> (';'));

            if (semicolon < 0)
            {
                outOfData = true;
                return;
            }

            // An unknown entity stands for its own name, which in content the parser parses as
            // markup when it starts with '<' and is longer than that.
            if (inContent && *input == '<' && semicolon > 1)
                unsafe = true;

            input += semicolon + 1;
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData && ! unsafe)
            {
                const auto c = readNextChar();

                if (c == quote)
                    return;

                --input;

                if (c == '&')
                {
                    readEntity (false);
                    continue;
                }

                for (;; ++input)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                }
            }
        }

        // An element's start tag with its attributes, from its '<'.
        Opening openElement()
        {
            skipWhiteSpace();

            if (outOfData || *input != '<')
                return Opening::none;

            ++input;
            auto nameEnd = endOfToken (input);

            if (nameEnd == input)
            {
                skipWhiteSpace();
                nameEnd = endOfToken (input);

                if (nameEnd == input)
                    return Opening::none;
            }

            input = nameEnd;

            for (;;)
            {
                skipWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Opening::withoutChildren;
                }

                if (c == '>')
                {
                    ++input;
                    return Opening::withChildren;
                }

                if (! isIdentifierChar (c))
                    return Opening::withoutChildren;

                // The framework's value tree decodes an attribute named "base64:..." into binary
                // data of the size its value begins with, and allocates that much whatever the data
                // holds (a negative size, for one, asks for 2^64 bytes). The state holds no binary
                // data.
                if (Chars::compareUpTo (input, juce::CharPointer_ASCII ("base64:"), 7) == 0)
                {
                    unsafe = true;
                    return Opening::withoutChildren;
                }

                input = endOfToken (input);
                skipWhiteSpace();

                if (readNextChar() != '=')
                    return Opening::withoutChildren;

                skipWhiteSpace();

                if (*input != '"' && *input != '\'')
                    return Opening::withoutChildren;

                readQuotedString();

                if (unsafe)
                    return Opening::withoutChildren;
            }
        }

        // One step of reading an element's children.
        Child readChild()
        {
            const auto beforeWhiteSpace = input;
            skipWhiteSpace();

            if (outOfData)
                return Child::endOfChildren;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto closeTag = input.indexOf (static_cast<juce::juce_wchar> ('>'));

                    if (closeTag >= 0)
                        input += closeTag + 1;

                    return Child::endOfChildren;
                }

                if (input[1] == '!' && Chars::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;

                    for (;; ++input)
                    {
                        if (*input == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        if (*input == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                    }

                    return Child::other;
                }

                switch (openElement())
                {
                    case Opening::none: return Child::endOfChildren;
                    case Opening::withoutChildren: return Child::other;
                    case Opening::withChildren: return Child::opened;
                }
            }

            // Text, up to the next markup; comments inside it are skipped.
            input = beforeWhiteSpace;

            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (! skipPast ("-->"))
                            return Child::endOfChildren;
                        continue;
                    }

                    // Text that starts with a processing instruction ends before it has begun, and
                    // the parser, which skipped the instruction only to read the text, starts
                    // over at the instruction for ever.
                    if (input == beforeWhiteSpace)
                        unsafe = true;

                    return Child::other;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Child::endOfChildren;
                }

                if (c == '&')
                {
                    readEntity (true);

                    if (unsafe)
                        return Child::endOfChildren;

                    continue;
                }

                for (;; ++input)
                {
                    auto next = *input;

                    if (next == '\r' && input[1] == '\n')
                        continue;

                    if (next == '<' || next == '&')
                        break;

                    if (next == 0)
                    {
                        outOfData = true;
                        return Child::endOfChildren;
                    }
                }
            }
        }

        juce::String::CharPointerType input;
        bool outOfData = false;
        bool unsafe = false;
    };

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
    // - a parameter whose child is missing keeps its current value (the framework would reset it to
    //   its default), through a child appended with that value, in ascending ID order as the
    //   framework appends them;
    // - a value that is not a number (only a corrupted block holds one) counts as missing, so the
    //   parameter takes its default instead of a NaN that would reach the audio.
    void bindLoadedTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
    {
        static const juce::Identifier idProperty { "id" }, valueProperty { "value" }, paramType { "PARAM" };

        juce::StringArray missing;

        for (const auto* id : ParameterIds::all)
        {
            auto child = tree.getChildWithProperty (idProperty, juce::String (id));

            if (! child.isValid())
            {
                missing.add (id);
                continue;
            }

            if (const auto* value = child.getPropertyPointer (valueProperty); value != nullptr && std::isnan (static_cast<double> (*value)))
                child.setProperty (valueProperty, ParameterValues::defaultOf (*apvts.getParameter (id)), nullptr);
        }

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

    if (! ParserWalk (text.getCharPointer()).isSafe (maximumDepth))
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
