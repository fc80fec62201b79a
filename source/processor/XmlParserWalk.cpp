/*
 * Reads the text the way the framework parser would, through one character pointer, building
 * nothing and tracking only nesting depth. isSafe skips the header, opens the root, then calls
 * readChild again and again. Elements opened with '>' count one level up; closing tags and dead
 * ends count one level down. Two flags are shared by all the helpers. outOfData is set wherever
 * the text ends early and makes every level wind down. unsafe marks input the parser mishandles
 * and fails isSafe. A few reads step back so that a character is read again.
 */
#include "XmlParserWalk.h"

#include <cstring>
#include <iterator>

bool XmlParserWalk::isSafe (int maximumDepth)
{
    // The parser gives up before any element on an empty text or a broken header.
    if (input.isEmpty() || ! skipHeader())
        return true;

    // A root closed by "/>" or cut short ends the walk, but its attributes may already have set
    // unsafe.
    if (openElement() != Opening::withChildren)
        return ! unsafe;

    // The root counts as depth 1. With maximumDepth 2, a root with PARAM children reaches 2 and
    // passes, while a PARAM with a child of its own would reach 3 and be refused. Once outOfData
    // is set, readChild answers endOfChildren at every level, so depth drains to 0.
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

bool XmlParserWalk::isIdentifierChar (juce::juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    // Code points below 160 (five 32-bit words) are looked up as bits: c >> 5 picks the word and c
    // & 31 the bit. Higher ones fall back to letters, digits and four punctuation marks.
    if (static_cast<int> (c) < static_cast<int> (std::size (legalChars)) * 32)
        return (legalChars[c >> 5] & (juce::uint32 { 1 } << (c & 31))) != 0;

    return Chars::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

juce::String::CharPointerType XmlParserWalk::endOfToken (juce::String::CharPointerType p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

juce::juce_wchar XmlParserWalk::readNextChar() noexcept
{
    const auto c = input.getAndAdvance();

    // At the terminator the pointer steps back onto it, so every later read sees 0 again instead
    // of running past the text.
    if (c == 0)
    {
        outOfData = true;
        --input;
    }

    return c;
}

void XmlParserWalk::skipWhiteSpace()
{
    for (;;)
    {
        input.incrementToEndOfWhitespace();

        if (input.isEmpty())
        {
            outOfData = true;
            return;
        }

        // Comments and processing instructions are skipped like whitespace, as many as follow. One
        // without an end sets outOfData through skipPast.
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

bool XmlParserWalk::skipPast (const char* end)
{
    const auto at = input.indexOf (juce::CharPointer_ASCII (end));

    // Without the marker the pointer stays where it was and the walk is out of data.
    if (at < 0)
    {
        outOfData = true;
        return false;
    }

    input += at + static_cast<int> (std::strlen (end));
    return true;
}

bool XmlParserWalk::skipHeader()
{
    skipWhiteSpace();

    if (Chars::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        const auto headerEnd = Chars::find (input, juce::CharPointer_ASCII ("?>"));

        // An unclosed XML declaration returns false, which isSafe treats as safe because no
        // element is ever read.
        if (headerEnd.isEmpty())
            return false;

        input = headerEnd + 2;
        skipWhiteSpace();
    }

    return true;
}

void XmlParserWalk::readEntity (bool inContent)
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

            // The digits end at ';', at a non-hex character, or at the ninth digit. For example,
            // "&#x41" at the very end of the text stops on the terminator, which the parser would
            // step over.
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
            // A terminator among the decimal digits just ends the entity with the pointer left on
            // it. Otherwise the walk stops at ';' or the thirteenth character and steps one past.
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

    // An unknown entity with no ';' anywhere after it leaves nothing more to read.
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

void XmlParserWalk::readQuotedString()
{
    // Whatever character opens the value, quote or not, is the one that closes it.
    const auto quote = readNextChar();

    while (! outOfData && ! unsafe)
    {
        const auto c = readNextChar();

        if (c == quote)
            return;

        // Steps back so the '&' or the first text character is read again by the branches below.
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

XmlParserWalk::Opening XmlParserWalk::openElement()
{
    skipWhiteSpace();

    if (outOfData || *input != '<')
        return Opening::none;

    ++input;
    auto nameEnd = endOfToken (input);

    // A '<' followed by whitespace still opens an element when a name comes after the whitespace.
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

        // Anything but a name, '>' or "/>" where an attribute should start ends the element as an
        // error, without children.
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

XmlParserWalk::Child XmlParserWalk::readChild()
{
    // Kept because text content begins before the whitespace: when no markup follows, the text is
    // read again from here.
    const auto beforeWhiteSpace = input;
    skipWhiteSpace();

    if (outOfData)
        return Child::endOfChildren;

    if (*input == '<')
    {
        if (input[1] == '/')
        {
            // A closing tag without '>' leaves the pointer at its '<'; either way this level ends.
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
            // No element after '<' is counted as the end of this level.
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
