#pragma once

#include "clap/ClapExtensions.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace clapbase
{
// The host record and the host extensions it offers. The extensions are looked up once, by `init`,
// right after the host initialises the plug-in; until then every extension counts as absent.
//
// Calling into a host extension always follows one pattern: ask for the extension through its
// `usable...` function, which answers null when the host does not offer it (silently) or offers it
// with a function missing (reported at CLAP_LOG_HOST_MISBEHAVING), then run `ensureMainThread`
// with the call's name when the function is main-thread only, then call it with `host()`.
class HostProxy final
{
public:
    // Every extension record the host may offer, null until `init` and when the host has none.
    struct Extensions
    {
        const clap_host_log* log = nullptr;
        const clap_host_thread_check* threadCheck = nullptr;
        const clap_host_thread_pool* threadPool = nullptr;
        const clap_host_audio_ports* audioPorts = nullptr;
        const clap_host_audio_ports_config* audioPortsConfig = nullptr;
        const clap_host_note_ports* notePorts = nullptr;
        const clap_host_resource_directory* resourceDirectory = nullptr;
        const clap_host_latency* latency = nullptr;
        const clap_host_gui* gui = nullptr;
        const clap_host_timer_support* timerSupport = nullptr;
        const clap_host_posix_fd_support* posixFdSupport = nullptr;
        const clap_host_params* params = nullptr;
        const clap_host_track_info* trackInfo = nullptr;
        const clap_host_state* state = nullptr;
        const clap_host_note_name* noteName = nullptr;
        const clap_host_remote_controls* remoteControls = nullptr;
        const clap_host_voice_info* voiceInfo = nullptr;
        const clap_host_context_menu* contextMenu = nullptr;
        const clap_host_preset_load* presetLoad = nullptr;
        const clap_host_undo* undo = nullptr;
        const clap_host_scratch_memory* scratchMemory = nullptr;
        const clap_host_mini_curve_display* miniCurveDisplay = nullptr;
        const clap_host_webview* webview = nullptr;
    };

    // The host record must not be null (the factory refuses a null host); it is not owned.
    explicit HostProxy (const clap_host* host) noexcept;

    const clap_host* host() const noexcept { return hostRecord; }
    const Extensions& extensions() const noexcept { return found; }

    // Looks every extension up, by its id and then, for the few that have one, its older id.
    void init();

    // Writes a message to the host's log or, without one, to the standard streams: errors and a
    // misbehaving host to the error stream, everything else to the log stream. Any thread. A
    // fixed text goes through uncopied: reporting it allocates nothing, so it cannot fail.
    void log (clap_log_severity severity, const char* message) const;
    void log (clap_log_severity severity, const std::string& message) const { log (severity, message.c_str()); }

    // The same, but without a host log the message always goes to `fallback`.
    void log (clap_log_severity severity, const char* message, std::ostream& fallback) const;
    void log (clap_log_severity severity, const std::string& message, std::ostream& fallback) const
    {
        log (severity, message.c_str(), fallback);
    }

    // The host's answer to "is this the main (audio) thread?", or nothing when the host offers no
    // complete thread check and the thread cannot be tested. Asks the host once per call.
    std::optional<bool> isMainThread() const;
    std::optional<bool> isAudioThread() const;

    // Reports (CLAP_LOG_PLUGIN_MISBEHAVING) a main-thread-only host call about to be made on
    // another thread. The caller makes the call all the same.
    void ensureMainThread (const char* hostMethodName) const;

    // The extension records ready to be called, or null (see the class comment).
    const clap_host_timer_support* usableTimerSupport() const;
    const clap_host_posix_fd_support* usablePosixFdSupport() const;
    const clap_host_latency* usableLatency() const;
    const clap_host_params* usableParams() const;
    const clap_host_state* usableState() const;
    const clap_host_track_info* usableTrackInfo() const;
    const clap_host_context_menu* usableContextMenu() const;
    const clap_host_note_name* usableNoteName() const;
    const clap_host_remote_controls* usableRemoteControls() const;
    const clap_host_voice_info* usableVoiceInfo() const;
    const clap_host_preset_load* usablePresetLoad() const;
    // Without the record or its request_resize a resize request is skipped without a message.
    const clap_host_gui* usableGui() const noexcept;

    // Asks the host for an on_main_thread callback; nothing when the host left the function out.
    void requestCallback() const;

private:
    bool hasCompleteThreadCheck() const noexcept;

    template <typename Record, typename... Functions>
    const Record* usable (const Record* record, const char* partialMessage, Functions Record::*... neededFunctions) const;

    const clap_host* hostRecord;
    Extensions found;
};

// Whether the host answered a thread question, and answered no (yes). Without an answer neither.
inline bool answeredNo (std::optional<bool> answer) noexcept { return answer.has_value() && ! *answer; }
inline bool answeredYes (std::optional<bool> answer) noexcept { return answer.value_or (false); }

// Writes one line and flushes, so that messages interleave sensibly with the host's own output.
void writeLine (std::ostream& stream, std::string_view message);
} // namespace clapbase
