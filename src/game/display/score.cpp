#include "game/display/score.hpp"

#include "game/state/game_state.hpp"

#include <array>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/blink.hpp"
#include "game/display/drawing.hpp"
#include "game/play/ship.hpp"

namespace game {

const char default_initials[4] = "QVZ";
const TextRecord initials_record{3, 1, 77, run_variables.initials_characters};

const TextRecord bonus_record{2, 3, 17, "BONUS"};

namespace {

constexpr uint8_t BONUS_BLINKS = 18;  // nine times shown, erased at the end

// Units per digit of the points, most significant first; the last digit is the rest times 5.
// Mended fault: with five digits, 20,000 units (100,000 points) and up indexed past digit 9.
constexpr std::array<ScoreUnits, 5> DIGIT_UNITS{20000, 2000, 200, 20, 2};
constexpr uint8_t DIGIT_COUNT = DIGIT_UNITS.size() + 1;
static_assert(sizeof(GameState::digit_buffer) == DIGIT_COUNT);

}  // namespace

void score_to_digits(ScoreUnits value) {
    ScoreUnits rest = value;
    for (uint8_t place = 0; place < DIGIT_UNITS.size(); ++place) {
        game_state.digit_buffer[place] = static_cast<uint8_t>(rest / DIGIT_UNITS[place]);
        rest %= DIGIT_UNITS[place];
    }
    game_state.digit_buffer[DIGIT_COUNT - 1] = static_cast<uint8_t>(rest * 5);  // 0 or 5
}

void draw_number(ScoreUnits value, ScreenOffset offset) {
    score_to_digits(value);
    bool seen = false;
    ScreenOffset position = offset;
    for (uint8_t place = 0; place < DIGIT_COUNT; ++place) {
        uint8_t digit = game_state.digit_buffer[place];
        seen = seen || digit != 0;
        // Leading zeros are skipped without advancing; the units digit always shows.
        if (!seen && place != DIGIT_COUNT - 1) continue;
        position += draw_sprite(DIGIT_SPRITES[digit], position);
    }
}

void add_score(ScoreUnits units) {
    // Mended fault: past 65,535 units the score wrapped to a few units, and the shorter number
    // left stale digits behind. It stops at the top instead, so it never falls, and only the
    // units it really gained count toward an extra ship.
    const auto room = static_cast<ScoreUnits>(MAX_SCORE_UNITS - game_state.score);
    const ScoreUnits gained = units < room ? units : room;
    game_state.score = static_cast<ScoreUnits>(game_state.score + gained);
    draw_number(game_state.score, SCORE_OFFSET);
    count_extra_ship(gained);
}

void count_extra_ship(ScoreUnits units) {
    game_state.extra_ship_progress += units;
    if (game_state.extra_ship_progress < EXTRA_SHIP_UNITS) return;
    game_state.extra_ship_progress -= EXTRA_SHIP_UNITS;  // the rest counts toward the next ship
    // "BONUS" blinks even when the reserve row is full and no ship is added.
    blink_text(bonus_record, TUNE_EXTRA_SHIP, BONUS_BLINKS);
    ship_add_reserve();
}

void show_high_score() {
    // Mended fault: six digits from column 64 ran into the initials at column 74, which were
    // printed over the last digit. They start one digit further left; shorter numbers stay put.
    const ScreenOffset offset = run_variables.high_score >= DIGIT_UNITS[0]
                                    ? HIGH_SCORE_OFFSET - DIGIT_SPRITES[0]->width
                                    : HIGH_SCORE_OFFSET;
    draw_number(run_variables.high_score, offset);
    print_text(initials_record);
}

}  // namespace game
