// The C callbacks of every extension table the plug-in base can offer. Each checks the calling
// thread, the state and the host's arguments, reports what breaks the contract, refuses what would
// fail or read out of bounds, and otherwise forwards to the plug-in's virtual operation.

#include "clap/PluginCallbacks.h"

#include <cmath>

namespace clapbase
{
// --- Shared checks ------------------------------------------------------------------------------

bool Plugin::Callbacks::refuseNullStream (Plugin& self, const clap_ostream* stream, const char* name)
{
    // Each check runs only if the one before it passed, because `||` stops at the first refusal,
    // so `stream->write` is never read through a null stream. The result follows the other refuse
    // helpers here: true means refused, so callers write `! refuseNullStream (...) && ...`.
    return refuseNull (self, stream, name, "stream") || refuseNull (self, stream->write, name, "stream->write");
}

// This is the input-stream overload, picked by the pointer type. It checks the `read` function
// instead of `write`. The short-circuit order is the same, so `stream->read` is only read once
// `stream` itself has passed.
bool Plugin::Callbacks::refuseNullStream (Plugin& self, const clap_istream* stream, const char* name)
{
    return refuseNull (self, stream, name, "stream") || refuseNull (self, stream->read, name, "stream->read");
}

// Accepts only indices in the range [0, count). With count 3, index 2 passes and index 3 is
// refused. With count 0 every index is refused. `text` is the caller's prefix for the log line,
// followed by the failing comparison.
bool Plugin::Callbacks::refuseIndex (Plugin& self, uint32_t index, uint32_t count, const char* text)
{
    if (index < count)
        return false;

    // The logged text ends with the failing comparison. For index 5 and count 2 it reads "... 5 >=
    // 2".
    self.log (CLAP_LOG_HOST_MISBEHAVING, message (text, index, " >= ", count));
    return true;
}

// Whether an id is known is left to the plug-in's `isValidParamId`. The id callbacks below check
// it before any pointer argument and before reaching the plug-in's own operation.
bool Plugin::Callbacks::refuseUnknownParamId (Plugin& self, clap_id id, const char* name)
{
    if (self.isValidParamId (id))
        return false;

    self.log (CLAP_LOG_HOST_MISBEHAVING, message (name, " called with invalid param_id: ", id));
    return true;
}

// `guiCreated` is set only by `clapGuiCreate` after `guiCreate` succeeds, and it is cleared in
// `destroyGui`. So this refuses every GUI call made before a successful create or after a destroy.
bool Plugin::Callbacks::refuseWithoutGui (Plugin& self, const char* name)
{
    if (self.guiCreated)
        return false;

    self.log (CLAP_LOG_HOST_MISBEHAVING, message (name, "() was called without a prior call to clap_plugin_gui.create()"));
    return true;
}

// A size is refused if either side is zero. For example, 0x300 and 400x0 are refused, while 1x1
// passes. No upper bound is checked here.
bool Plugin::Callbacks::refuseEmptySize (Plugin& self, uint32_t width, uint32_t height, const char* name)
{
    if (width != 0 && height != 0)
        return false;

    self.log (CLAP_LOG_HOST_MISBEHAVING, message (name, "() was called with an empty size: ", width, "x", height));
    return true;
}

// --- State --------------------------------------------------------------------------------------

bool Plugin::Callbacks::clapStateSave (const clap_plugin* record, const clap_ostream* stream)
{
    // `name` is a static constexpr local, so the lambda can use it without capturing it. Only
    // `stream` needs to be captured. The same pattern appears in each callback below that names
    // itself once.
    static constexpr auto name = "clap_plugin_state.save";
    // The `false` passed here is the value this callback gives when `serve` does not run the body.
    return serve (record, name, Thread::main, false, [stream] (Plugin& self) {
        // The plug-in's `stateSave` is reached only when both the stream and its `write` function
        // are non-null. Its own result then becomes the callback's result.
        return ! refuseNullStream (self, stream, name) && self.stateSave (stream);
    });
}

bool Plugin::Callbacks::clapStateLoad (const clap_plugin* record, const clap_istream* stream)
{
    // This mirrors save. Only `stream` and its `read` function are checked; what the plug-in reads
    // from it is left to `stateLoad`.
    static constexpr auto name = "clap_plugin_state.load";
    return serve (record, name, Thread::main, false, [stream] (Plugin& self) {
        return ! refuseNullStream (self, stream, name) && self.stateLoad (stream);
    });
}

bool Plugin::Callbacks::clapStateContextSave (const clap_plugin* record, const clap_ostream* stream, uint32_t type)
{
    // The context `type` is passed on as given; no range check is made on it here.
    static constexpr auto name = "clap_plugin_state_context.save";
    return serve (record, name, Thread::main, false, [stream, type] (Plugin& self) {
        return ! refuseNullStream (self, stream, name) && self.stateContextSave (stream, type);
    });
}

bool Plugin::Callbacks::clapStateContextLoad (const clap_plugin* record, const clap_istream* stream, uint32_t type)
{
    static constexpr auto name = "clap_plugin_state_context.load";
    return serve (record, name, Thread::main, false, [stream, type] (Plugin& self) {
        return ! refuseNullStream (self, stream, name) && self.stateContextLoad (stream, type);
    });
}

bool Plugin::Callbacks::clapPresetLoadFromLocation (const clap_plugin* record,
                                                    uint32_t kind,
                                                    const char* location,
                                                    const char* key)
{
    // `[=]` captures `kind` and the two string pointers by value. The strings themselves are not
    // copied.
    return serve (record, "clap_plugin_preset_load.from_location", Thread::main, false, [=] (Plugin& self) {
        // Only a file location requires a non-null `location`. Other kinds go through with
        // whatever pointer the host gave, and `key` is never checked.
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location == nullptr)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "host called clap_plugin_preset_load.from_location with a null uri, for a preset with "
                      "location_kind CLAP_PRESET_DISCOVERY_LOCATION_FILE");
            return false;
        }

        return self.presetLoadFromLocation (kind, location, key);
    });
}

// --- Render, track info, latency, tail ----------------------------------------------------------

bool Plugin::Callbacks::clapRenderHasHardRealtimeRequirement (const clap_plugin* record)
{
    // This is a plain query forwarded on the main thread. `clapRenderSetMode` asks the same
    // virtual again before it accepts offline rendering.
    return serve (record, "clap_plugin_render.has_hard_realtime_requirement", Thread::main, false, [] (Plugin& self) {
        return self.renderHasHardRealtimeRequirement();
    });
}

bool Plugin::Callbacks::clapRenderSetMode (const clap_plugin* record, clap_plugin_render_mode mode)
{
    return serve (record, "clap_plugin_render.set_mode", Thread::main, false, [mode] (Plugin& self) {
        // Offline mode is refused without a log entry when the plug-in reports a hard realtime
        // requirement. `renderSetMode` is then never called.
        if (mode == CLAP_RENDER_OFFLINE && self.renderHasHardRealtimeRequirement())
            return false;

        // Any mode other than the two known values is logged and refused. This check ensures
        // `renderSetMode` only ever sees realtime or offline.
        if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("host called clap_plugin_render.set_mode with an unknown mode : ", mode));
            return false;
        }

        return self.renderSetMode (mode);
    });
}

void Plugin::Callbacks::clapTrackInfoChanged (const clap_plugin* record)
{
    // A void callback uses the overload of `serve` that takes no fallback value.
    serve (record, "clap_plugin_track_info.changed", Thread::main, [] (Plugin& self) {
        // If the host proxy has no complete track-info interface, the change notice is logged and
        // dropped. In that case `trackInfoChanged` is never called.
        if (self.hostProxy.usableTrackInfo() == nullptr)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "host called clap_plugin_track_info.changed() but does not provide a complete "
                      "clap_host_track_info interface");
            return;
        }

        self.trackInfoChanged();
    });
}

uint32_t Plugin::Callbacks::clapLatencyGet (const clap_plugin* record)
{
    return serve (record, "clap_plugin_latency.get", Thread::main, 0u, [] (Plugin& self) {
        // The query is accepted both while activating and once activated. Outside those states it
        // only logs a warning; the plug-in's latency is still returned either way.
        if (! self.activated.load() && ! self.activating.load())
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "It is wrong to query the latency before the plugin is activated, because if the plugin "
                      "doesn't know the sample rate, it can't know the number of samples of latency.");

        return self.latencyGet();
    });
}

uint32_t Plugin::Callbacks::clapTailGet (const clap_plugin* record)
{
    // This may run on any thread. Unlike latency, being mid-activation does not silence the
    // warning. As there, the warning does not stop `tailGet` from being returned.
    return serve (record, "clap_plugin_tail.get", Thread::any, 0u, [] (Plugin& self) {
        if (! self.activated.load())
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "It is wrong to query the tail before the plugin is activated, because if the plugin "
                      "doesn't know the sample rate, it can't know the tail length in samples.");

        return self.tailGet();
    });
}

// --- Audio ports --------------------------------------------------------------------------------

uint32_t Plugin::Callbacks::clapAudioPortsCount (const clap_plugin* record, bool isInput)
{
    // The count for the requested direction comes straight from the plug-in. `clapAudioPortsInfo`
    // uses this same value as its bound.
    return serve (record, "clap_plugin_audio_ports.count", Thread::main, 0u, [isInput] (Plugin& self) {
        return self.audioPortsCount (isInput);
    });
}

bool Plugin::Callbacks::clapAudioPortsInfo (const clap_plugin* record, uint32_t index, bool isInput, clap_audio_port_info* info)
{
    static constexpr auto name = "clap_plugin_audio_ports.info";
    // The bound is fetched through the table's own `count` entry, which goes back through `serve`
    // and `audioPortsCount`. The index is therefore checked against the same count the host sees.
    // The index is checked first, then `info`, then the plug-in is called.
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        return ! refuseIndex (self,
                              index,
                              _pluginAudioPorts.count (record, isInput),
                              "Host called clap_plugin_audio_ports.info() with an index out of bounds: ")
               && ! refuseNull (self, info, name, "info") && self.audioPortsInfo (index, isInput, info);
    });
}

uint32_t Plugin::Callbacks::clapAudioPortsConfigCount (const clap_plugin* record)
{
    // The plug-in reports how many configurations it offers. `clapAudioPortsGetConfig` uses this
    // count as its bound.
    return serve (record, "clap_plugin_audio_ports.config_count", Thread::main, 0u, [] (Plugin& self) {
        return self.audioPortsConfigCount();
    });
}

bool Plugin::Callbacks::clapAudioPortsGetConfig (const clap_plugin* record, uint32_t index, clap_audio_ports_config* config)
{
    static constexpr auto name = "clap_plugin_audio_ports.get_config";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // The bound again comes through the table (`_pluginAudioPortsConfig.count`). An index
        // equal to the config count is refused before `config` is checked.
        return ! refuseIndex (self,
                              index,
                              _pluginAudioPortsConfig.count (record),
                              "called clap_plugin_audio_ports.get_config with an index out of bounds: ")
               && ! refuseNull (self, config, name, "config") && self.audioPortsGetConfig (index, config);
    });
}

bool Plugin::Callbacks::clapAudioPortsSetConfig (const clap_plugin* record, clap_id configId)
{
    return serve (record, "clap_plugin_audio_ports.set_config", Thread::main, false, [configId] (Plugin& self) {
        // Only the activated flag is tested, not `activating`. A set_config that arrives while
        // activating is therefore passed through to the plug-in.
        if (self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "it is illegal to call clap_audio_ports.set_config if the plugin is active");
            return false;
        }

        return self.audioPortsSetConfig (configId);
    });
}

bool Plugin::Callbacks::clapAudioPortsActivationCanActivateWhileProcessing (const clap_plugin* record)
{
    return serve (record,
                  "clap_plugin_audio_ports_activation.can_activate_while_processing",
                  Thread::main,
                  false,
                  [] (Plugin& self) { return self.audioPortsActivationCanActivateWhileProcessing(); });
}

bool Plugin::Callbacks::clapAudioPortsActivationSetActive (const clap_plugin* record,
                                                           bool isInput,
                                                           uint32_t portIndex,
                                                           bool isActive,
                                                           uint32_t sampleSize)
{
    return serve (record, "clap_plugin_audio_ports_activation.set_active", Thread::main, false, [=] (Plugin& self) {
        // While inactive, the call always passes this check. While active, it passes only if the
        // plug-in says ports may be switched during processing. Otherwise it is logged and
        // refused.
        if (self.activated.load() && ! self.audioPortsActivationCanActivateWhileProcessing())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "it is illegal to call clap_audio_ports_activation.set_active() if the plugin is active if "
                      "clap_plugin_audio_ports_activation.can_activate_while_processing() returns false");
            return false;
        }

        return self.audioPortsActivationSetActive (isInput, portIndex, isActive, sampleSize);
    });
}

bool Plugin::Callbacks::clapSurroundIsChannelMaskSupported (const clap_plugin* record, uint64_t mask)
{
    // The mask is passed on unchecked; the plug-in alone decides whether it is supported.
    return serve (record, "clap_plugin_surround.is_channel_mask_supported", Thread::main, false, [mask] (Plugin& self) {
        return self.isChannelMaskSupported (mask);
    });
}

uint32_t Plugin::Callbacks::clapSurroundGetChannelMap (const clap_plugin* record,
                                                       bool isInput,
                                                       uint32_t portIndex,
                                                       uint8_t* map,
                                                       uint32_t capacity)
{
    static constexpr auto name = "clap_plugin_surround.get_channel_map";
    return serve (record, name, Thread::main, 0u, [=] (Plugin& self) {
        // Only a null map is refused here. A zero capacity still reaches `getChannelMap`.
        if (refuseNull (self, map, name, "channel_map"))
            return 0u;

        const auto count = self.getChannelMap (isInput, portIndex, map, capacity);

        // The count is capped at the capacity. If the capacity is 2 and the plug-in reports 6, the
        // excess is reported to the host as plug-in misbehaviour and 2 is returned. The host
        // therefore never reads past its buffer.
        if (count <= capacity)
            return count;

        // This fault lies with the plug-in, not the host, so it goes to the host's log under the
        // plug-in-misbehaving level instead of through `self.log`.
        self.hostProxy.log (CLAP_LOG_PLUGIN_MISBEHAVING,
                            "Plugin's functions clap_plugin_surround.get_channel_map cannot return a channel count "
                            "greater than channel_map_capacity.");
        return capacity;
    });
}

bool Plugin::Callbacks::clapConfigurableAudioPortsCanApplyConfiguration (
    const clap_plugin* record,
    const clap_audio_port_configuration_request* requests,
    uint32_t count)
{
    static constexpr auto name = "clap_plugin_configurable_audio_ports.can_apply_configuration";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // `ensureIsInactive` is called for its own check; the code below runs whatever it finds.
        self.ensureIsInactive (name);
        // A null `requests` is refused only when `count > 0`. An empty request list with a null
        // pointer is passed through to the plug-in.
        return ! (count > 0 && refuseNull (self, requests, name, "requests"))
               && self.configurableAudioPortsCanApplyConfiguration (requests, count);
    });
}

bool Plugin::Callbacks::clapConfigurableAudioPortsApplyConfiguration (const clap_plugin* record,
                                                                      const clap_audio_port_configuration_request* requests,
                                                                      uint32_t count)
{
    static constexpr auto name = "clap_plugin_configurable_audio_ports.apply_configuration";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // As in can-apply, the inactive check is made first and does not stop the code below.
        self.ensureIsInactive (name);

        // This follows the same rule as can-apply: with `count == 0` a null `requests` is allowed
        // through.
        if (count > 0 && refuseNull (self, requests, name, "requests"))
            return false;

        // Both of the plug-in's operations run on the same requests, in this order. The answer to
        // "could it apply" is kept only to compare against the real outcome.
        const auto couldApply = self.configurableAudioPortsCanApplyConfiguration (requests, count);
        const auto applied = self.configurableAudioPortsApplyConfiguration (requests, count);

        // A mismatch, such as can-apply returning true and apply returning false, is reported to
        // the host as plug-in misbehaviour. The apply result is still what the host gets back.
        if (couldApply != applied)
            self.hostProxy.log (CLAP_LOG_PLUGIN_MISBEHAVING,
                                "Plugin's functions clap_plugin_configurable_audio_ports.can_apply_configuration and "
                                "clap_plugin_configurable_audio_ports.apply_configuration returned different values for "
                                "the same configuration.");

        return applied;
    });
}

// --- Parameters ---------------------------------------------------------------------------------

uint32_t Plugin::Callbacks::clapParamsCount (const clap_plugin* record)
{
    // This count is also the bound that `clapParamsInfo` checks indices against, via
    // `_pluginParams.count`.
    return serve (record, "clap_plugin_params.count", Thread::main, 0u, [] (Plugin& self) { return self.paramsCount(); });
}

bool Plugin::Callbacks::clapParamsInfo (const clap_plugin* record, uint32_t index, clap_param_info* info)
{
    static constexpr auto name = "clap_plugin_params.info";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // The index is checked against the parameter count reached through the table. For a
        // plug-in with 4 parameters, index 4 is refused before `info` is looked at.
        return ! refuseIndex (self,
                              index,
                              _pluginParams.count (record),
                              "called clap_plugin_params.info with an index out of bounds: ")
               && ! refuseNull (self, info, name, "info") && self.paramsInfo (index, info);
    });
}

bool Plugin::Callbacks::clapParamsValue (const clap_plugin* record, clap_id id, double* value)
{
    static constexpr auto name = "clap_plugin_params.value";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // The id is checked before the output pointer. An unknown id is therefore reported even
        // when `value` is also null.
        return ! refuseUnknownParamId (self, id, name) && ! refuseNull (self, value, name, "value")
               && self.paramsValue (id, value);
    });
}

bool Plugin::Callbacks::clapParamsValueToText (const clap_plugin* record, clap_id id, double value, char* display, uint32_t size)
{
    static constexpr auto name = "clap_plugin_params.value_to_text";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // The id and the buffer pointer are checked before the size. A null `display` is refused
        // whatever `size` is.
        if (refuseUnknownParamId (self, id, name) || refuseNull (self, display, name, "display"))
            return false;

        // A size of 0 or 1 is refused, because a one-byte buffer holds only the terminating null
        // and leaves no room for text. A size of 2 is the smallest that reaches
        // `paramsValueToText`.
        if (size <= 1)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_params.value_to_text called with a empty buffer (less than one character)");
            return false;
        }

        return self.paramsValueToText (id, value, display, size);
    });
}

bool Plugin::Callbacks::clapParamsTextToValue (const clap_plugin* record, clap_id id, const char* display, double* value)
{
    static constexpr auto name = "clap_plugin_params.text_to_value";
    // Three checks run in order before the plug-in is called: a known id, a non-null input text,
    // and a non-null output value.
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        return ! refuseUnknownParamId (self, id, name)
               && ! refuseNull (self, display, name, "display") && ! refuseNull (self, value, name, "value")
               && self.paramsTextToValue (id, display, value);
    });
}

void Plugin::Callbacks::clapParamsFlush (const clap_plugin* record, const clap_input_events* in, const clap_output_events* out)
{
    static constexpr auto name = "clap_plugin_params.flush";
    // `serve` is told any thread is allowed. The thread rule depends on activation, so it is
    // checked inside the body instead.
    serve (record, name, Thread::any, [=] (Plugin& self) {
        // The host flushes on the audio thread while the plug-in is active, else on the main thread.
        checkThread (self, self.activated.load() ? Thread::audio : Thread::main, name);

        // Each event list is checked before its function pointers are read. Order matters:
        // `in->size` is only read once `in` has passed, and `out->try_push` once `out` has. Any
        // failure returns without flushing.
        if (refuseNull (self, in, name, "in") || refuseNull (self, in->size, name, "in->size")
            || refuseNull (self, in->get, name, "in->get") || refuseNull (self, out, name, "out")
            || refuseNull (self, out->try_push, name, "out->try_push"))
            return;

        // The plug-in only ever receives input and output lists whose `size`, `get` and `try_push`
        // entries were checked above.
        self.paramsFlush (in, out);
    });
}

void Plugin::Callbacks::clapParamIndicationSetMapping (const clap_plugin* record,
                                                       clap_id id,
                                                       bool hasMapping,
                                                       const clap_color* colour,
                                                       const char* label,
                                                       const char* description)
{
    // `serve` is given `Thread::any`, and the main-thread check is made explicitly at the top of
    // the body.
    serve (record, "clap_plugin_param_indication.set_mapping", Thread::any, [=] (Plugin& self) {
        self.checkMainThread();

        // Only the id is checked. `colour`, `label` and `description` go through as given, so they
        // may be null.
        if (! refuseUnknownParamId (self, id, "clap_plugin_param_indication.set_mapping()"))
            self.paramIndicationSetMapping (id, hasMapping, colour, label, description);
    });
}

void Plugin::Callbacks::clapParamIndicationSetAutomation (const clap_plugin* record,
                                                          clap_id id,
                                                          uint32_t state,
                                                          const clap_color* colour)
{
    // As with set_mapping, the main thread is checked inside the body rather than by `serve`.
    serve (record, "clap_plugin_param_indication.set_automation", Thread::any, [=] (Plugin& self) {
        self.checkMainThread();

        // The automation `state` and `colour` are forwarded unchecked once the id is known.
        if (! refuseUnknownParamId (self, id, "clap_plugin_param_indication.set_automation()"))
            self.paramIndicationSetAutomation (id, state, colour);
    });
}

uint32_t Plugin::Callbacks::clapRemoteControlsPageCount (const clap_plugin* record)
{
    // This count bounds `clapRemoteControlsPageGet` through `_pluginRemoteControls.count`.
    return serve (record, "clap_plugin_remote_controls.page_count", Thread::main, 0u, [] (Plugin& self) {
        return self.remoteControlsPageCount();
    });
}

bool Plugin::Callbacks::clapRemoteControlsPageGet (const clap_plugin* record, uint32_t index, clap_remote_controls_page* page)
{
    static constexpr auto name = "clap_plugin_remote_controls.page_info";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // A page index equal to the page count is refused and logged. `page` is then checked
        // before the plug-in fills it.
        return ! refuseIndex (self,
                              index,
                              _pluginRemoteControls.count (record),
                              "Host called clap_plugin_remote_controls.page_info() with an index out of bounds: ")
               && ! refuseNull (self, page, name, "page") && self.remoteControlsPageGet (index, page);
    });
}

// --- Notes --------------------------------------------------------------------------------------

uint32_t Plugin::Callbacks::clapNotePortsCount (const clap_plugin* record, bool isInput)
{
    // The count for inputs or outputs comes from the plug-in, and the note port info query uses it
    // as its bound.
    return serve (record, "clap_plugin_note_port.count", Thread::main, 0u, [isInput] (Plugin& self) {
        return self.notePortsCount (isInput);
    });
}

bool Plugin::Callbacks::clapNotePortsInfo (const clap_plugin* record, uint32_t index, bool isInput, clap_note_port_info* info)
{
    static constexpr auto name = "clap_plugin_note_ports.info";
    // The bound depends on direction: the same index can be valid for inputs and out of range for
    // outputs.
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        return ! refuseIndex (self,
                              index,
                              _pluginNotePorts.count (record, isInput),
                              "Host called clap_plugin_note_ports.info() with an index out of bounds: ")
               && ! refuseNull (self, info, name, "info") && self.notePortsInfo (index, isInput, info);
    });
}

uint32_t Plugin::Callbacks::clapNoteNameCount (const clap_plugin* record)
{
    // This count is the bound that `clapNoteNameGet` reads back through `_pluginNoteName.count`.
    return serve (record, "clap_plugin_note_name.count", Thread::main, 0u, [] (Plugin& self) { return self.noteNameCount(); });
}

bool Plugin::Callbacks::clapNoteNameGet (const clap_plugin* record, uint32_t index, clap_note_name* noteName)
{
    static constexpr auto name = "clap_plugin_note_name.get";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // Out-of-range indices are refused before the `note_name` pointer is checked.
        return ! refuseIndex (self,
                              index,
                              _pluginNoteName.count (record),
                              "host called clap_plugin_note_name.get with an index out of bounds: ")
               && ! refuseNull (self, noteName, name, "note_name") && self.noteNameGet (index, noteName);
    });
}

bool Plugin::Callbacks::clapVoiceInfoGet (const clap_plugin* record, clap_voice_info* info)
{
    static constexpr auto name = "clap_plugin_voice_info.get";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // Voice info is refused unless the plug-in is activated. Being mid-activation does not
        // count. This check comes before the null check on `info`.
        if (! self.activated.load())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_voice_info.get() requires the plugin to be activated");
            return false;
        }

        return ! refuseNull (self, info, name, "info") && self.voiceInfoGet (info);
    });
}

// --- Threads, timers and file descriptors -------------------------------------------------------

void Plugin::Callbacks::clapThreadPoolExec (const clap_plugin* record, uint32_t taskIndex)
{
    // The task runs on any thread, and `taskIndex` is passed on without a bound check.
    serve (record, "clap_plugin_thread_pool.exec", Thread::any, [taskIndex] (Plugin& self) {
        self.threadPoolExec (taskIndex);
    });
}

void Plugin::Callbacks::clapOnTimer (const clap_plugin* record, clap_id timerId)
{
    serve (record, "clap_plugin_timer_support.on_timer", Thread::main, [timerId] (Plugin& self) {
        // `CLAP_INVALID_ID` is refused and logged. Every other id goes to `onTimer` unchecked.
        if (timerId == CLAP_INVALID_ID)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "Host called clap_plugin_timer_support.on_timer with an invalid timer_id");
            return;
        }

        self.onTimer (timerId);
    });
}

void Plugin::Callbacks::clapOnPosixFd (const clap_plugin* record, int fd, clap_posix_fd_flags flags)
{
    // The descriptor and flags are forwarded without any check.
    serve (record, "clap_plugin_event_loop.on_fd", Thread::main, [=] (Plugin& self) { self.onPosixFd (fd, flags); });
}

// --- GUI ----------------------------------------------------------------------------------------

bool Plugin::Callbacks::clapGuiIsApiSupported (const clap_plugin* record, const char* api, bool isFloating)
{
    static constexpr auto name = "clap_plugin_gui.is_api_supported";
    // Only `api` is checked. `isFloating` goes through as given.
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        return ! refuseNull (self, api, name, "api") && self.guiIsApiSupported (api, isFloating);
    });
}

bool Plugin::Callbacks::clapGuiGetPreferredApi (const clap_plugin* record, const char** api, bool* isFloating)
{
    static constexpr auto name = "clap_plugin_gui.get_preferred_api";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // Both out-pointers are checked before the plug-in writes through them.
        return ! refuseNull (self, api, name, "api") && ! refuseNull (self, isFloating, name, "is_floating")
               && self.guiGetPreferredApi (api, isFloating);
    });
}

bool Plugin::Callbacks::clapGuiCreate (const clap_plugin* record, const char* api, bool isFloating)
{
    return serve (record, "clap_plugin_gui.create", Thread::main, false, [=] (Plugin& self) {
        // A second create is refused while a GUI exists. The host has to call destroy first.
        if (self.guiCreated)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.create() was called while the plugin gui was already created");
            return false;
        }

        // A null api is accepted only for a floating window. An embedded window must name its api.
        if (! isFloating && api == nullptr)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.create() was called with a null api and a non floating window");
            return false;
        }

        // A floating window may come without an api name; it is recorded as an empty one.
        self.guiApiName = api != nullptr ? api : "";
        // The api name and window kind are stored before `guiCreate` runs. If `guiCreate` fails,
        // they stay set while `guiCreated` stays false.
        self.guiFloating = isFloating;
        // `guiEmbedded` starts false for each new GUI; only a successful set_parent sets it.
        self.guiEmbedded = false;

        if (! self.guiCreate (api, isFloating))
            return false;

        // `guiCreated` becomes true only after the plug-in's own create succeeds, so a failed
        // create leaves every later GUI call refused.
        self.guiCreated = true;
        return true;
    });
}

void Plugin::destroyGui()
{
    // The plug-in's own teardown runs first, and the flags are reset afterwards. `guiApiName` is
    // not cleared here.
    guiDestroy();
    guiCreated = false;
    guiFloating = false;
    guiEmbedded = false;
}

void Plugin::Callbacks::clapGuiDestroy (const clap_plugin* record)
{
    serve (record, "clap_plugin_gui.destroy", Thread::main, [] (Plugin& self) {
        // Destroying a GUI that is not created is logged and skipped, so `guiDestroy` is not
        // reached twice in a row through this path.
        if (! self.guiCreated)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.destroy() was called while the plugin gui not created");
            return;
        }

        self.destroyGui();
    });
}

bool Plugin::Callbacks::clapGuiSetScale (const clap_plugin* record, double scale)
{
    static constexpr auto name = "clap_plugin_gui.set_scale";
    return serve (record, name, Thread::main, false, [scale] (Plugin& self) {
        if (refuseWithoutGui (self, name))
            return false;

        // The scale must be finite and positive. NaN, infinity, 0 and -1 are refused; 1.0 and 1.5
        // pass.
        if (! std::isfinite (scale) || scale <= 0.0)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("clap_plugin_gui.set_scale() was called with an invalid scale: ", scale));
            return false;
        }

        return self.guiSetScale (scale);
    });
}

bool Plugin::Callbacks::clapGuiGetSize (const clap_plugin* record, uint32_t* width, uint32_t* height)
{
    static constexpr auto name = "clap_plugin_gui.size";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // The GUI check comes first, then each out-pointer, so without a GUI nothing is written
        // through `width` or `height`.
        return ! refuseWithoutGui (self, name) && ! refuseNull (self, width, name, "width")
               && ! refuseNull (self, height, name, "height") && self.guiGetSize (width, height);
    });
}

bool Plugin::Callbacks::clapGuiCanResize (const clap_plugin* record)
{
    static constexpr auto name = "clap_plugin_gui.can_resize";
    return serve (record, name, Thread::main, false, [] (Plugin& self) {
        // Even this plain query is refused, returning false, when no GUI was created.
        return ! refuseWithoutGui (self, name) && self.guiCanResize();
    });
}

bool Plugin::Callbacks::clapGuiGetResizeHints (const clap_plugin* record, clap_gui_resize_hints* hints)
{
    static constexpr auto name = "clap_plugin_gui.get_resize_hints";
    return serve (record, name, Thread::main, false, [hints] (Plugin& self) {
        // The hints pointer is checked only after the GUI check passes.
        return ! refuseWithoutGui (self, name) && ! refuseNull (self, hints, name, "hints")
               && self.guiGetResizeHints (hints);
    });
}

bool Plugin::Callbacks::clapGuiAdjustSize (const clap_plugin* record, uint32_t* width, uint32_t* height)
{
    static constexpr auto name = "clap_plugin_gui.adjust_size";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // `*width` and `*height` are read only after both pointers passed their null checks. A
        // proposed 0x480 is then refused before the plug-in can adjust it.
        return ! refuseWithoutGui (self, name) && ! refuseNull (self, width, name, "width")
               && ! refuseNull (self, height, name, "height") && ! refuseEmptySize (self, *width, *height, name)
               && self.guiAdjustSize (width, height);
    });
}

bool Plugin::Callbacks::clapGuiSetSize (const clap_plugin* record, uint32_t width, uint32_t height)
{
    static constexpr auto name = "clap_plugin_gui.set_size";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        if (refuseWithoutGui (self, name) || refuseEmptySize (self, width, height, name))
            return false;

        // Resizing is allowed only if the plug-in reports it resizable; `guiCanResize` is asked
        // again here.
        if (! self.guiCanResize())
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.set_size() was called but the gui is not resizable");
            return false;
        }

        // The probe works on copies, so the host's requested size is not altered by the check.
        auto adjustedWidth = width;
        auto adjustedHeight = height;

        // If the plug-in would adjust the size, the call is logged, for example a request of
        // 801x600 that adjust_size turns into 800x600. If `guiAdjustSize` returns false, nothing
        // is logged.
        if (self.guiAdjustSize (&adjustedWidth, &adjustedHeight) && (adjustedWidth != width || adjustedHeight != height))
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("clap_plugin_gui.set_size() was called with a size which was not adjusted by "
                               "clap_plugin_gui.adjust_size(): ",
                               width,
                               "x",
                               height,
                               " vs ",
                               adjustedWidth,
                               "x",
                               adjustedHeight));

        // The host's original size is applied, not the adjusted one, even when the check above
        // logged a difference.
        return self.guiSetSize (width, height);
    });
}

bool Plugin::Callbacks::clapGuiSetParent (const clap_plugin* record, const clap_window* window)
{
    static constexpr auto name = "clap_plugin_gui.set_parent";
    return serve (record, name, Thread::main, false, [window] (Plugin& self) {
        // This is checked directly rather than through `refuseWithoutGui`, so the log line is this
        // callback's own text.
        if (! self.guiCreated)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.set_parent() was called while the plugin gui was not created");
            return false;
        }

        // A floating GUI cannot be parented; the host must use set_transient for it.
        if (self.guiFloating)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_gui.set_parent() was called while the plugin gui is a floating window, use "
                      "set_transient() instead");
            return false;
        }

        // A null window or a failed `guiSetParent` returns false and leaves `guiEmbedded`
        // unchanged.
        if (refuseNull (self, window, name, "window") || ! self.guiSetParent (window))
            return false;

        // `guiEmbedded` becomes true only when parenting succeeds, and `destroyGui` resets it.
        self.guiEmbedded = true;
        return true;
    });
}

bool Plugin::Callbacks::clapGuiSetTransient (const clap_plugin* record, const clap_window* window)
{
    static constexpr auto name = "clap_plugin_gui.set_transient";
    return serve (record, name, Thread::main, false, [window] (Plugin& self) {
        if (! self.guiCreated)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_gui.set_transient() was called while the plugin gui was not created");
            return false;
        }

        // This is the mirror of set_parent: only a floating GUI accepts a transient window.
        if (! self.guiFloating)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_gui.set_transient() was called while the plugin gui isn't a floating window, use "
                      "set_parent() instead");
            return false;
        }

        // The window pointer is checked before the plug-in is handed it.
        return ! refuseNull (self, window, name, "window") && self.guiSetTransient (window);
    });
}

void Plugin::Callbacks::clapGuiSuggestTitle (const clap_plugin* record, const char* title)
{
    serve (record, "clap_plugin_gui.suggest_title", Thread::main, [title] (Plugin& self) {
        // The checks run in order: created, then floating, then a non-null title. Only the first
        // failing check is logged, and the plug-in sees the title only when all three pass.
        if (! self.guiCreated)
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_gui.suggest_title() was called without a prior call to clap_plugin_gui.create()");
        else if (! self.guiFloating)
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_gui.suggest_title() but the gui was not created as a floating window");
        else if (title == nullptr)
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.suggest_title() was called with a null title");
        else
            self.guiSuggestTitle (title);
    });
}

bool Plugin::Callbacks::clapGuiShow (const clap_plugin* record)
{
    static constexpr auto name = "clap_plugin_gui.show";
    return serve (record, name, Thread::main, false, [] (Plugin& self) {
        // Show and hide both require a created GUI. Their result otherwise comes from the plug-in.
        return ! refuseWithoutGui (self, name) && self.guiShow();
    });
}

bool Plugin::Callbacks::clapGuiHide (const clap_plugin* record)
{
    static constexpr auto name = "clap_plugin_gui.hide";
    return serve (record, name, Thread::main, false, [] (Plugin& self) {
        return ! refuseWithoutGui (self, name) && self.guiHide();
    });
}

// --- Context menu -------------------------------------------------------------------------------

bool Plugin::Callbacks::clapContextMenuPopulate (const clap_plugin* record,
                                                 const clap_context_menu_target* target,
                                                 const clap_context_menu_builder* builder)
{
    static constexpr auto name = "clap_plugin_context_menu.populate";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // `target` is not checked. The builder is checked first, then its `add_item` and
        // `supports` functions, before the plug-in may call them.
        return ! refuseNull (self, builder, name, "builder")
               && ! refuseNull (self, builder->add_item, name, "builder->add_item")
               && ! refuseNull (self, builder->supports, name, "builder->supports")
               && self.contextMenuPopulate (target, builder);
    });
}

bool Plugin::Callbacks::clapContextMenuPerform (const clap_plugin* record, const clap_context_menu_target* target, clap_id actionId)
{
    // Both the target and the action id are forwarded unchecked.
    return serve (record, "clap_plugin_context_menu.perform", Thread::main, false, [=] (Plugin& self) {
        return self.contextMenuPerform (target, actionId);
    });
}

// --- Draft extensions ---------------------------------------------------------------------------

void Plugin::Callbacks::clapResourceDirectorySetDirectory (const clap_plugin* record, const char* path, bool isShared)
{
    // The directory path is passed on unchecked, and may be null.
    serve (record, "clap_plugin_resource_directory.set_directory", Thread::main, [=] (Plugin& self) {
        self.resourceDirectorySetDirectory (path, isShared);
    });
}

void Plugin::Callbacks::clapResourceDirectoryCollect (const clap_plugin* record, bool all)
{
    serve (record, "clap_plugin_resource_directory.collect", Thread::main, [all] (Plugin& self) {
        self.resourceDirectoryCollect (all);
    });
}

uint32_t Plugin::Callbacks::clapResourceDirectoryGetFilesCount (const clap_plugin* record)
{
    // The file count comes straight from the plug-in; no bound ties it to
    // `clapResourceDirectoryGetFilePath`.
    return serve (record, "clap_plugin_resource_directory.get_files_count", Thread::main, 0u, [] (Plugin& self) {
        return self.resourceDirectoryGetFilesCount();
    });
}

int32_t Plugin::Callbacks::clapResourceDirectoryGetFilePath (const clap_plugin* record, uint32_t index, char* path, uint32_t capacity)
{
    static constexpr auto name = "clap_plugin_resource_directory.get_file_path";
    // The fallback here is -1, and a null path buffer also gives -1. The index and capacity are
    // passed to the plug-in unchecked.
    return serve (record, name, Thread::main, -1, [=] (Plugin& self) {
        return refuseNull (self, path, name, "path") ? -1 : self.resourceDirectoryGetFilePath (index, path, capacity);
    });
}

void Plugin::Callbacks::clapUndoDeltaGetDeltaProperties (const clap_plugin* record, clap_undo_delta_properties* properties)
{
    static constexpr auto name = "clap_undo_delta.get_delta_properties";
    // With a null `properties` the call simply returns. This void callback has no failure value to
    // report.
    serve (record, name, Thread::main, [properties] (Plugin& self) {
        if (! refuseNull (self, properties, name, "properties"))
            self.undoDeltaGetDeltaProperties (properties);
    });
}

bool Plugin::Callbacks::clapUndoDeltaCanUseDeltaFormatVersion (const clap_plugin* record, clap_id version)
{
    return serve (record, "clap_undo_delta.can_use_delta_format_version", Thread::main, false, [version] (Plugin& self) {
        return self.undoDeltaCanUseDeltaFormatVersion (version);
    });
}

bool Plugin::Callbacks::clapUndoDeltaUndo (const clap_plugin* record, clap_id version, const void* delta, size_t size)
{
    static constexpr auto name = "clap_undo_delta.undo";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // A null delta is refused only when `size > 0`. An empty delta with a null pointer still
        // reaches the plug-in.
        return ! (size > 0 && refuseNull (self, delta, name, "delta")) && self.undoDeltaUndo (version, delta, size);
    });
}

bool Plugin::Callbacks::clapUndoDeltaRedo (const clap_plugin* record, clap_id version, const void* delta, size_t size)
{
    static constexpr auto name = "clap_undo_delta.redo";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // Redo follows exactly the same rule as undo for a null, empty delta.
        return ! (size > 0 && refuseNull (self, delta, name, "delta")) && self.undoDeltaRedo (version, delta, size);
    });
}

void Plugin::Callbacks::clapUndoContextSetCanUndo (const clap_plugin* record, bool can)
{
    // These four undo-context notices are forwarded to the plug-in without any check.
    serve (record, "clap_undo.set_can_undo", Thread::main, [can] (Plugin& self) { self.undoContextSetCanUndo (can); });
}

void Plugin::Callbacks::clapUndoContextSetCanRedo (const clap_plugin* record, bool can)
{
    serve (record, "clap_undo_context.set_can_redo", Thread::main, [can] (Plugin& self) { self.undoContextSetCanRedo (can); });
}

void Plugin::Callbacks::clapUndoContextSetUndoName (const clap_plugin* record, const char* undoName)
{
    // The name pointer is passed through as given; it is not checked for null.
    serve (record, "clap_undo_context.set_undo_name", Thread::main, [undoName] (Plugin& self) {
        self.undoContextSetUndoName (undoName);
    });
}

void Plugin::Callbacks::clapUndoContextSetRedoName (const clap_plugin* record, const char* redoName)
{
    serve (record, "clap_undo_context.set_redo_name", Thread::main, [redoName] (Plugin& self) {
        self.undoContextSetRedoName (redoName);
    });
}

void Plugin::Callbacks::clapProjectLocationSet (const clap_plugin* record, const clap_project_location_element* path, uint32_t count)
{
    // A null path is checked before the element count. Either failure is logged and nothing is
    // forwarded.
    serve (record, "clap_plugin_location.set_location", Thread::main, [=] (Plugin& self) {
        if (path == nullptr)
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_location.set_location() was called without a null path!");
        else if (count == 0)
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_location.set_location() was called without any path elements!");
        else
            self.projectLocationSet (path, count);
    });
}

double Plugin::Callbacks::clapGainAdjustmentMeteringGet (const clap_plugin* record)
{
    // This runs only on the audio thread. The fallback is 0.0.
    return serve (record, "clap_plugin_gain_adjustment_meterig.get", Thread::audio, 0.0, [] (Plugin& self) {
        const auto gain = self.gainAdjustmentMeteringGet();

        // Only NaN is replaced. Infinities pass through unchanged.
        if (! std::isnan (gain))
            return gain;

        static constexpr auto text = "clap_plugin_gain_adjustment_meterig.get() returned NaN";
        // The NaN is reported twice, through `logTee` and to the host's log, and then 0.0 is
        // returned in its place.
        self.logTee (CLAP_LOG_PLUGIN_MISBEHAVING, text);
        self.hostProxy.log (CLAP_LOG_PLUGIN_MISBEHAVING, text);
        return 0.0;
    });
}

uint32_t Plugin::Callbacks::clapMiniCurveDisplayGetCurveCount (const clap_plugin* record)
{
    // `clapMiniCurveDisplayGetAxisName` also asks the plug-in for this count directly, to bound
    // its curve index.
    return serve (record, "clap_plugin_mini_curve_display.get_curve_count", Thread::main, 0u, [] (Plugin& self) {
        return self.miniCurveDisplayGetCurveCount();
    });
}

uint32_t Plugin::Callbacks::clapMiniCurveDisplayRender (const clap_plugin* record,
                                                        clap_mini_curve_display_curve_data* curves,
                                                        uint32_t count)
{
    return serve (record, "clap_plugin_mini_curve_display.render", Thread::main, 0u, [=] (Plugin& self) {
        // A null array is checked before an empty one. Both give 0 without calling the plug-in.
        if (curves == nullptr)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_mini_curve_display.render() called with null data pointer!!!");
            return 0u;
        }

        if (count == 0)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_mini_curve_display.render() called an empty data array, meaningless...");
            return 0u;
        }

        return self.miniCurveDisplayRender (curves, count);
    });
}

void Plugin::Callbacks::clapMiniCurveDisplaySetObserved (const clap_plugin* record, bool observed)
{
    serve (record, "clap_plugin_mini_curve_display.set_observed", Thread::main, [observed] (Plugin& self) {
        self.miniCurveDisplaySetObserved (observed);
    });
}

bool Plugin::Callbacks::clapMiniCurveDisplayGetAxisName (const clap_plugin* record,
                                                         uint32_t curveIndex,
                                                         char* xName,
                                                         char* yName,
                                                         uint32_t capacity)
{
    return serve (record, "clap_plugin_mini_curve_display.get_axis_name", Thread::main, false, [=] (Plugin& self) {
        // Both name buffers must be non-null. `capacity` itself is not checked.
        if (xName == nullptr || yName == nullptr)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      "clap_plugin_mini_curve_display.get_axis_name() called with null name pointer(s)");
            return false;
        }

        // The bound is taken from the plug-in's virtual directly, not through the table.
        const auto count = self.miniCurveDisplayGetCurveCount();

        // With 2 curves, indices 0 and 1 pass and index 2 is logged and refused.
        if (curveIndex >= count)
        {
            self.log (CLAP_LOG_HOST_MISBEHAVING,
                      message ("clap_plugin_mini_curve_display.get_axis_name() called with curve_index = ",
                               curveIndex,
                               ", while the curve count is ",
                               count));
            return false;
        }

        return self.miniCurveDisplayGetAxisName (curveIndex, xName, yName, capacity);
    });
}

int32_t Plugin::Callbacks::clapWebviewGetUri (const clap_plugin* record, char* buffer, uint32_t capacity)
{
    static constexpr auto name = "clap_plugin_webview.get_uri";
    // The fallback is 0, and a null buffer also gives 0. `capacity` goes to the plug-in unchecked.
    return serve (record, name, Thread::main, 0, [=] (Plugin& self) {
        return refuseNull (self, buffer, name, "uri") ? 0 : self.webviewGetUri (buffer, capacity);
    });
}

bool Plugin::Callbacks::clapWebviewGetResource (const clap_plugin* record,
                                                const char* path,
                                                char* mime,
                                                uint32_t capacity,
                                                const clap_ostream* stream)
{
    static constexpr auto name = "clap_plugin_webview.get_resource";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // `path`, `mime` and the output stream with its `write` function are each checked, in that
        // order. `capacity` is not checked.
        return ! refuseNull (self, path, name, "path") && ! refuseNull (self, mime, name, "mime")
               && ! refuseNullStream (self, stream, name) && self.webviewGetResource (path, mime, capacity, stream);
    });
}

bool Plugin::Callbacks::clapWebviewReceive (const clap_plugin* record, const void* buffer, uint32_t size)
{
    static constexpr auto name = "clap_plugin_webview.receive";
    return serve (record, name, Thread::main, false, [=] (Plugin& self) {
        // A null buffer is allowed only with `size == 0`, as in the undo deltas.
        return ! (size > 0 && refuseNull (self, buffer, name, "buffer")) && self.webviewReceive (buffer, size);
    });
}

// --- The tables, each in the order of its CLAP record -------------------------------------------

const clap_plugin_state Plugin::_pluginState = { Callbacks::clapStateSave, Callbacks::clapStateLoad };
// Every table is a single static shared by all plug-in instances. Which instance runs is decided
// from `record`, which each callback hands to `serve`.
const clap_plugin_state_context Plugin::_pluginStateContext = { Callbacks::clapStateContextSave, Callbacks::clapStateContextLoad };
const clap_plugin_preset_load Plugin::_pluginPresetLoad = { Callbacks::clapPresetLoadFromLocation };
const clap_plugin_render Plugin::_pluginRender = { Callbacks::clapRenderHasHardRealtimeRequirement, Callbacks::clapRenderSetMode };
const clap_plugin_track_info Plugin::_pluginTrackInfo = { Callbacks::clapTrackInfoChanged };
const clap_plugin_latency Plugin::_pluginLatency = { Callbacks::clapLatencyGet };
// `clapAudioPortsInfo` calls this table's `count` entry to bound its index, so that entry must be
// `clapAudioPortsCount`.
const clap_plugin_audio_ports Plugin::_pluginAudioPorts = { Callbacks::clapAudioPortsCount, Callbacks::clapAudioPortsInfo };
const clap_plugin_audio_ports_activation Plugin::_pluginAudioPortsActivation = {
    Callbacks::clapAudioPortsActivationCanActivateWhileProcessing,
    Callbacks::clapAudioPortsActivationSetActive
};
// `clapAudioPortsGetConfig` bounds its index through this table's `count` entry.
const clap_plugin_audio_ports_config Plugin::_pluginAudioPortsConfig = { Callbacks::clapAudioPortsConfigCount,
                                                                          Callbacks::clapAudioPortsGetConfig,
                                                                          Callbacks::clapAudioPortsSetConfig };
// This table serves the surround extension, whatever its member name suggests.
const clap_plugin_surround Plugin::_pluginSurroundConfig = { Callbacks::clapSurroundIsChannelMaskSupported,
                                                              Callbacks::clapSurroundGetChannelMap };
const clap_plugin_configurable_audio_ports Plugin::_pluginConfigurableAudioPorts = {
    Callbacks::clapConfigurableAudioPortsCanApplyConfiguration,
    Callbacks::clapConfigurableAudioPortsApplyConfiguration
};
// `clapParamsInfo` reads its bound from this table's `count` entry.
const clap_plugin_params Plugin::_pluginParams = { Callbacks::clapParamsCount,       Callbacks::clapParamsInfo,
                                                   Callbacks::clapParamsValue,       Callbacks::clapParamsValueToText,
                                                   Callbacks::clapParamsTextToValue, Callbacks::clapParamsFlush };
const clap_plugin_param_indication Plugin::_pluginParamIndication = { Callbacks::clapParamIndicationSetMapping,
                                                                      Callbacks::clapParamIndicationSetAutomation };
// `clapRemoteControlsPageGet` bounds its index through this table's `count` entry.
const clap_plugin_remote_controls Plugin::_pluginRemoteControls = { Callbacks::clapRemoteControlsPageCount,
                                                                    Callbacks::clapRemoteControlsPageGet };
// `clapNotePortsInfo` calls this table's `count` with the same direction to bound its index.
const clap_plugin_note_ports Plugin::_pluginNotePorts = { Callbacks::clapNotePortsCount, Callbacks::clapNotePortsInfo };
// `clapNoteNameGet` takes its bound from this table's `count` entry.
const clap_plugin_note_name Plugin::_pluginNoteName = { Callbacks::clapNoteNameCount, Callbacks::clapNoteNameGet };
const clap_plugin_thread_pool Plugin::_pluginThreadPool = { Callbacks::clapThreadPoolExec };
const clap_plugin_timer_support Plugin::_pluginTimerSupport = { Callbacks::clapOnTimer };
const clap_plugin_posix_fd_support Plugin::_pluginPosixFdSupport = { Callbacks::clapOnPosixFd };
// All 15 GUI callbacks sit in one table, and their positions must line up with the record's
// function fields.
const clap_plugin_gui Plugin::_pluginGui = {
    Callbacks::clapGuiIsApiSupported, Callbacks::clapGuiGetPreferredApi, Callbacks::clapGuiCreate,       Callbacks::clapGuiDestroy,
    Callbacks::clapGuiSetScale,       Callbacks::clapGuiGetSize,         Callbacks::clapGuiCanResize,    Callbacks::clapGuiGetResizeHints,
    Callbacks::clapGuiAdjustSize,     Callbacks::clapGuiSetSize,         Callbacks::clapGuiSetParent,    Callbacks::clapGuiSetTransient,
    Callbacks::clapGuiSuggestTitle,   Callbacks::clapGuiShow,            Callbacks::clapGuiHide,
};
const clap_plugin_voice_info Plugin::_pluginVoiceInfo = { Callbacks::clapVoiceInfoGet };
const clap_plugin_tail Plugin::_pluginTail = { Callbacks::clapTailGet };
const clap_plugin_context_menu Plugin::_pluginContextMenu = { Callbacks::clapContextMenuPopulate, Callbacks::clapContextMenuPerform };
const clap_plugin_resource_directory Plugin::_pluginResourceDirectory = { Callbacks::clapResourceDirectorySetDirectory,
                                                                          Callbacks::clapResourceDirectoryCollect,
                                                                          Callbacks::clapResourceDirectoryGetFilesCount,
                                                                          Callbacks::clapResourceDirectoryGetFilePath };
const clap_plugin_undo_delta Plugin::_pluginUndoDelta = { Callbacks::clapUndoDeltaGetDeltaProperties,
                                                          Callbacks::clapUndoDeltaCanUseDeltaFormatVersion,
                                                          Callbacks::clapUndoDeltaUndo,
                                                          Callbacks::clapUndoDeltaRedo };
const clap_plugin_undo_context Plugin::_pluginUndoContext = { Callbacks::clapUndoContextSetCanUndo,
                                                              Callbacks::clapUndoContextSetCanRedo,
                                                              Callbacks::clapUndoContextSetUndoName,
                                                              Callbacks::clapUndoContextSetRedoName };
const clap_plugin_project_location Plugin::_pluginProjectLocation = { Callbacks::clapProjectLocationSet };
// The single entry here is the audio-thread gain query, which turns a NaN result into 0.0.
const clap_plugin_gain_adjustment_metering Plugin::_pluginGainAdjustmentMetering = { Callbacks::clapGainAdjustmentMeteringGet };
const clap_plugin_mini_curve_display Plugin::_pluginMiniCurveDisplay = { Callbacks::clapMiniCurveDisplayGetCurveCount,
                                                                         Callbacks::clapMiniCurveDisplayRender,
                                                                         Callbacks::clapMiniCurveDisplaySetObserved,
                                                                         Callbacks::clapMiniCurveDisplayGetAxisName };
// The three webview entries follow the same positional rule as every table above.
const clap_plugin_webview Plugin::_pluginWebview = { Callbacks::clapWebviewGetUri, Callbacks::clapWebviewGetResource, Callbacks::clapWebviewReceive };
} // namespace clapbase
