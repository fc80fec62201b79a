/*
 * Implements the plug-in side of the CLAP entry points. The constructor builds the clap_plugin
 * record with `this` as plugin_data, so every host call arrives through a static `Callbacks`
 * function that resolves the record back to its Plugin. Before calling the overridable member
 * (init, activate, process and so on), these functions check init order, thread and activation
 * state, and log any host misbehaviour. The lifecycle flags initCalled, activated,
 * processingStarted and activeSampleRate are atomics read on both threads. Tasks bound for the
 * main thread queue under a mutex and are drained from on_main_thread or at destroy. get_extension
 * asks the plug-in first, then a fixed id table gated by its `implements...` predicates.
 */
#include "clap/Plugin.h"

#include "clap/PluginCallbacks.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>

namespace clapbase
{
// tail.get may read the rate on the audio thread: it must never take a lock there.
static_assert (std::atomic<double>::is_always_lock_free);

// The brace list fills clap_plugin field by field, so the callbacks must stay in the order of that
// struct's function pointers.
Plugin::Plugin (const clap_plugin_descriptor* descriptor, const clap_host* host)
    : hostProxy (host),
      pluginRecord { descriptor,
                     this,
                     Callbacks::clapInit,
                     Callbacks::clapDestroy,
                     Callbacks::clapActivate,
                     Callbacks::clapDeactivate,
                     Callbacks::clapStartProcessing,
                     Callbacks::clapStopProcessing,
                     Callbacks::clapReset,
                     Callbacks::clapProcess,
                     Callbacks::clapExtension,
                     Callbacks::clapOnMainThread }
{
}

Plugin::~Plugin() = default;

// --- Reporting and checks -----------------------------------------------------------------------

void Plugin::log (clap_log_severity severity, const std::string& text)
{
    // logTee receives the text before the host does. Without a host log every severity goes to
    // std::cerr, unlike HostProxy's two-argument log, which sends non-errors to std::clog.
    logTee (severity, text);
    hostProxy.log (severity, text, std::cerr);
}

void Plugin::ensureInitialized (const char* name) const
{
    // The message goes straight to std::cerr, not through the host log, and the caller carries on.
    if (! initCalled.load())
        writeLine (std::cerr, message ("clap_plugin.", name, "() was called before clap_plugin.init()"));
}

void Plugin::ensureMainThread (const char* name)
{
    // Only a definite "no" from the host is logged; without a thread check the call passes
    // silently.
    if (answeredNo (hostProxy.isMainThread()))
        log (CLAP_LOG_HOST_MISBEHAVING,
             message ("Host called the method ", name, "() on wrong thread! It must be called on main thread!"));
}

void Plugin::ensureAudioThread (const char* name)
{
    if (answeredNo (hostProxy.isAudioThread()))
        log (CLAP_LOG_HOST_MISBEHAVING,
             message ("Host called the method ", name, "() on wrong thread! It must be called on audio thread!"));
}

void Plugin::ensureIsInactive (const char* name)
{
    // Only logged: the calling callback still goes on with its work.
    if (activated.load())
        log (CLAP_LOG_HOST_MISBEHAVING, message ("it is illegal to call ", name, "() while the plugin is active!"));
}

void Plugin::checkMainThread() const
{
    // Writes straight to std::cerr at no severity; it is used by the parameter-id lookups.
    if (answeredNo (hostProxy.isMainThread()))
        writeLine (std::cerr, "thread-error: this code must be running on the main thread");
}

void Plugin::reportCallBeforeInit()
{
    // Runs for every callback resolved through `from`, so each call made before init is logged
    // once more.
    if (! initCalled.load())
        log (CLAP_LOG_HOST_MISBEHAVING, "Host is required to call clap_plugin.init() first");
}

// --- Main-thread queue --------------------------------------------------------------------------

void Plugin::runOnMainThread (MainThreadTask&& task)
{
    // A task posted once is spent.
    if (task.node.empty())
        return;

    // Only a definite "yes" runs the task here. When the host cannot tell the thread, the task is
    // queued instead, so it never runs inline on an unverified thread.
    if (answeredYes (hostProxy.isMainThread()))
    {
        // The node holds exactly one function; clearing it after the run makes a second post of
        // the same task do nothing.
        task.node.front()();
        task.node.clear();
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (mainThreadQueueLock);
        // splice relinks the existing list node into the queue, so nothing is allocated while the
        // lock is held.
        mainThreadQueue.splice (mainThreadQueue.end(), task.node);
    }

    // Only after releasing the lock: a host may run on_main_thread from inside request_callback,
    // and the drain takes this lock.
    hostProxy.requestCallback();
}

void Plugin::runCallbacksOnMainThread()
{
    // A definite "no" refuses the drain, but an unanswered thread question lets it proceed.
    if (answeredNo (hostProxy.isMainThread()))
    {
        hostProxy.log (CLAP_LOG_PLUGIN_MISBEHAVING, "plugin called runCallbacksOnMainThread(), but not on the main thread!");
        return;
    }

    for (;;)
    {
        std::function<void()> task;

        {
            const std::lock_guard<std::mutex> lock (mainThreadQueueLock);

            if (mainThreadQueue.empty())
                return;

            // Each task is taken out under the lock and run after the lock is released. A task can
            // therefore post more tasks through runOnMainThread without deadlock. Those tasks join
            // the back and run in this same drain, which ends only when it finds the queue empty.
            task = std::move (mainThreadQueue.front());
            mainThreadQueue.pop_front();
        }

        task();
    }
}

// --- Parameter ids ------------------------------------------------------------------------------

bool Plugin::getParamInfoForParamId (clap_id paramId, clap_param_info* info)
{
    checkMainThread();
    const auto count = paramsCount();

    // Linear scan over every index, calling the plug-in's own get_info. `info` is overwritten at
    // each index, so after a false return it holds whatever the last get_info wrote. Example: ids
    // 10, 20 and 30 at indices 0–2; asking for 20 stops at index 1.
    for (uint32_t index = 0; index < count; ++index)
        if (_pluginParams.get_info (&pluginRecord, index, info) && info->id == paramId)
            return true;

    return false;
}

int32_t Plugin::getParamIndexForParamId (clap_id paramId)
{
    checkMainThread();
    const auto count = paramsCount();

    for (uint32_t index = 0; index < count; ++index)
    {
        clap_param_info info {};

        // The index is returned only when get_info succeeds and reports the id, so a failing index
        // is skipped.
        if (_pluginParams.get_info (&pluginRecord, index, &info) && info.id == paramId)
            return static_cast<int32_t> (index);
    }

    // -1 marks an id held by no index; isValidParamId relies on exactly this value.
    return -1;
}

bool Plugin::isValidParamId (clap_id paramId)
{
    checkMainThread();
    return getParamIndexForParamId (paramId) != -1;
}

// --- Resolving and guarding the callbacks -------------------------------------------------------

Plugin* Plugin::Callbacks::resolve (const clap_plugin* record)
{
    // The host message names no callback: resolve does not know which entry point called it.
    if (record == nullptr)
    {
        writeLine (std::cerr, "called with a null clap_plugin pointer!");
        return nullptr;
    }

    if (record->plugin_data == nullptr)
    {
        writeLine (std::cerr, "called with a null clap_plugin->plugin_data pointer! The host must never change this pointer!");
        return nullptr;
    }

    // plugin_data is the `this` the constructor stored, so the cast restores the original object.
    return static_cast<Plugin*> (record->plugin_data);
}

Plugin* Plugin::Callbacks::from (const clap_plugin* record)
{
    auto* self = resolve (record);

    // `from` differs from resolve only by logging a call made before init. clapInit uses resolve,
    // because init is that first call.
    if (self != nullptr)
        self->reportCallBeforeInit();

    return self;
}

// Must run inside a catch handler: the bare throw rethrows the exception being handled, and its
// type picks the message. A bare throw with no exception in flight calls std::terminate.
void Plugin::Callbacks::reportEscapedException (const clap_plugin* record, const char* callbackName) noexcept
{
    try
    {
        std::string text;

        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            text = message ("Plugin's function ", callbackName, "() threw an exception: ", e.what());
        }
        catch (...)
        {
            text = message ("Plugin's function ", callbackName, "() threw an unknown exception");
        }

        // The record is tested again here rather than through resolve, so a failure to resolve
        // does not add a second message.
        if (record != nullptr && record->plugin_data != nullptr)
            static_cast<Plugin*> (record->plugin_data)->hostProxy.log (CLAP_LOG_PLUGIN_MISBEHAVING, text);
        else
            writeLine (std::cerr, text);
    }
    catch (...)
    {
        // Nothing is left to report with: the refusal itself still reaches the host.
    }
}

void Plugin::Callbacks::checkThread (Plugin& self, Thread thread, const char* callbackName)
{
    // Any other Thread value, such as Thread::any, tests nothing.
    if (thread == Thread::main)
        self.ensureMainThread (callbackName);
    else if (thread == Thread::audio)
        self.ensureAudioThread (callbackName);
}

// --- Lifecycle ----------------------------------------------------------------------------------

bool Plugin::Callbacks::clapInit (const clap_plugin* record)
{
    try
    {
        auto* self = resolve (record);

        if (self == nullptr)
            return false;

        // exchange sets the flag and returns its old value. A second init therefore returns true
        // without running the plug-in's init again.
        if (self->initCalled.exchange (true))
        {
            writeLine (std::cerr, "clap_plugin.init() has been called twice");
            return true;
        }

        // The host's thread check is found only by this lookup. Checking the thread before it
        // would always get no answer and skip the check.
        self->hostProxy.init();
        self->ensureMainThread ("clap_plugin.init");
        return self->init();
    }
    catch (...)
    {
        reportEscapedException (record, "clap_plugin.init");
        return false;
    }
}

void Plugin::Callbacks::clapDestroy (const clap_plugin* record)
{
    // Declared outside the try, so the delete at the end reaches the instance even when a later
    // step throws.
    Plugin* self = nullptr;

    try
    {
        self = resolve (record);

        if (self == nullptr)
            return;

        self->ensureMainThread ("clap_plugin.destroy");
        // Set before the forced teardown below, so the GUI and deactivation code can tell that
        // they run during destroy.
        self->destroying = true;

        // The GUI goes before deactivation. Each forced step repeats the checks of the host call
        // it replaces, then does that call's work.
        if (self->guiCreated)
        {
            self->hostProxy.log (CLAP_LOG_HOST_MISBEHAVING, "host forgot to destroy the gui");
            self->reportCallBeforeInit();
            self->ensureMainThread ("clap_plugin_gui.destroy");
            self->destroyGui();
        }

        if (self->activated.load())
        {
            self->hostProxy.log (CLAP_LOG_HOST_MISBEHAVING, "host forgot to deactivate the plugin before destroying it");
            self->reportCallBeforeInit();
            self->deactivateWithChecks();
        }

        // Tasks still queued run now, before the instance and its queue are freed.
        self->runCallbacksOnMainThread();
    }
    catch (...)
    {
        reportEscapedException (record, "clap_plugin.destroy");
    }

    // Whatever failed above, the host has let go of the instance: free it.
    delete self;
}

bool Plugin::Callbacks::clapActivate (const clap_plugin* record, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    return serve (record, "clap_plugin.activate", Thread::any, false, [&] (Plugin& self) {
        self.ensureInitialized ("activate");
        self.ensureMainThread ("clap_plugin.activate");

        // Read once, so the messages and the rate comparison below all refer to the state at
        // entry.
        const auto wasActive = self.activated.load();

        if (wasActive)
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Plugin was activated twice");

        // Every argument is checked before anything changes, so that a refused second activation
        // leaves the running plug-in as it was.
        if (! (std::isfinite (sampleRate) && sampleRate > 0))
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("The plugin was activated with an invalid sample rates: ", sampleRate));
            return false;
        }

        if (minFrames == 0)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("The plugin was activated with an invalid minimum frame count: ", minFrames));
            return false;
        }

        // Tests the top bit, refusing any count of 2^31 or more: 2147483648 is refused, 4096
        // passes.
        if ((maxFrames & 0x80000000u) != 0)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("The plugin was activated with an invalid maximum frame count: ", maxFrames));
            return false;
        }

        // Example: min 512 with max 256 is refused, while min 256 with max 256 passes.
        if (minFrames > maxFrames)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("The plugin was activated with an invalid minmum and maximum frame count: min > max: ",
                               minFrames,
                               " > ",
                               maxFrames));
            return false;
        }

        // A second activation at the same rate only logs and calls activate again. At a different
        // rate, e.g. 44100 then 48000, the plug-in is first deactivated as the host should have
        // done.
        if (wasActive && sampleRate != self.activeSampleRate.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("The plugin was activated twice and with different sample rates: ",
                               self.activeSampleRate.load(),
                               " and ",
                               sampleRate,
                               ". The host must deactivate the plugin first.\nSimulating deactivation."));
            self.reportCallBeforeInit();
            self.deactivateWithChecks();
        }

        struct ActivatingScope
        {
            // The destructor clears the flag, so it returns to false whether activate returns
            // true, returns false or throws.
            explicit ActivatingScope (std::atomic<bool>& f) : flag (f) { flag = true; }
            ~ActivatingScope() { flag = false; }
            std::atomic<bool>& flag;
        };

        const ActivatingScope activating (self.activating);

        // A failed activate returns before activated and activeSampleRate change, so both keep
        // their values from before this line.
        if (! self.activate (sampleRate, minFrames, maxFrames))
            return false;

        // The rate first: whoever sees the plug-in active also sees its rate.
        self.activeSampleRate = sampleRate;
        self.activated = true;
        return true;
    });
}

void Plugin::deactivateWithChecks()
{
    ensureInitialized ("deactivate");
    ensureMainThread ("clap_plugin.deactivate");

    if (! activated.load())
    {
        log (CLAP_LOG_HOST_MISBEHAVING, "The plugin was deactivated twice.");
        return;
    }

    // The flags are cleared only after deactivate. The rate falls back to 0.0, a value no
    // successful activation can store, since a rate must be above 0.
    deactivate();
    activated = false;
    activeSampleRate = 0.0;
}

void Plugin::Callbacks::clapDeactivate (const clap_plugin* record)
{
    serve (record, "clap_plugin.deactivate", Thread::any, [] (Plugin& self) { self.deactivateWithChecks(); });
}

bool Plugin::Callbacks::clapStartProcessing (const clap_plugin* record)
{
    return serve (record, "clap_plugin.start_processing", Thread::any, false, [] (Plugin& self) {
        self.ensureInitialized ("start_processing");
        self.ensureAudioThread ("clap_plugin.start_processing");

        if (! self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.start_processing() on a deactivated plugin");
            return false;
        }

        // A second start returns true without calling startProcessing again.
        if (self.processingStarted.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.start_processing() twice");
            return true;
        }

        // The flag takes startProcessing's answer, so after a refusal it stays false and process
        // is refused.
        const auto started = self.startProcessing();
        self.processingStarted = started;
        return started;
    });
}

void Plugin::Callbacks::clapStopProcessing (const clap_plugin* record)
{
    serve (record, "clap_plugin.stop_processing", Thread::any, [] (Plugin& self) {
        self.ensureInitialized ("stop_processing");
        self.ensureAudioThread ("clap_plugin.stop_processing");

        if (! self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.stop_processing() on a deactivated plugin");
            return;
        }

        // This also catches a stop that was never preceded by a start, though the message says
        // "twice".
        if (! self.processingStarted.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.stop_processing() twice");
            return;
        }

        self.stopProcessing();
        self.processingStarted = false;
    });
}

void Plugin::Callbacks::clapReset (const clap_plugin* record)
{
    serve (record, "clap_plugin.reset", Thread::any, [] (Plugin& self) {
        self.ensureInitialized ("reset");
        self.ensureAudioThread ("clap_plugin.reset");

        if (! self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.reset() on a deactivated plugin");
            return;
        }

        self.reset();
    });
}

clap_process_status Plugin::Callbacks::clapProcess (const clap_plugin* record, const clap_process* process)
{
    return serve<clap_process_status> (record, "clap_plugin.process", Thread::any, CLAP_PROCESS_ERROR, [process] (Plugin& self) {
        self.ensureInitialized ("process");
        self.ensureAudioThread ("clap_plugin.process");

        if (! self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin.process() on a deactivated plugin");
            // The cast gives every return the same type, which the lambda's deduced return type
            // requires.
            return static_cast<clap_process_status> (CLAP_PROCESS_ERROR);
        }

        if (! self.processingStarted.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "Host called clap_plugin.process() without calling clap_plugin.start_processing()");
            return static_cast<clap_process_status> (CLAP_PROCESS_ERROR);
        }

        // The null check comes after the state checks, so a deactivated plug-in reports its state
        // rather than the null pointer.
        if (refuseNull (self, process, "clap_plugin.process", "process"))
            return static_cast<clap_process_status> (CLAP_PROCESS_ERROR);

        return self.process (process);
    });
}

void Plugin::Callbacks::clapOnMainThread (const clap_plugin* record)
{
    serve (record, "clap_plugin.on_main_thread", Thread::any, [] (Plugin& self) {
        self.ensureInitialized ("on_maint_thread");
        self.ensureMainThread ("clap_plugin.on_main_thread");
        // Queued tasks run before the plug-in's own onMainThread.
        self.runCallbacksOnMainThread();
        self.onMainThread();
    });
}

// --- Extension lookup ---------------------------------------------------------------------------

const void* Plugin::Callbacks::clapExtension (const clap_plugin* record, const char* id)
{
    return serve<const void*> (record, "clap_plugin.get_extension", Thread::any, nullptr, [id] (Plugin& self) -> const void* {
        self.ensureInitialized ("extension");

        if (refuseNull (self, id, "clap_plugin.get_extension", "id"))
            return nullptr;

        // A non-null answer from the plug-in's own lookup wins and skips the table below.
        if (const auto* own = self.extension (id))
            return own;

        using Condition = bool (Plugin::*)() const;

        // One table row: the extension's id, its function table, the predicate that must return
        // true, an optional second predicate, and whether the id is a draft. The function-local
        // static array is built once, and C++ makes that first build thread-safe.
        struct Offer
        {
            const char* id;
            const void* table;
            Condition isOffered;
            Condition alsoNeeded = nullptr;
            bool isDraft = false;
        };

        // Ids are unique, so the row whose id matches decides; its conditions are asked at every
        // lookup. Draft ids are offered only to a plug-in that enables them.
        static const Offer offers[] = {
            { CLAP_EXT_STATE, &_pluginState, &Plugin::implementsState },
            { CLAP_EXT_STATE_CONTEXT, &_pluginStateContext, &Plugin::implementsStateContext, &Plugin::implementsState },
            { CLAP_EXT_PRESET_LOAD, &_pluginPresetLoad, &Plugin::implementsPresetLoad },
            { CLAP_EXT_PRESET_LOAD_COMPAT, &_pluginPresetLoad, &Plugin::implementsPresetLoad },
            { CLAP_EXT_RENDER, &_pluginRender, &Plugin::implementsRender },
            { CLAP_EXT_TRACK_INFO, &_pluginTrackInfo, &Plugin::implementsTrackInfo },
            { CLAP_EXT_TRACK_INFO_COMPAT, &_pluginTrackInfo, &Plugin::implementsTrackInfo },
            { CLAP_EXT_LATENCY, &_pluginLatency, &Plugin::implementsLatency },
            { CLAP_EXT_AUDIO_PORTS, &_pluginAudioPorts, &Plugin::implementsAudioPorts },
            { CLAP_EXT_AUDIO_PORTS_ACTIVATION, &_pluginAudioPortsActivation, &Plugin::implementsAudioPortsActivation },
            { CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT, &_pluginAudioPortsActivation, &Plugin::implementsAudioPortsActivation },
            { CLAP_EXT_AUDIO_PORTS_CONFIG, &_pluginAudioPortsConfig, &Plugin::implementsAudioPortsConfig },
            { CLAP_EXT_SURROUND, &_pluginSurroundConfig, &Plugin::implementsSurround },
            { CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, &_pluginConfigurableAudioPorts, &Plugin::implementsConfigurableAudioPorts },
            { CLAP_EXT_PARAMS, &_pluginParams, &Plugin::implementsParams },
            { CLAP_EXT_PARAM_INDICATION, &_pluginParamIndication, &Plugin::implementsParamIndication },
            { CLAP_EXT_PARAM_INDICATION_COMPAT, &_pluginParamIndication, &Plugin::implementsParamIndication },
            { CLAP_EXT_REMOTE_CONTROLS, &_pluginRemoteControls, &Plugin::implementRemoteControls },
            { CLAP_EXT_REMOTE_CONTROLS_COMPAT, &_pluginRemoteControls, &Plugin::implementRemoteControls },
            { CLAP_EXT_NOTE_PORTS, &_pluginNotePorts, &Plugin::implementsNotePorts },
            { CLAP_EXT_NOTE_NAME, &_pluginNoteName, &Plugin::implementsNoteName },
            { CLAP_EXT_THREAD_POOL, &_pluginThreadPool, &Plugin::implementsThreadPool },
            { CLAP_EXT_TIMER_SUPPORT, &_pluginTimerSupport, &Plugin::implementsTimerSupport },
            { CLAP_EXT_POSIX_FD_SUPPORT, &_pluginPosixFdSupport, &Plugin::implementsPosixFdSupport },
            { CLAP_EXT_GUI, &_pluginGui, &Plugin::implementsGui },
            { CLAP_EXT_VOICE_INFO, &_pluginVoiceInfo, &Plugin::implementsVoiceInfo },
            { CLAP_EXT_TAIL, &_pluginTail, &Plugin::implementsTail },
            { CLAP_EXT_CONTEXT_MENU, &_pluginContextMenu, &Plugin::implementsContextMenu },
            { CLAP_EXT_CONTEXT_MENU_COMPAT, &_pluginContextMenu, &Plugin::implementsContextMenu },
            { CLAP_EXT_RESOURCE_DIRECTORY, &_pluginResourceDirectory, &Plugin::implementsResourceDirectory, nullptr, true },
            { CLAP_EXT_UNDO_DELTA, &_pluginUndoDelta, &Plugin::implementsUndoDelta, nullptr, true },
            { CLAP_EXT_UNDO_CONTEXT, &_pluginUndoContext, &Plugin::implementsUndoContext, nullptr, true },
            { CLAP_EXT_PROJECT_LOCATION, &_pluginProjectLocation, &Plugin::implementsProjectLocation, nullptr, true },
            { CLAP_EXT_GAIN_ADJUSTMENT_METERING,
              &_pluginGainAdjustmentMetering,
              &Plugin::implementsGainAdjustmentMetering,
              nullptr,
              true },
            { CLAP_EXT_MINI_CURVE_DISPLAY, &_pluginMiniCurveDisplay, &Plugin::implementsMiniCurveDisplay, nullptr, true },
            { CLAP_EXT_WEBVIEW, &_pluginWebview, &Plugin::implementsWebview, nullptr, true },
        };

        for (const auto& offer : offers)
        {
            // strcmp needs a non-null id, which refuseNull has already ensured.
            if (std::strcmp (offer.id, id) != 0)
                continue;

            // The draft test comes first, so a draft row's predicates are never called while
            // drafts are off. Example: CLAP_EXT_STATE_CONTEXT needs both implementsStateContext
            // and implementsState to return true.
            const auto offered = (! offer.isDraft || self.enableDraftExtensions()) && (self.*offer.isOffered)()
                                 && (offer.alsoNeeded == nullptr || (self.*offer.alsoNeeded)());
            return offered ? offer.table : nullptr;
        }

        // An id found in no row returns null.
        return nullptr;
    });
}
} // namespace clapbase
