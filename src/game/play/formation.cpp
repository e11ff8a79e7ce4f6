#include "game/play/formation.hpp"

#include <array>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/text.hpp"
#include "game/machine/sound.hpp"
#include "game/play/bombs.hpp"
#include "game/play/explosions.hpp"
#include "game/play/missile.hpp"
#include "game/play/objects.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint8_t FORMATION_ROWS = 5;
constexpr uint8_t FORMATION_COLUMNS = 9;
constexpr uint8_t TOP_ROW = 36;            // scan line of the top row's top edge
constexpr uint8_t ROW_PITCH = 18;          // 16 lines of invader, 2 of gap
constexpr uint8_t LEFT_COLUMN = 10;        // byte column of the left column's left edge
constexpr uint8_t COLUMN_PITCH = 7;        // 6 bytes of invader, 1 of gap
constexpr uint8_t RIGHT_EDGE_COLUMN = 73;  // the invader then covers columns 73..78
constexpr uint8_t LEFT_EDGE_COLUMN = 0;

constexpr int16_t WAVE_START_DELAY = 500;  // ticks between sweeps when a wave begins
constexpr uint8_t ENTRY_DEPTH_STEP = 5;
constexpr uint8_t ENTRY_DEPTH_LIMIT = 66;  // grows while below this: 5, 10, ..., 65, 70
constexpr int8_t DESCENT_LINES = 8;
constexpr int8_t LOW_DESCENT_LINES = 32;  // once an invader has reached LOW_ROW

constexpr uint8_t SHIELD_ROW = 160;
constexpr std::array<uint8_t, SHIELD_COUNT> SHIELD_COLUMNS{12, 25, 38, 51, 64};

struct FormationRow {
    const Sprite* ring;  // frame 1 of the row's two-frame ring
    uint16_t value;      // ScoreUnits
};

constexpr std::array<FormationRow, FORMATION_ROWS> FORMATION_ROW_TABLE{{
    {SPR_INVADER_ROW1, 15},  // top row, 75 points
    {SPR_INVADER_ROW2, 10},
    {SPR_INVADER_ROW3, 5},
    {SPR_INVADER_ROW4, 2},
    {SPR_INVADER_ROW5, 1},  // bottom row, 5 points: the only one that starts with bombs
}};

void draw_and_place(GameObject& object, const Sprite* frame, ScreenOffset offset) {
    draw_sprite(frame, offset);
    object.frame = frame;
    place_object(object, offset);
}

// The formation's answer to what a marching invader runs into, by the kind found there.
void ram_ship(GameObject& invader, GameObject&) {
    ship_lost();
    invader_hit(invader);
}

void ram_missile(GameObject& invader, GameObject&) {
    missile_remove();
    invader_hit(invader);
}

void touch_shield(GameObject&, GameObject&) {
    shields_remove();
}

constexpr ReactionTable MARCH_REACTIONS{
    nullptr,       // KIND_NONE
    ram_ship,      // KIND_SHIP
    ram_missile,   // KIND_MISSILE
    nullptr,       // KIND_INVADER
    nullptr,       // KIND_BOMB
    nullptr,       // KIND_SAUCER
    touch_shield,  // KIND_SHIELD
};

// Clears the entry and the descent and turns the formation round.
void end_descent() {
    game_state.march_state = static_cast<uint8_t>((game_state.march_state & ~MARCH_ENTRY) ^
                                                  (MARCH_RIGHT | MARCH_LEFT | MARCH_DESCEND));
}

// Returns true when the formation has landed. EVENT_LOW is left standing when a descent ends:
// the next turn reads it to make its descent a long one.
bool end_sweep() {
    if (game_state.march_state & MARCH_DESCEND) {
        if (game_state.march_events & EVENT_LANDED) {
            start_tune(TUNE_INVADERS_LANDED);
            return true;
        }
        if (game_state.march_events & EVENT_LOW) {
            end_descent();
        } else {
            game_state.descent_steps = static_cast<int8_t>(game_state.descent_steps - 1);
            if (game_state.descent_steps <= 0) end_descent();
        }
    } else if (game_state.march_events & (EVENT_RIGHT_EDGE | EVENT_LEFT_EDGE)) {
        int8_t lines = DESCENT_LINES;
        game_state.march_events &= static_cast<uint8_t>(~(EVENT_RIGHT_EDGE | EVENT_LEFT_EDGE));
        if (game_state.march_events & EVENT_LOW) {
            game_state.march_events &= static_cast<uint8_t>(~EVENT_LOW);
            lines = LOW_DESCENT_LINES;
        }
        game_state.march_state |= MARCH_DESCEND;
        game_state.descent_steps = lines;
    }

    game_state.formation_cursor = SLOT_FIRST_INVADER;
    game_state.formation_timer = game_state.formation_delay;
    game_state.march_counter = INVADER_COUNT;
    start_tune_if_idle(TUNE_MARCH);
    return false;
}

void march_one(GameObject& invader) {
    const Sprite* frame = advance_frame(invader);
    MoveResult moved;
    if (game_state.march_state & MARCH_DESCEND) {
        moved = move_down(frame, invader.screen_offset);
        invader.row += 1;
        // Plain stores, not ORs: a lower row landing later in the sweep overrides an upper row
        // that only reached the low line.
        if (invader.row == LOW_ROW) {
            game_state.march_events = EVENT_LOW;
        } else if (invader.row >= LANDING_ROW) {
            game_state.march_events = EVENT_LANDED;
        }
    } else if (game_state.march_state & MARCH_LEFT) {
        moved = move_left(frame, invader.screen_offset);
        invader.column -= 1;
        if (invader.column == LEFT_EDGE_COLUMN) game_state.march_events |= EVENT_LEFT_EDGE;
    } else {
        moved = move_right(frame, invader.screen_offset);
        invader.column += 1;
        if (invader.column >= RIGHT_EDGE_COLUMN) game_state.march_events |= EVENT_RIGHT_EDGE;
    }
    invader.screen_offset = moved.new_offset;

    if (invader.flags & OBJ_CAN_FIRE) try_drop_bomb(invader);

    if (moved.contact != 0) {
        const Contact found = resolve_contact(invader, moved.contact);
        if (const Reaction react = MARCH_REACTIONS[found.kind]) react(invader, *found.object);
    }
}

}  // namespace

void wave_setup() {
    if (game_state.invaders_left != 0) return;

    game_state.wave_number += 1;
    set_colour_scheme(game_state.wave_number);

    game_state.formation_cursor = SLOT_FIRST_INVADER;
    // A sweep already over: the first march call starts the entry descent at once.
    game_state.march_counter = 0;
    game_state.formation_delay = WAVE_START_DELAY;
    game_state.explosion_queue = {0, 0};
    game_state.march_state = MARCH_ENTRY | MARCH_DESCEND | MARCH_RIGHT;
    game_state.march_events = 0;
    game_state.invaders_left = INVADER_COUNT;

    if (game_state.entry_depth < ENTRY_DEPTH_LIMIT) game_state.entry_depth += ENTRY_DEPTH_STEP;
    game_state.descent_steps = static_cast<int8_t>(game_state.entry_depth);

    for (uint8_t r = 0; r < FORMATION_ROWS; ++r) {
        const FormationRow& row = FORMATION_ROW_TABLE[r];
        for (uint8_t k = 0; k < FORMATION_COLUMNS; ++k) {
            GameObject& invader =
                run_variables.object_table[SLOT_FIRST_INVADER + r * FORMATION_COLUMNS + k];
            draw_and_place(
                invader, row.ring + (k & 1),
                position_to_offset(static_cast<uint8_t>(TOP_ROW + r * ROW_PITCH),
                                   static_cast<uint8_t>(LEFT_COLUMN + k * COLUMN_PITCH)));
            invader.flags = (r == FORMATION_ROWS - 1) ? OBJ_ACTIVE | OBJ_CAN_FIRE : OBJ_ACTIVE;
            invader.value = row.value;
            invader.link = 0;
        }
    }

    // Drawn whole again over whatever the bombs left of the old ones.
    for (uint8_t i = 0; i < SHIELD_COUNT; ++i) {
        GameObject& shield = run_variables.object_table[SLOT_FIRST_SHIELD + i];
        shield.flags = OBJ_ACTIVE;
        draw_and_place(shield, SPR_SHIELD, position_to_offset(SHIELD_ROW, SHIELD_COLUMNS[i]));
    }
}

void shields_remove() {
    // All five, standing or not: erasing an empty place changes nothing.
    for (uint8_t i = 0; i < SHIELD_COUNT; ++i) {
        GameObject& shield = run_variables.object_table[SLOT_FIRST_SHIELD + i];
        shield.flags = 0;
        erase_sprite(shield.frame, shield.screen_offset);
    }
}

bool formation_march() {
    // The entry descent runs at one invader a pass, whatever the timer says.
    if (!(game_state.march_state & MARCH_ENTRY) && game_state.formation_timer > 0) return false;

    game_state.march_counter = static_cast<int8_t>(game_state.march_counter - 1);
    if (game_state.march_counter < 0) return end_sweep();

    // Dying invaders keep their place: contacts still find them, but they march no more.
    uint8_t slot = game_state.formation_cursor;
    while ((run_variables.object_table[slot].flags & (OBJ_ACTIVE | OBJ_DYING)) != OBJ_ACTIVE) {
        slot += 1;
        game_state.march_counter = static_cast<int8_t>(game_state.march_counter - 1);
        if (game_state.march_counter < 0) return false;  // the sweep ends at the next call
    }

    march_one(run_variables.object_table[slot]);
    game_state.formation_cursor = static_cast<uint8_t>(slot + 1);
    return false;
}

}  // namespace game
