#pragma once

#include "clap/ClapProcessorWrapper.h"
#include "clap/EditorHostContext.h"

// Holds the processor's editor inside the host's window and keeps three sizes in step: the host's
// window, the holder and the editor. The editor is scaled by a transform, so its own bounds stay in
// unscaled units while the holder and the host measure in scaled pixels.
//
// Two flags break the feedback between holder and editor: while the holder sets the editor's
// bounds it ignores the editor's bounds notifications, and while it takes its size from the editor
// and asks the host for it (a host may answer with set_size from inside the request) its own
// resized does nothing.
class ClapProcessorWrapper::EditorWrapperComponent final : public juce::Component
{
public:
    explicit EditorWrapperComponent (ClapProcessorWrapper& owner);
    // Takes the host context back from the editor before deleting either.
    ~EditorWrapperComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // Takes ownership of the processor's new editor (null: none), at the wrapper's scale, and
    // takes the editor's size.
    void adoptEditor (juce::AudioProcessorEditor* newEditor);
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    // Rescales the editor, keeping its unscaled size, and asks the host for the new window size.
    void applyScale (float scale);

    // The nearest size to this one that the editor accepts, at the wrapper's scale; false when the
    // editor cannot be resized.
    bool adjustSize (uint32_t& width, uint32_t& height) const;

private:
    // The editor's bounds in the holder's coordinates (scaled pixels).
    juce::Rectangle<int> editorExtent() const;
    // Asks the host for a window of the editor's new extent and takes that size.
    void followEditor (juce::Rectangle<int> extent);

    const clapbase::HostProxy& host;
    ClapProcessorWrapper& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorHostContext> hostContext;
    juce::Rectangle<int> lastEditorBounds;
    bool settingEditorBounds = false;
    bool requestingHostResize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWrapperComponent)
};
