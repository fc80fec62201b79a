#pragma once

// A processor that can tell how a state block handed to it was taken. The framework's
// setStateInformation answers nothing, which is all a VST3 host needs; a CLAP host is owed the
// truth when a project's state was refused, and must read the values again when they changed.
class StateBlockLoader
{
public:
    enum class Result
    {
        loaded,   // the block's values are in place
        refused,  // refused, or memory ran out and all was put back: nothing changed
        unsettled // memory ran out part-way and again while putting things back: some values may
                  // be the block's, some not, and the processor follows them as they are
    };

    virtual ~StateBlockLoader() = default;

    // Loads the block as setStateInformation does.
    virtual Result loadStateBlock (const void* data, int sizeInBytes) = 0;
};
