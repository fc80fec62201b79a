#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The state block: the parameter tree as XML in a binary wrapper (magic, text length, the XML text
// on one line, a 0 byte).
namespace StateBlock
{
inline constexpr juce::uint32 magic = 0x21324356; // the bytes "VC2!"
inline constexpr int headerSize = 8;

// Written into every saved block, never into the live tree; loading ignores it.
inline const juce::Identifier schemaVersionProperty { "stateSchemaVersion" };
inline constexpr int schemaVersion = 3;

// Replaces the content of the block with the state (a copy of the parameter tree) and its schema
// version.
void save (juce::ValueTree state, juce::MemoryBlock& block);

// Reads a host's state block into a tree to replace the parameter state with. The tree is invalid
// when the block is refused (see read), its root is not the parameter tree's type (in any case) or
// an element holds an attribute twice.
// A parameter whose PARAM child is missing keeps its current value, and one whose value is not a
// number takes its default.
juce::ValueTree load (const void* data, int size, const juce::AudioProcessorValueTreeState& parameters);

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
