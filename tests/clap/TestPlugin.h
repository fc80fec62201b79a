/*
 * A test double on clapbase::Plugin whose operations append their names to a journal the test
 * owns, and whose answers come from public fields the test sets beforehand. An extension is
 * offered only when its table name is in `offers`, since every implements check asks `offered`.
 * `note` both journals and, when the entry starts with `throwIn`, throws, so a test can make any
 * journalled operation fail, with a std::exception or with a plain int. The journal is held by
 * reference and outlives the plug-in, so the destructor's entry shows that destroy reached it.
 */
#pragma once

#include "clap/Plugin.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A plug-in on the base that writes each virtual operation the base reaches into a journal (which
// outlives it, so that destroy can be watched) and answers as the test configures it.
class TestPlugin final : public clapbase::Plugin
{
public:
    // The journal must outlive this object: it is kept only as a reference. The descriptor passed
    // is the static one below.
    TestPlugin (const clap_host* host, std::vector<std::string>& journalToWrite)
        : Plugin (&descriptor, host), journal (journalToWrite)
    {
    }

    // Written last, into the test's vector, so it can still be read after the plug-in is gone.
    ~TestPlugin() override { journal.push_back ("~TestPlugin"); }

    // The extensions offered, by the names of their tables ("params", "gui", ...).
    std::set<std::string> offers;
    // Answered by enableDraftExtensions.
    bool drafts = false;
    // Answered by `extension` for the id "test.own".
    const void* ownExtension = nullptr;

    // The operation (by its journal name) that throws, and whether with a std::exception.
    std::string throwIn;
    // When false, a matching `note` throws the int 42, which is not a std::exception.
    bool throwStandardException = true;

    // Answers of activate and startProcessing. Both journal before answering, so a refused step
    // still appears in the journal.
    bool activateResult = true;
    bool startResult = true;
    // Runs inside activate after the journal entry and before the answer, letting a test act while
    // activation is under way.
    std::function<void()> duringActivate;
    bool hardRealtime = false;
    std::vector<clap_id> paramIds;
    // Index for which paramsInfo answers false. Its id is still written first.
    uint32_t failingParamIndex = UINT32_MAX;
    bool guiCreateResult = true;
    bool guiResizable = true;
    // The size adjust_size answers: the proposal clamped to at most this.
    uint32_t maxWidth = 800, maxHeight = 600;
    // Returned by getChannelMap, which writes nothing into the map.
    uint32_t channelMapCount = 0;
    bool canApplyConfiguration = true, appliesConfiguration = true;
    double meteredGain = 0.0;
    // What reached `logTee`.
    std::vector<std::string> teed;

    using Plugin::getActiveSampleRate;
    using Plugin::getHostProxy;
    using Plugin::getParamIndexForParamId;
    using Plugin::getParamInfoForParamId;
    using Plugin::isActive;
    using Plugin::isDestroying;
    using Plugin::isProcessing;

    // Null-terminated, as a CLAP feature list must be.
    static constexpr const char* features[] = { "audio-effect", nullptr };
    static constexpr clap_plugin_descriptor descriptor = { CLAP_VERSION_INIT, "test.plugin", "Test", "", "", "", "",
                                                             "1.0",             "",            features };

protected:
    // The comma operator runs `note` first, so when it throws, no answer is returned.
    bool init() override { return note ("init"), true; }
    bool activate (double rate, uint32_t minFrames, uint32_t maxFrames) override
    {
        // For example, 48000.0, 1 and 512 are journalled as "activate 48000 1 512".
        note ("activate " + number (rate) + " " + std::to_string (minFrames) + " " + std::to_string (maxFrames));

        if (duringActivate)
            duringActivate();

        return activateResult;
    }
    void deactivate() override { note ("deactivate"); }
    bool startProcessing() override { return note ("startProcessing"), startResult; }
    void stopProcessing() override { note ("stopProcessing"); }
    clap_process_status process (const clap_process*) override { return note ("process"), CLAP_PROCESS_CONTINUE; }
    void reset() override { note ("reset"); }
    void onMainThread() override { note ("onMainThread"); }

    // Only the id "test.own" is answered here, with whatever `ownExtension` holds, null by
    // default.
    const void* extension (const char* id) override { return std::string (id) == "test.own" ? ownExtension : nullptr; }
    bool enableDraftExtensions() const override { return drafts; }

    bool implementsLatency() const override { return offered ("latency"); }
    // Fixed latency of 7 frames, journalled.
    uint32_t latencyGet() override { return note ("latencyGet"), 7u; }
    bool implementsTail() const override { return offered ("tail"); }
    // Not journalled: the tail may be asked on any thread.
    uint32_t tailGet() override { return 9u; }
    bool implementsRender() const override { return offered ("render"); }
    bool renderHasHardRealtimeRequirement() override { return hardRealtime; }
    // The mode is journalled as its number.
    bool renderSetMode (clap_plugin_render_mode mode) override { return note ("renderSetMode " + std::to_string (mode)), true; }
    bool implementsThreadPool() const override { return offered ("thread-pool"); }
    bool implementsState() const override { return offered ("state"); }
    bool stateSave (const clap_ostream*) override { return note ("stateSave"), true; }
    bool stateLoad (const clap_istream*) override { return note ("stateLoad"), true; }
    bool implementsStateContext() const override { return offered ("state-context"); }
    bool implementsPresetLoad() const override { return offered ("preset-load"); }
    bool implementsTrackInfo() const override { return offered ("track-info"); }
    void trackInfoChanged() override { note ("trackInfoChanged"); }

    bool implementsAudioPorts() const override { return offered ("audio-ports"); }
    // One port in each direction. audioPortsInfo journals the index but leaves the info record
    // unfilled.
    uint32_t audioPortsCount (bool) override { return 1; }
    bool audioPortsInfo (uint32_t index, bool, clap_audio_port_info*) override
    {
        return note ("audioPortsInfo " + std::to_string (index)), true;
    }
    bool implementsAudioPortsConfig() const override { return offered ("audio-ports-config"); }
    uint32_t audioPortsConfigCount() override { return 1; }
    bool audioPortsGetConfig (uint32_t, clap_audio_ports_config*) override { return note ("audioPortsGetConfig"), true; }
    bool audioPortsSetConfig (clap_id) override { return note ("audioPortsSetConfig"), true; }
    bool implementsAudioPortsActivation() const override { return offered ("audio-ports-activation"); }
    bool implementsConfigurableAudioPorts() const override { return offered ("configurable-audio-ports"); }
    bool configurableAudioPortsCanApplyConfiguration (const clap_audio_port_configuration_request*, uint32_t) override
    {
        return canApplyConfiguration;
    }
    bool configurableAudioPortsApplyConfiguration (const clap_audio_port_configuration_request*, uint32_t) override
    {
        return appliesConfiguration;
    }
    bool implementsSurround() const override { return offered ("surround"); }
    // Reports `channelMapCount` channels without writing any.
    uint32_t getChannelMap (bool, uint32_t, uint8_t*, uint32_t) override { return channelMapCount; }

    bool implementsParams() const override { return offered ("params"); }
    uint32_t paramsCount() override { return static_cast<uint32_t> (paramIds.size()); }
    // `at` throws std::out_of_range for an index beyond `paramIds`. Otherwise the id is written
    // before the answer, so even the failing index leaves its id in the record.
    bool paramsInfo (uint32_t index, clap_param_info* info) override
    {
        info->id = paramIds.at (index);
        return index != failingParamIndex;
    }
    // The value is written before `note`, so it is set even when the journal step throws.
    bool paramsValue (clap_id id, double* value) override
    {
        *value = 0.5;
        return note ("paramsValue " + std::to_string (id)), true;
    }
    // Journals the id and the buffer size, e.g. "paramsValueToText 3 256". The buffer is left
    // untouched.
    bool paramsValueToText (clap_id id, double, char*, uint32_t size) override
    {
        return note ("paramsValueToText " + std::to_string (id) + " " + std::to_string (size)), true;
    }
    bool paramsTextToValue (clap_id id, const char*, double*) override
    {
        return note ("paramsTextToValue " + std::to_string (id)), true;
    }
    void paramsFlush (const clap_input_events*, const clap_output_events*) override { note ("paramsFlush"); }
    bool implementsParamIndication() const override { return offered ("param-indication"); }
    bool implementRemoteControls() const override { return offered ("remote-controls"); }
    uint32_t remoteControlsPageCount() override { return 1; }

    bool implementsNotePorts() const override { return offered ("note-ports"); }
    // No input note ports and one output port.
    uint32_t notePortsCount (bool isInput) override { return isInput ? 0 : 1; }
    bool notePortsInfo (uint32_t index, bool, clap_note_port_info*) override
    {
        return note ("notePortsInfo " + std::to_string (index)), true;
    }
    bool implementsNoteName() const override { return offered ("note-name"); }
    // Two note names. noteNameGet journals each index without filling the record.
    uint32_t noteNameCount() override { return 2; }
    bool noteNameGet (uint32_t index, clap_note_name*) override { return note ("noteNameGet " + std::to_string (index)), true; }

    bool implementsTimerSupport() const override { return offered ("timer-support"); }
    void onTimer (clap_id id) override { note ("onTimer " + std::to_string (id)); }
    bool implementsPosixFdSupport() const override { return offered ("posix-fd-support"); }

    bool implementsGui() const override { return offered ("gui"); }
    bool guiIsApiSupported (const char*, bool) override { return note ("guiIsApiSupported"), true; }
    bool guiCreate (const char*, bool) override { return note ("guiCreate"), guiCreateResult; }
    void guiDestroy() override { note ("guiDestroy"); }
    bool guiSetScale (double) override { return note ("guiSetScale"), true; }
    bool guiShow() override { return note ("guiShow"), true; }
    bool guiHide() override { return note ("guiHide"), true; }
    // The size 400x300 is written before `note`, so a throw still leaves it in place.
    bool guiGetSize (uint32_t* width, uint32_t* height) override
    {
        *width = 400;
        *height = 300;
        return note ("guiGetSize"), true;
    }
    bool guiCanResize() override { return note ("guiCanResize"), guiResizable; }
    bool guiGetResizeHints (clap_gui_resize_hints*) override { return note ("guiGetResizeHints"), true; }
    // Each side is clamped on its own. A proposal of 1000x500 with the defaults 800x600 becomes
    // 800x500.
    bool guiAdjustSize (uint32_t* width, uint32_t* height) override
    {
        *width = std::min (*width, maxWidth);
        *height = std::min (*height, maxHeight);
        return note ("guiAdjustSize"), true;
    }
    bool guiSetSize (uint32_t width, uint32_t height) override
    {
        // Journals the size as "WxH", e.g. "guiSetSize 800x500".
        return note ("guiSetSize " + std::to_string (width) + "x" + std::to_string (height)), true;
    }
    void guiSuggestTitle (const char*) override { note ("guiSuggestTitle"); }
    bool guiSetParent (const clap_window*) override { return note ("guiSetParent"), true; }
    bool guiSetTransient (const clap_window*) override { return note ("guiSetTransient"), true; }

    bool implementsVoiceInfo() const override { return offered ("voice-info"); }
    bool implementsContextMenu() const override { return offered ("context-menu"); }
    bool implementsResourceDirectory() const override { return offered ("resource-directory"); }
    bool implementsUndoDelta() const override { return offered ("undo-delta"); }
    bool implementsUndoContext() const override { return offered ("undo-context"); }
    bool implementsProjectLocation() const override { return offered ("project-location"); }
    bool implementsGainAdjustmentMetering() const override { return offered ("gain-adjustment-metering"); }
    double gainAdjustmentMeteringGet() override { return meteredGain; }
    bool implementsMiniCurveDisplay() const override { return offered ("mini-curve-display"); }
    uint32_t miniCurveDisplayGetCurveCount() override { return 1; }
    bool miniCurveDisplayGetAxisName (uint32_t, char*, char*, uint32_t) override { return note ("miniCurveDisplayGetAxisName"), true; }
    bool implementsWebview() const override { return offered ("webview"); }

    // Collects messages rather than journalling them, so logging adds no entries to the journal.
    void logTee (clap_log_severity, const std::string& message) override { teed.push_back (message); }

private:
    // An extension counts as offered only by exact table name. An absent name answers false.
    bool offered (const char* table) const { return offers.count (table) > 0; }

    void note (const std::string& call)
    {
        journal.push_back (call);

        // `rfind(throwIn, 0) == 0` is a prefix test, so "activate" matches "activate 48000 1 512"
        // and "gui" matches every gui entry. An empty `throwIn` would match every call, so the
        // empty check keeps the default from throwing. The entry is journalled before the throw.
        if (call.rfind (throwIn, 0) == 0 && ! throwIn.empty())
        {
            if (throwStandardException)
                throw std::runtime_error ("boom");

            throw 42;
        }
    }

    // Writes a double without trailing zeros. For example, 48000.0 gives "48000.000000", then
    // "48000.", then "48000"; 44100.5 ends as "44100.5"; 0.0 ends as "0".
    static std::string number (double value)
    {
        auto text = std::to_string (value);
        text.erase (text.find_last_not_of ('0') + 1);

        if (text.back() == '.')
            text.pop_back();

        return text;
    }

    // A reference into the test's vector; the test owns it.
    std::vector<std::string>& journal;
};
