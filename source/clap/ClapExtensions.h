/*
 * Declares, with C linkage, the constants and structs through which the plug-in and a CLAP host
 * reach each other beyond the core interface from the include. Each section pairs an id string
 * with a plug-in table, a host table or both; a table is a struct of function pointers whose first
 * argument is the caller's own record, so one table serves every instance. The records those
 * functions fill or read are plain structs of fixed-width fields and fixed-size char arrays, so
 * field order and sizes form the binary contract with the host. Flags are single-bit enum values
 * combined with OR into fixed-width integers.
 */
#pragma once

// The CLAP 1.2.7 extensions: their id strings, the tables of functions a plug-in offers and a host
// offers, and the records those functions exchange. A host finds a plug-in's table (and the plug-in
// the host's) by id through get_extension; the ids are compared byte for byte, so they must stay
// exactly as written. Draft extensions whose records this plug-in only passes through are declared
// as incomplete types: it never reads them, so it makes no claim about their layout.

#include "clap/ClapInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

// --- Log and thread check (host) ----------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_LOG[] = "clap.log";

// Severities are plain values, not bits: a message carries exactly one, and the two misbehaving
// kinds sit numerically above fatal.
enum
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
// The enum above is anonymous and its underlying type is up to the compiler, so the log call takes
// this fixed 32-bit type to keep the argument's size the same on both sides of the library
// boundary.
typedef int32_t clap_log_severity;

// Found by the host's get_extension with CLAP_EXT_LOG; the plug-in calls it, passing the host
// record it was created with.
typedef struct clap_host_log
{
    // msg is a nul-terminated C string; the severity is one of the values above.
    void (CLAP_ABI* log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

// Like every id in this file, a static array: each translation unit gets its own copy, so ids must
// be compared with strcmp, never by pointer.
static const CLAP_CONSTEXPR char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

// Both queries are answered by the host about the calling thread, so the plug-in can check that a
// call arrives on the thread it expects.
typedef struct clap_host_thread_check
{
    bool (CLAP_ABI* is_main_thread) (const clap_host_t* host);
    bool (CLAP_ABI* is_audio_thread) (const clap_host_t* host);
} clap_host_thread_check_t;

// --- Thread pool --------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_THREAD_POOL[] = "clap.thread-pool";

// The plug-in's side of the pool: the host runs tasks by calling exec with an index.
typedef struct clap_plugin_thread_pool
{
    // task_index counts from 0 up to one less than the num_tasks passed to request_exec, so a
    // request for 4 tasks yields calls with 0, 1, 2 and 3.
    void (CLAP_ABI* exec) (const clap_plugin_t* plugin, uint32_t task_index);
} clap_plugin_thread_pool_t;

// The host's side: the plug-in asks it to run a number of tasks through the plug-in's exec.
typedef struct clap_host_thread_pool
{
    // The answer is a bool, so the plug-in must be able to do the work itself when the host
    // declines.
    bool (CLAP_ABI* request_exec) (const clap_host_t* host, uint32_t num_tasks);
} clap_host_thread_pool_t;

// --- Audio ports --------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
// Port type strings; like the extension ids they are matched by content, not by address.
static const CLAP_CONSTEXPR char CLAP_PORT_MONO[] = "mono";
static const CLAP_CONSTEXPR char CLAP_PORT_STEREO[] = "stereo";

// Port flags combine by OR: a main port that also supports 64-bit samples carries 1 | 2 = 3.
enum
{
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

// Filled by the plug-in's get into a record the host provides; name is a fixed array inside it, so
// the text must end with a nul within CLAP_NAME_SIZE bytes.
typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the port on the other side that may share this port's buffers when processing in
    // place.
    clap_id in_place_pair;
} clap_audio_port_info_t;

// count and get are asked separately for inputs and outputs; index runs from 0 to one less than
// count for the same direction.
typedef struct clap_plugin_audio_ports
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

// Rescan flags are bits: a rescan of names and channel counts passes 1 | 4 = 5, and a change to
// the whole list passes 32.
enum
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
};

// The plug-in can ask is_rescan_flag_supported before passing a flag to rescan.
typedef struct clap_host_audio_ports
{
    bool (CLAP_ABI* is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

// --- Audio port configurations ------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// One selectable layout of ports; the main input and output fields describe the main port only
// when the matching has_ flag is true.
typedef struct clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

// select takes a config's id, not its index in the list that count and get walk through.
typedef struct clap_plugin_audio_ports_config
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

// Called by the plug-in when its list of configurations changes.
typedef struct clap_host_audio_ports_config
{
    void (CLAP_ABI* rescan) (const clap_host_t* host);
} clap_host_audio_ports_config_t;

// --- Audio port activation ----------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS_ACTIVATION[] = "clap.audio-ports-activation/2";
// The same table under the draft id; because ids are compared byte for byte, a host that still
// asks for the draft name finds the table only if the plug-in also answers this string.
static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT[] = "clap.audio-ports-activation/draft-2";

// Lets the host switch individual ports on and off, and ask first whether it may do so during
// processing.
typedef struct clap_plugin_audio_ports_activation
{
    bool (CLAP_ABI* can_activate_while_processing) (const clap_plugin_t* plugin);
    // port_index counts within the direction chosen by is_input, as in the audio-ports table.
    bool (CLAP_ABI* set_active) (const clap_plugin_t* plugin,
                                 bool is_input,
                                 uint32_t port_index,
                                 bool is_active,
                                 uint32_t sample_size);
} clap_plugin_audio_ports_activation_t;

// --- Surround -----------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_SURROUND[] = "clap.surround/4";

// channel_mask is a 64-bit set of speaker positions tested as a whole by
// is_channel_mask_supported.
typedef struct clap_plugin_surround
{
    bool (CLAP_ABI* is_channel_mask_supported) (const clap_plugin_t* plugin, uint64_t channel_mask);
    // Writes at most channel_map_capacity bytes into channel_map, one per channel, and answers
    // with a count of uint32_t width.
    uint32_t (CLAP_ABI* get_channel_map) (const clap_plugin_t* plugin,
                                          bool is_input,
                                          uint32_t port_index,
                                          uint8_t* channel_map,
                                          uint32_t channel_map_capacity);
} clap_plugin_surround_t;

// --- Configurable audio ports -------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS[] = "clap.configurable-audio-ports/1";

// One request per port to reconfigure; port_details is untyped and its meaning depends on
// port_type.
typedef struct clap_audio_port_configuration_request
{
    bool is_input;
    uint32_t port_index;
    uint32_t channel_count;
    const char* port_type;
    // A plain pointer, so nothing in this record says what it points to or how large it is.
    const void* port_details;
} clap_audio_port_configuration_request_t;

// Both functions take an array of request_count requests; can_apply_configuration answers whether
// the whole set could be applied, apply_configuration applies it.
typedef struct clap_plugin_configurable_audio_ports
{
    bool (CLAP_ABI* can_apply_configuration) (const clap_plugin_t* plugin,
                                              const clap_audio_port_configuration_request_t* requests,
                                              uint32_t request_count);
    bool (CLAP_ABI* apply_configuration) (const clap_plugin_t* plugin,
                                          const clap_audio_port_configuration_request_t* requests,
                                          uint32_t request_count);
} clap_plugin_configurable_audio_ports_t;

// --- Parameters ---------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_PARAMS[] = "clap.params";

// Parameter flags combine by OR: a stepped, automatable enum parameter carries 1 | 32 | 65536 =
// 65569; the 17 values use bits 0 to 16.
enum
{
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};
// Fixed 32-bit type for the flags field so the record's layout does not depend on the compiler's
// choice for the enum.
typedef uint32_t clap_param_info_flags;

// Filled by get_info into a record the host provides; the fixed arrays keep it free of pointers to
// strings the plug-in would have to keep alive.
typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    // An opaque pointer the plug-in may set; the host hands it back unread, so the plug-in can
    // reach its own parameter object without a lookup by id.
    void* cookie;
    // Both char arrays must hold nul-terminated text within their fixed sizes; longer text has to
    // be cut by the writer.
    char name[CLAP_NAME_SIZE];
    // Sized by CLAP_PATH_SIZE rather than CLAP_NAME_SIZE, so it can hold a longer grouping path
    // than a name.
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

// get_info is indexed by position from 0 to count minus one, while get_value and the text
// conversions are keyed by the param's clap_id.
typedef struct clap_plugin_params
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (CLAP_ABI* get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // Writes into a buffer of out_buffer_capacity bytes owned by the host; the text must fit, nul
    // included.
    bool (CLAP_ABI* value_to_text) (const clap_plugin_t* plugin,
                                    clap_id param_id,
                                    double value,
                                    char* out_buffer,
                                    uint32_t out_buffer_capacity);
    bool (CLAP_ABI* text_to_value) (const clap_plugin_t* plugin,
                                    clap_id param_id,
                                    const char* param_value_text,
                                    double* out_value);
    // Exchanges parameter events with the host outside a process call, taking the host's input
    // events and writing to its output events.
    void (CLAP_ABI* flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

// RESCAN_ALL is its own bit, 8, not the OR of the other three, which would be 7.
enum
{
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

// As with rescan, CLEAR_ALL is the separate bit 1, not the union of the two bits after it.
enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

// The plug-in's way to tell the host about parameter changes and to ask for a flush call.
typedef struct clap_host_params
{
    void (CLAP_ABI* rescan) (const clap_host_t* host, clap_param_rescan_flags flags);
    void (CLAP_ABI* clear) (const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    // Asks the host to call the plug-in's flush, or to run a process call, so queued parameter
    // changes reach it.
    void (CLAP_ABI* request_flush) (const clap_host_t* host);
} clap_host_params_t;

// --- Parameter indication -----------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_PARAM_INDICATION[] = "clap.param-indication/4";
// Draft spelling of the same extension; it differs in more than one place, so both strings must be
// matched exactly.
static const CLAP_CONSTEXPR char CLAP_EXT_PARAM_INDICATION_COMPAT[] = "clap.param-indication.draft/4";

// One automation state at a time, passed as the uint32_t automation_state below; values 0 to 4 are
// not bits.
enum
{
    CLAP_PARAM_INDICATION_AUTOMATION_NONE = 0,
    CLAP_PARAM_INDICATION_AUTOMATION_PRESENT = 1,
    CLAP_PARAM_INDICATION_AUTOMATION_PLAYING = 2,
    CLAP_PARAM_INDICATION_AUTOMATION_RECORDING = 3,
    CLAP_PARAM_INDICATION_AUTOMATION_OVERRIDING = 4,
};

// Host-to-plug-in calls that let the plug-in show how a parameter is mapped and automated.
typedef struct clap_plugin_param_indication
{
    // The colour, label and description may each be null.
    void (CLAP_ABI* set_mapping) (const clap_plugin_t* plugin,
                                  clap_id param_id,
                                  bool has_mapping,
                                  const clap_color_t* color,
                                  const char* label,
                                  const char* description);
    // color may be null here as in set_mapping's arguments.
    void (CLAP_ABI* set_automation) (const clap_plugin_t* plugin,
                                     clap_id param_id,
                                     uint32_t automation_state,
                                     const clap_color_t* color);
} clap_plugin_param_indication_t;

// --- Remote controls ----------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
// Draft spelling of the remote controls id, answered alongside the final one.
static const CLAP_CONSTEXPR char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

// Fixes the length of param_ids in every page, so a page always offers room for 8 controls.
enum
{
    CLAP_REMOTE_CONTROLS_COUNT = 8,
};

// A record filled by get; the page names are fixed arrays like the other names in this file.
typedef struct clap_remote_controls_page
{
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    // Eight slots; an unused slot still holds a value, so the host cannot tell from the array
    // length how many are set.
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // page_index runs from 0 to count minus one; page_id is the stable key inside the record.
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_host_remote_controls
{
    // The plug-in calls changed when its pages change, and suggest_page to propose one page by id.
    void (CLAP_ABI* changed) (const clap_host_t* host);
    void (CLAP_ABI* suggest_page) (const clap_host_t* host, clap_id page_id);
} clap_host_remote_controls_t;

// --- Note ports and note names ------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

// A named enum whose values are single bits, so several dialects can be offered at once.
enum clap_note_dialect
{
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

// Filled by the plug-in's get into a host record, like the audio port info.
typedef struct clap_note_port_info
{
    clap_id id;
    // OR of dialects, e.g. CLAP and MIDI give 1 | 2 = 3.
    uint32_t supported_dialects; // clap_note_dialect bits
    // A single dialect from the set above, not a combination.
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

// ALL is bit 1 and NAMES bit 2; a rescan of both passes 3.
enum
{
    CLAP_NOTE_PORTS_RESCAN_ALL = 1 << 0,
    CLAP_NOTE_PORTS_RESCAN_NAMES = 1 << 1,
};

typedef struct clap_host_note_ports
{
    // Answers the dialect bits the host can accept, to be set against each port's
    // supported_dialects.
    uint32_t (CLAP_ABI* supported_dialects) (const clap_host_t* host);
    void (CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_note_ports_t;

static const CLAP_CONSTEXPR char CLAP_EXT_NOTE_NAME[] = "clap.note-name";

// Signed 16-bit fields let -1 stand for a wildcard while real ports, keys and channels stay
// non-negative.
typedef struct clap_note_name
{
    char name[CLAP_NAME_SIZE];
    int16_t port;    // -1 for every port
    int16_t key;     // -1 for every key
    int16_t channel; // -1 for every channel
} clap_note_name_t;

typedef struct clap_plugin_note_name
{
    // Indexed from 0 to count minus one like the other lists; changed tells the host to read them
    // again.
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_note_name_t* note_name);
} clap_plugin_note_name_t;

typedef struct clap_host_note_name
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_note_name_t;

// --- Latency, tail and render -------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_LATENCY[] = "clap.latency";

// Answers the plug-in's latency as a plain uint32_t; the host's changed tells the host the value
// must be read again.
typedef struct clap_plugin_latency
{
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_latency_t;

static const CLAP_CONSTEXPR char CLAP_EXT_TAIL[] = "clap.tail";

// Answers the length of the plug-in's tail as a uint32_t.
typedef struct clap_plugin_tail
{
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

static const CLAP_CONSTEXPR char CLAP_EXT_RENDER[] = "clap.render";

// Render modes are values, not bits: 0 for real time, 1 for offline.
enum
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
// Fixed 32-bit type for set's mode argument, matching the other signed enum typedefs here.
typedef int32_t clap_plugin_render_mode;

// set answers false when the plug-in will not take the requested mode.
typedef struct clap_plugin_render
{
    bool (CLAP_ABI* has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// --- State --------------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_STATE[] = "clap.state";

// Both functions work through stream records the host supplies; the plug-in reads or writes only
// through them.
typedef struct clap_plugin_state
{
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

// Called by the plug-in after a change that the saved state should include.
typedef struct clap_host_state
{
    void (CLAP_ABI* mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

static const CLAP_CONSTEXPR char CLAP_EXT_STATE_CONTEXT[] = "clap.state-context/2";

// Context values start at 1; 0 is none of them.
enum
{
    CLAP_STATE_CONTEXT_FOR_PRESET = 1,
    CLAP_STATE_CONTEXT_FOR_DUPLICATE = 2,
    CLAP_STATE_CONTEXT_FOR_PROJECT = 3,
};

// The same save and load as clap_plugin_state, plus the context value above telling why the state
// is wanted.
typedef struct clap_plugin_state_context
{
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream, uint32_t context_type);
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream, uint32_t context_type);
} clap_plugin_state_context_t;

// --- Preset load --------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static const CLAP_CONSTEXPR char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

// Location kinds are values, not bits: 0 for a file, 1 for a location inside the plug-in.
enum
{
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

// location and load_key are C strings whose meaning depends on location_kind.
typedef struct clap_plugin_preset_load
{
    bool (CLAP_ABI* from_location) (const clap_plugin_t* plugin,
                                    uint32_t location_kind,
                                    const char* location,
                                    const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load
{
    // The host receives the same kind, location and key the load was asked with, plus the
    // operating system's error code and a message.
    void (CLAP_ABI* on_error) (const clap_host_t* host,
                               uint32_t location_kind,
                               const char* location,
                               const char* load_key,
                               int32_t os_error,
                               const char* msg);
    void (CLAP_ABI* loaded) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

// --- Track info ---------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
static const CLAP_CONSTEXPR char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

// Track flags combine by OR: a bus track with a name and a colour gives 1 | 2 | 16 = 19.
enum
{
    CLAP_TRACK_INFO_HAS_TRACK_NAME = 1 << 0,
    CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1 << 1,
    CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1 << 2,
    CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1 << 3,
    CLAP_TRACK_INFO_IS_FOR_BUS = 1 << 4,
    CLAP_TRACK_INFO_IS_FOR_MASTER = 1 << 5,
};

typedef struct clap_track_info
{
    // A 64-bit field, unlike the 32-bit flags elsewhere, so the record must be read with the
    // layout declared here.
    uint64_t flags;
    char name[CLAP_NAME_SIZE];
    clap_color_t color;
    int32_t audio_channel_count;
    const char* audio_port_type;
} clap_track_info_t;

// The host calls changed; the plug-in then asks again through the host's get.
typedef struct clap_plugin_track_info
{
    void (CLAP_ABI* changed) (const clap_plugin_t* plugin);
} clap_plugin_track_info_t;

typedef struct clap_host_track_info
{
    bool (CLAP_ABI* get) (const clap_host_t* host, clap_track_info_t* info);
} clap_host_track_info_t;

// --- Voice info ---------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";

// Only bit 0 is defined here; the flags field it goes into is 64-bit.
enum
{
    CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0,
};

// Two counts of voices and a flag set, filled by the plug-in's get.
typedef struct clap_voice_info
{
    uint32_t voice_count;
    uint32_t voice_capacity;
    uint64_t flags;
} clap_voice_info_t;

typedef struct clap_plugin_voice_info
{
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, clap_voice_info_t* info);
} clap_plugin_voice_info_t;

typedef struct clap_host_voice_info
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_voice_info_t;

// --- Timers and file descriptors ----------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

// on_timer receives the id that register_timer wrote into timer_id, so the plug-in can tell its
// timers apart.
typedef struct clap_plugin_timer_support
{
    void (CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // The id comes back through the pointer; the bool says whether a timer was made at all.
    bool (CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

static const CLAP_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

// File descriptor conditions combine by OR: readable and writable give 1 | 2 = 3.
enum
{
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags;

// on_fd gets back a descriptor the plug-in registered and the conditions that are now set on it.
typedef struct clap_plugin_posix_fd_support
{
    void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    // register, modify and unregister all key on the descriptor number itself.
    bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags flags);
    bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags flags);
    bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

// --- GUI ----------------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_GUI[] = "clap.gui";
// Window API names, matched by content like the extension ids.
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_COCOA[] = "cocoa";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WAYLAND[] = "wayland";

// Native handles: pointers for Win32 and Cocoa, an integer for X11.
typedef void* clap_hwnd;
typedef void* clap_nsview;
typedef unsigned long clap_xwnd;

// api names which union member holds the handle; the others alias the same storage and are not
// meaningful.
typedef struct clap_window
{
    const char* api;
    union
    {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        // Gives a generic pointer view of the handle for APIs that hand over a pointer.
        void* ptr;
    };
} clap_window_t;

// Filled by get_resize_hints; aspect_ratio_width and aspect_ratio_height are read together as a
// ratio.
typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

// Size arguments are uint32_t widths and heights; adjust_size rewrites its two arguments in place
// and answers whether it could.
typedef struct clap_plugin_gui
{
    bool (CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
    // Writes the size through the two pointers; the bool tells whether they were written.
    bool (CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    // window carries the host's native handle in the union above, chosen by its api string.
    bool (CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (CLAP_ABI* show) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

// The plug-in's requests to the host for resizing, showing and hiding, and its report that a
// window closed.
typedef struct clap_host_gui
{
    void (CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
    // A host may call back into the plug-in before this returns, so the plug-in must be ready for
    // a set_size while the request is still running.
    bool (CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (CLAP_ABI* request_show) (const clap_host_t* host);
    bool (CLAP_ABI* request_hide) (const clap_host_t* host);
    // was_destroyed tells whether the window closed because it was destroyed rather than hidden.
    void (CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

// --- Context menu -------------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu/1";
// Draft spelling of the context menu id; its number differs from the final id's, so each must be
// matched exactly as written.
static const CLAP_CONSTEXPR char CLAP_EXT_CONTEXT_MENU_COMPAT[] = "clap.context-menu.draft/0";

// Target kinds are values: global, or one parameter named by the target's id.
enum
{
    CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0,
    CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1,
};

typedef struct clap_context_menu_target
{
    uint32_t kind;
    clap_id id;
} clap_context_menu_target_t;

// The kind passed to add_item selects which record item_data points to; the entry, check entry,
// title and submenu records below pair with kinds 0, 1, 5 and 3.
enum
{
    CLAP_CONTEXT_MENU_ITEM_ENTRY = 0,
    CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY = 1,
    CLAP_CONTEXT_MENU_ITEM_SEPARATOR = 2,
    CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU = 3,
    CLAP_CONTEXT_MENU_ITEM_END_SUBMENU = 4,
    CLAP_CONTEXT_MENU_ITEM_TITLE = 5,
};
// Fixed 32-bit type for the item kind argument of add_item and supports.
typedef uint32_t clap_context_menu_item_kind;

typedef struct clap_context_menu_entry
{
    const char* label;
    bool is_enabled;
    // The id handed back to perform when the entry is chosen.
    clap_id action_id;
} clap_context_menu_entry_t;

typedef struct clap_context_menu_check_entry
{
    const char* label;
    bool is_enabled;
    bool is_checked;
    clap_id action_id;
} clap_context_menu_check_entry_t;

typedef struct clap_context_menu_item_title
{
    const char* title;
    bool is_enabled;
} clap_context_menu_item_title_t;

typedef struct clap_context_menu_submenu
{
    const char* label;
    bool is_enabled;
} clap_context_menu_submenu_t;

// A builder supplied by the side that shows the menu; ctx is its own data, reached through the
// builder pointer that both functions receive.
typedef struct clap_context_menu_builder
{
    void* ctx;
    bool (CLAP_ABI* add_item) (const struct clap_context_menu_builder* builder,
                               clap_context_menu_item_kind item_kind,
                               const void* item_data);
    // Lets the filling side ask whether a kind of item is accepted before adding it.
    bool (CLAP_ABI* supports) (const struct clap_context_menu_builder* builder, clap_context_menu_item_kind item_kind);
} clap_context_menu_builder_t;

// A null target stands for the plug-in as a whole.
typedef struct clap_plugin_context_menu
{
    // The plug-in adds its items through the builder; the builder decides what becomes of them.
    bool (CLAP_ABI* populate) (const clap_plugin_t* plugin,
                               const clap_context_menu_target_t* target,
                               const clap_context_menu_builder_t* builder);
    bool (CLAP_ABI* perform) (const clap_plugin_t* plugin, const clap_context_menu_target_t* target, clap_id action_id);
} clap_plugin_context_menu_t;

// The host's side of the menu: the plug-in can add the host's items, run its actions, or ask it to
// open a menu at a screen position.
typedef struct clap_host_context_menu
{
    bool (CLAP_ABI* populate) (const clap_host_t* host,
                               const clap_context_menu_target_t* target,
                               const clap_context_menu_builder_t* builder);
    bool (CLAP_ABI* perform) (const clap_host_t* host, const clap_context_menu_target_t* target, clap_id action_id);
    bool (CLAP_ABI* can_popup) (const clap_host_t* host);
    // x and y are signed, and screen_index picks the screen they refer to.
    bool (CLAP_ABI* popup) (const clap_host_t* host,
                            const clap_context_menu_target_t* target,
                            int32_t screen_index,
                            int32_t x,
                            int32_t y);
} clap_host_context_menu_t;

// --- Draft extensions ---------------------------------------------------------------------------

static const CLAP_CONSTEXPR char CLAP_EXT_RESOURCE_DIRECTORY[] = "clap.resource-directory/1";

// The plug-in's table for a directory given by the host; get_file_path copies a path into a buffer
// of path_size bytes.
typedef struct clap_plugin_resource_directory
{
    void (CLAP_ABI* set_directory) (const clap_plugin_t* plugin, const char* path, bool is_shared);
    void (CLAP_ABI* collect) (const clap_plugin_t* plugin, bool all);
    uint32_t (CLAP_ABI* get_files_count) (const clap_plugin_t* plugin);
    int32_t (CLAP_ABI* get_file_path) (const clap_plugin_t* plugin, uint32_t index, char* path, uint32_t path_size);
} clap_plugin_resource_directory_t;

static const CLAP_CONSTEXPR char CLAP_EXT_UNDO[] = "clap.undo/4";
static const CLAP_CONSTEXPR char CLAP_EXT_UNDO_CONTEXT[] = "clap.undo_context/4";
static const CLAP_CONSTEXPR char CLAP_EXT_UNDO_DELTA[] = "clap.undo_delta/4";

// Only named here, so get_delta_properties can be declared, but its fields cannot be read or
// written and sizeof on it does not compile.
typedef struct clap_undo_delta_properties clap_undo_delta_properties_t;

// undo and redo take a delta as bytes with its size, tagged by a format version the host first
// checks with can_use_delta_format_version.
typedef struct clap_plugin_undo_delta
{
    void (CLAP_ABI* get_delta_properties) (const clap_plugin_t* plugin, clap_undo_delta_properties_t* properties);
    bool (CLAP_ABI* can_use_delta_format_version) (const clap_plugin_t* plugin, clap_id format_version);
    bool (CLAP_ABI* undo) (const clap_plugin_t* plugin, clap_id format_version, const void* delta, size_t delta_size);
    bool (CLAP_ABI* redo) (const clap_plugin_t* plugin, clap_id format_version, const void* delta, size_t delta_size);
} clap_plugin_undo_delta_t;

// Host-to-plug-in calls telling it whether undo and redo are possible and what they are called.
typedef struct clap_plugin_undo_context
{
    void (CLAP_ABI* set_can_undo) (const clap_plugin_t* plugin, bool can_undo);
    void (CLAP_ABI* set_can_redo) (const clap_plugin_t* plugin, bool can_redo);
    void (CLAP_ABI* set_undo_name) (const clap_plugin_t* plugin, const char* name);
    void (CLAP_ABI* set_redo_name) (const clap_plugin_t* plugin, const char* name);
} clap_plugin_undo_context_t;

static const CLAP_CONSTEXPR char CLAP_EXT_PROJECT_LOCATION[] = "clap.project-location/2";

// Incomplete like the undo properties: set receives an array of num_elements of these through a
// pointer it cannot index into.
typedef struct clap_project_location_element clap_project_location_element_t;

typedef struct clap_plugin_project_location
{
    void (CLAP_ABI* set) (const clap_plugin_t* plugin, const clap_project_location_element_t* path, uint32_t num_elements);
} clap_plugin_project_location_t;

static const CLAP_CONSTEXPR char CLAP_EXT_GAIN_ADJUSTMENT_METERING[] = "clap.gain-adjustment-metering/0";

// Answers a double: the plug-in's current gain adjustment as the host reads it for metering.
typedef struct clap_plugin_gain_adjustment_metering
{
    double (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_gain_adjustment_metering_t;

static const CLAP_CONSTEXPR char CLAP_EXT_MINI_CURVE_DISPLAY[] = "clap.mini-curve-display/3";

// Incomplete, so render can only receive an array of curves_size of these without the plug-in
// filling them.
typedef struct clap_mini_curve_display_curve_data clap_mini_curve_display_curve_data_t;

typedef struct clap_plugin_mini_curve_display
{
    uint32_t (CLAP_ABI* get_curve_count) (const clap_plugin_t* plugin);
    uint32_t (CLAP_ABI* render) (const clap_plugin_t* plugin,
                                 clap_mini_curve_display_curve_data_t* curves,
                                 uint32_t curves_size);
    void (CLAP_ABI* set_observed) (const clap_plugin_t* plugin, bool is_observed);
    bool (CLAP_ABI* get_axis_name) (const clap_plugin_t* plugin,
                                    uint32_t curve_index,
                                    char* x_name,
                                    char* y_name,
                                    uint32_t name_capacity);
} clap_plugin_mini_curve_display_t;

static const CLAP_CONSTEXPR char CLAP_EXT_WEBVIEW[] = "clap.webview/3";

// get_uri writes into a buffer of uri_capacity bytes and answers an int32_t; get_resource writes
// the resource through the host's stream.
typedef struct clap_plugin_webview
{
    int32_t (CLAP_ABI* get_uri) (const clap_plugin_t* plugin, char* uri, uint32_t uri_capacity);
    bool (CLAP_ABI* get_resource) (const clap_plugin_t* plugin,
                                   const char* path,
                                   char* mime,
                                   uint32_t mime_capacity,
                                   const clap_ostream_t* stream);
    bool (CLAP_ABI* receive) (const clap_plugin_t* plugin, const void* buffer, uint32_t size);
} clap_plugin_webview_t;

// Only the id is declared; there is no plug-in table for this extension in this file.
static const CLAP_CONSTEXPR char CLAP_EXT_SCRATCH_MEMORY[] = "clap.scratch-memory/1";

// Host tables of draft extensions that the plug-in looks up but never calls.
typedef struct clap_host_resource_directory clap_host_resource_directory_t;
// Like the other host tables at the end, incomplete: a pointer to it can be stored and tested for
// null, never called through.
typedef struct clap_host_undo clap_host_undo_t;
typedef struct clap_host_scratch_memory clap_host_scratch_memory_t;
typedef struct clap_host_mini_curve_display clap_host_mini_curve_display_t;
typedef struct clap_host_webview clap_host_webview_t;

#ifdef __cplusplus
}
#endif
