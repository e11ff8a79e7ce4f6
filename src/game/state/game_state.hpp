#pragma once
// The game's variables. GameState is the block that start-up and every new game set to zero;
// zero is the right starting value of each field. RunVariables is everything that outlives a
// game: its member defaults are the values at program load, and the only copy of them, so that
// a load is one assignment. Standard headers only: every folder of the game may include this.
#include <cstdint>

#include "game/state/objects.hpp"
#include "game/state/skill.hpp"

namespace game {

struct Note;  // a note of a tune (machine/sound.hpp): the sequencer points into the tunes

using ControlMask = uint8_t;
using ScoreUnits = uint16_t;          // 5 points each
using InterruptHandler = void (*)();  // machine::Handler: a saved interrupt vector

struct ExplosionQueue {
    uint8_t head;  // invader slot, 0 = none (slot 0 is the ship, never queued)
    uint8_t tail;

    bool operator==(const ExplosionQueue&) const = default;
};

struct GameState {
    uint8_t bios_chain_countdown;  // ticks until the next hand-off to the BIOS timer handler

    ControlMask held_controls;     // game keys held down now
    ControlMask toggled_controls;  // flips at every make code of its key

    // Digits of the last number converted, most significant first. Six, not five: scores of
    // 100,000 points and more (20,000 units and up) need a sixth digit to show whole.
    uint8_t digit_buffer[6];

    uint8_t play_hold;  // non-zero: no wave set-up, entry, saucer appearance or march

    // The demo autopilot.
    uint8_t autopilot_tracking;
    uint8_t autopilot_target_column;
    uint8_t autopilot_entry_direction;
    uint8_t autopilot_entry_column;
    uint8_t autopilot_target;        // slot
    int8_t autopilot_scan_step;      // +1 or -1
    uint8_t autopilot_scan_restart;  // slot

    // The speaker sequencer.
    uint8_t sound_playing;
    const Note* tune_start;  // first note of the tune playing
    const Note* next_note;   // the note to start at the next note change
    uint8_t passes_left;

    ScoreUnits score;
    ScoreUnits extra_ship_progress;

    int16_t formation_delay;   // ticks between sweeps
    uint8_t formation_cursor;  // slot

    ExplosionQueue explosion_queue;

    uint8_t invaders_left;
    int8_t march_counter;
    uint8_t march_state;
    uint8_t march_events;
    int8_t descent_steps;
    uint8_t wave_number;
    uint8_t entry_depth;

    uint16_t hold_countdown;  // passes

    uint8_t bombs_in_flight;

    // The seven countdown timers, in the order pause_play saves them. Signed, wrapping; expired
    // when 0 or below.
    int16_t ship_timer;
    int16_t formation_timer;
    int16_t missile_timer;
    int16_t bomb_timer;
    int16_t bomb_drop_timer;
    int16_t saucer_timer;
    int16_t note_timer;

    bool operator==(const GameState&) const = default;
};

extern GameState game_state;

void zero_game_state();

// One sparkle of the intro's field: where it is and which pixel of its byte twinkles.
struct SparkleEntry {
    uint16_t offset;  // 0 marks the end of the table
    uint8_t mask;     // which of the byte's four pixels

    bool operator==(const SparkleEntry&) const = default;
};
constexpr uint16_t SPARKLE_TABLE_ENTRIES = 401;  // at most 400 sparkles and the end mark

// The variables that keep their values for the whole run.
struct RunVariables {
    uint8_t game_counter = 0;  // +1 per game, wraps; its parity picks the attract colours
    uint16_t random_state = 0;
    uint16_t reseed_counter = 0;
    uint8_t demo_mode = 0;
    ScoreUnits high_score = 0;
    char initials_characters[4] = "   ";  // the three initials shown beside the high score
    uint8_t colour_monitor = 0;
    InterruptHandler previous_keyboard_vector = nullptr;
    InterruptHandler previous_timer_vector = nullptr;
    SkillParameters skill = SKILL_TABLE[LOADED_SKILL_LEVEL - 1];  // the parameters in force
    ObjectTable object_table = loaded_object_table();             // never cleared again after load
    SparkleEntry sparkle_table[SPARKLE_TABLE_ENTRIES] = {};       // the intro's, as it filled them
    uint16_t twinkle_cursor = 0;  // the entry the next twinkle step takes

    bool operator==(const RunVariables&) const = default;
};

extern RunVariables run_variables;

// Every variable back to its value when the program is loaded, for a fresh start and for tests.
void load_game_variables();

}  // namespace game
