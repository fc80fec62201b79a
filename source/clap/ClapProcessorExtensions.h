#pragma once

#include "clap/ClapExtensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

struct ParameterVariant;

// Optional bases through which a processor, or one of its parameters, reaches CLAP features that
// the framework's audio-processor interface has no words for. The CLAP wrapper finds them by a
// run-time type test and consults their hooks; every hook's default makes the wrapper behave as if
// the base were absent. Soothgage's own processor and parameters derive from none of them.
namespace clap_extensions
{
// Tells a processor that it is being built for CLAP, and how the host is driving it.
class clap_properties
{
public:
    clap_properties() noexcept : built_for_clap (building_clap) {}
    virtual ~clap_properties() = default;

    // Set by the CLAP factory around the processor's creation; meaningful only then.
    inline static int32_t clap_version_major = 0;
    inline static int32_t clap_version_minor = 0;
    inline static int32_t clap_version_revision = 0;
    inline static bool building_clap = false;

    // The object was created by the CLAP factory.
    const bool built_for_clap;
    // The transport of the current process call, valid during that call only.
    const clap_event_transport* host_transport = nullptr;
    // Activated and not yet deactivated; processing started and not yet stopped. Any thread.
    std::atomic<bool> host_active { false };
    std::atomic<bool> host_processing { false };
};

// Capabilities of a processor beyond the framework's interface. The callables are empty inside the
// processor's constructor; the wrapper assigns them once it exists, and they stay valid for its life.
class clap_processor_capabilities
{
public:
    virtual ~clap_processor_capabilities() = default;

    // The host creating the processor, while the CLAP factory runs createPluginFilter(); else null.
    inline static const clap_host* clapHostStatic = nullptr;

    // Applies a host parameter value as the wrapper does for its own events.
    std::function<void (const clap_event_param_value&)> applyHostParamValue;
    // The parameter of a CLAP id, or null.
    std::function<ParameterVariant*(clap_id)> findParamVariant;
    // Tell the host on its main thread (unless the plug-in is being destroyed).
    std::function<void()> notifyNoteNamesChanged;
    std::function<void()> notifyRemoteControlsChanged;
    std::function<void()> notifyVoiceInfoChanged;
    std::function<void (uint32_t pageId)> suggestRemoteControlsPage;
    // Tell the host on the calling thread. Location and load key are passed on as given (either
    // may be null, as CLAP allows).
    std::function<void (uint32_t locationKind,
                        const char* location,
                        const char* loadKey,
                        int32_t errorCode,
                        const juce::String& message)>
        reportPresetLoadError;
    std::function<void (uint32_t locationKind, const char* location, const char* loadKey)> reportPresetLoaded;
    // The host's get_extension for the id, or null.
    std::function<const void*(const char* extensionId)> getHostExtension;

    // An input audio port is main only when it is the first one and this agrees.
    virtual bool isInputMain (int busIndex) { return busIndex == 0; }

    virtual bool supportsVoiceInfo() { return false; }
    virtual bool voiceInfoGet (clap_voice_info*) { return false; }
    virtual bool supportsNoteExpressions() { return false; }

    // Events of these kinds go to handleDirectEvent instead of the wrapper's own handling.
    virtual bool supportsDirectEvent (uint16_t /*spaceId*/, uint16_t /*eventType*/) { return false; }
    virtual void handleDirectEvent (const clap_event_header*, int /*sampleOffset*/) {}

    virtual bool supportsOutboundEvents() { return false; }
    virtual void addOutboundEventsToQueue (const clap_output_events*, const juce::MidiBuffer&, int /*sampleOffset*/) {}

    virtual bool supportsDirectProcess() { return false; }
    virtual clap_process_status clap_direct_process (const clap_process*) { return CLAP_PROCESS_CONTINUE; }

    virtual bool supportsDirectParamsFlush() { return false; }
    virtual void clap_direct_paramsFlush (const clap_input_events*, const clap_output_events*) {}

    virtual bool supportsNoteDialectClap (bool /*isInput*/)
    {
        return supportsNoteExpressions() || supportsVoiceInfo() || supportsDirectProcess();
    }
    virtual bool prefersNoteDialectClap (bool isInput) { return supportsNoteDialectClap (isInput); }

    virtual bool supportsNoteName() { return false; }
    virtual uint32_t noteNameCount() { return 0; }
    virtual bool noteNameGet (uint32_t /*index*/, clap_note_name*) { return false; }

    virtual bool supportsParamIndication() { return false; }
    virtual void paramIndicationSetMapping (juce::RangedAudioParameter&,
                                            bool /*hasMapping*/,
                                            const juce::Colour* /*colour*/,
                                            const juce::String& /*label*/,
                                            const juce::String& /*description*/)
    {
    }
    virtual void paramIndicationSetAutomation (juce::RangedAudioParameter&,
                                               uint32_t /*automationState*/,
                                               const juce::Colour* /*colour*/)
    {
    }

    using RemoteControlsPageParameters = std::array<juce::AudioProcessorParameter*, CLAP_REMOTE_CONTROLS_COUNT>;

    virtual bool supportsRemoteControls() { return false; }
    virtual uint32_t remoteControlsPageCount() { return 0; }
    virtual bool remoteControlsPageFill (uint32_t /*pageIndex*/,
                                         juce::String& /*sectionName*/,
                                         uint32_t& /*pageId*/,
                                         juce::String& /*pageName*/,
                                         RemoteControlsPageParameters& /*parameters*/)
    {
        return false;
    }

    virtual bool supportsPresetLoad() { return false; }
    virtual bool presetLoadFromLocation (uint32_t /*locationKind*/, const char* /*location*/, const char* /*loadKey*/)
    {
        return false;
    }
};

// Modulation of a parameter by the host, for parameter classes that take it.
class clap_parameter_capabilities
{
public:
    virtual ~clap_parameter_capabilities() = default;

    virtual bool supportsMonophonicModulation() { return false; }
    virtual void applyMonophonicModulation (double /*amount*/) {}
    virtual bool supportsPolyphonicModulation() { return false; }
    virtual void applyPolyphonicModulation (int32_t /*noteId*/,
                                            int16_t /*portIndex*/,
                                            int16_t /*channel*/,
                                            int16_t /*key*/,
                                            double /*amount*/)
    {
    }
};
} // namespace clap_extensions
