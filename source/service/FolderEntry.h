#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
// The entry `name` directly inside `folder`, the name taken literally: the framework's getChildFile
// reads a leading "~" as a home folder and resolves "." and "..", so a folder named "~Old" would
// lead somewhere else. A name that is not exactly one path component (empty, ".", "..", or one
// holding a path separator) gives an empty File, and so does an empty folder.
inline juce::File entryIn (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/')
        || name.containsChar (juce::File::getSeparatorChar()))
        return {};

    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}
} // namespace Service
