#include "game/play/explosions.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/score.hpp"
#include "game/flow/flow.hpp"
#include "game/machine/sound.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

constexpr int16_t HIT_SPEED_UP_TICKS = 12;
constexpr uint8_t EXPLOSION_STEPS = 7;
constexpr int8_t FIRST_EXPLOSION_FRAME_STEP = 4;  // from here on the frames are SPR_EXPLOSION's
constexpr int SLOTS_PER_ROW = 9;                  // the invader above is 9 slots earlier

// The lowest invader of a column has died: the next one up that is still in play, exploding
// or not, may drop bombs from now on. An exploding one passes the right on when it finishes.
void hand_up_bombs(uint8_t slot) {
    for (int above = slot - SLOTS_PER_ROW; above >= SLOT_FIRST_INVADER; above -= SLOTS_PER_ROW) {
        GameObject& candidate = run_variables.object_table[above];
        if (candidate.flags & OBJ_ACTIVE) {
            candidate.flags |= OBJ_CAN_FIRE;
            return;
        }
    }
}

// Every entry waits the same 7 steps of 55 passes and is counted in queue order, so the one that
// finishes is always the head.
void finish(GameObject& invader) {
    ExplosionQueue& queue = game_state.explosion_queue;
    if (invader.link != 0) {
        queue.head = static_cast<uint8_t>(invader.link);
        invader.link = 0;
    } else {
        queue.head = 0;
        queue.tail = 0;
    }

    const bool could_fire = invader.flags & OBJ_CAN_FIRE;
    invader.flags = 0;
    if (could_fire) hand_up_bombs(slot_of(invader));

    game_state.invaders_left -= 1;
    if (game_state.invaders_left == 0) set_hold();  // the next wave waits for a quiet screen
}

// One explosion step; returns true when the invader has finished.
bool explosion_step(GameObject& invader) {
    invader.steps -= 1;
    const int8_t steps = static_cast<int8_t>(invader.steps);
    if (steps < 0) {
        finish(invader);
        return true;
    }

    if (steps == FIRST_EXPLOSION_FRAME_STEP) {
        invader.frame = SPR_EXPLOSION;
        advance_frame(invader);
    } else if (steps < FIRST_EXPLOSION_FRAME_STEP) {
        advance_frame(invader);
    }
    invader.timer = EXPLOSION_STEP_PASSES;

    // The ring advances at every step but only odd steps draw, so the explosion's second frame
    // is never seen: kept, as the blink players know looks this way.
    if (steps & 1) {
        draw_sprite(invader.frame, invader.screen_offset);
        start_tune(TUNE_INVADER_HIT);
    } else {
        erase_sprite(invader.frame, invader.screen_offset);
    }
    return false;
}

}  // namespace

void invader_hit(GameObject& invader) {
    if (invader.flags & OBJ_DYING) return;

    const auto min_delay = static_cast<int16_t>(run_variables.skill.formation_min_delay);
    auto delay = static_cast<int16_t>(game_state.formation_delay - HIT_SPEED_UP_TICKS);
    game_state.formation_delay = delay < min_delay ? min_delay : delay;

    ExplosionQueue& queue = game_state.explosion_queue;
    const uint8_t slot = slot_of(invader);
    if (queue.head == 0) {
        queue.head = slot;
    } else {
        run_variables.object_table[queue.tail].link = slot;
    }
    queue.tail = slot;
    invader.link = 0;

    start_tune(TUNE_INVADER_HIT);
    invader.timer = EXPLOSION_STEP_PASSES;
    invader.steps = EXPLOSION_STEPS;
    invader.flags |= OBJ_DYING;
    add_score(invader.value);
}

void explosions_step() {
    uint8_t slot = game_state.explosion_queue.head;
    while (slot != 0) {
        GameObject& invader = run_variables.object_table[slot];
        invader.timer -= 1;
        if (static_cast<int16_t>(invader.timer) <= 0 && explosion_step(invader)) {
            return;  // the ones behind wait a pass: a finish delays them by one
        }
        slot = static_cast<uint8_t>(invader.link);
    }
}

}  // namespace game
