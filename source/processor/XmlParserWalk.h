#pragma once

#include <juce_core/juce_core.h>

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
class XmlParserWalk final
{
public:
    explicit XmlParserWalk (juce::String::CharPointerType text)
        : input (text)
    {
    }

    // Whether parsing the text stays within the given nesting depth and clear of the
    // parser's faults.
    bool isSafe (int maximumDepth);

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
    static bool isIdentifierChar (juce::juce_wchar c) noexcept;

    static juce::String::CharPointerType endOfToken (juce::String::CharPointerType p) noexcept;

    juce::juce_wchar readNextChar() noexcept;

    // Skips whitespace, comments and processing instructions.
    void skipWhiteSpace();

    bool skipPast (const char* end);

    bool skipHeader();

    void readEntity (bool inContent);

    void readQuotedString();

    // An element's start tag with its attributes, from its '<'.
    Opening openElement();

    // One step of reading an element's children.
    Child readChild();

    juce::String::CharPointerType input;
    bool outOfData = false;
    bool unsafe = false;
};
