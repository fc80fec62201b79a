#pragma once

#include "clap/ClapExtensions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A CLAP host for the tests, written on our own declarations. It offers whichever extension records
// a test gives it (complete, partial or none), records what the plug-in logs and every call the
// plug-in makes into the host, and answers the thread questions as the test decides. The plug-in
// may be a class of the test program or one loaded from a library (see ClapModule.h).
class FakeHost final
{
public:
    struct LogEntry
    {
        clap_log_severity severity;
        std::string message;

        bool operator== (const LogEntry& other) const
        {
            return severity == other.severity && message == other.message;
        }
    };

    enum class Role
    {
        main,
        audio,
        other
    };

    // Offers a complete log and thread check; the thread that builds the host is the main thread.
    FakeHost();

    const clap_host* record() const noexcept { return &host; }

    // Offers a record under an id (replacing what was there), or stops offering it.
    void offer (const std::string& id, const void* extension);
    void withdraw (const std::string& id);
    void withdrawAll();
    // A host record without get_extension: it offers nothing at all.
    void removeGetExtension() { host.get_extension = nullptr; }
    void removeRequestCallback() { host.request_callback = nullptr; }
    int extensionQueries() const { return queries.load(); }

    // Complete records of every extension the plug-in calls, for tests to offer or to copy and
    // cut down into partial ones.
    const clap_host_log log { logMessage };
    const clap_host_thread_check threadCheck { isMainThread, isAudioThread };
    const clap_host_timer_support timerSupport { registerTimer, unregisterTimer };
    const clap_host_posix_fd_support posixFdSupport { registerFd, modifyFd, unregisterFd };
    const clap_host_latency latency { latencyChanged };
    const clap_host_params params { rescanParams, clearParam, requestFlush };
    const clap_host_state state { markDirty };
    const clap_host_track_info trackInfo { getTrackInfo };
    const clap_host_gui gui { noOp, requestResize, answerFalse, answerFalse, closed };
    const clap_host_context_menu contextMenu { populateMenu, performMenu, canPopupMenu, popupMenu };
    const clap_host_note_name noteName { noteNamesChanged };
    const clap_host_remote_controls remoteControls { remoteControlsChanged, suggestPage };
    const clap_host_voice_info voiceInfo { voiceInfoChanged };
    const clap_host_preset_load presetLoad { presetError, presetLoaded };

    // Offers the complete timer and file descriptor records: the event loop the plug-in runs on.
    void offerEventLoop()
    {
        offer (CLAP_EXT_TIMER_SUPPORT, &timerSupport);
        offer (CLAP_EXT_POSIX_FD_SUPPORT, &posixFdSupport);
    }

    // What the plug-in logged through the host's log, in order. Any thread.
    std::vector<LogEntry> logged() const;
    std::vector<std::string> messages() const;
    void clearLog();

    // Thread answers: by default the main thread is the one that built the host, and the audio
    // thread is the one set with `setAudioThread`. `pretend` makes every thread play one role.
    void setAudioThread (std::thread::id id) { audioThread = id; }
    void pretend (Role role) { pretended = static_cast<int> (role); }
    void stopPretending() { pretended = -1; }

    // request_callback: counted; `onRequestCallback` runs inside it when set.
    int callbackRequests() const { return requests.load(); }
    std::function<void()> onRequestCallback;

    // Every other call the plug-in made into the host, one line each in the order made, any thread:
    // "request_restart", "request_process", "register_timer <period>", "unregister_timer <id>",
    // "register_fd <fd> <flags>", "modify_fd <fd> <flags>", "unregister_fd <fd>", "rescan <flags>",
    // "clear <id> <flags>", "request_flush", "mark_dirty", "latency.changed", "track_info.get",
    // "request_resize <width> <height>", "note_name.changed", "remote_controls.changed",
    // "remote_controls.suggest_page <page>", "voice_info.changed",
    // "preset_load.on_error <kind> <location> <key> <error> <message>",
    // "preset_load.loaded <kind> <location> <key>" (a null text written as "(null)").
    std::vector<std::string> calls() const;
    void clearCalls();
    // How many calls so far begin with this text.
    int countCalls (const std::string& prefix) const;

    // The timers registered and not unregistered (id to period in milliseconds), and the same for
    // file descriptors (descriptor to flags). Timer ids count up from 1, or from the id given here.
    std::map<clap_id, uint32_t> timers() const;
    std::map<int, clap_posix_fd_flags> fds() const;
    void numberTimersFrom (clap_id first);
    // While set, register_timer answers false, after writing 0 into the id all the same (the call
    // is still recorded).
    std::atomic<bool> refuseTimers { false };

    // What track_info.get answers: false while empty.
    std::optional<clap_track_info> trackInfoAnswer;

    // Runs inside params.rescan (after it is recorded), as a host reads the values again there.
    std::function<void (clap_param_rescan_flags flags)> onRescan;

    // Runs inside gui.request_resize (after it is recorded), as a host resizes its window there.
    std::function<void (uint32_t width, uint32_t height)> onRequestResize;

    // One item of the host's context menu, handed to the plug-in's builder as the record of its
    // kind (label, enabled, checked and action as that record has them), or as a null record.
    struct MenuItem
    {
        clap_context_menu_item_kind kind;
        std::string label;
        bool enabled = true;
        bool checked = false;
        clap_id action = 0;
        bool nullRecord = false;
    };

    // What context_menu.populate adds to the builder, in order, each after asking the builder
    // whether it supports the kind (and skipped when not); and what can_popup answers. The calls
    // are recorded as "context_menu.populate <kind> <id>", "context_menu.perform <kind> <id>
    // <action>", "context_menu.can_popup" and "context_menu.popup <kind> <id> <screen> <x> <y>".
    std::vector<MenuItem> menuItems;
    bool canPopup = false;

private:
    static FakeHost& from (const clap_host* host) { return *static_cast<FakeHost*> (host->host_data); }
    Role roleOfThisThread() const;

    void note (std::string call);

    static const void* CLAP_ABI getExtension (const clap_host*, const char* id);
    static void CLAP_ABI requestCallback (const clap_host*);
    static void CLAP_ABI requestRestart (const clap_host* host) { from (host).note ("request_restart"); }
    static void CLAP_ABI requestProcess (const clap_host* host) { from (host).note ("request_process"); }
    static void CLAP_ABI requestFlush (const clap_host* host) { from (host).note ("request_flush"); }
    static void CLAP_ABI markDirty (const clap_host* host) { from (host).note ("mark_dirty"); }
    static void CLAP_ABI latencyChanged (const clap_host* host) { from (host).note ("latency.changed"); }
    static void CLAP_ABI noOp (const clap_host*) {}
    static bool CLAP_ABI answerFalse (const clap_host*) { return false; }
    static void CLAP_ABI logMessage (const clap_host*, clap_log_severity, const char*);
    static bool CLAP_ABI isMainThread (const clap_host*);
    static bool CLAP_ABI isAudioThread (const clap_host*);
    static bool CLAP_ABI registerTimer (const clap_host*, uint32_t periodMs, clap_id* id);
    static bool CLAP_ABI unregisterTimer (const clap_host*, clap_id id);
    static bool CLAP_ABI registerFd (const clap_host*, int fd, clap_posix_fd_flags flags);
    static bool CLAP_ABI modifyFd (const clap_host*, int fd, clap_posix_fd_flags flags);
    static bool CLAP_ABI unregisterFd (const clap_host*, int fd);
    static void CLAP_ABI rescanParams (const clap_host*, clap_param_rescan_flags flags);
    static void CLAP_ABI clearParam (const clap_host*, clap_id id, clap_param_clear_flags flags);
    static bool CLAP_ABI getTrackInfo (const clap_host*, clap_track_info* info);
    static bool CLAP_ABI requestResize (const clap_host*, uint32_t width, uint32_t height);
    static void CLAP_ABI closed (const clap_host*, bool) {}
    static bool CLAP_ABI populateMenu (const clap_host*, const clap_context_menu_target*, const clap_context_menu_builder*);
    static bool CLAP_ABI performMenu (const clap_host*, const clap_context_menu_target*, clap_id action);
    static bool CLAP_ABI canPopupMenu (const clap_host*);
    static bool CLAP_ABI popupMenu (const clap_host*, const clap_context_menu_target*, int32_t screen, int32_t x, int32_t y);
    static void CLAP_ABI noteNamesChanged (const clap_host* host) { from (host).note ("note_name.changed"); }
    static void CLAP_ABI remoteControlsChanged (const clap_host* host) { from (host).note ("remote_controls.changed"); }
    static void CLAP_ABI voiceInfoChanged (const clap_host* host) { from (host).note ("voice_info.changed"); }
    static void CLAP_ABI suggestPage (const clap_host*, clap_id page);
    static void CLAP_ABI presetError (const clap_host*, uint32_t kind, const char* location, const char* key, int32_t error, const char* message);
    static void CLAP_ABI presetLoaded (const clap_host*, uint32_t kind, const char* location, const char* key);

    clap_host host;
    std::map<std::string, const void*> offered;
    std::atomic<int> queries { 0 };
    std::atomic<int> requests { 0 };

    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> audioThread {};
    std::atomic<int> pretended { -1 };

    mutable std::mutex logLock;
    std::vector<LogEntry> entries;
    std::vector<std::string> journal;
    std::map<clap_id, uint32_t> liveTimers;
    std::map<int, clap_posix_fd_flags> liveFds;
    clap_id nextTimerId = 1;
};

// What the host's log holds, and the two kinds of complaint a plug-in logs there.
using Log = std::vector<FakeHost::LogEntry>;

inline FakeHost::LogEntry hostMisbehaving (const std::string& message)
{
    return { CLAP_LOG_HOST_MISBEHAVING, message };
}

inline FakeHost::LogEntry pluginMisbehaving (const std::string& message)
{
    return { CLAP_LOG_PLUGIN_MISBEHAVING, message };
}

// A host's parameter value event for the start of a block, for any note, port, channel and key.
inline clap_event_param_value paramValueEvent (clap_id id, double value, void* cookie = nullptr)
{
    clap_event_param_value event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.cookie = cookie;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

// An event list the host hands in (input) or fills (output); keeps copies of the events.
class EventList final
{
public:
    EventList();

    void push (const clap_event_header& event);
    void clear() { events.clear(); }
    size_t size() const { return events.size(); }
    const clap_event_header& operator[] (size_t index) const;

    const clap_input_events* input() const noexcept { return &in; }
    const clap_output_events* output() const noexcept { return &out; }

private:
    static uint32_t CLAP_ABI sizeOf (const clap_input_events*);
    static const clap_event_header* CLAP_ABI get (const clap_input_events*, uint32_t index);
    static bool CLAP_ABI tryPush (const clap_output_events*, const clap_event_header*);

    std::vector<std::vector<uint8_t>> events;
    clap_input_events in;
    clap_output_events out;
};

// A stream over memory: the host's state stream in both directions.
class MemoryStream final
{
public:
    explicit MemoryStream (std::vector<uint8_t> content = {});

    const std::vector<uint8_t>& content() const noexcept { return bytes; }
    const clap_istream* input() const noexcept { return &in; }
    const clap_ostream* output() const noexcept { return &out; }

private:
    static int64_t CLAP_ABI read (const clap_istream*, void* buffer, uint64_t size);
    static int64_t CLAP_ABI write (const clap_ostream*, const void* buffer, uint64_t size);

    std::vector<uint8_t> bytes;
    size_t readPosition = 0;
    clap_istream in;
    clap_ostream out;
};
