/*
 * Declares the C entry points whose addresses go into the clap_plugin record and the extension
 * tables of clapbase::Plugin, along with the helpers they share. The shared frame is `serve`. It
 * turns the record into the Plugin object through `from`, checks the calling thread against the
 * one the callback names, then runs a body that calls the matching virtual operation. A broken
 * record or a thrown exception ends the call with that callback's fixed refusal. `refuseNull` logs
 * a host-misbehaving report built with `message` and returns true, and a body returns its refusal
 * as soon as any `refuse...` helper says true.
 */
#pragma once

// The C callbacks of clapbase::Plugin and the helpers they share. Internal to the plug-in base.

#include "clap/Plugin.h"

#include <locale>
#include <sstream>

namespace clapbase
{
// A message assembled from its parts the way a default text stream writes them (unsigned integers
// in decimal, doubles with at most six significant digits), whatever the process's locale.
template <typename... Parts>
std::string message (const Parts&... parts)
{
    std::ostringstream out;
    // The classic locale keeps numbers free of grouping marks and locale decimal separators, so a
    // count of 1234 prints as "1234" whatever the host process set as its global locale.
    out.imbue (std::locale::classic());
    (out << ... << parts);
    return out.str();
}

// Nested in Plugin so its static functions can reach the private lifecycle flags, GUI state and
// virtual operations. Those functions are what the host calls through the record and the tables.
struct Plugin::Callbacks
{
    // Names the thread a callback's contract expects, passed with the callback's name to
    // checkThread.
    enum class Thread
    {
        main,
        audio,
        any
    };

    // The object behind the record, or null after reporting a null record or plugin_data.
    static Plugin* resolve (const clap_plugin* record);

    // `resolve`, then the report of a call that came before init (the call goes on).
    static Plugin* from (const clap_plugin* record);

    // Reports the exception being handled, at the severity for a misbehaving plug-in.
    static void reportEscapedException (const clap_plugin* record, const char* callbackName) noexcept;

    // Returns nothing, and serve ignores the outcome. A wrong thread can therefore only be
    // reported, and the body still runs unless this throws.
    static void checkThread (Plugin& self, Thread thread, const char* callbackName);

    // The frame of every callback: resolves the object, checks the thread under the callback's
    // name, runs the body and answers `refusal` when the record is broken or the body throws.
    template <typename Result, typename Body>
    static Result serve (const clap_plugin* record, const char* name, Thread thread, Result refusal, Body&& body) noexcept
    {
        // One try block covers resolving, the thread check and the body. This matters because
        // serve is noexcept, and an exception leaving it would call std::terminate inside the
        // host.
        try
        {
            auto* self = from (record);

            // A null object means resolve has already reported the broken record. The body must
            // not run, so the callback answers its refusal.
            if (self == nullptr)
                return refusal;

            checkThread (*self, thread, name);
            // The body's own return value is the callback's answer on the normal path.
            return body (*self);
        }
        catch (...)
        {
            // The report is itself noexcept, so this handler cannot throw a second exception out
            // of the noexcept frame.
            reportEscapedException (record, name);
            return refusal;
        }
    }

    // Frame for callbacks that return void. It reuses the Result overload with int as the result
    // type, 0 as the refusal and a body that always returns 0, then drops the value.
    template <typename Body>
    static void serve (const clap_plugin* record, const char* name, Thread thread, Body&& body) noexcept
    {
        // Capturing body by reference is enough here because the lambda is called, and finished,
        // before this serve returns.
        serve (record, name, thread, 0, [&body] (Plugin& self) {
            body (self);
            return 0;
        });
    }

    // Refuses a null pointer from the host with "<name> called with a null <what> pointer".
    template <typename Pointer>
    static bool refuseNull (Plugin& self, Pointer pointer, const char* name, const char* what)
    {
        // False means "not refused": the caller goes on with the pointer.
        if (pointer != nullptr)
            return false;

        // For example, name "get_value" and what "value" give "get_value called with a null value
        // pointer". The severity blames the host, since the host passed the pointer.
        self.log (CLAP_LOG_HOST_MISBEHAVING, message (name, " called with a null ", what, " pointer"));
        // True tells the calling body to stop and return its own refusal value.
        return true;
    }

    // One overload per stream direction: output streams for saving, input streams for loading.
    static bool refuseNullStream (Plugin& self, const clap_ostream* stream, const char* name);
    static bool refuseNullStream (Plugin& self, const clap_istream* stream, const char* name);

    // Refuses an index at or beyond the count with "<text><index> >= <count>".
    static bool refuseIndex (Plugin& self, uint32_t index, uint32_t count, const char* text);

    // Refuses an id that no parameter has (`isValidParamId`) with "<name> called with invalid param_id: <id>".
    static bool refuseUnknownParamId (Plugin& self, clap_id id, const char* name);

    // Refuses a GUI call before gui.create with "<name>() was called without a prior call to ...".
    static bool refuseWithoutGui (Plugin& self, const char* name);

    // Refuses a window size with no width or no height with "<name>() was called with an empty size: <w>x<h>".
    static bool refuseEmptySize (Plugin& self, uint32_t width, uint32_t height, const char* name);

    // --- clap_plugin ----------------------------------------------------------------------------
    static bool CLAP_ABI clapInit (const clap_plugin* record);
    // Destroy is the only way the host frees the object. isDestroying becomes true once it begins,
    // so work still queued for the main thread can tell it must leave the host alone.
    static void CLAP_ABI clapDestroy (const clap_plugin* record);
    // The sample rate and frame bounds are handed on unchanged to the virtual activate, whose
    // default accepts any values.
    static bool CLAP_ABI clapActivate (const clap_plugin* record, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    static void CLAP_ABI clapDeactivate (const clap_plugin* record);
    static bool CLAP_ABI clapStartProcessing (const clap_plugin* record);
    static void CLAP_ABI clapStopProcessing (const clap_plugin* record);
    static void CLAP_ABI clapReset (const clap_plugin* record);
    // The process pointer comes straight from the host. The default process ignores it and answers
    // CLAP_PROCESS_SLEEP.
    static clap_process_status CLAP_ABI clapProcess (const clap_plugin* record, const clap_process* process);
    // The subclass's `extension` is asked first. Only when it returns null are the base's own
    // static tables considered for the id.
    static const void* CLAP_ABI clapExtension (const clap_plugin* record, const char* id);
    // Entry for the host's answer to a callback request made by runOnMainThread. It is the point
    // where queued MainThreadTask work gets a chance to run.
    static void CLAP_ABI clapOnMainThread (const clap_plugin* record);

    // --- Extensions this product offers ---------------------------------------------------------
    static bool CLAP_ABI clapStateSave (const clap_plugin*, const clap_ostream*);
    static bool CLAP_ABI clapStateLoad (const clap_plugin*, const clap_istream*);
    static bool CLAP_ABI clapRenderHasHardRealtimeRequirement (const clap_plugin*);
    static bool CLAP_ABI clapRenderSetMode (const clap_plugin*, clap_plugin_render_mode);
    static void CLAP_ABI clapTrackInfoChanged (const clap_plugin*);
    static uint32_t CLAP_ABI clapLatencyGet (const clap_plugin*);
    // Plugin's flags are atomic because tail.get may arrive on any thread, overlapping main-thread
    // and audio-thread calls.
    static uint32_t CLAP_ABI clapTailGet (const clap_plugin*);
    static uint32_t CLAP_ABI clapAudioPortsCount (const clap_plugin*, bool isInput);
    static bool CLAP_ABI clapAudioPortsInfo (const clap_plugin*, uint32_t index, bool isInput, clap_audio_port_info*);
    static uint32_t CLAP_ABI clapParamsCount (const clap_plugin*);
    static bool CLAP_ABI clapParamsInfo (const clap_plugin*, uint32_t index, clap_param_info*);
    static bool CLAP_ABI clapParamsValue (const clap_plugin*, clap_id, double* value);
    static bool CLAP_ABI clapParamsValueToText (const clap_plugin*, clap_id, double value, char* display, uint32_t size);
    static bool CLAP_ABI clapParamsTextToValue (const clap_plugin*, clap_id, const char* display, double* value);
    // Forwards both event lists to paramsFlush, whose default does nothing.
    static void CLAP_ABI clapParamsFlush (const clap_plugin*, const clap_input_events*, const clap_output_events*);
    static uint32_t CLAP_ABI clapNotePortsCount (const clap_plugin*, bool isInput);
    static bool CLAP_ABI clapNotePortsInfo (const clap_plugin*, uint32_t index, bool isInput, clap_note_port_info*);
    static uint32_t CLAP_ABI clapNoteNameCount (const clap_plugin*);
    static bool CLAP_ABI clapNoteNameGet (const clap_plugin*, uint32_t index, clap_note_name*);
    static void CLAP_ABI clapOnTimer (const clap_plugin*, clap_id timerId);
    static void CLAP_ABI clapOnPosixFd (const clap_plugin*, int fd, clap_posix_fd_flags flags);
    static bool CLAP_ABI clapGuiIsApiSupported (const clap_plugin*, const char* api, bool isFloating);
    static bool CLAP_ABI clapGuiGetPreferredApi (const clap_plugin*, const char** api, bool* isFloating);
    // gui.create is the call that the other GUI callbacks require first: refuseWithoutGui rejects
    // them until it has been made.
    static bool CLAP_ABI clapGuiCreate (const clap_plugin*, const char* api, bool isFloating);
    static void CLAP_ABI clapGuiDestroy (const clap_plugin*);
    static bool CLAP_ABI clapGuiSetScale (const clap_plugin*, double scale);
    static bool CLAP_ABI clapGuiGetSize (const clap_plugin*, uint32_t* width, uint32_t* height);
    static bool CLAP_ABI clapGuiCanResize (const clap_plugin*);
    static bool CLAP_ABI clapGuiGetResizeHints (const clap_plugin*, clap_gui_resize_hints*);
    // With no override, guiAdjustSize answers the current size from guiGetSize, so the host's
    // proposed width and height are overwritten rather than adjusted.
    static bool CLAP_ABI clapGuiAdjustSize (const clap_plugin*, uint32_t* width, uint32_t* height);
    // Candidate for refuseEmptySize: a width or height of zero, for example 0x300, is reported and
    // refused.
    static bool CLAP_ABI clapGuiSetSize (const clap_plugin*, uint32_t width, uint32_t height);
    static bool CLAP_ABI clapGuiSetParent (const clap_plugin*, const clap_window*);
    static bool CLAP_ABI clapGuiSetTransient (const clap_plugin*, const clap_window*);
    static void CLAP_ABI clapGuiSuggestTitle (const clap_plugin*, const char* title);
    static bool CLAP_ABI clapGuiShow (const clap_plugin*);
    static bool CLAP_ABI clapGuiHide (const clap_plugin*);

    // --- Extensions the base serves for other products ------------------------------------------
    static bool CLAP_ABI clapStateContextSave (const clap_plugin*, const clap_ostream*, uint32_t type);
    static bool CLAP_ABI clapStateContextLoad (const clap_plugin*, const clap_istream*, uint32_t type);
    static bool CLAP_ABI clapPresetLoadFromLocation (const clap_plugin*, uint32_t kind, const char* location, const char* key);
    static uint32_t CLAP_ABI clapAudioPortsConfigCount (const clap_plugin*);
    static bool CLAP_ABI clapAudioPortsGetConfig (const clap_plugin*, uint32_t index, clap_audio_ports_config*);
    static bool CLAP_ABI clapAudioPortsSetConfig (const clap_plugin*, clap_id configId);
    static bool CLAP_ABI clapAudioPortsActivationCanActivateWhileProcessing (const clap_plugin*);
    static bool CLAP_ABI clapAudioPortsActivationSetActive (const clap_plugin*,
                                                            bool isInput,
                                                            uint32_t portIndex,
                                                            bool isActive,
                                                            uint32_t sampleSize);
    static bool CLAP_ABI clapSurroundIsChannelMaskSupported (const clap_plugin*, uint64_t mask);
    // Writes at most `capacity` entries into map. The default writes none and returns 0.
    static uint32_t CLAP_ABI clapSurroundGetChannelMap (const clap_plugin*,
                                                        bool isInput,
                                                        uint32_t portIndex,
                                                        uint8_t* map,
                                                        uint32_t capacity);
    static bool CLAP_ABI clapConfigurableAudioPortsCanApplyConfiguration (const clap_plugin*,
                                                                          const clap_audio_port_configuration_request*,
                                                                          uint32_t count);
    static bool CLAP_ABI clapConfigurableAudioPortsApplyConfiguration (const clap_plugin*,
                                                                       const clap_audio_port_configuration_request*,
                                                                       uint32_t count);
    static void CLAP_ABI clapParamIndicationSetMapping (const clap_plugin*,
                                                        clap_id,
                                                        bool hasMapping,
                                                        const clap_color*,
                                                        const char* label,
                                                        const char* description);
    static void CLAP_ABI clapParamIndicationSetAutomation (const clap_plugin*, clap_id, uint32_t state, const clap_color*);
    static uint32_t CLAP_ABI clapRemoteControlsPageCount (const clap_plugin*);
    static bool CLAP_ABI clapRemoteControlsPageGet (const clap_plugin*, uint32_t index, clap_remote_controls_page*);
    // The index comes from the host's pool. The default threadPoolExec ignores it.
    static void CLAP_ABI clapThreadPoolExec (const clap_plugin*, uint32_t taskIndex);
    static bool CLAP_ABI clapVoiceInfoGet (const clap_plugin*, clap_voice_info*);
    static bool CLAP_ABI clapContextMenuPopulate (const clap_plugin*,
                                                  const clap_context_menu_target*,
                                                  const clap_context_menu_builder*);
    static bool CLAP_ABI clapContextMenuPerform (const clap_plugin*, const clap_context_menu_target*, clap_id actionId);
    static void CLAP_ABI clapResourceDirectorySetDirectory (const clap_plugin*, const char* path, bool isShared);
    static void CLAP_ABI clapResourceDirectoryCollect (const clap_plugin*, bool all);
    static uint32_t CLAP_ABI clapResourceDirectoryGetFilesCount (const clap_plugin*);
    // Signed result. The default answers -1, which lies outside the range of any valid path
    // length.
    static int32_t CLAP_ABI clapResourceDirectoryGetFilePath (const clap_plugin*, uint32_t index, char* path, uint32_t capacity);
    static void CLAP_ABI clapUndoDeltaGetDeltaProperties (const clap_plugin*, clap_undo_delta_properties*);
    static bool CLAP_ABI clapUndoDeltaCanUseDeltaFormatVersion (const clap_plugin*, clap_id version);
    static bool CLAP_ABI clapUndoDeltaUndo (const clap_plugin*, clap_id version, const void* delta, size_t size);
    static bool CLAP_ABI clapUndoDeltaRedo (const clap_plugin*, clap_id version, const void* delta, size_t size);
    static void CLAP_ABI clapUndoContextSetCanUndo (const clap_plugin*, bool);
    static void CLAP_ABI clapUndoContextSetCanRedo (const clap_plugin*, bool);
    static void CLAP_ABI clapUndoContextSetUndoName (const clap_plugin*, const char*);
    static void CLAP_ABI clapUndoContextSetRedoName (const clap_plugin*, const char*);
    static void CLAP_ABI clapProjectLocationSet (const clap_plugin*, const clap_project_location_element*, uint32_t count);
    static double CLAP_ABI clapGainAdjustmentMeteringGet (const clap_plugin*);
    static uint32_t CLAP_ABI clapMiniCurveDisplayGetCurveCount (const clap_plugin*);
    // The count bounds the curve data array the host supplies. The default renders nothing and
    // returns 0.
    static uint32_t CLAP_ABI clapMiniCurveDisplayRender (const clap_plugin*, clap_mini_curve_display_curve_data*, uint32_t count);
    static void CLAP_ABI clapMiniCurveDisplaySetObserved (const clap_plugin*, bool observed);
    static bool CLAP_ABI clapMiniCurveDisplayGetAxisName (const clap_plugin*,
                                                          uint32_t curveIndex,
                                                          char* xName,
                                                          char* yName,
                                                          uint32_t capacity);
    // Signed result sized against capacity. The default answers 0 and writes nothing into the
    // buffer.
    static int32_t CLAP_ABI clapWebviewGetUri (const clap_plugin*, char* buffer, uint32_t capacity);
    static bool CLAP_ABI clapWebviewGetResource (const clap_plugin*,
                                                 const char* path,
                                                 char* mime,
                                                 uint32_t capacity,
                                                 const clap_ostream*);
    // The last webview entry. The default webviewReceive refuses every message by returning false.
    static bool CLAP_ABI clapWebviewReceive (const clap_plugin*, const void* buffer, uint32_t size);
};
} // namespace clapbase
