#include "game/play/autopilot.hpp"

#include <cstdint>

#include "game/display/geometry.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/play/objects.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t LEFT_LANE_PROBE = position_to_offset(36, 4);  // byte columns 4 and 5
constexpr uint8_t LEFT_LANE_WORDS = 83;  // every even line to 198, and one word past it
constexpr uint8_t DANGER_ROW = 172;
constexpr uint8_t DODGE_COLUMNS = 3;
constexpr uint8_t DODGE_RIGHT_LIMIT = 72;
constexpr uint8_t FIRE_RANGE_COLUMNS = 3;
constexpr uint8_t LANE_PROBE_BYTES = 11;  // one a line of the probe's bank, downwards
constexpr uint8_t SHIP_WIDTH_BYTES = 6;
// The probe on the left starts six scan lines above the ship (three of its bank), a byte left
// of it; the one on the right on the ship's own top line, just past its right edge.
constexpr uint16_t LEFT_PROBE_BACK = 3 * BYTES_PER_LINE + 1;
constexpr uint16_t RIGHT_PROBE_AHEAD = SHIP_WIDTH_BYTES;
constexpr uint8_t TOP_LEFT_INVADER = 2;
constexpr uint8_t TOP_RIGHT_INVADER = 10;
constexpr uint8_t BOTTOM_RIGHT_INVADER = 46;
constexpr uint8_t RESTART_HUNT_INVADERS = 15;

bool left_lane_clear() {
    for (uint8_t k = 0; k < LEFT_LANE_WORDS; ++k) {
        if (machine::video_word(LEFT_LANE_PROBE + BYTES_PER_LINE * k) != 0) return false;
    }
    return true;
}

// The entry run: to a side wall on the deployment row, straight down, then one shot back out.
uint8_t entry_run() {
    const GameObject& s = ship();
    if (game_state.autopilot_entry_direction == 0) {
        if (left_lane_clear()) {
            game_state.autopilot_entry_direction = CTL_LEFT;
            game_state.autopilot_entry_column = 0;
        } else {
            game_state.autopilot_entry_direction = CTL_RIGHT;
            game_state.autopilot_entry_column = SHIP_MAX_COLUMN;
        }
        return game_state.autopilot_entry_direction;
    }
    if (s.column != game_state.autopilot_entry_column) return game_state.autopilot_entry_direction;
    if (s.row != SHIP_MAX_ROW) return CTL_DOWN;

    const bool after_left_run = game_state.autopilot_entry_direction == CTL_LEFT;
    const uint8_t controls = (after_left_run ? CTL_RIGHT : CTL_LEFT) | CTL_FIRE;
    game_state.autopilot_entry_direction = 0;
    game_state.autopilot_entry_column = 0;
    if (after_left_run) {
        game_state.autopilot_target = TOP_LEFT_INVADER;
        game_state.autopilot_scan_step = +1;
        game_state.autopilot_scan_restart = TOP_LEFT_INVADER;
    } else {
        game_state.autopilot_target = TOP_RIGHT_INVADER;
        game_state.autopilot_scan_step = -1;
        game_state.autopilot_scan_restart = BOTTOM_RIGHT_INVADER;
    }
    game_state.autopilot_target_column =
        run_variables.object_table[game_state.autopilot_target].column;
    game_state.autopilot_tracking = 1;
    return controls;
}

// The first bomb over the ship's six columns and low enough to matter, or none.
const GameObject* bomb_in_danger(uint8_t ship_column) {
    for (uint8_t slot = SLOT_FIRST_BOMB; slot < SLOT_FIRST_BOMB + MAX_BOMBS; ++slot) {
        const GameObject& bomb = run_variables.object_table[slot];
        if (!(bomb.flags & OBJ_ACTIVE) || bomb.row < DANGER_ROW) continue;
        const uint8_t d = static_cast<uint8_t>(bomb.column + 1 - ship_column);
        if (d <= SHIP_WIDTH_BYTES) return &bomb;
    }
    return nullptr;
}

// The next live invader in the search order; off the end of the invader records the search
// jumps to the restart record, taken as it is.
uint8_t search_target() {
    // Until a game's first entry run has completed the search has no start. Only a ship lost
    // mid-entry, on the target column, gets here then; begin at the top-left going forward.
    if (game_state.autopilot_scan_step == 0) {
        game_state.autopilot_target = TOP_LEFT_INVADER;
        game_state.autopilot_scan_step = +1;
        game_state.autopilot_scan_restart = TOP_LEFT_INVADER;
    }
    uint8_t r = game_state.autopilot_target;
    while (!(run_variables.object_table[r].flags & OBJ_ACTIVE)) {
        r = static_cast<uint8_t>(r + game_state.autopilot_scan_step);
        if (run_variables.object_table[r].kind != KIND_INVADER) {
            r = game_state.autopilot_scan_restart;
            break;
        }
    }
    game_state.autopilot_target = r;
    return run_variables.object_table[r].column;
}

// Something beside the ship in the direction it wants to go stops it where it is.
bool lane_blocked(uint8_t target, uint8_t ship_column, uint16_t ship_offset) {
    const uint16_t probe =
        target >= ship_column ? ship_offset + RIGHT_PROBE_AHEAD : ship_offset - LEFT_PROBE_BACK;
    for (uint8_t k = 0; k < LANE_PROBE_BYTES; ++k) {
        if (machine::video_read(probe + BYTES_PER_LINE * k) != 0) return true;
    }
    return false;
}

uint8_t steer(uint8_t target, uint8_t ship_column) {
    game_state.autopilot_target_column = target;
    const int diff = int(target) - int(ship_column);
    uint8_t controls = diff > 0 ? CTL_RIGHT : diff < 0 ? CTL_LEFT : 0;
    const int distance = diff < 0 ? -diff : diff;
    if (!(missile().flags & OBJ_ACTIVE) && distance <= FIRE_RANGE_COLUMNS) controls |= CTL_FIRE;
    return controls;
}

uint8_t hunt() {
    const GameObject& s = ship();
    const uint8_t column = s.column;
    uint8_t target = game_state.autopilot_target_column;

    if (target == column) {
        if (const GameObject* bomb = bomb_in_danger(column)) {
            game_state.autopilot_tracking = 0;
            const uint8_t d = static_cast<uint8_t>(bomb->column + 1 - column);
            if (column >= DODGE_COLUMNS && d >= DODGE_COLUMNS) {
                target = column - DODGE_COLUMNS;
            } else {
                target = column + DODGE_COLUMNS;
                if (target >= SHIP_MAX_COLUMN + 1) target = DODGE_RIGHT_LIMIT;
            }
            return steer(target, column);  // a dodge takes no lane probe
        }
        if (missile().flags & OBJ_ACTIVE) return steer(column, column);
        if (game_state.explosion_queue.head != 0) {
            if (game_state.invaders_left == RESTART_HUNT_INVADERS) {
                game_state.autopilot_scan_step = -1;
                game_state.autopilot_target = BOTTOM_RIGHT_INVADER;
                game_state.autopilot_scan_restart = BOTTOM_RIGHT_INVADER;
            }
            return steer(column, column);
        }
        game_state.autopilot_tracking = 1;
    }
    if (game_state.autopilot_tracking == 1) target = search_target();
    if (lane_blocked(target, column, s.screen_offset)) target = column;
    return steer(target, column);
}

}  // namespace

void autopilot_step() {
    if (run_variables.demo_mode == 0) return;
    game_state.held_controls = game_state.hold_countdown != 0 ? entry_run() : hunt();
}

}  // namespace game
