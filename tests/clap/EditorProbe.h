#pragma once

#include "ProbeProcessor.h"

// A processor of another product with an editor of its own, for the editor window's paths that
// need to watch the editor: what it can still reach while it is being deleted.
class EditorProbe : public ProbeProcessor
{
public:
    // What the probe's editors saw; owned by the test, so it outlives processor and editors.
    struct Record
    {
        int editorsDeleted = 0;
        bool contextReachableWhileDeleted = false;
    };

    explicit EditorProbe (Record& r) : record (r) {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new Editor (*this); }

private:
    class Editor final : public juce::AudioProcessorEditor
    {
    public:
        explicit Editor (EditorProbe& p) : juce::AudioProcessorEditor (p), probe (p) { setSize (300, 200); }

        ~Editor() override
        {
            ++probe.record.editorsDeleted;
            probe.record.contextReachableWhileDeleted = getHostContext() != nullptr;
        }

    private:
        EditorProbe& probe;
    };

    Record& record;
};
