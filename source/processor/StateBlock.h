#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The binary wrapper of the state block: magic, text length, the XML text on one line, a 0 byte.
namespace StateBlock
{
inline constexpr juce::uint32 magic = 0x21324356; // the bytes "VC2!"
inline constexpr int headerSize = 8;

// Replaces the content of the block with the element written as a state block.
void write (const juce::XmlElement& element, juce::MemoryBlock& block);

// Parses a state block handed in by a host. Returns nothing for a block that must be refused:
// too small, wrong magic, a length of 0 or with its top bit set, or text that is not an XML
// document. The data is untrusted: the parse never reads outside [data, data + size), and a
// document that could exhaust the stack (a DOCTYPE with entities, or nesting deeper than
// maximumDepth) or that is not well-formed UTF-8 is refused.
std::unique_ptr<juce::XmlElement> read (const void* data, int size);

// The deepest nesting a state block may have; ours has two levels (the root and its PARAM
// children). It bounds the recursion of the XML parser and of everything that walks the tree.
inline constexpr int maximumDepth = 16;
} // namespace StateBlock
