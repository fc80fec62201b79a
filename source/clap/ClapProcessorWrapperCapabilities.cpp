// What a processor deriving from the optional capability base adds: the wrapper's hooks into the
// host for it, and the CLAP extensions that only such a processor offers (voice info, preset load,
// remote controls, parameter indication).

#include "clap/ClapProcessorWrapper.h"

#include "clap/HostText.h"

#include <optional>

namespace
{
juce::Colour colourOf (const clap_color& colour)
{
    return juce::Colour (colour.red, colour.green, colour.blue, colour.alpha);
}
} // namespace

// Every hook captures the wrapper by pointer, and the first line dereferences the capability
// object, so it must exist before this runs.
void ClapProcessorWrapper::installCapabilityHooks()
{
    auto& capabilities = *processorCapabilities;

    capabilities.applyHostParamValue = [this] (const clap_event_param_value& event) { applyHostParamValue (event); };
    capabilities.findParamVariant = [this] (clap_id id) { return findParameter (id); };

    // The processor may raise this from any thread: the call is posted, and on the host's main
    // thread it is made only when the host offers the note-name extension.
    capabilities.notifyNoteNamesChanged = [this] {
        tellHostOnMainThread ([] (const clapbase::HostProxy& host) {
            if (const auto* noteName = host.usableNoteName())
            {
                host.ensureMainThread ("note_name.changed");
                noteName->changed (host.host());
            }
        });
    };

    // This follows the note-name path, but for the host's remote-controls extension.
    capabilities.notifyRemoteControlsChanged = [this] {
        tellHostOnMainThread ([] (const clapbase::HostProxy& host) {
            if (const auto* remoteControls = host.usableRemoteControls())
            {
                host.ensureMainThread ("remote_controls.changed");
                remoteControls->changed (host.host());
            }
        });
    };

    // This follows the same posted path, for the voice-info extension.
    capabilities.notifyVoiceInfoChanged = [this] {
        tellHostOnMainThread ([] (const clapbase::HostProxy& host) {
            if (const auto* voiceInfo = host.usableVoiceInfo())
            {
                host.ensureMainThread ("voice_info.changed");
                voiceInfo->changed (host.host());
            }
        });
    };

    capabilities.suggestRemoteControlsPage = [this] (uint32_t pageId) {
        // `pageId` is captured by value because the task runs later, after the hook has returned.
        tellHostOnMainThread ([pageId] (const clapbase::HostProxy& host) {
            if (const auto* remoteControls = host.usableRemoteControls())
            {
                host.ensureMainThread ("remote_controls.suggest_page");
                remoteControls->suggest_page (host.host(), pageId);
            }
        });
    };

    // Unlike the notifications, this calls the host at once rather than posting, so the caller
    // must be on the host's main thread. The UTF-8 pointer from `message` then stays valid for the
    // whole host call.
    capabilities.reportPresetLoadError =
        [this] (uint32_t kind, const char* location, const char* loadKey, int32_t errorCode, const juce::String& message) {
            const auto& host = getHostProxy();

            if (const auto* presetLoad = host.usablePresetLoad())
            {
                host.ensureMainThread ("preset_load.on_error");
                presetLoad->on_error (host.host(), kind, location, loadKey, errorCode, message.toRawUTF8());
            }
        };

    // This shares the path the wrapper takes after its own successful preset load, so the host
    // hears of a load the same way whichever side starts it.
    capabilities.reportPresetLoaded = [this] (uint32_t kind, const char* location, const char* loadKey) {
        tellHostPresetLoaded (kind, location, loadKey);
    };

    capabilities.getHostExtension = [this] (const char* id) -> const void* {
        const auto* host = getHostProxy().host();
        // If the host leaves `get_extension` null, this returns null instead of calling through a
        // null pointer.
        return host->get_extension != nullptr ? host->get_extension (host, id) : nullptr;
    };
}

// --- Voice info and preset load -----------------------------------------------------------------

bool ClapProcessorWrapper::implementsVoiceInfo() const
{
    // The extension is offered only when the processor derives from the capability base and also
    // says it supports it; a plain processor gets false.
    return processorCapabilities != nullptr && processorCapabilities->supportsVoiceInfo();
}

bool ClapProcessorWrapper::voiceInfoGet (clap_voice_info* info)
{
    return processorCapabilities != nullptr && processorCapabilities->voiceInfoGet (info);
}

bool ClapProcessorWrapper::implementsPresetLoad() const
{
    return processorCapabilities != nullptr && processorCapabilities->supportsPresetLoad();
}

bool ClapProcessorWrapper::presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey)
{
    // A failed or unsupported load returns false and tells the host nothing here; a processor can
    // report the error itself through the `reportPresetLoadError` hook.
    if (processorCapabilities == nullptr || ! processorCapabilities->presetLoadFromLocation (locationKind, location, loadKey))
        return false;

    tellHostPresetLoaded (locationKind, location, loadKey);
    return true;
}

// This calls the host directly, so it must run on the host's main thread. The location and key
// strings go to the host unchanged.
void ClapProcessorWrapper::tellHostPresetLoaded (uint32_t locationKind, const char* location, const char* loadKey)
{
    const auto& host = getHostProxy();

    if (const auto* presetLoad = host.usablePresetLoad())
    {
        host.ensureMainThread ("preset_load.loaded");
        presetLoad->loaded (host.host(), locationKind, location, loadKey);
    }
}

// --- Remote controls ----------------------------------------------------------------------------

bool ClapProcessorWrapper::implementRemoteControls() const
{
    return processorCapabilities != nullptr && processorCapabilities->supportsRemoteControls();
}

uint32_t ClapProcessorWrapper::remoteControlsPageCount()
{
    return processorCapabilities != nullptr ? processorCapabilities->remoteControlsPageCount() : 0;
}

bool ClapProcessorWrapper::remoteControlsPageGet (uint32_t index, clap_remote_controls_page* page)
{
    // Without the capability base there are no pages; `remoteControlsPageCount` already returns 0
    // in that case.
    if (processorCapabilities == nullptr)
        return false;

    juce::String sectionName, pageName;
    uint32_t pageId = 0;
    clap_extensions::clap_processor_capabilities::RemoteControlsPageParameters parameters {};

    // When the processor refuses the index, `page` is left untouched.
    if (! processorCapabilities->remoteControlsPageFill (index, sectionName, pageId, pageName, parameters))
        return false;

    copyHostText (sectionName, page->section_name);
    copyHostText (pageName, page->page_name);
    page->page_id = pageId;
    // Pages are never tied to the current preset.
    page->is_for_preset = false;

    // A slot without a parameter, or with one the processor does not list, controls nothing.
    for (size_t slot = 0; slot < parameters.size(); ++slot)
        page->param_ids[slot] = findParameterId (idByParameter, parameters[slot]).value_or (CLAP_INVALID_ID);

    return true;
}

// --- Parameter indication -----------------------------------------------------------------------

bool ClapProcessorWrapper::implementsParamIndication() const
{
    return processorCapabilities != nullptr && processorCapabilities->supportsParamIndication();
}

void ClapProcessorWrapper::paramIndicationSetMapping (clap_id id,
                                                      bool hasMapping,
                                                      const clap_color* colour,
                                                      const char* label,
                                                      const char* description)
{
    // An unknown id finds no entry, and the call becomes a no-op.
    const auto* entry = findParameter (id);

    // The hook speaks of ranged parameters only; any other kind has nothing to show it on.
    if (processorCapabilities == nullptr || entry == nullptr || entry->rangedParam == nullptr)
        return;

    // The optional keeps the converted colour alive in this frame, so the pointer handed on stays
    // valid for the whole call; a null host colour becomes a null pointer.
    const auto mappingColour = colour != nullptr ? std::optional<juce::Colour> (colourOf (*colour)) : std::nullopt;
    // The description is converted only when a label was given. With no label, both go to the
    // processor as empty strings.
    const auto hasLabel = label != nullptr;

    processorCapabilities->paramIndicationSetMapping (*entry->rangedParam,
                                                      hasMapping,
                                                      mappingColour ? &*mappingColour : nullptr,
                                                      hasLabel ? hostText (label) : juce::String(),
                                                      hasLabel ? hostText (description) : juce::String());
}

void ClapProcessorWrapper::paramIndicationSetAutomation (clap_id id, uint32_t automationState, const clap_color* colour)
{
    // This uses the same guard as the mapping call: only a known, ranged parameter of a processor
    // with the capability base is told its automation state.
    const auto* entry = findParameter (id);

    if (processorCapabilities == nullptr || entry == nullptr || entry->rangedParam == nullptr)
        return;

    const auto automationColour = colour != nullptr ? std::optional<juce::Colour> (colourOf (*colour)) : std::nullopt;
    processorCapabilities->paramIndicationSetAutomation (*entry->rangedParam,
                                                         automationState,
                                                         automationColour ? &*automationColour : nullptr);
}
