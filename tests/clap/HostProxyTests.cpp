/*
 * Checks clapbase::HostProxy against a FakeHost. It covers which extension records the proxy finds
 * under current and older ids, that nothing is looked up before init, and that its usable
 * accessors turn down partial records. It also covers how the proxy answers thread questions and
 * where its log goes. Each test builds a fresh FakeHost and adjusts what it offers, hands its
 * record to a HostProxy and calls init. It then reads extensions() or calls the proxy, and
 * inspects the host's log or the captured standard streams.
 */
#include "CapturedStreams.h"
#include "FakeHost.h"

#include "clap/HostProxy.h"

#include <gtest/gtest.h>

#include <functional>

using clapbase::HostProxy;

namespace
{
using Field = const void* (*) (const HostProxy::Extensions&);

// Expands to two initialisers, the member's name as a string and a function reading that member,
// so FIELD (log) fills member with "log" and field with a reader of e.log.
#define FIELD(name) #name, [] (const HostProxy::Extensions& e) -> const void* { return e.name; }

// One offered id and the member it should land in. Comparing members instead of ids lets a draft
// id and its current id share one member.
struct LookUpCase
{
    const char* offeredId;
    std::string member;
    Field field;
};

// Every extension the proxy looks up, under its own id and, where it has one, its older id.
const LookUpCase lookUpCases[] = {
    { "clap.log", FIELD (log) },
    { "clap.thread-check", FIELD (threadCheck) },
    { "clap.thread-pool", FIELD (threadPool) },
    { "clap.audio-ports", FIELD (audioPorts) },
    { "clap.audio-ports-config", FIELD (audioPortsConfig) },
    { "clap.note-ports", FIELD (notePorts) },
    { "clap.resource-directory/1", FIELD (resourceDirectory) },
    { "clap.latency", FIELD (latency) },
    { "clap.gui", FIELD (gui) },
    { "clap.timer-support", FIELD (timerSupport) },
    { "clap.posix-fd-support", FIELD (posixFdSupport) },
    { "clap.params", FIELD (params) },
    { "clap.track-info/1", FIELD (trackInfo) },
    { "clap.track-info.draft/1", FIELD (trackInfo) },
    { "clap.state", FIELD (state) },
    { "clap.note-name", FIELD (noteName) },
    { "clap.remote-controls/2", FIELD (remoteControls) },
    { "clap.remote-controls.draft/2", FIELD (remoteControls) },
    { "clap.voice-info", FIELD (voiceInfo) },
    { "clap.context-menu/1", FIELD (contextMenu) },
    { "clap.context-menu.draft/0", FIELD (contextMenu) },
    { "clap.preset-load/2", FIELD (presetLoad) },
    { "clap.preset-load.draft/2", FIELD (presetLoad) },
    { "clap.undo/4", FIELD (undo) },
    { "clap.scratch-memory/1", FIELD (scratchMemory) },
    { "clap.mini-curve-display/3", FIELD (miniCurveDisplay) },
    { "clap.webview/3", FIELD (webview) },
};

#undef FIELD

TEST (HostProxy, FindsEachExtensionUnderItsIdOrOlderIdAndNothingElse)
{
    // The address of marker is a pointer that no real record has, so a member holding it can only
    // have come from this offer.
    const char marker = 0;

    for (const auto& offeredCase : lookUpCases)
    {
        SCOPED_TRACE (offeredCase.offeredId);
        FakeHost host;
        // withdrawAll drops the default log and thread check, so the single offer made here is the
        // only thing to find.
        host.withdrawAll();
        host.offer (offeredCase.offeredId, &marker);
        HostProxy proxy (host.record());
        proxy.init();

        // Every row whose member matches must hold the marker, which for track-info also covers
        // the row of the other id. Every other member must stay null.
        for (const auto& other : lookUpCases)
            EXPECT_EQ (other.field (proxy.extensions()), other.member == offeredCase.member ? &marker : nullptr)
                << other.offeredId;
    }
}

TEST (HostProxy, PrefersTheCurrentIdToTheOlderOne)
{
    FakeHost host;
    const char current = 0, older = 0;
    host.offer ("clap.track-info/1", &current);
    host.offer ("clap.track-info.draft/1", &older);
    HostProxy proxy (host.record());
    proxy.init();
    // Both ids are offered at once and the current one must win; the older id only counts when the
    // current one is absent.
    EXPECT_EQ (proxy.extensions().trackInfo, static_cast<const void*> (&current));
}

TEST (HostProxy, HostWithoutGetExtensionOffersNothingAndLogsToTheStreams)
{
    FakeHost host;
    // Without get_extension the proxy cannot ask for anything, so every member stays null and
    // there is no host log for it to use.
    host.removeGetExtension();
    HostProxy proxy (host.record());
    proxy.init();

    for (const auto& lookUp : lookUpCases)
        EXPECT_EQ (lookUp.field (proxy.extensions()), nullptr) << lookUp.offeredId;

    // Capturing starts after init, so only the line logged below is seen. A host-misbehaving line
    // goes to the error stream, and nothing reaches the host.
    CapturedStreams streams;
    proxy.log (CLAP_LOG_HOST_MISBEHAVING, "to the error stream");
    EXPECT_EQ (streams.errorLines(), std::vector<std::string> { "to the error stream" });
    EXPECT_TRUE (host.logged().empty());
}

TEST (HostProxy, NothingIsLookedUpBeforeInit)
{
    FakeHost host;
    HostProxy proxy (host.record());
    // The constructor alone must not call get_extension; lookups wait for init.
    EXPECT_EQ (host.extensionQueries(), 0);
    EXPECT_EQ (proxy.extensions().log, nullptr);
}

struct UsableCase
{
    const char* id;
    // Calls the accessor under test on an initialised proxy and returns what it hands back.
    std::function<const void*(const HostProxy&)> usable;
    const void* complete;
    const void* partial; // the complete record with one needed function left out
    const char* partialMessage; // null: a partial record is skipped without a message
};

// Partial copies of the fake host's records, each missing one function the plug-in needs.
struct PartialRecords
{
    // Copies the complete records first, then clears exactly one function in each, so every other
    // function still points into the fake host.
    explicit PartialRecords (const FakeHost& host)
        : timerSupport (host.timerSupport), posixFdSupport (host.posixFdSupport), latency (host.latency),
          params (host.params), state (host.state), trackInfo (host.trackInfo), gui (host.gui),
          contextMenu (host.contextMenu), noteName (host.noteName), remoteControls (host.remoteControls),
          voiceInfo (host.voiceInfo), presetLoad (host.presetLoad)
    {
        timerSupport.unregister_timer = nullptr;
        posixFdSupport.modify_fd = nullptr;
        latency.changed = nullptr;
        params.clear = nullptr;
        state.mark_dirty = nullptr;
        trackInfo.get = nullptr;
        gui.request_resize = nullptr;
        contextMenu.popup = nullptr;
        noteName.changed = nullptr;
        remoteControls.suggest_page = nullptr;
        voiceInfo.changed = nullptr;
        presetLoad.loaded = nullptr;
    }

    clap_host_timer_support timerSupport;
    clap_host_posix_fd_support posixFdSupport;
    clap_host_latency latency;
    clap_host_params params;
    clap_host_state state;
    clap_host_track_info trackInfo;
    clap_host_gui gui;
    clap_host_context_menu contextMenu;
    clap_host_note_name noteName;
    clap_host_remote_controls remoteControls;
    clap_host_voice_info voiceInfo;
    clap_host_preset_load presetLoad;
};

// The pointers in each row point into host and partial, so both must outlive the returned cases.
std::vector<UsableCase> usableCases (const FakeHost& host, const PartialRecords& partial)
{
    // The gui row carries no message: a gui record missing request_resize is expected to be left
    // out without any log line.
    return {
        { "clap.timer-support", [] (const HostProxy& p) -> const void* { return p.usableTimerSupport(); },
          &host.timerSupport, &partial.timerSupport, "clap_timer_support is partially implemented" },
        { "clap.posix-fd-support", [] (const HostProxy& p) -> const void* { return p.usablePosixFdSupport(); },
          &host.posixFdSupport, &partial.posixFdSupport, "clap_posix_fd_support is partially implemented" },
        { "clap.latency", [] (const HostProxy& p) -> const void* { return p.usableLatency(); }, &host.latency,
          &partial.latency, "clap_host_latency is partially implemented" },
        { "clap.params", [] (const HostProxy& p) -> const void* { return p.usableParams(); }, &host.params,
          &partial.params, "clap_host_params is partially implemented" },
        { "clap.state", [] (const HostProxy& p) -> const void* { return p.usableState(); }, &host.state,
          &partial.state, "clap_host_state is partially implemented" },
        { "clap.track-info/1", [] (const HostProxy& p) -> const void* { return p.usableTrackInfo(); },
          &host.trackInfo, &partial.trackInfo, "clap_host_track_info is partially implemented" },
        { "clap.gui", [] (const HostProxy& p) -> const void* { return p.usableGui(); }, &host.gui, &partial.gui,
          nullptr },
        { "clap.context-menu/1", [] (const HostProxy& p) -> const void* { return p.usableContextMenu(); },
          &host.contextMenu, &partial.contextMenu, "clap_host_context_menu is partially implemented" },
        { "clap.note-name", [] (const HostProxy& p) -> const void* { return p.usableNoteName(); }, &host.noteName,
          &partial.noteName, "clap_host_note_name is partially implemented" },
        { "clap.remote-controls/2", [] (const HostProxy& p) -> const void* { return p.usableRemoteControls(); },
          &host.remoteControls, &partial.remoteControls, "clap_host_remote_controls is partially implemented" },
        { "clap.voice-info", [] (const HostProxy& p) -> const void* { return p.usableVoiceInfo(); },
          &host.voiceInfo, &partial.voiceInfo, "clap_host_voice_info is partially implemented" },
        { "clap.preset-load/2", [] (const HostProxy& p) -> const void* { return p.usablePresetLoad(); },
          &host.presetLoad, &partial.presetLoad, "clap_host_preset_load is partially implemented" },
    };
}

TEST (HostProxy, UsableExtensionIsSilentWhenAbsentAndReportedWhenPartial)
{
    FakeHost host;
    const PartialRecords partial (host);

    for (const auto& usableCase : usableCases (host, partial))
    {
        SCOPED_TRACE (usableCase.id);
        // Each call starts from an empty log and a fresh proxy, so whatever is logged comes from
        // this one init and lookup. A null argument withdraws the id instead of offering it.
        const auto usableWith = [&] (const void* offered) {
            host.clearLog();

            if (offered != nullptr)
                host.offer (usableCase.id, offered);
            else
                host.withdraw (usableCase.id);

            HostProxy proxy (host.record());
            proxy.init();
            return usableCase.usable (proxy);
        };

        // With the record absent there is neither a record nor a complaint.
        EXPECT_EQ (usableWith (nullptr), nullptr);
        EXPECT_TRUE (host.logged().empty());

        // With the record complete, the very record offered comes back, again without a log line.
        EXPECT_EQ (usableWith (usableCase.complete), usableCase.complete);
        EXPECT_TRUE (host.logged().empty());

        // With the record partial it is refused. Where the row has a message, exactly one
        // host-misbehaving line reaches the host through the log it still offers.
        EXPECT_EQ (usableWith (usableCase.partial), nullptr);

        if (usableCase.partialMessage != nullptr)
            EXPECT_EQ (host.logged(), (Log { { CLAP_LOG_HOST_MISBEHAVING, usableCase.partialMessage } }));
        else
            EXPECT_TRUE (host.logged().empty());

        // Withdrawn so that the next row starts without this id.
        host.withdraw (usableCase.id);
    }
}

TEST (HostProxy, ThreadCannotBeTestedWithoutBothThreadCheckFunctions)
{
    FakeHost host;
    // Copies of the complete record, with one of the two functions cleared in each.
    auto noAudio = host.threadCheck;
    noAudio.is_audio_thread = nullptr;
    auto noMain = host.threadCheck;
    noMain.is_main_thread = nullptr;

    const struct
    {
        const char* name;
        const void* threadCheck;
        bool testable;
    } cases[] = { { "complete", &host.threadCheck, true },
                  { "without is_audio_thread", &noAudio, false },
                  { "without is_main_thread", &noMain, false },
                  { "absent", nullptr, false } };

    for (const auto& threadCase : cases)
    {
        SCOPED_TRACE (threadCase.name);
        // Offering null for the absent case acts like not offering, because the lookup hands back
        // the stored null.
        host.offer (CLAP_EXT_THREAD_CHECK, threadCase.threadCheck);
        HostProxy proxy (host.record());
        proxy.init();

        // The pretending starts after init, so only the answers change. A testable proxy says not
        // main and audio, and an untestable one says it cannot tell.
        host.pretend (FakeHost::Role::audio);
        EXPECT_EQ (proxy.isMainThread(), threadCase.testable ? std::optional<bool> (false) : std::nullopt);
        EXPECT_EQ (proxy.isAudioThread(), threadCase.testable ? std::optional<bool> (true) : std::nullopt);

        host.clearLog();
        // Off the main thread, a testable proxy logs exactly one complaint. Without a full thread
        // check it cannot tell, so it stays silent.
        proxy.ensureMainThread ("latency.changed");
        EXPECT_EQ (host.logged().size(), threadCase.testable ? 1u : 0u);
        // Reset so that the next case's init and answers run on the real main thread.
        host.stopPretending();
    }
}

TEST (HostProxy, EnsureMainThreadReportsOnlyOffTheMainThread)
{
    FakeHost host;
    HostProxy proxy (host.record());
    proxy.init();

    // This runs on the thread that built the host, which is the main thread, so nothing is logged.
    proxy.ensureMainThread ("latency.changed");
    EXPECT_TRUE (host.logged().empty());

    host.pretend (FakeHost::Role::audio);
    proxy.ensureMainThread ("latency.changed");
    // The message is built from the name passed in: "latency.changed" becomes
    // clap_host_latency.changed().
    EXPECT_EQ (host.logged(),
               (Log { { CLAP_LOG_PLUGIN_MISBEHAVING,
                        "Plugin called the method clap_host_latency.changed() on wrong thread! It must be called on "
                        "main thread!" } }));
}

TEST (HostProxy, LogGoesToTheHostOrByItsSeverityToAStandardStream)
{
    // Covers every severity from debug to plug-in misbehaving, each with its own host, proxies and
    // captured streams.
    for (clap_log_severity severity = CLAP_LOG_DEBUG; severity <= CLAP_LOG_PLUGIN_MISBEHAVING; ++severity)
    {
        SCOPED_TRACE (severity);
        // Only error and host-misbehaving lines belong on the error stream; every other severity
        // is expected on the log stream.
        const auto toError = severity == CLAP_LOG_ERROR || severity == CLAP_LOG_HOST_MISBEHAVING;

        FakeHost host;
        HostProxy withHostLog (host.record());
        withHostLog.init();
        // Withdrawn after the first proxy's init and before the second's, so one proxy finds the
        // host log and the other does not. The first proxy still logs to the host after the
        // withdrawal.
        host.withdraw (CLAP_EXT_LOG);
        HostProxy withoutHostLog (host.record());
        withoutHostLog.init();

        CapturedStreams streams;
        withHostLog.log (severity, "to the host");
        EXPECT_EQ (host.logged(), (Log { { severity, "to the host" } }));

        // With no host log, the line goes to the standard stream chosen by its severity.
        withoutHostLog.log (severity, "to a stream");
        EXPECT_EQ (streams.errorLines(), toError ? std::vector<std::string> { "to a stream" } : std::vector<std::string> {});
        EXPECT_EQ (streams.logLines(), toError ? std::vector<std::string> {} : std::vector<std::string> { "to a stream" });
    }
}
} // namespace
