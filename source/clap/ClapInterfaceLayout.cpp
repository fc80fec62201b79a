// Compile-time proof that the CLAP records keep the layout hosts are compiled against: a host reads
// the plug-in's records and hands in its own, so a shifted field would be read as garbage. The
// figures are those of x86-64 (the only platform this plug-in is built for); the text fields'
// widths hold everywhere.

#include "clap/ClapExtensions.h"

#include <cstddef>
#include <type_traits>

namespace
{
// Standard layout is what makes offsetof on these records well defined, and triviality rules out
// constructors and virtual members, which would add hidden fields such as a table pointer ahead of
// the declared ones.
template <typename Record>
constexpr bool isPlainRecord = std::is_standard_layout_v<Record> && std::is_trivial_v<Record>;
} // namespace

// These records are filled or read in place across the host boundary, so each must be a plain
// aggregate for the offset checks below to mean anything.
static_assert (isPlainRecord<clap_plugin> && isPlainRecord<clap_host> && isPlainRecord<clap_process>
               && isPlainRecord<clap_event_param_value> && isPlainRecord<clap_param_info>
               && isPlainRecord<clap_window> && isPlainRecord<clap_track_info>);

// Text fields.
static_assert (CLAP_NAME_SIZE == 256 && CLAP_PATH_SIZE == 1024);
// The literal widths back up the named sizes above: an array declared with some other constant
// still fails here.
static_assert (sizeof (clap_param_info::name) == 256 && sizeof (clap_param_info::module) == 1024);
static_assert (sizeof (clap_audio_port_info::name) == 256 && sizeof (clap_note_port_info::name) == 256);
static_assert (sizeof (clap_note_name::name) == 256 && sizeof (clap_track_info::name) == 256);
static_assert (sizeof (clap_remote_controls_page::section_name) == 256);
static_assert (sizeof (clap_remote_controls_page::page_name) == 256);
// Eight ids of four bytes make 32 bytes, which is why page_name's end at 516 plus this array
// reaches is_for_preset at 548.
static_assert (sizeof (clap_remote_controls_page::param_ids) == 8 * sizeof (clap_id));

// Values the interface fixes.
static_assert (CLAP_INVALID_ID == 0xFFFFFFFFu);
// Both factors are 2^31; getPosition turns fixed-point positions into doubles by multiplying by
// 1/2147483648.0, so 3221225472 reads as 1.5 beats, and a different factor here would silently
// mis-scale every position.
static_assert (CLAP_BEATTIME_FACTOR == 2147483648LL && CLAP_SECTIME_FACTOR == 2147483648LL);
// The wrapper's default clap_direct_process returns CLAP_PROCESS_CONTINUE, so that value must be
// the one hosts read as "keep going".
static_assert (CLAP_PROCESS_ERROR == 0 && CLAP_PROCESS_CONTINUE == 1 && CLAP_PROCESS_SLEEP == 4);
static_assert (CLAP_EVENT_PARAM_VALUE == 5 && CLAP_EVENT_PARAM_GESTURE_BEGIN == 7
               && CLAP_EVENT_PARAM_GESTURE_END == 8 && CLAP_EVENT_MIDI == 10 && CLAP_EVENT_MIDI_SYSEX == 11);
static_assert (CLAP_LOG_ERROR == 3 && CLAP_LOG_HOST_MISBEHAVING == 5 && CLAP_LOG_PLUGIN_MISBEHAVING == 6);
// Single-bit flags tested with a mask, as the transport flags are in getPosition.
static_assert (CLAP_PARAM_IS_STEPPED == 0x1 && CLAP_PARAM_IS_AUTOMATABLE == 0x20 && CLAP_PARAM_IS_MODULATABLE == 0x400);
// IS_MODULATABLE is bit 10 (0x400), and the five flags OR to exactly bits 10 to 14 (0x400 + 0x800
// + 0x1000 + 0x2000 + 0x4000 = 0x7C00), so the four finer-grained ones lie just above it.
static_assert ((CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID | CLAP_PARAM_IS_MODULATABLE_PER_KEY
                | CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL | CLAP_PARAM_IS_MODULATABLE_PER_PORT)
               == 0x7C00);
// The three rescan flags together fill bits 0 to 2; audioProcessorChanged sends VALUES alone for a
// program change and all three for changed parameter info.
static_assert (CLAP_PARAM_RESCAN_VALUES == 1
               && (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO) == 7);
static_assert (CLAP_AUDIO_PORT_IS_MAIN == 1 && CLAP_AUDIO_PORT_SUPPORTS_64BITS == 2 && CLAP_AUDIO_PORT_PREFERS_64BITS == 4
               && CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE == 8);
static_assert (CLAP_NOTE_DIALECT_CLAP == 1 && CLAP_NOTE_DIALECT_MIDI == 2 && CLAP_NOTE_DIALECT_MIDI_MPE == 4);
// fdCallbacksChanged registers every descriptor with CLAP_POSIX_FD_READ.
static_assert (CLAP_POSIX_FD_READ == 1 && CLAP_RENDER_REALTIME == 0 && CLAP_RENDER_OFFLINE == 1);
// getPosition tests each of these bits except the pre-roll one.
static_assert (CLAP_TRANSPORT_HAS_TEMPO == 1 && CLAP_TRANSPORT_HAS_BEATS_TIMELINE == 2
               && CLAP_TRANSPORT_HAS_SECONDS_TIMELINE == 4 && CLAP_TRANSPORT_HAS_TIME_SIGNATURE == 8
               && CLAP_TRANSPORT_IS_PLAYING == 16 && CLAP_TRANSPORT_IS_RECORDING == 32
               && CLAP_TRANSPORT_IS_LOOP_ACTIVE == 64 && CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL == 128);
static_assert (CLAP_TRACK_INFO_HAS_TRACK_NAME == 1 && CLAP_TRACK_INFO_HAS_TRACK_COLOR == 2);
static_assert (CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL == 0 && CLAP_CONTEXT_MENU_TARGET_KIND_PARAM == 1
               && CLAP_CONTEXT_MENU_ITEM_TITLE == 5);
static_assert (CLAP_PRESET_DISCOVERY_LOCATION_FILE == 0);
static_assert (CLAP_STATE_CONTEXT_FOR_PRESET == 1 && CLAP_STATE_CONTEXT_FOR_DUPLICATE == 2
               && CLAP_STATE_CONTEXT_FOR_PROJECT == 3);

// Sizes and offsets that do not depend on the pointer size.
static_assert (sizeof (clap_version) == 12);
// One byte per channel, with alpha first and blue last.
static_assert (sizeof (clap_color) == 4 && offsetof (clap_color, alpha) == 0 && offsetof (clap_color, blue) == 3);
static_assert (sizeof (clap_event_header) == 16);
// The header is size (4 bytes), time (4), space_id (2), type (2) and flags (4), with no padding,
// ending at 16.
static_assert (offsetof (clap_event_header, time) == 4 && offsetof (clap_event_header, space_id) == 8
               && offsetof (clap_event_header, type) == 10 && offsetof (clap_event_header, flags) == 12);
// Each event's own fields begin right after the 16-byte header; velocity is an 8-byte double at
// 32, giving 40.
static_assert (sizeof (clap_event_note) == 40 && offsetof (clap_event_note, note_id) == 16
               && offsetof (clap_event_note, key) == 24 && offsetof (clap_event_note, velocity) == 32);
static_assert (sizeof (clap_event_note_expression) == 40 && offsetof (clap_event_note_expression, value) == 32);
// Header plus a 4-byte id, with no tail padding because nothing in it is wider than 4 bytes.
static_assert (sizeof (clap_event_param_gesture) == 20 && offsetof (clap_event_param_gesture, param_id) == 16);
// A 2-byte port index, then 3 data bytes at 18 to 20, rounded up to 24 by the header's 4-byte
// alignment.
static_assert (sizeof (clap_event_midi) == 24 && offsetof (clap_event_midi, port_index) == 16
               && offsetof (clap_event_midi, data) == 18);
static_assert (sizeof (clap_event_midi2) == 36 && offsetof (clap_event_midi2, data) == 20);
// Flags take 4 bytes at 16, then 4 bytes of padding put the first 8-byte position at 24; the
// 8-byte fields run to 96, leaving bar_number (4) and two 2-byte signature fields to end exactly
// at 104.
static_assert (sizeof (clap_event_transport) == 104);
static_assert (offsetof (clap_event_transport, flags) == 16 && offsetof (clap_event_transport, song_pos_beats) == 24
               && offsetof (clap_event_transport, song_pos_seconds) == 32 && offsetof (clap_event_transport, tempo) == 40
               && offsetof (clap_event_transport, tempo_inc) == 48
               && offsetof (clap_event_transport, loop_start_beats) == 56
               && offsetof (clap_event_transport, loop_end_beats) == 64
               && offsetof (clap_event_transport, loop_start_seconds) == 72
               && offsetof (clap_event_transport, loop_end_seconds) == 80
               && offsetof (clap_event_transport, bar_start) == 88 && offsetof (clap_event_transport, bar_number) == 96
               && offsetof (clap_event_transport, tsig_num) == 100 && offsetof (clap_event_transport, tsig_denom) == 102);
// Twelve bytes of fields, then the 256-byte name: 268.
static_assert (sizeof (clap_note_port_info) == 268 && offsetof (clap_note_port_info, name) == 12);
// Only 2-byte fields follow the name, so the record's alignment is 2 and it is not padded to 264.
static_assert (sizeof (clap_note_name) == 262 && offsetof (clap_note_name, port) == 256
               && offsetof (clap_note_name, channel) == 260);
static_assert (sizeof (clap_voice_info) == 16 && offsetof (clap_voice_info, flags) == 8);
static_assert (sizeof (clap_gui_resize_hints) == 12 && offsetof (clap_gui_resize_hints, aspect_ratio_width) == 4);
static_assert (sizeof (clap_context_menu_target) == 8);
// The page holds a 256-byte section name, a 4-byte id, a 256-byte page name ending at 516, 32
// bytes of ids ending at 548, and a flag padded to 552.
static_assert (sizeof (clap_remote_controls_page) == 552 && offsetof (clap_remote_controls_page, page_id) == 256
               && offsetof (clap_remote_controls_page, page_name) == 260
               && offsetof (clap_remote_controls_page, param_ids) == 516
               && offsetof (clap_remote_controls_page, is_for_preset) == 548);

#if UINTPTR_MAX == UINT64_MAX

// Records with pointers, as laid out on a 64-bit target.
static_assert (sizeof (clap_plugin_entry) == 40 && offsetof (clap_plugin_entry, init) == 16
               && offsetof (clap_plugin_entry, get_factory) == 32);
// Three 8-byte pointers.
static_assert (sizeof (clap_plugin_factory) == 24);
// The 12-byte clap_version is padded to 16 before the first pointer; from there it is pointers
// every 8 bytes, with features last at 80.
static_assert (sizeof (clap_plugin_descriptor) == 88 && offsetof (clap_plugin_descriptor, id) == 16
               && offsetof (clap_plugin_descriptor, description) == 72
               && offsetof (clap_plugin_descriptor, features) == 80);
// After the padded version, nine 8-byte pointers from host_data at 16 to request_callback at 80.
static_assert (sizeof (clap_host) == 88 && offsetof (clap_host, host_data) == 16 && offsetof (clap_host, get_extension) == 56
               && offsetof (clap_host, request_callback) == 80);
// Pointers throughout; on_main_thread at 88 is the last, ending at 96.
static_assert (sizeof (clap_plugin) == 96 && offsetof (clap_plugin, plugin_data) == 8 && offsetof (clap_plugin, init) == 16
               && offsetof (clap_plugin, process) == 72 && offsetof (clap_plugin, on_main_thread) == 88);
static_assert (sizeof (clap_process) == 64);
// frames_count is 4 bytes at 8, padded so the transport pointer lands on 16; the two 4-byte counts
// share 40 to 47.
static_assert (offsetof (clap_process, frames_count) == 8 && offsetof (clap_process, transport) == 16
               && offsetof (clap_process, audio_inputs) == 24 && offsetof (clap_process, audio_outputs) == 32
               && offsetof (clap_process, audio_inputs_count) == 40 && offsetof (clap_process, audio_outputs_count) == 44
               && offsetof (clap_process, in_events) == 48 && offsetof (clap_process, out_events) == 56);
// Two sample pointers, the 4-byte channel count and another 4-byte field, then the 8-byte constant
// mask at 24.
static_assert (sizeof (clap_audio_buffer) == 32 && offsetof (clap_audio_buffer, channel_count) == 16
               && offsetof (clap_audio_buffer, constant_mask) == 24);
static_assert (sizeof (clap_event_param_value) == 56);
// The 4-byte param_id is padded so that cookie, a pointer, sits at 24; the note fields fill 32 to
// 41, and padding aligns the double value to 48.
static_assert (offsetof (clap_event_param_value, param_id) == 16 && offsetof (clap_event_param_value, cookie) == 24
               && offsetof (clap_event_param_value, note_id) == 32 && offsetof (clap_event_param_value, port_index) == 36
               && offsetof (clap_event_param_value, channel) == 38 && offsetof (clap_event_param_value, key) == 40
               && offsetof (clap_event_param_value, value) == 48);
// Same shape as a value event, with amount where value sits.
static_assert (sizeof (clap_event_param_mod) == 56 && offsetof (clap_event_param_mod, amount) == 48);
// The size field ends at 36 and is padded to 40 by the pointer alignment.
static_assert (sizeof (clap_event_midi_sysex) == 40 && offsetof (clap_event_midi_sysex, buffer) == 24
               && offsetof (clap_event_midi_sysex, size) == 32);
// Input events carry three pointers, output events two.
static_assert (sizeof (clap_input_events) == 24 && sizeof (clap_output_events) == 16);
static_assert (sizeof (clap_istream) == 16 && sizeof (clap_ostream) == 16);

// The 4-byte id and flags are followed by the pointer cookie at 8, the name (16 to 272) and module
// (272 to 1296), then three doubles ending at 1320.
static_assert (sizeof (clap_param_info) == 1320);
static_assert (offsetof (clap_param_info, flags) == 4 && offsetof (clap_param_info, cookie) == 8
               && offsetof (clap_param_info, name) == 16 && offsetof (clap_param_info, module) == 272
               && offsetof (clap_param_info, min_value) == 1296 && offsetof (clap_param_info, max_value) == 1304
               && offsetof (clap_param_info, default_value) == 1312);
// The 4-byte id and 256-byte name put flags at 260; padding after the channel count aligns the
// port_type pointer to 272, and the trailing 4-byte field is padded to 288.
static_assert (sizeof (clap_audio_port_info) == 288 && offsetof (clap_audio_port_info, flags) == 260
               && offsetof (clap_audio_port_info, channel_count) == 264
               && offsetof (clap_audio_port_info, port_type) == 272
               && offsetof (clap_audio_port_info, in_place_pair) == 280);
static_assert (sizeof (clap_audio_ports_config) == 304);
// Each 1-byte has_main flag is padded to 4 so the channel count after it stays aligned, and each
// port-type pointer to 8.
static_assert (offsetof (clap_audio_ports_config, input_port_count) == 260
               && offsetof (clap_audio_ports_config, has_main_input) == 268
               && offsetof (clap_audio_ports_config, main_input_channel_count) == 272
               && offsetof (clap_audio_ports_config, main_input_port_type) == 280
               && offsetof (clap_audio_ports_config, has_main_output) == 288
               && offsetof (clap_audio_ports_config, main_output_port_type) == 296);
static_assert (sizeof (clap_audio_port_configuration_request) == 32
               && offsetof (clap_audio_port_configuration_request, port_type) == 16);
// The 8-byte flags come first, so the name starts at 8 and ends at 264, and padding aligns the
// port-type pointer to 272.
static_assert (sizeof (clap_track_info) == 280 && offsetof (clap_track_info, name) == 8
               && offsetof (clap_track_info, color) == 264 && offsetof (clap_track_info, audio_channel_count) == 268
               && offsetof (clap_track_info, audio_port_type) == 272);
// x11 and ptr share offset 8 because they overlay each other after the leading pointer.
static_assert (sizeof (clap_window) == 16 && offsetof (clap_window, x11) == 8 && offsetof (clap_window, ptr) == 8);
static_assert (sizeof (clap_context_menu_entry) == 16 && offsetof (clap_context_menu_entry, action_id) == 12);
// The check flag sits at 9, one byte after the field at 8, with padding before the 4-byte action
// id at 12.
static_assert (sizeof (clap_context_menu_check_entry) == 16 && offsetof (clap_context_menu_check_entry, is_checked) == 9
               && offsetof (clap_context_menu_check_entry, action_id) == 12);
static_assert (sizeof (clap_context_menu_item_title) == 16 && sizeof (clap_context_menu_submenu) == 16);
static_assert (sizeof (clap_context_menu_builder) == 24);

// Tables of functions: one pointer per function, in the standard's order.
static_assert (sizeof (clap_host_log) == 8 && sizeof (clap_host_thread_check) == 16);
static_assert (sizeof (clap_host_timer_support) == 16 && sizeof (clap_host_posix_fd_support) == 24);
static_assert (sizeof (clap_host_params) == 24 && sizeof (clap_host_gui) == 40 && sizeof (clap_host_context_menu) == 32);
static_assert (sizeof (clap_host_preset_load) == 16 && sizeof (clap_host_remote_controls) == 16);
// Six functions, with flush last at 40.
static_assert (sizeof (clap_plugin_params) == 48 && offsetof (clap_plugin_params, flush) == 40);
// Fifteen functions, with set_parent the eleventh and hide the last.
static_assert (sizeof (clap_plugin_gui) == 120 && offsetof (clap_plugin_gui, set_parent) == 80
               && offsetof (clap_plugin_gui, hide) == 112);
static_assert (sizeof (clap_plugin_audio_ports_config) == 24 && sizeof (clap_plugin_resource_directory) == 32);
static_assert (sizeof (clap_plugin_undo_delta) == 32 && sizeof (clap_plugin_undo_context) == 32);
static_assert (sizeof (clap_plugin_mini_curve_display) == 32 && sizeof (clap_plugin_webview) == 24);

#endif
