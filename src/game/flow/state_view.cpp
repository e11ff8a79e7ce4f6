/*
 * Walks the game's live variables and hands each one to a VariableVisitor under a fixed name,
 * first as a value a reader can use and then, where it is a stored field, as its address and size.
 * Small helpers make that pair of calls for numbers, byte arrays, strings, notes and interrupt
 * vectors, and the visit functions apply them group by group. The remaining functions answer
 * narrower questions directly from the same global state. Nothing here writes to the game, so a
 * host may call it between passes without changing play.
 */
#include "game/flow/state_view.hpp"
#include "game/display/score.hpp"

#include <cstdio>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/machine/keyboard.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

// The field comes in by reference so that storage gets the address of the game's own variable; by
// value it would name a temporary. A signed field keeps its sign on the way to int64_t.
template <typename T>
void show_number(VariableVisitor& v, const char* name, const T& field) {
    v.number(name, static_cast<int64_t>(field));
    v.storage(name, &field, sizeof field);
}

// N is deduced from the array type, so a plain pointer does not compile and the count cannot
// disagree with the field.
template <size_t N>
void show_bytes(VariableVisitor& v, const char* name, const uint8_t (&field)[N]) {
    v.bytes(name, field, N);
    v.storage(name, field, N);
}

// The text ends at the first 0, so the field must hold one; storage still covers the whole array,
// terminator included.
template <size_t N>
void show_text(VariableVisitor& v, const char* name, const char (&field)[N]) {
    v.text(name, field);
    v.storage(name, field, N);
}

// A place in the tune catalogue as "TUNE_NAME[index]", "none" when unset.
void show_note(VariableVisitor& v, const char* name, const Note* const& note) {
    // Reported before the null test, so an unset pointer's bytes are accounted for too.
    v.storage(name, &note, sizeof note);
    if (note == nullptr) return v.text(name, "none");
    // Stays -1 if tune_name sets no index, so a note it cannot name may read "?[-1]"; the third
    // note of the march would read "TUNE_MARCH[2]".
    int index = -1;
    const char* tune = tune_name(note, &index);
    char text[48];
    std::snprintf(text, sizeof text, "%s[%d]", tune != nullptr ? tune : "?", index);
    v.text(name, text);
}

// A saved interrupt vector is a code address, which differs from run to run: only whether
// one is kept.
void show_vector(VariableVisitor& v, const char* name, const machine::Handler& vector) {
    v.text(name, vector != nullptr ? "set" : "none");
    v.storage(name, &vector, sizeof vector);
}

// Takes only the address and size, so the list below always leads to current values.
template <typename T>
constexpr RunVariable run_variable(const char* name, const T& variable) {
    return {name, &variable, sizeof variable};
}

// Must stay in step with visit_run_variables: same variables, same names. The skill, the object
// table and the sparkle field are left to their own visitors.
const RunVariable RUN_VARIABLES[] = {
    run_variable("game_counter", run_variables.game_counter),
    run_variable("random_state", run_variables.random_state),
    run_variable("reseed_counter", run_variables.reseed_counter),
    run_variable("demo_mode", run_variables.demo_mode),
    run_variable("default_initials", default_initials),
    run_variable("high_score", run_variables.high_score),
    run_variable("initials", run_variables.initials_characters),
    run_variable("colour_monitor", run_variables.colour_monitor),
    run_variable("previous_keyboard_vector", run_variables.previous_keyboard_vector),
    run_variable("previous_timer_vector", run_variables.previous_timer_vector),
};

}  // namespace

void visit_game_state(VariableVisitor& v) {
    // An alias, not a copy: the addresses passed to storage must outlive this call and point into
    // the real state.
    const GameState& s = game_state;
    show_number(v, "bios_chain_countdown", s.bios_chain_countdown);
    show_number(v, "held_controls", s.held_controls);
    show_number(v, "toggled_controls", s.toggled_controls);
    show_bytes(v, "digit_buffer", s.digit_buffer);
    show_number(v, "play_hold", s.play_hold);
    show_number(v, "autopilot_tracking", s.autopilot_tracking);
    show_number(v, "autopilot_target_column", s.autopilot_target_column);
    show_number(v, "autopilot_entry_direction", s.autopilot_entry_direction);
    show_number(v, "autopilot_entry_column", s.autopilot_entry_column);
    show_number(v, "autopilot_target", s.autopilot_target);
    show_number(v, "autopilot_scan_step", s.autopilot_scan_step);
    show_number(v, "autopilot_scan_restart", s.autopilot_scan_restart);
    show_number(v, "sound_playing", s.sound_playing);
    show_note(v, "tune_start", s.tune_start);
    show_note(v, "next_note", s.next_note);
    show_number(v, "passes_left", s.passes_left);
    show_number(v, "score", s.score);
    show_number(v, "extra_ship_progress", s.extra_ship_progress);
    show_number(v, "formation_delay", s.formation_delay);
    show_number(v, "formation_cursor", s.formation_cursor);
    show_number(v, "explosion_queue_head", s.explosion_queue.head);
    show_number(v, "explosion_queue_tail", s.explosion_queue.tail);
    show_number(v, "invaders_left", s.invaders_left);
    show_number(v, "march_counter", s.march_counter);
    show_number(v, "march_state", s.march_state);
    show_number(v, "march_events", s.march_events);
    show_number(v, "descent_steps", s.descent_steps);
    show_number(v, "wave_number", s.wave_number);
    show_number(v, "entry_depth", s.entry_depth);
    show_number(v, "hold_countdown", s.hold_countdown);
    show_number(v, "bombs_in_flight", s.bombs_in_flight);
    show_number(v, "ship_timer", s.ship_timer);
    show_number(v, "formation_timer", s.formation_timer);
    show_number(v, "missile_timer", s.missile_timer);
    show_number(v, "bomb_timer", s.bomb_timer);
    show_number(v, "bomb_drop_timer", s.bomb_drop_timer);
    show_number(v, "saucer_timer", s.saucer_timer);
    show_number(v, "note_timer", s.note_timer);
}

void visit_run_variables(VariableVisitor& v) {
    show_number(v, "game_counter", run_variables.game_counter);
    show_number(v, "random_state", run_variables.random_state);
    show_number(v, "reseed_counter", run_variables.reseed_counter);
    show_number(v, "demo_mode", run_variables.demo_mode);
    show_text(v, "default_initials", default_initials);
    show_number(v, "high_score", run_variables.high_score);
    show_text(v, "initials", run_variables.initials_characters);
    show_number(v, "colour_monitor", run_variables.colour_monitor);
    show_vector(v, "previous_keyboard_vector", run_variables.previous_keyboard_vector);
    show_vector(v, "previous_timer_vector", run_variables.previous_timer_vector);
}

// The span refers to a static array, so it stays valid for the whole run.
std::span<const RunVariable> run_variable_list() {
    return RUN_VARIABLES;
}

void visit_skill(VariableVisitor& v) {
    show_number(v, "ships_per_game", run_variables.skill.ships_per_game);
    show_number(v, "ship_step_delay", run_variables.skill.ship_step_delay);
    show_number(v, "bomb_step_delay", run_variables.skill.bomb_step_delay);
    show_number(v, "bomb_drop_mask", run_variables.skill.bomb_drop_mask);
    show_number(v, "missile_step_delay", run_variables.skill.missile_step_delay);
    show_number(v, "formation_min_delay", run_variables.skill.formation_min_delay);
}

void visit_object(const GameObject& o, VariableVisitor& v) {
    // Worked out from the record, so it goes through number alone, without storage.
    v.number("slot", slot_of(o));
    show_number(v, "kind", o.kind);
    show_number(v, "anim_reload", o.anim_reload);
    show_number(v, "flags", o.flags);
    show_number(v, "heading", o.heading);
    show_number(v, "screen_offset", o.screen_offset);
    show_number(v, "row", o.row);
    show_number(v, "column", o.column);
    // Remains 0 when sprite_name finds no frame to number; real frames count from 1.
    int frame_number = 0;
    const char* name = sprite_name(o.frame, &frame_number);
    // Tells a record without a picture ("none") from one whose frame pointer has no known name
    // ("?").
    v.text("frame", name != nullptr ? name : (o.frame == nullptr ? "none" : "?"));
    v.storage("frame", &o.frame, sizeof o.frame);
    v.number("frame_number", frame_number);
    show_number(v, "anim_count", o.anim_count);
    show_number(v, "value", o.value);
    show_number(v, "timer", o.timer);
    show_number(v, "counter", o.counter);
    show_number(v, "count", o.count);
    show_number(v, "steps", o.steps);
    show_number(v, "link", o.link);
}

uint16_t sparkle_length() {
    uint16_t length = 0;
    // The bound is tested before the entry is read, and the last entry is never read: it counts as
    // the end mark whatever it holds. With offsets 0x10, 0x20, 0 the result is 2; with 0 first it
    // is 0.
    while (length + 1 < SPARKLE_TABLE_ENTRIES && run_variables.sparkle_table[length].offset != 0)
        ++length;
    return length;
}

void visit_intro(VariableVisitor& v) {
    v.number("sparkle_length", sparkle_length());
    show_number(v, "twinkle_cursor", run_variables.twinkle_cursor);
}

// The caller picks the entry, with an index below sparkle_length().
void visit_sparkle(const SparkleEntry& entry, VariableVisitor& v) {
    show_number(v, "offset", entry.offset);
    show_number(v, "mask", entry.mask);
}

// Meaningful once ask_monitor_type has stored its answer, 1 for Y or 0 for N.
bool colour_monitor() {
    return run_variables.colour_monitor != 0;
}

ShipPlace ship_place() {
    // Read straight from the table by slot. The frame can be null, so both size fields test it
    // before following it.
    const GameObject& ship = run_variables.object_table[SLOT_SHIP];
    return {ship.row, ship.column, ship.frame != nullptr ? ship.frame->rows : 1,
            ship.frame != nullptr ? ship.frame->width : 1};
}

GameStatus game_status() {
    // Filled by position: paused and quiet are both bool, so swapping them would still compile.
    return {(game_state.toggled_controls & CTL_PAUSE) != 0,
            (game_state.toggled_controls & CTL_QUIET) != 0, level_in_force()};
}

}  // namespace game
