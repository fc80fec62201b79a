#pragma once

// A processor that can tell whether it took a state block handed to it. The framework's
// setStateInformation answers nothing, which is all a VST3 host needs; a CLAP host is owed the
// truth when a project's state was refused.
class StateBlockLoader
{
public:
    virtual ~StateBlockLoader() = default;

    // Loads the block as setStateInformation does. False when the block was refused, and then
    // nothing changed.
    virtual bool loadStateBlock (const void* data, int sizeInBytes) = 0;
};
