/*
 * Answers the editor's request for a context menu in three steps. It checks that the host offers
 * the extension, turns the parameter into a CLAP target, and returns an EditorContextMenu, which
 * asks the host for items only when a menu is wanted.
 */
#include "clap/EditorHostContext.h"

#include "clap/EditorContextMenu.h"

EditorHostContext::EditorHostContext (const clapbase::HostProxy& hostProxy, const ParameterIdTable& ids) noexcept
    : host (hostProxy), idByParameter (ids)
{
}

EditorHostContext::~EditorHostContext() = default;

std::unique_ptr<juce::HostProvidedContextMenu> EditorHostContext::getContextMenuForParameter (
    const juce::AudioProcessorParameter* parameter) const
{
    // Absent: silently no menu; incomplete: reported by the proxy, and no menu.
    if (host.usableContextMenu() == nullptr)
        return {};

    clap_context_menu_target target { CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL, 0 };

    if (parameter != nullptr)
    {
        if (dynamic_cast<const juce::RangedAudioParameter*> (parameter) == nullptr)
        {
            host.log (CLAP_LOG_PLUGIN_MISBEHAVING,
                      "No host context menu for the parameter \"" + parameter->getName (1024).toStdString()
                          + "\": it has no range");
            return {};
        }

        // A ranged parameter missing from the table still gets a menu, targeting id 0.
        target = { CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, findParameterId (idByParameter, parameter).value_or (0) };
    }

    return std::make_unique<EditorContextMenu> (host, target);
}
