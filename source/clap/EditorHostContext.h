#pragma once

#include "clap/HostProxy.h"
#include "clap/ParameterIdTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the editor may ask of the CLAP host: the host's own context menu for one of the processor's
// parameters, or for the plug-in as a whole. Made for each editor the wrapper creates and handed
// to it as its host context; the wrapper takes it back from the editor before deleting it.
class EditorHostContext final : public juce::AudioProcessorEditorHostContext
{
public:
    // Both are the wrapper's and outlive the context.
    EditorHostContext (const clapbase::HostProxy& host, const ParameterIdTable& idByParameter) noexcept;
    ~EditorHostContext() override;

    // A menu for this parameter (null: the whole plug-in), or none when the host offers no complete
    // context-menu extension or the parameter has no range. The host is not asked for items yet.
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (
        const juce::AudioProcessorParameter* parameter) const override;

private:
    const clapbase::HostProxy& host;
    const ParameterIdTable& idByParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorHostContext)
};
