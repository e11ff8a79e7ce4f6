#include "game/play/bombs.hpp"

#include "game/assets/sprites.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/machine/random.hpp"
#include "game/play/autopilot.hpp"
#include "game/play/missile.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

constexpr uint8_t DROP_REACH_COLUMNS = 25;  // the ship must be this close, either side
constexpr uint8_t LAST_DROP_COLUMN = 80;    // the upper end of the reach is clamped here
constexpr uint8_t NO_DROP_ROW = 164;        // an invader this low or lower drops nothing
constexpr uint8_t SPENT_ROW = 193;          // a bomb this low covers the bottom line: spent
constexpr uint8_t MAX_DROP_SHIFT = 5;       // byte columns to the right of the invader's edge
// Eight lines of the same bank: 16 scan lines down, just under the invader's picture.
constexpr ScreenOffset DROP_BELOW_INVADER = 8 * BYTES_PER_LINE;

// What a falling bomb does to the object its leading line ran into.
void destroys_ship(GameObject& bomb, GameObject&) {
    ship_lost();
    remove_bomb(bomb);
}

// No tune and no score: the missile is simply gone.
void destroys_missile(GameObject& bomb, GameObject&) {
    missile_remove();
    remove_bomb(bomb);
}

// On an invader the bomb ends harmlessly; on a shield its erase takes a bite.
void stops(GameObject& bomb, GameObject&) {
    remove_bomb(bomb);
}

constexpr ReactionTable BOMB_REACTIONS{{
    nullptr,           // KIND_NONE: the bomb falls on
    destroys_ship,     // KIND_SHIP
    destroys_missile,  // KIND_MISSILE
    stops,             // KIND_INVADER
    nullptr,           // KIND_BOMB: bombs pass through each other
    nullptr,           // KIND_SAUCER
    stops,             // KIND_SHIELD
}};

GameObject& bomb_record(uint8_t index) {
    return run_variables.object_table[SLOT_FIRST_BOMB + index];
}

bool ship_within_reach(const GameObject& invader) {
    int lo = invader.column - DROP_REACH_COLUMNS;
    int hi = invader.column + DROP_REACH_COLUMNS;
    if (lo < 0) lo = 0;
    if (hi > LAST_DROP_COLUMN) hi = LAST_DROP_COLUMN;
    // The ship record's column whatever the ship is doing: dying or not yet deployed alike.
    int ship_column = ship().column;
    return ship_column >= lo && ship_column <= hi;
}

}  // namespace

void try_drop_bomb(GameObject& invader) {
    if (game_state.bomb_drop_timer > 0) return;
    // A new wait starts even when the tests below refuse the drop.
    reload_drop_wait();
    if (game_state.bombs_in_flight >= MAX_BOMBS) return;
    if (!ship_within_reach(invader)) return;
    if (invader.row >= NO_DROP_ROW) return;

    for (uint8_t index = 0; index < MAX_BOMBS; ++index) {
        GameObject& bomb = bomb_record(index);
        if (bomb.flags & OBJ_ACTIVE) continue;
        auto shift = random_range(0, MAX_DROP_SHIFT);
        place_object(bomb,
                     static_cast<ScreenOffset>(invader.screen_offset + shift + DROP_BELOW_INVADER));
        bomb.frame = SPR_BOMB;
        bomb.flags = OBJ_ACTIVE;
        ++game_state.bombs_in_flight;
        // Not drawn yet: the first fall step draws it, one line lower.
        return;
    }
}

void bomb_step() {
    if (game_state.bomb_timer > 0) return;
    autopilot_step();
    game_state.bomb_timer = static_cast<int16_t>(run_variables.skill.bomb_step_delay);

    for (uint8_t index = 0; index < MAX_BOMBS; ++index) {
        GameObject& bomb = bomb_record(index);
        if (!(bomb.flags & OBJ_ACTIVE)) continue;
        if (bomb.row >= SPENT_ROW) {
            remove_bomb(bomb);
            continue;
        }
        const Sprite* frame = animate_object(bomb);
        ++bomb.row;
        MoveResult moved = move_down(frame, bomb.screen_offset);
        bomb.screen_offset = moved.new_offset;
        if (moved.contact == 0) continue;
        Contact found = resolve_contact(bomb, moved.contact);
        if (Reaction react = BOMB_REACTIONS[found.kind]) react(bomb, *found.object);
    }
}

void remove_bomb(GameObject& bomb) {
    bomb.flags = 0;
    --game_state.bombs_in_flight;
    // Also wipes what the bomb's last line was drawn over: how shields wear away.
    erase_sprite(bomb.frame, bomb.screen_offset);
}

void reset_bombs() {
    // Nothing to erase: the screen is cleared at the start of a game.
    for (uint8_t index = 0; index < MAX_BOMBS; ++index) bomb_record(index).flags = 0;
    game_state.bombs_in_flight = 0;
    reload_drop_wait();
}

void reload_drop_wait() {
    game_state.bomb_drop_timer =
        static_cast<int16_t>(random_word() & run_variables.skill.bomb_drop_mask);
}

}  // namespace game
