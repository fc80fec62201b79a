#pragma once

#include "TemporaryHome.h"

#include <juce_core/juce_core.h>

// A temporary HOME of its own for one test case (see TemporaryHome.h), as the framework's folder.
class ScratchHome final
{
    const TemporaryHome home; // made first: the folder below names it

public:
    ScratchHome() = default;

    const juce::File folder { home.path };

private:
    JUCE_DECLARE_NON_COPYABLE (ScratchHome)
};
