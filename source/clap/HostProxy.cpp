/*
 * Looks up the host's extension records once and gives the rest of the plug-in guarded ways to
 * reach them. `init` fills `found` through the host's get_extension. Every other method only reads
 * `found` and the host record, so before `init` they all behave as if the host offered no
 * extension. Thread questions return nothing when the host cannot tell the thread. Logging falls
 * back to the standard streams. Each `usable...` accessor hands out a record only when every
 * function the plug-in calls on it is present, and it reports a partial record each time it is
 * asked for one.
 */
#include "clap/HostProxy.h"

#include <iostream>
#include <type_traits>

namespace clapbase
{
HostProxy::HostProxy (const clap_host* host) noexcept : hostRecord (host) {}

void HostProxy::init()
{
    // Without get_extension, every pointer in `found` stays null, so each accessor answers null
    // and each thread question answers nothing.
    if (hostRecord->get_extension == nullptr)
        return;

    // The record type comes from the pointer being filled, so one lambda serves every extension
    // and casts the host's untyped answer to that type. The older id is asked only when the
    // current id returns null.
    const auto lookUp = [this] (auto& pointer, const char* id, const char* olderId = nullptr)
    {
        using Record = std::remove_reference_t<decltype (*pointer)>;
        const void* record = hostRecord->get_extension (hostRecord, id);

        if (record == nullptr && olderId != nullptr)
            record = hostRecord->get_extension (hostRecord, olderId);

        // When neither id is answered, null is stored, so a repeated `init` does not keep a
        // pointer from an earlier lookup.
        pointer = static_cast<Record*> (record);
    };

    lookUp (found.log, CLAP_EXT_LOG);
    lookUp (found.threadCheck, CLAP_EXT_THREAD_CHECK);
    lookUp (found.threadPool, CLAP_EXT_THREAD_POOL);
    lookUp (found.audioPorts, CLAP_EXT_AUDIO_PORTS);
    lookUp (found.audioPortsConfig, CLAP_EXT_AUDIO_PORTS_CONFIG);
    lookUp (found.notePorts, CLAP_EXT_NOTE_PORTS);
    lookUp (found.timerSupport, CLAP_EXT_TIMER_SUPPORT);
    lookUp (found.posixFdSupport, CLAP_EXT_POSIX_FD_SUPPORT);
    lookUp (found.resourceDirectory, CLAP_EXT_RESOURCE_DIRECTORY);
    lookUp (found.latency, CLAP_EXT_LATENCY);
    lookUp (found.gui, CLAP_EXT_GUI);
    lookUp (found.params, CLAP_EXT_PARAMS);
    // Example: track info is asked for under CLAP_EXT_TRACK_INFO and, only if that gives null,
    // under CLAP_EXT_TRACK_INFO_COMPAT.
    lookUp (found.trackInfo, CLAP_EXT_TRACK_INFO, CLAP_EXT_TRACK_INFO_COMPAT);
    lookUp (found.state, CLAP_EXT_STATE);
    lookUp (found.noteName, CLAP_EXT_NOTE_NAME);
    lookUp (found.remoteControls, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT);
    lookUp (found.voiceInfo, CLAP_EXT_VOICE_INFO);
    lookUp (found.contextMenu, CLAP_EXT_CONTEXT_MENU, CLAP_EXT_CONTEXT_MENU_COMPAT);
    lookUp (found.presetLoad, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT);
    lookUp (found.undo, CLAP_EXT_UNDO);
    lookUp (found.scratchMemory, CLAP_EXT_SCRATCH_MEMORY);
    lookUp (found.miniCurveDisplay, CLAP_EXT_MINI_CURVE_DISPLAY);
    lookUp (found.webview, CLAP_EXT_WEBVIEW);
}

void HostProxy::log (clap_log_severity severity, const char* message) const
{
    // Example: CLAP_LOG_WARNING goes to std::clog, while CLAP_LOG_ERROR and
    // CLAP_LOG_HOST_MISBEHAVING go to std::cerr.
    const auto toErrorStream = severity == CLAP_LOG_ERROR || severity == CLAP_LOG_HOST_MISBEHAVING;
    log (severity, message, toErrorStream ? std::cerr : std::clog);
}

void HostProxy::log (clap_log_severity severity, const char* message, std::ostream& fallback) const
{
    // Both the record and its log function must be present; a record whose log is null falls back
    // exactly as a missing record does.
    if (found.log != nullptr && found.log->log != nullptr)
        found.log->log (hostRecord, severity, message);
    else
        writeLine (fallback, message);
}

bool HostProxy::hasCompleteThreadCheck() const noexcept
{
    // Both functions are required even though each question uses only one, so isMainThread and
    // isAudioThread either both give answers or both give none.
    return found.threadCheck != nullptr && found.threadCheck->is_main_thread != nullptr
           && found.threadCheck->is_audio_thread != nullptr;
}

std::optional<bool> HostProxy::isMainThread() const
{
    if (! hasCompleteThreadCheck())
        return std::nullopt;

    return found.threadCheck->is_main_thread (hostRecord);
}

std::optional<bool> HostProxy::isAudioThread() const
{
    if (! hasCompleteThreadCheck())
        return std::nullopt;

    return found.threadCheck->is_audio_thread (hostRecord);
}

void HostProxy::ensureMainThread (const char* hostMethodName) const
{
    // Only a definite "no" is reported; a host without a complete thread check produces no
    // message.
    if (answeredNo (isMainThread()))
        log (CLAP_LOG_PLUGIN_MISBEHAVING,
             std::string ("Plugin called the method clap_host_") + hostMethodName
                 + "() on wrong thread! It must be called on main thread!");
}

// A null record yields null without a message. Otherwise the fold below tests every requested
// member pointer, and one null function refuses the whole record.
template <typename Record, typename... Functions>
const Record* HostProxy::usable (const Record* record,
                                 const char* partialMessage,
                                 Functions Record::*... neededFunctions) const
{
    if (record == nullptr)
        return nullptr;

    // Example: for usableParams with `clear` null but `rescan` and `request_flush` set, the fold
    // is true, "clap_host_params is partially implemented" is logged, and null is returned.
    if (((record->*neededFunctions == nullptr) || ...))
    {
        log (CLAP_LOG_HOST_MISBEHAVING, partialMessage);
        return nullptr;
    }

    return record;
}

const clap_host_timer_support* HostProxy::usableTimerSupport() const
{
    // The timer record counts only when both register_timer and unregister_timer are present, so a
    // registered timer can always be unregistered.
    return usable (found.timerSupport, "clap_timer_support is partially implemented",
                   &clap_host_timer_support::register_timer, &clap_host_timer_support::unregister_timer);
}

const clap_host_posix_fd_support* HostProxy::usablePosixFdSupport() const
{
    // All three fd functions are required: a descriptor the plug-in registers must also be
    // modifiable and removable.
    return usable (found.posixFdSupport, "clap_posix_fd_support is partially implemented",
                   &clap_host_posix_fd_support::register_fd, &clap_host_posix_fd_support::modify_fd,
                   &clap_host_posix_fd_support::unregister_fd);
}

const clap_host_latency* HostProxy::usableLatency() const
{
    return usable (found.latency, "clap_host_latency is partially implemented", &clap_host_latency::changed);
}

const clap_host_params* HostProxy::usableParams() const
{
    return usable (found.params, "clap_host_params is partially implemented", &clap_host_params::rescan,
                   &clap_host_params::clear, &clap_host_params::request_flush);
}

const clap_host_state* HostProxy::usableState() const
{
    return usable (found.state, "clap_host_state is partially implemented", &clap_host_state::mark_dirty);
}

const clap_host_track_info* HostProxy::usableTrackInfo() const
{
    return usable (found.trackInfo, "clap_host_track_info is partially implemented", &clap_host_track_info::get);
}

const clap_host_context_menu* HostProxy::usableContextMenu() const
{
    return usable (found.contextMenu, "clap_host_context_menu is partially implemented",
                   &clap_host_context_menu::populate, &clap_host_context_menu::perform,
                   &clap_host_context_menu::can_popup, &clap_host_context_menu::popup);
}

const clap_host_note_name* HostProxy::usableNoteName() const
{
    return usable (found.noteName, "clap_host_note_name is partially implemented", &clap_host_note_name::changed);
}

const clap_host_remote_controls* HostProxy::usableRemoteControls() const
{
    return usable (found.remoteControls, "clap_host_remote_controls is partially implemented",
                   &clap_host_remote_controls::changed, &clap_host_remote_controls::suggest_page);
}

const clap_host_voice_info* HostProxy::usableVoiceInfo() const
{
    return usable (found.voiceInfo, "clap_host_voice_info is partially implemented", &clap_host_voice_info::changed);
}

const clap_host_preset_load* HostProxy::usablePresetLoad() const
{
    return usable (found.presetLoad, "clap_host_preset_load is partially implemented",
                   &clap_host_preset_load::on_error, &clap_host_preset_load::loaded);
}

const clap_host_gui* HostProxy::usableGui() const noexcept
{
    // Unlike the `usable...` accessors above, only request_resize is required, and its absence is
    // not logged.
    return found.gui != nullptr && found.gui->request_resize != nullptr ? found.gui : nullptr;
}

void HostProxy::requestCallback() const
{
    // The host record's function may be null; then the request is dropped and queued tasks wait
    // for the next on_main_thread or for destroy.
    if (hostRecord->request_callback != nullptr)
        hostRecord->request_callback (hostRecord);
}

void writeLine (std::ostream& stream, std::string_view message)
{
    // std::endl flushes, so each message reaches the stream at once.
    stream << message << std::endl;
}
} // namespace clapbase
