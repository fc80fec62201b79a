/*
 * Tests the plug-in's `get_extension` and the checks wrapped around each extension callback. One
 * group asks which ids are answered for a given set of offered tables, with drafts off and on.
 * `callbackCases` drives each callback in a fresh SeparatePlugin and compares its result, the
 * host's log and the plug-in's journal: a refused call shows a host-misbehaving message and a
 * fixed result without reaching the plug-in, while a forwarded call shows up as one journal line.
 * The remaining tests pin down thread rules for flush and tail, GUI creation and sizing, partial
 * host records, parameter walks, and plug-in misbehaviour reaching both the host's log and the
 * plug-in's tee.
 */
#include "PluginFixture.h"

#include <cmath>
#include <limits>

namespace
{
// Fetches a table by id and casts it to its type; null comes back when the plug-in does not answer
// that id.
template <typename Table>
const Table* extensionOf (const clap_plugin* record, const char* id)
{
    return static_cast<const Table*> (record->get_extension (record, id));
}

// Every id that `offeredIds` probes: the stable and draft spellings of each extension, plus ids
// that no offer set is expected to make answered.
const char* const everyId[] = {
    "clap.state",
    "clap.state-context/2",
    "clap.preset-load/2",
    "clap.preset-load.draft/2",
    "clap.render",
    "clap.track-info/1",
    "clap.track-info.draft/1",
    "clap.latency",
    "clap.audio-ports",
    "clap.audio-ports-activation/2",
    "clap.audio-ports-activation/draft-2",
    "clap.audio-ports-config",
    "clap.surround/4",
    "clap.configurable-audio-ports/1",
    "clap.params",
    "clap.param-indication/4",
    "clap.param-indication.draft/4",
    "clap.remote-controls/2",
    "clap.remote-controls.draft/2",
    "clap.note-ports",
    "clap.note-name",
    "clap.thread-pool",
    "clap.timer-support",
    "clap.posix-fd-support",
    "clap.gui",
    "clap.voice-info",
    "clap.tail",
    "clap.context-menu/1",
    "clap.context-menu.draft/0",
    "clap.resource-directory/1",
    "clap.undo_delta/4",
    "clap.undo_context/4",
    "clap.project-location/2",
    "clap.gain-adjustment-metering/0",
    "clap.mini-curve-display/3",
    "clap.webview/3",
    "clap.unknown",
    "CLAP.PARAMS",
    "",
};

// Every table name the plug-in's offers accept; some of them, such as track-info, answer to more
// than one id.
const std::set<std::string> everyTable = { "state",
                                           "state-context",
                                           "preset-load",
                                           "render",
                                           "track-info",
                                           "latency",
                                           "audio-ports",
                                           "audio-ports-activation",
                                           "audio-ports-config",
                                           "surround",
                                           "configurable-audio-ports",
                                           "params",
                                           "param-indication",
                                           "remote-controls",
                                           "note-ports",
                                           "note-name",
                                           "thread-pool",
                                           "timer-support",
                                           "posix-fd-support",
                                           "gui",
                                           "voice-info",
                                           "tail",
                                           "context-menu",
                                           "resource-directory",
                                           "undo-delta",
                                           "undo-context",
                                           "project-location",
                                           "gain-adjustment-metering",
                                           "mini-curve-display",
                                           "webview" };

// The tables the product's plug-in implements (with an editor).
const std::set<std::string> productTables = { "state",         "render",    "track-info",      "latency",
                                              "audio-ports",   "params",    "note-ports",      "note-name",
                                              "timer-support", "posix-fd-support", "gui",     "tail" };

// The ids the product's tables answer to: 13 ids for 12 tables, since track-info answers under
// both its stable and its draft id.
const std::set<std::string> productIds = { "clap.state",        "clap.render",          "clap.track-info/1",
                                           "clap.track-info.draft/1", "clap.latency",   "clap.audio-ports",
                                           "clap.params",       "clap.note-ports",      "clap.note-name",
                                           "clap.timer-support", "clap.posix-fd-support", "clap.gui",
                                           "clap.tail" };

// Asks `get_extension` for each probed id and keeps those answered, as a set so that the order of
// `everyId` does not matter.
std::set<std::string> offeredIds (const clap_plugin* record)
{
    std::set<std::string> offered;

    for (const auto* id : everyId)
        if (record->get_extension (record, id) != nullptr)
            offered.insert (id);

    return offered;
}

using Extensions = PluginFixture;

TEST_F (Extensions, ProductOffersExactlyItsExtensions)
{
    // Offers are set before init; changes made later still show, as the GUI check below relies on.
    plugin->offers = productTables;
    initialise();
    EXPECT_EQ (offeredIds (record), productIds);
    // Both track-info ids lead to one and the same table.
    EXPECT_EQ (record->get_extension (record, "clap.track-info/1"), record->get_extension (record, "clap.track-info.draft/1"));

    // A processor without an editor: no GUI.
    plugin->offers.erase ("gui");
    // The same ids minus the GUI, asked after init, since `get_extension` reads the offers at each
    // call.
    auto withoutGui = productIds;
    withoutGui.erase ("clap.gui");
    EXPECT_EQ (offeredIds (record), withoutGui);
    // Asking for ids that are not answered logs nothing.
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (Extensions, DraftIdsNeedDraftsEnabled)
{
    // Every table on, with drafts still off.
    plugin->offers = everyTable;
    initialise();
    // The ids answered only once drafts are enabled.
    const std::set<std::string> drafts = { "clap.resource-directory/1",     "clap.undo_delta/4",
                                           "clap.undo_context/4",           "clap.project-location/2",
                                           "clap.gain-adjustment-metering/0", "clap.mini-curve-display/3",
                                           "clap.webview/3" };
    std::set<std::string> allButDrafts;

    // The ids expected without drafts: each one starting with lower-case "clap." except the drafts
    // and clap.unknown, so the case-changed CLAP.PARAMS must go unanswered.
    for (const auto* id : everyId)
        if (drafts.count (id) == 0 && std::string (id).rfind ("clap.", 0) == 0 && std::string (id) != "clap.unknown")
            allButDrafts.insert (id);

    EXPECT_EQ (offeredIds (record), allButDrafts);

    // Turned on after init, drafts take effect at the next lookup.
    plugin->drafts = true;
    auto all = allButDrafts;
    all.insert (drafts.begin(), drafts.end());
    EXPECT_EQ (offeredIds (record), all);
}

TEST_F (Extensions, StateContextNeedsStateToo)
{
    plugin->offers = { "state-context" };
    initialise();
    // state-context alone is not answered.
    EXPECT_EQ (record->get_extension (record, CLAP_EXT_STATE_CONTEXT), nullptr);
    plugin->offers.insert ("state");
    EXPECT_NE (record->get_extension (record, CLAP_EXT_STATE_CONTEXT), nullptr);
}

TEST_F (Extensions, PluginsOwnAnswerComesFirst)
{
    // Only the address is compared, never the value.
    const char own = 0;
    plugin->ownExtension = &own;
    initialise();
    // The plug-in's own lookup answers test.own with its own pointer.
    EXPECT_EQ (record->get_extension (record, "test.own"), &own);
}

TEST_F (Extensions, NullIdIsRefused)
{
    initialise();
    // A null id answers null and is reported once.
    EXPECT_EQ (record->get_extension (record, nullptr), nullptr);
    EXPECT_EQ (host.logged(), Log { hostMisbehaving ("clap_plugin.get_extension called with a null id pointer") });
}

// What each callback case sets up before its call: init only, activation, or a GUI created
// embedded or floating.
enum class Setup
{
    initialised,
    active,
    embeddedGui,
    floatingGui
};

struct CallbackCase
{
    const char* name;
    Setup setup;
    // Makes the call and turns its answer into an int: bool answers become 0 or 1, and calls that
    // answer nothing return `none` through the comma operator.
    std::function<int (const clap_plugin*)> call;
    // A refused bool call expects false, that is 0.
    int result;
    // The host's log from the call alone, since it is cleared just before.
    Log log;
    Lines reached; // the plug-in's operations the call reached
};

// No bool answer can be -1, so a call that answers nothing is never mistaken for false.
constexpr int none = -1; // the result of a callback that answers nothing

// Each extension callback either refuses what the host got wrong, with its message and its fixed
// result and without reaching the plug-in, or forwards the call unchanged.
std::vector<CallbackCase> callbackCases()
{
    using R = const clap_plugin*;
    // Captureless lambdas fetch the table from the record they are given at each call, so one list
    // serves every fresh plug-in.
    static const auto params = [] (R r) { return extensionOf<clap_plugin_params> (r, CLAP_EXT_PARAMS); };
    static const auto gui = [] (R r) { return extensionOf<clap_plugin_gui> (r, CLAP_EXT_GUI); };
    static const auto state = [] (R r) { return extensionOf<clap_plugin_state> (r, CLAP_EXT_STATE); };
    // Streams with null function pointers, for the state checks on `stream->write` and
    // `stream->read`.
    static const clap_ostream streamWithoutWrite { nullptr, nullptr };
    static const clap_istream streamWithoutRead { nullptr, nullptr };
    // Static so that the captureless lambdas can reach them; the cases only pass their addresses
    // or read them.
    static MemoryStream stream;
    static EventList events;
    // An input list whose size answers 0 and whose get is null.
    static clap_input_events eventsWithoutGet { nullptr, [] (const clap_input_events*) { return 0u; }, nullptr };
    static clap_param_info info;
    static clap_audio_port_info portInfo;
    static clap_note_port_info notePortInfo;
    static clap_note_name noteName;
    static clap_gui_resize_hints hints;
    // Only the api is set; the set_parent and set_transient cases pass its address.
    static clap_window window { CLAP_WINDOW_API_X11, { nullptr } };
    static clap_context_menu_target target;
    static double value;
    static uint32_t width, height;
    static char text[16];
    static const char* api;
    static bool floating;
    static uint8_t channelMap[8];
    // Builds the one-line log shared by GUI calls made before create.
    const auto withoutGui = [] (const char* name) {
        return Log { hostMisbehaving (std::string (name) + "() was called without a prior call to clap_plugin_gui.create()") };
    };

    return {
        // Parameters.
        { "params info out of range", Setup::initialised, [] (R r) { return int (params (r)->get_info (r, 2, &info)); },
          false, { hostMisbehaving ("called clap_plugin_params.info with an index out of bounds: 2 >= 2") }, {} },
        { "params info null", Setup::initialised, [] (R r) { return int (params (r)->get_info (r, 0, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_params.info called with a null info pointer") }, {} },
        { "params value unknown id", Setup::initialised, [] (R r) { return int (params (r)->get_value (r, 99, &value)); },
          false, { hostMisbehaving ("clap_plugin_params.value called with invalid param_id: 99") }, {} },
        { "params value null", Setup::initialised, [] (R r) { return int (params (r)->get_value (r, 20, nullptr)); },
          false, { hostMisbehaving ("clap_plugin_params.value called with a null value pointer") }, {} },
        { "params value", Setup::initialised, [] (R r) { return int (params (r)->get_value (r, 20, &value)); }, true, {},
          { "paramsValue 20" } },
        { "value to text unknown id", Setup::initialised,
          [] (R r) { return int (params (r)->value_to_text (r, 4294967295u, 0.5, text, 16)); }, false,
          { hostMisbehaving ("clap_plugin_params.value_to_text called with invalid param_id: 4294967295") }, {} },
        { "value to text null", Setup::initialised,
          [] (R r) { return int (params (r)->value_to_text (r, 10, 0.5, nullptr, 16)); }, false,
          { hostMisbehaving ("clap_plugin_params.value_to_text called with a null display pointer") }, {} },
        { "value to text size 1", Setup::initialised,
          [] (R r) { return int (params (r)->value_to_text (r, 10, 0.5, text, 1)); }, false,
          { hostMisbehaving ("clap_plugin_params.value_to_text called with a empty buffer (less than one character)") },
          {} },
        { "value to text size 2", Setup::initialised,
          [] (R r) { return int (params (r)->value_to_text (r, 10, 0.5, text, 2)); }, true, {},
          { "paramsValueToText 10 2" } },
        { "text to value unknown id", Setup::initialised,
          [] (R r) { return int (params (r)->text_to_value (r, 0, "1", &value)); }, false,
          { hostMisbehaving ("clap_plugin_params.text_to_value called with invalid param_id: 0") }, {} },
        { "text to value null text", Setup::initialised,
          [] (R r) { return int (params (r)->text_to_value (r, 10, nullptr, &value)); }, false,
          { hostMisbehaving ("clap_plugin_params.text_to_value called with a null display pointer") }, {} },
        { "text to value null value", Setup::initialised,
          [] (R r) { return int (params (r)->text_to_value (r, 10, "1", nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_params.text_to_value called with a null value pointer") }, {} },
        { "flush null input", Setup::initialised,
          [] (R r) { return params (r)->flush (r, nullptr, events.output()), none; }, none,
          { hostMisbehaving ("clap_plugin_params.flush called with a null in pointer") }, {} },
        { "flush input without get", Setup::initialised,
          [] (R r) { return params (r)->flush (r, &eventsWithoutGet, events.output()), none; }, none,
          { hostMisbehaving ("clap_plugin_params.flush called with a null in->get pointer") }, {} },
        { "flush null output", Setup::initialised,
          [] (R r) { return params (r)->flush (r, events.input(), nullptr), none; }, none,
          { hostMisbehaving ("clap_plugin_params.flush called with a null out pointer") }, {} },
        { "flush", Setup::initialised, [] (R r) { return params (r)->flush (r, events.input(), events.output()), none; },
          none, {}, { "paramsFlush" } },

        // Ports and note names.
        { "audio port out of range", Setup::initialised,
          [] (R r) {
              // Index 1 is past the single input port, as the message's "1 >= 1" shows.
              return int (extensionOf<clap_plugin_audio_ports> (r, CLAP_EXT_AUDIO_PORTS)->get (r, 1, true, &portInfo));
          },
          false, { hostMisbehaving ("Host called clap_plugin_audio_ports.info() with an index out of bounds: 1 >= 1") }, {} },
        { "audio port null", Setup::initialised,
          [] (R r) {
              // Index 0 is valid, so only the null info is refused.
              return int (extensionOf<clap_plugin_audio_ports> (r, CLAP_EXT_AUDIO_PORTS)->get (r, 0, false, nullptr));
          },
          false, { hostMisbehaving ("clap_plugin_audio_ports.info called with a null info pointer") }, {} },
        { "audio port", Setup::initialised,
          [] (R r) {
              // A valid call reaches the plug-in and is journalled with its index.
              return int (extensionOf<clap_plugin_audio_ports> (r, CLAP_EXT_AUDIO_PORTS)->get (r, 0, false, &portInfo));
          },
          true, {}, { "audioPortsInfo 0" } },
        { "note input port out of range", Setup::initialised,
          [] (R r) {
              // The plug-in has no note input ports, so index 0 is already out of range.
              return int (extensionOf<clap_plugin_note_ports> (r, CLAP_EXT_NOTE_PORTS)->get (r, 0, true, &notePortInfo));
          },
          false, { hostMisbehaving ("Host called clap_plugin_note_ports.info() with an index out of bounds: 0 >= 0") }, {} },
        { "note port null", Setup::initialised,
          [] (R r) {
              return int (extensionOf<clap_plugin_note_ports> (r, CLAP_EXT_NOTE_PORTS)->get (r, 0, false, nullptr));
          },
          false, { hostMisbehaving ("clap_plugin_note_ports.info called with a null info pointer") }, {} },
        { "note name out of range", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_note_name> (r, CLAP_EXT_NOTE_NAME)->get (r, 2, &noteName)); },
          false, { hostMisbehaving ("host called clap_plugin_note_name.get with an index out of bounds: 2 >= 2") }, {} },
        { "note name null", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_note_name> (r, CLAP_EXT_NOTE_NAME)->get (r, 1, nullptr)); },
          false, { hostMisbehaving ("clap_plugin_note_name.get called with a null note_name pointer") }, {} },
        { "note name", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_note_name> (r, CLAP_EXT_NOTE_NAME)->get (r, 1, &noteName)); },
          true, {}, { "noteNameGet 1" } },

        // State.
        { "save to null stream", Setup::initialised, [] (R r) { return int (state (r)->save (r, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_state.save called with a null stream pointer") }, {} },
        { "save to stream without write", Setup::initialised,
          [] (R r) { return int (state (r)->save (r, &streamWithoutWrite)); }, false,
          { hostMisbehaving ("clap_plugin_state.save called with a null stream->write pointer") }, {} },
        { "load from null stream", Setup::initialised, [] (R r) { return int (state (r)->load (r, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_state.load called with a null stream pointer") }, {} },
        { "load from stream without read", Setup::initialised,
          [] (R r) { return int (state (r)->load (r, &streamWithoutRead)); }, false,
          { hostMisbehaving ("clap_plugin_state.load called with a null stream->read pointer") }, {} },
        { "save", Setup::initialised, [] (R r) { return int (state (r)->save (r, stream.output())); }, true, {},
          { "stateSave" } },

        // Render, timer, latency, tail, track info.
        { "render mode 2", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_render> (r, CLAP_EXT_RENDER)->set (r, 2)); }, false,
          { hostMisbehaving ("host called clap_plugin_render.set_mode with an unknown mode : 2") }, {} },
        { "render mode -1", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_render> (r, CLAP_EXT_RENDER)->set (r, -1)); }, false,
          { hostMisbehaving ("host called clap_plugin_render.set_mode with an unknown mode : -1") }, {} },
        { "render offline", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_render> (r, CLAP_EXT_RENDER)->set (r, CLAP_RENDER_OFFLINE)); },
          true, {}, { "renderSetMode 1" } },
        { "invalid timer", Setup::initialised,
          [] (R r) {
              // `CLAP_INVALID_ID` is refused before the plug-in is reached.
              return extensionOf<clap_plugin_timer_support> (r, CLAP_EXT_TIMER_SUPPORT)->on_timer (r, CLAP_INVALID_ID),
                     none;
          },
          none, { hostMisbehaving ("Host called clap_plugin_timer_support.on_timer with an invalid timer_id") }, {} },
        { "timer", Setup::initialised,
          [] (R r) {
              // The next id down is a valid timer id and reaches the plug-in unchanged.
              return extensionOf<clap_plugin_timer_support> (r, CLAP_EXT_TIMER_SUPPORT)->on_timer (r, 4294967294u), none;
          },
          none, {}, { "onTimer 4294967294" } },
        { "latency before activation", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_latency> (r, CLAP_EXT_LATENCY)->get (r)); }, 7,
          { hostMisbehaving ("It is wrong to query the latency before the plugin is activated, because if the plugin "
                             "doesn't know the sample rate, it can't know the number of samples of latency.") },
          { "latencyGet" } },
        { "latency while active", Setup::active,
          [] (R r) { return int (extensionOf<clap_plugin_latency> (r, CLAP_EXT_LATENCY)->get (r)); }, 7, {},
          { "latencyGet" } },
        { "tail before activation", Setup::initialised,
          [] (R r) { return int (extensionOf<clap_plugin_tail> (r, CLAP_EXT_TAIL)->get (r)); }, 9,
          { hostMisbehaving ("It is wrong to query the tail before the plugin is activated, because if the plugin "
                             "doesn't know the sample rate, it can't know the tail length in samples.") },
          {} },
        { "track info without the host's", Setup::initialised,
          [] (R r) { return extensionOf<clap_plugin_track_info> (r, CLAP_EXT_TRACK_INFO)->changed (r), none; }, none,
          { hostMisbehaving ("host called clap_plugin_track_info.changed() but does not provide a complete "
                             "clap_host_track_info interface") },
          {} },

        // GUI.
        { "show before create", Setup::initialised, [] (R r) { return int (gui (r)->show (r)); }, false,
          withoutGui ("clap_plugin_gui.show"), {} },
        { "hide before create", Setup::initialised, [] (R r) { return int (gui (r)->hide (r)); }, false,
          withoutGui ("clap_plugin_gui.hide"), {} },
        { "size before create", Setup::initialised, [] (R r) { return int (gui (r)->get_size (r, &width, &height)); },
          false, withoutGui ("clap_plugin_gui.size"), {} },
        { "can resize before create", Setup::initialised, [] (R r) { return int (gui (r)->can_resize (r)); }, false,
          withoutGui ("clap_plugin_gui.can_resize"), {} },
        { "adjust before create", Setup::initialised,
          [] (R r) { return int (gui (r)->adjust_size (r, &width, &height)); }, false,
          withoutGui ("clap_plugin_gui.adjust_size"), {} },
        { "scale before create", Setup::initialised, [] (R r) { return int (gui (r)->set_scale (r, 2.0)); }, false,
          withoutGui ("clap_plugin_gui.set_scale"), {} },
        { "hints before create", Setup::initialised, [] (R r) { return int (gui (r)->get_resize_hints (r, &hints)); },
          false, withoutGui ("clap_plugin_gui.get_resize_hints"), {} },
        { "set size before create", Setup::initialised, [] (R r) { return int (gui (r)->set_size (r, 400, 300)); }, false,
          withoutGui ("clap_plugin_gui.set_size"), {} },
        { "destroy before create", Setup::initialised, [] (R r) { return gui (r)->destroy (r), none; }, none,
          { hostMisbehaving ("clap_plugin_gui.destroy() was called while the plugin gui not created") }, {} },
        { "parent before create", Setup::initialised, [] (R r) { return int (gui (r)->set_parent (r, &window)); }, false,
          { hostMisbehaving ("clap_plugin_gui.set_parent() was called while the plugin gui was not created") }, {} },
        { "transient before create", Setup::initialised, [] (R r) { return int (gui (r)->set_transient (r, &window)); },
          false, { hostMisbehaving ("clap_plugin_gui.set_transient() was called while the plugin gui was not created") },
          {} },
        { "title before create", Setup::initialised, [] (R r) { return gui (r)->suggest_title (r, "Title"), none; }, none,
          { hostMisbehaving ("clap_plugin_gui.suggest_title() was called without a prior call to clap_plugin_gui.create()") },
          {} },
        { "create embedded without api", Setup::initialised, [] (R r) { return int (gui (r)->create (r, nullptr, false)); },
          false, { hostMisbehaving ("clap_plugin_gui.create() was called with a null api and a non floating window") },
          {} },
        { "create floating without api", Setup::initialised, [] (R r) { return int (gui (r)->create (r, nullptr, true)); },
          true, {}, { "guiCreate" } },
        { "api question without api", Setup::initialised,
          [] (R r) { return int (gui (r)->is_api_supported (r, nullptr, false)); }, false,
          { hostMisbehaving ("clap_plugin_gui.is_api_supported called with a null api pointer") }, {} },
        { "preferred api without place for it", Setup::initialised,
          [] (R r) { return int (gui (r)->get_preferred_api (r, nullptr, &floating)); }, false,
          { hostMisbehaving ("clap_plugin_gui.get_preferred_api called with a null api pointer") }, {} },
        { "preferred api without place for floating", Setup::initialised,
          [] (R r) { return int (gui (r)->get_preferred_api (r, &api, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_gui.get_preferred_api called with a null is_floating pointer") }, {} },
        { "create twice", Setup::embeddedGui, [] (R r) { return int (gui (r)->create (r, CLAP_WINDOW_API_X11, false)); },
          false, { hostMisbehaving ("clap_plugin_gui.create() was called while the plugin gui was already created") }, {} },
        { "size into null", Setup::embeddedGui, [] (R r) { return int (gui (r)->get_size (r, nullptr, &height)); }, false,
          { hostMisbehaving ("clap_plugin_gui.size called with a null width pointer") }, {} },
        { "adjust null height", Setup::embeddedGui, [] (R r) { return int (gui (r)->adjust_size (r, &width, nullptr)); },
          false, { hostMisbehaving ("clap_plugin_gui.adjust_size called with a null height pointer") }, {} },
        { "hints into null", Setup::embeddedGui, [] (R r) { return int (gui (r)->get_resize_hints (r, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_gui.get_resize_hints called with a null hints pointer") }, {} },
        { "parent null window", Setup::embeddedGui, [] (R r) { return int (gui (r)->set_parent (r, nullptr)); }, false,
          { hostMisbehaving ("clap_plugin_gui.set_parent called with a null window pointer") }, {} },
        { "parent", Setup::embeddedGui, [] (R r) { return int (gui (r)->set_parent (r, &window)); }, true, {},
          { "guiSetParent" } },
        { "transient on embedded", Setup::embeddedGui, [] (R r) { return int (gui (r)->set_transient (r, &window)); },
          false,
          { hostMisbehaving ("clap_plugin_gui.set_transient() was called while the plugin gui isn't a floating window, "
                             "use set_parent() instead") },
          {} },
        { "title on embedded", Setup::embeddedGui, [] (R r) { return gui (r)->suggest_title (r, "Title"), none; }, none,
          { hostMisbehaving ("clap_plugin_gui.suggest_title() but the gui was not created as a floating window") }, {} },
        { "show", Setup::embeddedGui, [] (R r) { return int (gui (r)->show (r)); }, true, {}, { "guiShow" } },
        { "parent on floating", Setup::floatingGui, [] (R r) { return int (gui (r)->set_parent (r, &window)); }, false,
          { hostMisbehaving ("clap_plugin_gui.set_parent() was called while the plugin gui is a floating window, use "
                             "set_transient() instead") },
          {} },
        { "transient null window", Setup::floatingGui, [] (R r) { return int (gui (r)->set_transient (r, nullptr)); },
          false, { hostMisbehaving ("clap_plugin_gui.set_transient called with a null window pointer") }, {} },
        { "null title", Setup::floatingGui, [] (R r) { return gui (r)->suggest_title (r, nullptr), none; }, none,
          { hostMisbehaving ("clap_plugin_gui.suggest_title() was called with a null title") }, {} },
        { "title", Setup::floatingGui, [] (R r) { return gui (r)->suggest_title (r, "Title"), none; }, none, {},
          { "guiSuggestTitle" } },

        // Tables the product does not offer, served by the same base.
        { "voice info while inactive", Setup::initialised,
          [] (R r) {
              // The call is refused because the plug-in is not active, whatever the record holds.
              clap_voice_info voices {};
              return int (extensionOf<clap_plugin_voice_info> (r, CLAP_EXT_VOICE_INFO)->get (r, &voices));
          },
          false, { hostMisbehaving ("clap_plugin_voice_info.get() requires the plugin to be activated") }, {} },
        { "port configuration while active", Setup::active,
          [] (R r) {
              // Selecting a configuration is refused while active, whatever the index.
              return int (extensionOf<clap_plugin_audio_ports_config> (r, CLAP_EXT_AUDIO_PORTS_CONFIG)->select (r, 1));
          },
          false, { hostMisbehaving ("it is illegal to call clap_audio_ports.set_config if the plugin is active") }, {} },
        { "port configuration out of range", Setup::initialised,
          [] (R r) {
              clap_audio_ports_config config {};
              // Index 1 out of a single configuration.
              return int (extensionOf<clap_plugin_audio_ports_config> (r, CLAP_EXT_AUDIO_PORTS_CONFIG)->get (r, 1, &config));
          },
          false,
          { hostMisbehaving ("called clap_plugin_audio_ports.get_config with an index out of bounds: 1 >= 1") }, {} },
        { "preset file without location", Setup::initialised,
          [] (R r) {
              // A file location needs a uri, so the null one is refused.
              return int (extensionOf<clap_plugin_preset_load> (r, CLAP_EXT_PRESET_LOAD)
                              ->from_location (r, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, "key"));
          },
          false,
          { hostMisbehaving ("host called clap_plugin_preset_load.from_location with a null uri, for a preset with "
                             "location_kind CLAP_PRESET_DISCOVERY_LOCATION_FILE") },
          {} },
        { "channel map into null", Setup::initialised,
          [] (R r) {
              // A null map answers 0 channels.
              return int (extensionOf<clap_plugin_surround> (r, CLAP_EXT_SURROUND)->get_channel_map (r, true, 0, nullptr, 8));
          },
          0, { hostMisbehaving ("clap_plugin_surround.get_channel_map called with a null channel_map pointer") }, {} },
        { "channel map beyond capacity", Setup::initialised,
          [] (R r) {
              // The plug-in answers 3 channels for a capacity of 2, so the answer is cut to 2 and
              // reported as the plug-in's fault.
              return int (
                  extensionOf<clap_plugin_surround> (r, CLAP_EXT_SURROUND)->get_channel_map (r, true, 0, channelMap, 2));
          },
          2,
          { pluginMisbehaving ("Plugin's functions clap_plugin_surround.get_channel_map cannot return a channel count "
                               "greater than channel_map_capacity.") },
          {} },
        { "context menu without builder", Setup::initialised,
          [] (R r) {
              // A null builder is refused before the plug-in is asked.
              return int (extensionOf<clap_plugin_context_menu> (r, CLAP_EXT_CONTEXT_MENU)->populate (r, &target, nullptr));
          },
          false, { hostMisbehaving ("clap_plugin_context_menu.populate called with a null builder pointer") }, {} },
        { "parameter indication for an unknown id", Setup::initialised,
          [] (R r) {
              // Id 5 is not among the parameter ids 10 and 20.
              extensionOf<clap_plugin_param_indication> (r, CLAP_EXT_PARAM_INDICATION)->set_automation (r, 5, 0, nullptr);
              return none;
          },
          none, { hostMisbehaving ("clap_plugin_param_indication.set_automation() called with invalid param_id: 5") }, {} },
    };
}

TEST (ExtensionCallbacks, RefuseWhatTheHostGotWrongAndForwardTheRest)
{
    for (const auto& callbackCase : callbackCases())
    {
        // Names the case in any failure message.
        SCOPED_TRACE (callbackCase.name);
        // A fresh plug-in and host per case, so no case sees another's log, journal or GUI state.
        SeparatePlugin separate;
        auto& plugin = *separate.plugin;
        const auto* r = separate.record;
        // Every table is offered, so each case's lookup finds its table.
        plugin.offers = everyTable;
        // Two parameters: the "2 >= 2" message and the unknown ids 0, 99 and 4294967295 follow
        // from these.
        plugin.paramIds = { 10, 20 };
        // More channels than the capacity-2 case allows, which makes the plug-in's answer too
        // large.
        plugin.channelMapCount = 3;
        r->init (r);

        // 44100 Hz with 32 to 1024 frames per block.
        if (callbackCase.setup == Setup::active)
            r->activate (r, 44100, 32, 1024);

        // Created on X11, floating or embedded as the case asks.
        if (callbackCase.setup == Setup::embeddedGui || callbackCase.setup == Setup::floatingGui)
            extensionOf<clap_plugin_gui> (r, CLAP_EXT_GUI)
                ->create (r, CLAP_WINDOW_API_X11, callbackCase.setup == Setup::floatingGui);

        // Setup's own messages and journal lines are dropped, leaving only the effects of the
        // call.
        separate.host.clearLog();
        separate.journal.clear();

        // Result, log and the operations reached must all match.
        EXPECT_EQ (callbackCase.call (r), callbackCase.result);
        EXPECT_EQ (separate.host.logged(), callbackCase.log);
        EXPECT_EQ (separate.journal, callbackCase.reached);
    }
}

// One flush: the activation state, the thread it pretends to come from, and the report expected.
struct FlushThreadCase
{
    bool active;
    FakeHost::Role role;
    const char* report; // null: none
};

TEST_F (Extensions, FlushBelongsToTheAudioThreadOnlyWhileActive)
{
    // Active needs the audio thread and inactive the main thread; each wrong call names the thread
    // it should have used.
    const FlushThreadCase cases[] = {
        { true, FakeHost::Role::audio, nullptr },
        { false, FakeHost::Role::main, nullptr },
        { true, FakeHost::Role::main,
          "Host called the method clap_plugin_params.flush() on wrong thread! It must be called on audio thread!" },
        { false, FakeHost::Role::audio,
          "Host called the method clap_plugin_params.flush() on wrong thread! It must be called on main thread!" },
    };

    plugin->offers = { "params" };
    initialise();
    const auto* params = table<clap_plugin_params> (CLAP_EXT_PARAMS);
    EventList in, out;

    for (const auto& flush : cases)
    {
        SCOPED_TRACE (flush.report != nullptr ? flush.report : "no report");

        // The cases alternate between active and inactive, so each one toggles the state;
        // `activate` is the fixture's.
        if (flush.active != plugin->isActive())
            flush.active ? activate() : record->deactivate (record);

        host.clearLog();
        // The fake host's thread check answers as if the call came from this role.
        host.pretend (flush.role);
        params->flush (record, in.input(), out.output());
        host.stopPretending();

        // No report expected gives an empty log.
        EXPECT_EQ (host.logged(), flush.report != nullptr ? Log { hostMisbehaving (flush.report) } : Log {});
    }
}

TEST_F (Extensions, LatencyAskedDuringActivationIsNotReported)
{
    plugin->offers = { "latency" };
    initialise();
    const auto* latency = table<clap_plugin_latency> (CLAP_EXT_LATENCY);
    // Asked from inside activate, latency answers 7 and is not treated as a query before
    // activation.
    plugin->duringActivate = [&] { EXPECT_EQ (latency->get (record), 7u); };

    activate();
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (Extensions, TailMayBeAskedOnAnyThread)
{
    plugin->offers = { "tail" };
    initialise();
    activate();
    host.pretend (FakeHost::Role::other);
    // Tail answers 9 even on a thread that is neither main nor audio, with no report.
    EXPECT_EQ (table<clap_plugin_tail> (CLAP_EXT_TAIL)->get (record), 9u);
    host.stopPretending();
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (Extensions, SetSizeReportsAnUnadjustedSizeAndAppliesItAnyway)
{
    plugin->offers = { "gui" };
    initialise();
    const auto* gui = table<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (record, CLAP_WINDOW_API_X11, false));
    host.clearLog();
    journal.clear();

    // The plug-in adjusts 1000x500 to 800x500: the host is told, yet the call succeeds and the
    // plug-in is set to 1000x500.
    EXPECT_TRUE (gui->set_size (record, 1000, 500));
    EXPECT_EQ (host.logged(),
               Log { hostMisbehaving ("clap_plugin_gui.set_size() was called with a size which was not adjusted by "
                                      "clap_plugin_gui.adjust_size(): 1000x500 vs 800x500") });
    // set_size first asks can_resize and adjust_size, then forwards the size it was given.
    EXPECT_EQ (journal, (Lines { "guiCanResize", "guiAdjustSize", "guiSetSize 1000x500" }));

    host.clearLog();
    // A size the plug-in would not change passes without a report.
    EXPECT_TRUE (gui->set_size (record, 800, 600));
    EXPECT_TRUE (host.logged().empty());

    plugin->guiResizable = false;
    // A GUI that cannot resize refuses set_size and says why.
    EXPECT_FALSE (gui->set_size (record, 800, 600));
    EXPECT_EQ (host.logged(), Log { hostMisbehaving ("clap_plugin_gui.set_size() was called but the gui is not resizable") });
}

TEST_F (Extensions, GuiIsCreatedOnlyWhenThePluginSucceedsAndUntilDestroyed)
{
    plugin->offers = { "gui" };
    initialise();
    const auto* gui = table<clap_plugin_gui> (CLAP_EXT_GUI);

    plugin->guiCreateResult = false;
    // A failed create leaves no GUI, so show is refused without reaching the plug-in.
    EXPECT_FALSE (gui->create (record, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->show (record));

    plugin->guiCreateResult = true;
    EXPECT_TRUE (gui->create (record, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->show (record));

    gui->destroy (record);
    EXPECT_FALSE (gui->show (record));
    // Both creates reached the plug-in, but only the show after the successful create did.
    EXPECT_EQ (journal, (Lines { "guiCreate", "guiCreate", "guiShow", "guiDestroy" }));
}

TEST_F (Extensions, TrackInfoWithAPartialHostRecordIsReportedTwice)
{
    // A copy of the host's track-info record with get removed.
    auto partial = host.trackInfo;
    partial.get = nullptr;
    host.offer (CLAP_EXT_TRACK_INFO, &partial);
    plugin->offers = { "track-info" };
    initialise();

    table<clap_plugin_track_info> (CLAP_EXT_TRACK_INFO)->changed (record);
    // Reported once for the partial record and again when changed is called, and the plug-in is
    // never reached.
    EXPECT_EQ (host.logged(),
               (Log { hostMisbehaving ("clap_host_track_info is partially implemented"),
                      hostMisbehaving ("host called clap_plugin_track_info.changed() but does not provide a complete "
                                       "clap_host_track_info interface") }));
    EXPECT_TRUE (journal.empty());

    host.offer (CLAP_EXT_TRACK_INFO, &host.trackInfo);
    // A second plug-in, made after the complete record is offered, whose changed call does reach
    // the plug-in.
    auto* complete = new TestPlugin (host.record(), journal);
    complete->offers = { "track-info" };
    const auto* r = complete->clapPlugin();
    r->init (r);
    extensionOf<clap_plugin_track_info> (r, CLAP_EXT_TRACK_INFO)->changed (r);
    // The journal's ~TestPlugin entry shows that destroy deleted it.
    r->destroy (r);
    EXPECT_EQ (journal, (Lines { "init", "trackInfoChanged", "~TestPlugin" }));
}

TEST_F (Extensions, ParameterWalksCompareOnlyWhatGetInfoAnswered)
{
    plugin->offers = { "params" };
    plugin->paramIds = { 10, 20, 30 };
    // get_info fails for index 1, that is id 20.
    plugin->failingParamIndex = 1;
    initialise();

    EXPECT_EQ (plugin->getParamIndexForParamId (10), 0);
    EXPECT_EQ (plugin->getParamIndexForParamId (30), 2);
    // Id 20 goes unfound because its info was never answered; the walks compare only ids that
    // get_info gave.
    EXPECT_EQ (plugin->getParamIndexForParamId (20), -1);
    EXPECT_EQ (plugin->getParamIndexForParamId (99), -1);

    clap_param_info info {};
    EXPECT_TRUE (plugin->getParamInfoForParamId (30, &info));
    EXPECT_EQ (info.id, 30u);
    // The info lookup follows the same rule.
    EXPECT_FALSE (plugin->getParamInfoForParamId (20, &info));
    EXPECT_TRUE (host.logged().empty());

    host.pretend (FakeHost::Role::audio);
    // Clears the captured streams so only the thread error shows.
    streams.clear();
    plugin->getParamIndexForParamId (10);
    host.stopPretending();
    // A parameter walk off the main thread writes a thread error to the error stream, not to the
    // host's log.
    EXPECT_EQ (streams.errorLines(), Lines { "thread-error: this code must be running on the main thread" });
}

TEST_F (Extensions, PluginMisbehaviourIsReportedOnTheHostProxysChannel)
{
    plugin->offers = everyTable;
    plugin->drafts = true;
    initialise();

    plugin->meteredGain = std::numeric_limits<double>::quiet_NaN();
    const auto* metering = table<clap_plugin_gain_adjustment_metering> (CLAP_EXT_GAIN_ADJUSTMENT_METERING);
    // A NaN measurement is answered as 0.0 and reported as the plug-in's fault.
    EXPECT_EQ (onAudioThread ([&] { return metering->get (record); }), 0.0);
    const auto nan = "clap_plugin_gain_adjustment_meterig.get() returned NaN";
    EXPECT_EQ (host.logged(), Log { pluginMisbehaving (nan) });
    // The same message is teed to the plug-in.
    EXPECT_EQ (plugin->teed, Lines { nan });

    host.clearLog();
    // can_apply answers no while apply still answers yes, and that mismatch is reported.
    plugin->canApplyConfiguration = false;
    const auto* configurable = table<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    // apply's own answer is passed through.
    EXPECT_TRUE (configurable->apply_configuration (record, nullptr, 0));
    EXPECT_EQ (host.logged(),
               Log { pluginMisbehaving ("Plugin's functions clap_plugin_configurable_audio_ports.can_apply_configuration "
                                        "and clap_plugin_configurable_audio_ports.apply_configuration returned different "
                                        "values for the same configuration.") });

    // While active the inactive check reports, and the call still goes on.
    activate();
    host.clearLog();
    EXPECT_FALSE (configurable->can_apply_configuration (record, nullptr, 0));
    EXPECT_EQ (host.logged(),
               Log { hostMisbehaving ("it is illegal to call clap_plugin_configurable_audio_ports.can_apply_configuration() "
                                      "while the plugin is active!") });
}

TEST_F (Extensions, EveryReportOfTheBaseReachesTheLogTee)
{
    plugin->offers = { "params" };
    initialise();
    // Deactivating while inactive, then get_value with an unknown id and a null pointer: the test
    // expects two reports from these calls.
    record->deactivate (record);
    table<clap_plugin_params> (CLAP_EXT_PARAMS)->get_value (record, 1, nullptr);
    // The tee got exactly what the host logged, in the same order.
    EXPECT_EQ (plugin->teed, host.messages());
    EXPECT_EQ (plugin->teed.size(), 2u);
}
} // namespace
