/*
 * Walks the game's variables and hands each value, with its name, to a visitor that decides what
 * to do with it. The walks only read, and they call the visitor in a fixed order. Pointers into
 * the note and sprite data are turned into names first, so that no raw address reaches the
 * visitor. game_status stands apart: it returns a small value that can be compared with an earlier
 * one to see whether anything changed.
 */
#include "game/frame/state_view.hpp"

#include <cstdio>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/frame/game_state.hpp"
#include "game/frame/skill.hpp"
#include "game/machine/keyboard.hpp"

namespace {

// A place in the tune catalogue as "TUNE_NAME[index]", "none" when unset.
void note_position(VariableVisitor& v, const char* field, const Note* note) {
    // A null pointer is answered here, before the catalogue is searched.
    if (note == nullptr) return v.text(field, "none");
    // Gives the index a defined value to print should the lookup find no tune and leave it alone.
    int index = -1;
    const char* name = tune_name(note, &index);
    char text[48];
    // A pointer that belongs to no known tune shows as "?" with the index. The size limit cuts a
    // long name to 47 characters and the closing zero rather than overrun the buffer.
    std::snprintf(text, sizeof text, "%s[%d]", name != nullptr ? name : "?", index);
    v.text(field, text);
}

}  // namespace

void visit_game_state(VariableVisitor& v) {
    // A reference, not a snapshot: each field is read at the moment it is passed on.
    const GameState& s = state;
    v.number("bios_chain_countdown", s.bios_chain_countdown);
    v.number("held_controls", s.held_controls);
    v.number("toggled_controls", s.toggled_controls);
    // Passed with its length, as raw bytes need not end in a zero; sizeof gives the count because
    // the member is an array of bytes.
    v.bytes("digit_buffer", s.digit_buffer, sizeof s.digit_buffer);
    v.number("play_hold", s.play_hold);
    v.number("autopilot_tracking", s.autopilot_tracking);
    v.number("autopilot_target_column", s.autopilot_target_column);
    v.number("autopilot_entry_direction", s.autopilot_entry_direction);
    v.number("autopilot_entry_column", s.autopilot_entry_column);
    v.number("autopilot_target", s.autopilot_target);
    v.number("autopilot_scan_step", s.autopilot_scan_step);
    v.number("autopilot_scan_restart", s.autopilot_scan_restart);
    v.number("sound_playing", s.sound_playing);
    note_position(v, "tune_start", s.tune_start);
    note_position(v, "next_note", s.next_note);
    v.number("passes_left", s.passes_left);
    v.number("score", s.score);
    v.number("extra_ship_progress", s.extra_ship_progress);
    v.number("formation_delay", s.formation_delay);
    v.number("formation_cursor", s.formation_cursor);
    // Only the two ends of the queue are shown, not its entries.
    v.number("explosion_queue_head", s.explosion_queue.head);
    v.number("explosion_queue_tail", s.explosion_queue.tail);
    v.number("invaders_left", s.invaders_left);
    v.number("march_counter", s.march_counter);
    v.number("march_state", s.march_state);
    v.number("march_events", s.march_events);
    v.number("descent_steps", s.descent_steps);
    v.number("wave_number", s.wave_number);
    v.number("entry_depth", s.entry_depth);
    v.number("hold_countdown", s.hold_countdown);
    v.number("bombs_in_flight", s.bombs_in_flight);
    v.number("ship_timer", s.ship_timer);
    v.number("formation_timer", s.formation_timer);
    v.number("missile_timer", s.missile_timer);
    v.number("bomb_timer", s.bomb_timer);
    v.number("bomb_drop_timer", s.bomb_drop_timer);
    v.number("saucer_timer", s.saucer_timer);
    v.number("note_timer", s.note_timer);
}

void visit_run_variables(VariableVisitor& v) {
    v.number("game_counter", game_counter);
    v.number("random_state", random_state);
    v.number("reseed_counter", reseed_counter);
    v.number("demo_mode", demo_mode);
    v.text("default_initials", default_initials);
    v.number("high_score", high_score);
    v.text("initials", initials_characters);
    v.number("colour_monitor", colour_monitor);
}

// Reads the working copy, not the table, so the values shown are right even when they match no
// level.
void visit_skill(VariableVisitor& v) {
    v.number("ships_per_game", skill.ships_per_game);
    v.number("ship_step_delay", skill.ship_step_delay);
    v.number("bomb_step_delay", skill.bomb_step_delay);
    v.number("bomb_drop_mask", skill.bomb_drop_mask);
    v.number("missile_step_delay", skill.missile_step_delay);
    v.number("formation_min_delay", skill.formation_min_delay);
}

void visit_object(const GameObject& o, VariableVisitor& v) {
    // The slot is worked out from the record itself, so the caller passes no number.
    v.number("slot", slot_of(o));
    v.number("kind", o.kind);
    v.number("anim_reload", o.anim_reload);
    v.number("flags", o.flags);
    v.number("heading", o.heading);
    v.number("screen_offset", o.screen_offset);
    v.number("row", o.row);
    v.number("column", o.column);
    // Stays 0 unless the lookup sets it; as real frames count from 1, 0 cannot be taken for one.
    int frame_number = 0;
    const char* name = sprite_name(o.frame, &frame_number);
    // Keeps two cases apart: "none" is a record without a frame, "?" a frame pointer that no
    // sprite name matches.
    v.text("frame", name != nullptr ? name : (o.frame == nullptr ? "none" : "?"));
    v.number("frame_number", frame_number);
    v.number("anim_count", o.anim_count);
    v.number("value", o.value);
    v.number("timer", o.timer);
    v.number("counter", o.counter);
    v.number("count", o.count);
    v.number("steps", o.steps);
    v.number("link", o.link);
}

GameStatus game_status() {
    // Each mask picks one toggle bit, and the comparison makes it a bool: toggled_controls of 0x60
    // gives paused and quiet both true, 0x20 paused alone.
    return {(state.toggled_controls & CTL_PAUSE) != 0, (state.toggled_controls & CTL_QUIET) != 0,
            level_in_force()};
}
