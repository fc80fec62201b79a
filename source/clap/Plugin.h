#pragma once

#include "clap/HostProxy.h"

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>

namespace clapbase
{
// The base through which the CLAP plug-in meets its host. It owns the clap_plugin record handed to
// the host and turns every call the host makes through it, or through one of the extension tables
// it offers, into a call of a virtual operation below. Around each call it checks the host's side
// of the calling contract (record intact, init first, right thread, active or processing, sound
// arguments) and reports every breach; most calls then go on, and the listed refusals end the call
// with a fixed result. No exception escapes into the host: it is reported and the call refused.
//
// A subclass overrides the operations it implements; each default answers "not supported".
class Plugin
{
public:
    Plugin (const clap_plugin_descriptor* descriptor, const clap_host* host);
    virtual ~Plugin();

    // The record the host holds; its address is the instance handle. The host frees the object
    // only through the record's destroy.
    const clap_plugin* clapPlugin() const noexcept { return &pluginRecord; }

    // A task for the main thread that already holds the memory of its place in the queue, so that
    // posting it allocates nothing: a caller that must not fail once it has changed something makes
    // the task before the change and posts it after.
    class MainThreadTask
    {
    public:
        explicit MainThreadTask (std::function<void()> task) { node.push_back (std::move (task)); }

    private:
        friend class Plugin;
        std::list<std::function<void()>> node;
    };

    // Runs the task at once when called on the host's main thread, and otherwise queues it and asks
    // the host for an on_main_thread callback (also when the thread cannot be tested). Any thread.
    void runOnMainThread (MainThreadTask&& task);
    void runOnMainThread (std::function<void()> task) { runOnMainThread (MainThreadTask (std::move (task))); }

    // Runs the queued tasks one at a time, oldest first, without holding the queue's lock, so a task
    // may queue more. Refuses (and reports) when the host says this is not the main thread.
    void runCallbacksOnMainThread();

protected:
    // --- Lifecycle ------------------------------------------------------------------------------
    virtual bool init() { return true; }
    virtual bool activate (double /*sampleRate*/, uint32_t /*minFrames*/, uint32_t /*maxFrames*/) { return true; }
    virtual void deactivate() {}
    virtual bool startProcessing() { return true; }
    virtual void stopProcessing() {}
    virtual clap_process_status process (const clap_process*) { return CLAP_PROCESS_SLEEP; }
    virtual void reset() {}
    virtual void onMainThread() {}

    // --- Extension lookup: asked before the base's own tables -----------------------------------
    virtual const void* extension (const char* /*id*/) { return nullptr; }
    virtual bool enableDraftExtensions() const { return false; }

    // --- Latency, tail, render, thread pool -----------------------------------------------------
    virtual bool implementsLatency() const { return false; }
    virtual uint32_t latencyGet() { return 0; }
    virtual bool implementsTail() const { return false; }
    virtual uint32_t tailGet() { return 0; }
    virtual bool implementsRender() const { return false; }
    virtual bool renderHasHardRealtimeRequirement() { return false; }
    virtual bool renderSetMode (clap_plugin_render_mode) { return false; }
    virtual bool implementsThreadPool() const { return false; }
    virtual void threadPoolExec (uint32_t /*taskIndex*/) {}

    // --- State and presets ----------------------------------------------------------------------
    virtual bool implementsState() const { return false; }
    virtual bool stateSave (const clap_ostream*) { return false; }
    virtual bool stateLoad (const clap_istream*) { return false; }
    virtual bool implementsStateContext() const { return false; }
    virtual bool stateContextSave (const clap_ostream* stream, uint32_t /*contextType*/) { return stateSave (stream); }
    virtual bool stateContextLoad (const clap_istream* stream, uint32_t /*contextType*/) { return stateLoad (stream); }
    virtual bool implementsPresetLoad() const { return false; }
    virtual bool presetLoadFromLocation (uint32_t /*locationKind*/, const char* /*location*/, const char* /*loadKey*/)
    {
        return false;
    }

    // --- Track info -----------------------------------------------------------------------------
    virtual bool implementsTrackInfo() const { return false; }
    virtual void trackInfoChanged() {}

    // --- Audio ports ----------------------------------------------------------------------------
    virtual bool implementsAudioPorts() const { return false; }
    virtual uint32_t audioPortsCount (bool /*isInput*/) { return 0; }
    virtual bool audioPortsInfo (uint32_t /*index*/, bool /*isInput*/, clap_audio_port_info*) { return false; }
    virtual bool implementsAudioPortsConfig() const { return false; }
    virtual uint32_t audioPortsConfigCount() { return 0; }
    virtual bool audioPortsGetConfig (uint32_t /*index*/, clap_audio_ports_config*) { return false; }
    virtual bool audioPortsSetConfig (clap_id /*configId*/) { return false; }
    virtual bool implementsAudioPortsActivation() const { return false; }
    virtual bool audioPortsActivationCanActivateWhileProcessing() { return false; }
    virtual bool audioPortsActivationSetActive (bool /*isInput*/,
                                                uint32_t /*portIndex*/,
                                                bool /*isActive*/,
                                                uint32_t /*sampleSize*/)
    {
        return false;
    }
    virtual bool implementsConfigurableAudioPorts() const { return false; }
    virtual bool configurableAudioPortsCanApplyConfiguration (const clap_audio_port_configuration_request*,
                                                              uint32_t /*count*/)
    {
        return false;
    }
    virtual bool configurableAudioPortsApplyConfiguration (const clap_audio_port_configuration_request*,
                                                           uint32_t /*count*/)
    {
        return false;
    }
    virtual bool implementsSurround() const { return false; }
    virtual bool isChannelMaskSupported (uint64_t /*mask*/) { return false; }
    virtual uint32_t getChannelMap (bool /*isInput*/, uint32_t /*portIndex*/, uint8_t* /*map*/, uint32_t /*capacity*/)
    {
        return 0;
    }

    // --- Parameters -----------------------------------------------------------------------------
    virtual bool implementsParams() const { return false; }
    virtual uint32_t paramsCount() { return 0; }
    virtual bool paramsInfo (uint32_t /*index*/, clap_param_info*) { return false; }
    virtual bool paramsValue (clap_id, double* /*value*/) { return false; }
    virtual bool paramsValueToText (clap_id, double /*value*/, char* /*display*/, uint32_t /*size*/) { return false; }
    virtual bool paramsTextToValue (clap_id, const char* /*display*/, double* /*value*/) { return false; }
    virtual void paramsFlush (const clap_input_events*, const clap_output_events*) {}
    // Walk the parameters through the params get_info callback (with its checks); main thread.
    virtual int32_t getParamIndexForParamId (clap_id paramId);
    virtual bool isValidParamId (clap_id paramId);
    virtual bool getParamInfoForParamId (clap_id paramId, clap_param_info* info);
    virtual bool implementsParamIndication() const { return false; }
    virtual void paramIndicationSetMapping (clap_id,
                                            bool /*hasMapping*/,
                                            const clap_color*,
                                            const char* /*label*/,
                                            const char* /*description*/)
    {
    }
    virtual void paramIndicationSetAutomation (clap_id, uint32_t /*automationState*/, const clap_color*) {}
    virtual bool implementRemoteControls() const { return false; }
    virtual uint32_t remoteControlsPageCount() { return 0; }
    virtual bool remoteControlsPageGet (uint32_t /*index*/, clap_remote_controls_page*) { return false; }

    // --- Notes ----------------------------------------------------------------------------------
    virtual bool implementsNotePorts() const { return false; }
    virtual uint32_t notePortsCount (bool /*isInput*/) { return 0; }
    virtual bool notePortsInfo (uint32_t /*index*/, bool /*isInput*/, clap_note_port_info*) { return false; }
    virtual bool implementsNoteName() const { return false; }
    virtual uint32_t noteNameCount() { return 0; }
    virtual bool noteNameGet (uint32_t /*index*/, clap_note_name*) { return false; }

    // --- Timers and file descriptors ------------------------------------------------------------
    virtual bool implementsTimerSupport() const { return false; }
    virtual void onTimer (clap_id /*timerId*/) {}
    virtual bool implementsPosixFdSupport() const { return false; }
    virtual void onPosixFd (int /*fd*/, clap_posix_fd_flags) {}

    // --- GUI ------------------------------------------------------------------------------------
    virtual bool implementsGui() const { return false; }
    virtual bool guiIsApiSupported (const char* /*api*/, bool /*isFloating*/) { return false; }
    virtual bool guiGetPreferredApi (const char** /*api*/, bool* /*isFloating*/) { return false; }
    virtual bool guiCreate (const char* /*api*/, bool /*isFloating*/) { return false; }
    virtual void guiDestroy() {}
    virtual bool guiSetScale (double /*scale*/) { return false; }
    virtual bool guiShow() { return false; }
    virtual bool guiHide() { return false; }
    virtual bool guiGetSize (uint32_t* /*width*/, uint32_t* /*height*/) { return false; }
    virtual bool guiCanResize() { return false; }
    virtual bool guiGetResizeHints (clap_gui_resize_hints*) { return false; }
    virtual bool guiAdjustSize (uint32_t* width, uint32_t* height) { return guiGetSize (width, height); }
    virtual bool guiSetSize (uint32_t /*width*/, uint32_t /*height*/) { return false; }
    virtual void guiSuggestTitle (const char* /*title*/) {}
    virtual bool guiSetParent (const clap_window*) { return false; }
    virtual bool guiSetTransient (const clap_window*) { return false; }

    // --- Context menu ---------------------------------------------------------------------------
    virtual bool implementsContextMenu() const { return false; }
    virtual bool contextMenuPopulate (const clap_context_menu_target*, const clap_context_menu_builder*) { return false; }
    virtual bool contextMenuPerform (const clap_context_menu_target*, clap_id /*actionId*/) { return false; }

    // --- Draft and rarely used extensions -------------------------------------------------------
    virtual bool implementsResourceDirectory() const { return false; }
    virtual void resourceDirectorySetDirectory (const char* /*path*/, bool /*isShared*/) {}
    virtual void resourceDirectoryCollect (bool /*all*/) {}
    virtual uint32_t resourceDirectoryGetFilesCount() { return 0; }
    virtual int32_t resourceDirectoryGetFilePath (uint32_t /*index*/, char* /*path*/, uint32_t /*capacity*/) { return -1; }
    virtual bool implementsVoiceInfo() const { return false; }
    virtual bool voiceInfoGet (clap_voice_info*) { return false; }
    virtual bool implementsUndoDelta() const { return false; }
    virtual void undoDeltaGetDeltaProperties (clap_undo_delta_properties*) {}
    virtual bool undoDeltaCanUseDeltaFormatVersion (clap_id /*version*/) { return false; }
    virtual bool undoDeltaUndo (clap_id /*formatVersion*/, const void* /*delta*/, size_t /*size*/) { return false; }
    virtual bool undoDeltaRedo (clap_id /*formatVersion*/, const void* /*delta*/, size_t /*size*/) { return false; }
    virtual bool implementsUndoContext() const { return false; }
    virtual void undoContextSetCanUndo (bool) {}
    virtual void undoContextSetCanRedo (bool) {}
    virtual void undoContextSetUndoName (const char*) {}
    virtual void undoContextSetRedoName (const char*) {}
    virtual bool implementsProjectLocation() const { return false; }
    virtual void projectLocationSet (const clap_project_location_element*, uint32_t /*count*/) {}
    virtual bool implementsGainAdjustmentMetering() const { return false; }
    virtual double gainAdjustmentMeteringGet() { return 0.0; }
    virtual bool implementsMiniCurveDisplay() const { return false; }
    virtual uint32_t miniCurveDisplayGetCurveCount() { return 0; }
    virtual uint32_t miniCurveDisplayRender (clap_mini_curve_display_curve_data*, uint32_t /*count*/) { return 0; }
    virtual void miniCurveDisplaySetObserved (bool) {}
    virtual bool miniCurveDisplayGetAxisName (uint32_t /*curveIndex*/,
                                              char* /*xName*/,
                                              char* /*yName*/,
                                              uint32_t /*capacity*/)
    {
        return false;
    }
    virtual bool implementsWebview() const { return false; }
    virtual int32_t webviewGetUri (char* /*buffer*/, uint32_t /*capacity*/) { return 0; }
    virtual bool webviewGetResource (const char* /*path*/, char* /*mime*/, uint32_t /*capacity*/, const clap_ostream*)
    {
        return false;
    }
    virtual bool webviewReceive (const void* /*buffer*/, uint32_t /*size*/) { return false; }

    // Sees every message that `log` reports, before the host or a standard stream does.
    virtual void logTee (clap_log_severity, const std::string& /*message*/) {}

    // --- Reporting and checks for the callbacks and the subclass --------------------------------

    // Reports a breach: the host's log or, without one, the standard error stream.
    void log (clap_log_severity severity, const std::string& message);

    // Each reports a breach and lets the caller go on.
    void ensureInitialized (const char* name) const;
    void ensureMainThread (const char* name);
    void ensureAudioThread (const char* name);
    void ensureIsInactive (const char* name);
    void checkMainThread() const;

    const HostProxy& getHostProxy() const noexcept { return hostProxy; }

    // The lifecycle state; safe to read on any thread.
    bool isActive() const noexcept { return activated.load(); }
    bool isProcessing() const noexcept { return processingStarted.load(); }
    double getActiveSampleRate() const noexcept { return activeSampleRate.load(); }
    // Set once destroy has begun: queued work must then leave the host alone.
    bool isDestroying() const noexcept { return destroying.load(); }

private:
    struct Callbacks;

    void reportCallBeforeInit();
    void deactivateWithChecks();
    void destroyGui();

    HostProxy hostProxy;
    clap_plugin pluginRecord;

    // Written on the main thread and the audio thread and read on both (tail.get on any thread),
    // so atomic: the host's threads may overlap even when its calls keep to the contract.
    std::atomic<bool> initCalled { false };
    std::atomic<bool> activated { false };
    std::atomic<bool> activating { false };
    std::atomic<bool> processingStarted { false };
    std::atomic<bool> destroying { false };
    std::atomic<double> activeSampleRate { 0.0 };

    // Main thread only.
    std::string guiApiName;
    bool guiCreated = false;
    bool guiFloating = false;
    bool guiEmbedded = false;

    std::mutex mainThreadQueueLock;
    std::list<std::function<void()>> mainThreadQueue;

    static const clap_plugin_state _pluginState;
    static const clap_plugin_state_context _pluginStateContext;
    static const clap_plugin_preset_load _pluginPresetLoad;
    static const clap_plugin_render _pluginRender;
    static const clap_plugin_track_info _pluginTrackInfo;
    static const clap_plugin_latency _pluginLatency;
    static const clap_plugin_audio_ports _pluginAudioPorts;
    static const clap_plugin_audio_ports_activation _pluginAudioPortsActivation;
    static const clap_plugin_audio_ports_config _pluginAudioPortsConfig;
    static const clap_plugin_surround _pluginSurroundConfig;
    static const clap_plugin_configurable_audio_ports _pluginConfigurableAudioPorts;
    static const clap_plugin_params _pluginParams;
    static const clap_plugin_param_indication _pluginParamIndication;
    static const clap_plugin_remote_controls _pluginRemoteControls;
    static const clap_plugin_note_ports _pluginNotePorts;
    static const clap_plugin_note_name _pluginNoteName;
    static const clap_plugin_thread_pool _pluginThreadPool;
    static const clap_plugin_timer_support _pluginTimerSupport;
    static const clap_plugin_posix_fd_support _pluginPosixFdSupport;
    static const clap_plugin_gui _pluginGui;
    static const clap_plugin_voice_info _pluginVoiceInfo;
    static const clap_plugin_tail _pluginTail;
    static const clap_plugin_context_menu _pluginContextMenu;
    static const clap_plugin_resource_directory _pluginResourceDirectory;
    static const clap_plugin_undo_delta _pluginUndoDelta;
    static const clap_plugin_undo_context _pluginUndoContext;
    static const clap_plugin_project_location _pluginProjectLocation;
    static const clap_plugin_gain_adjustment_metering _pluginGainAdjustmentMetering;
    static const clap_plugin_mini_curve_display _pluginMiniCurveDisplay;
    static const clap_plugin_webview _pluginWebview;

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;
};
} // namespace clapbase
