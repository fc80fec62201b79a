#pragma once

#include "clap/ClapProcessorWrapper.h"

// Holds the processor's editor inside the host's window. The wrapper makes one when the host
// creates the GUI; until then, and after the GUI is destroyed, it has none.
class ClapProcessorWrapper::EditorWrapperComponent final : public juce::Component
{
public:
    EditorWrapperComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWrapperComponent)
};
