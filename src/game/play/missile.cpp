#include "game/play/missile.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/flow/flow.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/sound.hpp"
#include "game/play/bombs.hpp"
#include "game/play/explosions.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

// From the ship's top-left byte: 10 scan lines up (5 lines of the same bank, 400 bytes) and
// 3 byte columns right, to its nose. The ship's bounds keep this inside the bank and the line.
constexpr uint16_t LAUNCH_DISPLACEMENT = 5 * BYTES_PER_LINE - 3;

// At or below this offset the missile's top edge is on scan line 18 (or an even line above it):
// the top of the play area. Scan line 20 meets it too, but only in byte column 0, where the
// missile never flies.
constexpr ScreenOffset TOP_LIMIT_OFFSET = 800;

// ---- What the missile does to the object it ran into --------------------------------------------
void strike_invader(GameObject&, GameObject& invader) {
    invader_hit(invader);  // a dying invader scores nothing, but still stops the missile
    missile_remove();
}

void strike_bomb(GameObject&, GameObject& bomb) {
    remove_bomb(bomb);
    start_tune(TUNE_MISSILE_STOPPED);
    missile_remove();
}

void strike_saucer(GameObject&, GameObject&) {
    saucer_hit();
    missile_remove();
}

// The removal's erase takes the byte of the shield that the missile had just covered.
void strike_shield(GameObject&, GameObject&) {
    start_tune(TUNE_MISSILE_STOPPED);
    missile_remove();
}

constexpr ReactionTable MISSILE_REACTIONS{{
    nullptr,         // KIND_NONE: stray pixels, such as a hit saucer's value digits
    nullptr,         // KIND_SHIP
    nullptr,         // KIND_MISSILE: never found, the mover is skipped
    strike_invader,  // KIND_INVADER
    strike_bomb,     // KIND_BOMB
    strike_saucer,   // KIND_SAUCER
    strike_shield,   // KIND_SHIELD
}};

void launch() {
    GameObject& s = ship();
    GameObject& m = missile();
    // Only from a ship in play, not dying, and below the topmost band of the play area.
    if ((s.flags & (OBJ_ACTIVE | OBJ_DYING)) != OBJ_ACTIVE) return;
    if (s.row < MISSILE_MIN_SHIP_ROW) return;

    // Before the missile counts as flying, so a hold that waited only for the first shot ends.
    game_state.hold_countdown = 0;
    update_hold();

    m.counter = 0;
    m.flags |= OBJ_ACTIVE;
    place_object(m, static_cast<ScreenOffset>(s.screen_offset - LAUNCH_DISPLACEMENT));
    draw_sprite(animate_object(m), m.screen_offset);
    start_tune(TUNE_MISSILE_FIRED);
}

}  // namespace

void missile_reset() {
    GameObject& m = missile();
    m.flags = 0;
    m.count = 0;
    m.counter = 0;
    m.frame = SPR_MISSILE;
}

void missile_fire_check() {
    GameObject& m = missile();
    const uint8_t fire = game_state.held_controls & CTL_FIRE;
    if (fire != m.count) {
        // Pressed or released since the last pass: a press fires at once if it can.
        m.counter = 0;
        m.count = fire;
        if (fire == 0 || (m.flags & OBJ_ACTIVE)) return;
    } else {
        // Held: the countdown that a removal loaded fires again when it runs out. It counts in
        // passes of the play loop, so its length depends on the speed of the loop.
        if (fire == 0 || m.counter == 0) return;
        m.counter -= 1;
        if (m.counter != 0) return;
    }
    launch();
}

void missile_step() {
    GameObject& m = missile();
    if (game_state.missile_timer > 0) return;
    game_state.missile_timer = static_cast<int16_t>(run_variables.skill.missile_step_delay);
    if (!(m.flags & OBJ_ACTIVE)) return;
    const Sprite* frame = animate_object(m);

    if (m.screen_offset <= TOP_LIMIT_OFFSET) {
        missile_remove();
        return;
    }
    m.row -= 1;
    const MoveResult moved = move_up(frame, m.screen_offset);
    m.screen_offset = moved.new_offset;
    if (moved.contact == 0) return;
    const Contact found = resolve_contact(m, moved.contact);
    if (const auto react = MISSILE_REACTIONS[found.kind]) react(m, *found.object);
}

void missile_remove() {
    GameObject& m = missile();
    erase_sprite(m.frame, m.screen_offset);
    m.flags &= static_cast<uint8_t>(~OBJ_ACTIVE);
    m.counter = AUTO_FIRE_PASSES;
}

}  // namespace game
