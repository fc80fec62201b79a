#pragma once

// A processor that can tell how a state block handed to it was taken. The framework's
// setStateInformation answers nothing, which is all a VST3 host needs; a CLAP host is owed the
// truth when a project's state was refused, and must read the values again when they changed.
class StateBlockLoader
{
public:
    enum class Result
    {
        loaded,               // the block's values are in place
        refused,              // refused, or memory ran out and all was put back: nothing changed
        refusedButValuesMoved // not loaded, yet values may not be where they were: memory ran out
                              // part-way and again while putting things back, or changes made
                              // meanwhile on other threads were put back as well
    };

    virtual ~StateBlockLoader() = default;

    // Loads the block as setStateInformation does.
    virtual Result loadStateBlock (const void* data, int sizeInBytes) = 0;
};
