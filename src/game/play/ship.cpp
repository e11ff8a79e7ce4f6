#include "game/play/ship.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/text.hpp"
#include "game/flow/flow.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/sound.hpp"
#include "game/play/bombs.hpp"
#include "game/play/explosions.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

constexpr ScreenOffset FIRST_ICON_OFFSET = 25;  // row 0, byte column 25
constexpr uint16_t ICON_SPACING = 7;            // byte columns from one icon to the next

constexpr uint8_t DYING_STEPS = 22;
constexpr int16_t DYING_STEP_TICKS = 45;
constexpr int16_t LOSS_SLOWDOWN_TICKS = 12;
constexpr int16_t SLOWEST_FORMATION_DELAY = 500;

constexpr uint8_t ENTRY_LINES = 18;
// The entry waits while the timer is 0 or above, so a reload of 15 is 16 ticks a line.
constexpr int16_t ENTRY_LINE_RELOAD = 15;

constexpr uint16_t SHIELD_BUMP_STEPS = 4;  // ship step delays added by touching a shield

// The (row, column) pair as one word, row in the low byte: how the step tells it moved.
uint16_t position_word(const GameObject& object) {
    return static_cast<uint16_t>(object.row | object.column << 8);
}

// Stores a move's new place and passes its contact on.
ScreenOffset store(GameObject& object, MoveResult moved) {
    object.screen_offset = moved.new_offset;
    return moved.contact;
}

// One indivisible read-modify-write of the timer word: the tick lowers it behind our back.
void halve_ship_timer() {
    game_state.ship_timer = static_cast<int16_t>(static_cast<uint16_t>(game_state.ship_timer) >> 1);
}

// ---- What the ship does to the object it ran into -----------------------------------------------
void crash_into_invader(GameObject&, GameObject& invader) {
    invader_hit(invader);
    ship_lost();
}

void crash_into_bomb(GameObject&, GameObject& bomb) {
    remove_bomb(bomb);
    ship_lost();
}

void crash_into_saucer(GameObject&, GameObject&) {
    saucer_hit();
    ship_lost();
}

// A shield does not destroy the ship, it only holds it back.
void bump_into_shield(GameObject&, GameObject&) {
    game_state.ship_timer =
        static_cast<int16_t>(static_cast<uint16_t>(game_state.ship_timer) +
                             SHIELD_BUMP_STEPS * run_variables.skill.ship_step_delay);
    start_tune(TUNE_SHIELD_BUMP);
}

constexpr ReactionTable SHIP_REACTIONS{{
    nullptr,             // KIND_NONE
    nullptr,             // KIND_SHIP: never found, the mover is skipped
    nullptr,             // KIND_MISSILE
    crash_into_invader,  // KIND_INVADER
    crash_into_bomb,     // KIND_BOMB
    crash_into_saucer,   // KIND_SAUCER
    bump_into_shield,    // KIND_SHIELD
}};

// One step of the blinking while the background runs through the colours.
void dying_step(GameObject& ship, const Sprite* frame) {
    game_state.ship_timer = DYING_STEP_TICKS;
    ship.steps -= 1;
    if (static_cast<int8_t>(ship.steps) < 0) {
        ship.flags = 0;
        set_background(game_state.wave_number & 1);
        return;
    }
    set_background(ship.steps);
    if (ship.steps & 1) {
        draw_sprite(frame, ship.screen_offset);
        start_tune(TUNE_SHIP_HIT);
    } else {
        erase_sprite(frame, ship.screen_offset);
    }
}

}  // namespace

void ship_reset() {
    GameObject& s = ship();
    s.flags = 0;
    s.link = FIRST_ICON_OFFSET;
    s.frame = SPR_SHIP;
    s.count = 0;
}

void ship_add_reserve() {
    GameObject& s = ship();
    if (static_cast<int8_t>(s.count) >= static_cast<int8_t>(MAX_RESERVE_SHIPS)) return;
    s.count += 1;
    draw_sprite(SPR_SHIP, s.link);
    s.link = static_cast<uint16_t>(s.link + ICON_SPACING);
}

bool ship_deploy() {
    GameObject& s = ship();
    if (s.flags != 0) return true;
    s.count -= 1;
    if (static_cast<int8_t>(s.count) < 0) return false;

    // The next ship is the rightmost icon; it slides down out of it into the play area.
    s.link = static_cast<uint16_t>(s.link - ICON_SPACING);
    place_object(s, s.link);
    for (uint8_t line = 0; line < ENTRY_LINES; ++line) {
        // Re-read the timer on every test: the tick handler lowers it behind our back.
        while (game_state.ship_timer >= 0) machine::wait_for_interrupt();
        game_state.ship_timer = ENTRY_LINE_RELOAD;
        s.row += 1;
        const Sprite* frame = animate_object(s);
        store(s, move_down(frame, s.screen_offset));  // what it wipes on the way is the icon
    }

    s.flags = OBJ_ACTIVE;
    // Off hold for this pass and the next, then one pass in HOLD_PASSES until the first shot.
    game_state.hold_countdown = 1;
    set_hold();
    return true;
}

void ship_step() {
    GameObject& s = ship();
    if (game_state.ship_timer > 0) return;
    // The frame drawn in this step, whatever follows.
    const Sprite* frame = animate_object(s);
    if (s.flags & OBJ_DYING) {
        dying_step(s, frame);
        return;
    }
    game_state.ship_timer = static_cast<int16_t>(run_variables.skill.ship_step_delay);
    if (!(s.flags & OBJ_ACTIVE)) return;

    s.counter = position_word(s);
    // Up to four moves, each tried only while none has sensed anything; holding two opposite
    // directions moves the ship there and back.
    ScreenOffset contact = 0;
    if ((game_state.held_controls & CTL_LEFT) && s.column > 0) {
        s.column -= 1;
        contact = store(s, move_left(frame, s.screen_offset));
    }
    if (contact == 0 && (game_state.held_controls & CTL_RIGHT) && s.column < SHIP_MAX_COLUMN) {
        s.column += 1;
        contact = store(s, move_right(frame, s.screen_offset));
    }
    if (contact == 0 && (game_state.held_controls & CTL_UP) && s.row > SHIP_MIN_ROW) {
        halve_ship_timer();
        s.row -= 1;
        contact = store(s, move_up(frame, s.screen_offset));
    }
    if (contact == 0 && (game_state.held_controls & CTL_DOWN) && s.row < SHIP_MAX_ROW) {
        halve_ship_timer();
        s.row += 1;
        contact = store(s, move_down(frame, s.screen_offset));
    }

    if (contact != 0) {
        // The contact ends the step: the ship stays where the move that sensed it put it.
        const Contact found = resolve_contact(s, contact);
        if (const auto react = SHIP_REACTIONS[found.kind]) react(s, *found.object);
        return;
    }
    if (position_word(s) == s.counter) draw_sprite(frame, s.screen_offset);
}

void ship_lost() {
    GameObject& s = ship();
    start_tune(TUNE_SHIP_HIT);
    // No test of a loss already running: a second one starts the sequence again.
    s.flags |= OBJ_DYING;
    s.steps = DYING_STEPS;
    game_state.hold_countdown = 0;
    const auto slower = static_cast<int16_t>(game_state.formation_delay + LOSS_SLOWDOWN_TICKS);
    game_state.formation_delay =
        slower > SLOWEST_FORMATION_DELAY ? SLOWEST_FORMATION_DELAY : slower;
    set_hold();
}

}  // namespace game
