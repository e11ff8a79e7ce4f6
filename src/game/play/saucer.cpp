#include "game/play/saucer.hpp"

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/score.hpp"
#include "game/machine/random.hpp"
#include "game/machine/sound.hpp"
#include "game/play/missile.hpp"
#include "game/play/objects.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t MIN_APPEARANCE_COUNT = 11000;  // halved-rate passes between saucers
constexpr uint16_t MAX_APPEARANCE_COUNT = 40000;
constexpr uint16_t MIN_VALUE_UNITS = 40;      // 200 points
constexpr uint16_t MAX_VALUE_UNITS = 180;     // 900 points
constexpr ScreenOffset LEFT_START = 0x02D0;   // row 18, column 0
constexpr ScreenOffset RIGHT_START = 0x031A;  // row 18, column 74
constexpr uint8_t LEFT_EDGE_COLUMN = 0;
constexpr uint8_t RIGHT_EDGE_COLUMN = 74;  // the saucer's right edge on byte 79
// The launch columns: a saucer stands there only until its first move draws it.
constexpr uint8_t LEFT_START_COLUMN = LEFT_EDGE_COLUMN;
constexpr uint8_t RIGHT_START_COLUMN = RIGHT_EDGE_COLUMN;
constexpr uint8_t LAUNCH_COUNT = 10;
constexpr uint16_t DISPLAY_STEPS = 20;
constexpr int16_t FLIGHT_STEP_TICKS = 40;
constexpr int16_t HIT_PAUSE_TICKS = 160;  // from the hit to the first display step
constexpr int16_t DISPLAY_STEP_TICKS = 75;

// What the flying saucer does to the object it ran into.
void destroys_ship(GameObject&, GameObject&) {
    ship_lost();
    saucer_hit();
}

void meets_missile(GameObject&, GameObject&) {
    saucer_hit();
    missile_remove();
}

void vanishes(GameObject&, GameObject&) {
    saucer_remove();  // nothing is scored
}

constexpr ReactionTable SAUCER_REACTIONS{{
    nullptr,        // KIND_NONE: the saucer flies on
    destroys_ship,  // KIND_SHIP
    meets_missile,  // KIND_MISSILE
    vanishes,       // KIND_INVADER
    nullptr,        // KIND_BOMB
    nullptr,        // KIND_SAUCER: cannot occur
    nullptr,        // KIND_SHIELD
}};

// The saucer has no frame until its first launch of the run, and the idle animation still
// counts: count as animate_object does, with no ring to step along yet.
const Sprite* animate_saucer(GameObject& saucer) {
    if (saucer.frame != nullptr) return animate_object(saucer);
    auto count = static_cast<int8_t>(saucer.anim_count - 1);
    saucer.anim_count = count > 0 ? static_cast<uint8_t>(count) : saucer.anim_reload;
    return nullptr;
}

void launch(GameObject& saucer) {
    saucer.timer = random_range(MIN_APPEARANCE_COUNT, MAX_APPEARANCE_COUNT);
    saucer.flags = OBJ_ACTIVE;
    if (random_word() & 0x0001) {
        saucer.heading = +1;
        place_object(saucer, LEFT_START);
    } else {
        saucer.heading = -1;
        place_object(saucer, RIGHT_START);
    }
    saucer.frame = (random_word() & 0x0004) ? SPR_SAUCER_A : SPR_SAUCER_B;
    saucer.count = LAUNCH_COUNT;
    saucer.value = random_range(MIN_VALUE_UNITS, MAX_VALUE_UNITS);
    // Nothing drawn: the saucer shows up with its first move.
}

// After a hit: the value and the explosion take turns, then the value is scored.
void display_step(GameObject& saucer) {
    game_state.saucer_timer = DISPLAY_STEP_TICKS;
    --saucer.counter;
    if (static_cast<int16_t>(saucer.counter) < 0) {
        add_score(saucer.value);
        saucer_remove();
    } else if (saucer.counter & 1) {
        draw_number(saucer.value, saucer.screen_offset);
        start_tune(TUNE_SAUCER_HIT);
    } else {
        draw_sprite(advance_frame(saucer), saucer.screen_offset);
    }
}

}  // namespace

void saucer_reset() {
    GameObject& s = saucer();
    s.flags = 0;
    s.timer = random_range(MIN_APPEARANCE_COUNT, MAX_APPEARANCE_COUNT);
}

void saucer_appear() {
    GameObject& s = saucer();
    // Flying or showing its value: the countdown stands still.
    if (s.flags != 0) return;
    --s.count;
    if (s.count & 1) return;  // the countdown runs at half the rate of the calls
    --s.timer;
    if (s.timer != 0) return;
    launch(s);
}

void saucer_step() {
    if (game_state.saucer_timer > 0) return;
    GameObject& s = saucer();
    if (s.flags & OBJ_DYING) {
        display_step(s);
        return;
    }
    const Sprite* frame = animate_saucer(s);  // also while idle
    game_state.saucer_timer = FLIGHT_STEP_TICKS;
    if (!(s.flags & OBJ_ACTIVE)) return;

    // Mended fault: a move senses only the strip it enters, and the saucer's first move draws it
    // whole where nothing of it stood, so an object under that first frame (a ship at columns
    // 0..5 when it comes from the left) was passed through unseen. The first move, from the
    // launch column, senses everything its frame covers.
    MoveResult moved;
    ScreenOffset first_cover = 0;
    bool first_move = false;
    if (s.heading < 0) {
        if (s.column == LEFT_EDGE_COLUMN) {
            saucer_remove();
            return;
        }
        first_move = s.column == RIGHT_START_COLUMN;
        if (first_move)
            first_cover = sense_area(frame, static_cast<ScreenOffset>(s.screen_offset - 1));
        --s.column;
        moved = move_left(frame, s.screen_offset);
    } else {
        if (s.column == RIGHT_EDGE_COLUMN) {
            saucer_remove();
            return;
        }
        first_move = s.column == LEFT_START_COLUMN;
        if (first_move)
            first_cover = sense_area(frame, static_cast<ScreenOffset>(s.screen_offset + 1));
        ++s.column;
        moved = move_right(frame, s.screen_offset);
    }
    s.screen_offset = moved.new_offset;
    // The entered strip lies inside the first frame, so its contact is among those sensed.
    const ScreenOffset contact = first_move ? first_cover : moved.contact;

    if (contact == 0) {
        // The tune sounds through the crossing unless another one is playing.
        start_tune_if_idle(TUNE_SAUCER);
        return;
    }
    Contact found = resolve_contact(s, contact);
    if (Reaction react = SAUCER_REACTIONS[found.kind]) react(s, *found.object);
}

void saucer_hit() {
    GameObject& s = saucer();
    start_tune(TUNE_SAUCER_HIT);
    game_state.saucer_timer = HIT_PAUSE_TICKS;
    // Without OBJ_ACTIVE no contact finds the saucer again, so nothing can hit it twice.
    s.flags = static_cast<uint8_t>((s.flags & ~OBJ_ACTIVE) | OBJ_DYING);
    s.counter = DISPLAY_STEPS;
    s.frame = SPR_EXPLOSION;
    draw_sprite(s.frame, s.screen_offset);
}

void saucer_remove() {
    GameObject& s = saucer();
    s.flags = 0;
    erase_sprite(s.frame, s.screen_offset);
}

}  // namespace game
