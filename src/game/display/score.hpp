#pragma once
// Scores in units of 5 points, shown in points with the digit sprites.
#include <cstdint>

#include "game/display/geometry.hpp"
#include "game/display/text.hpp"
#include "game/state/game_state.hpp"

namespace game {

extern const char default_initials[4];    // "QVZ"
extern const TextRecord initials_record;  // the three initials shown beside the high score

constexpr ScreenOffset SCORE_OFFSET = 0x00A0;       // row 4, column 0
constexpr ScreenOffset HIGH_SCORE_OFFSET = 0x00E0;  // row 4, column 64
constexpr ScoreUnits EXTRA_SHIP_UNITS = 2000;       // 10,000 points
constexpr ScoreUnits MAX_SCORE_UNITS = 65535;       // 327,675 points: the score stops there

extern const TextRecord bonus_record;  // "BONUS"

void score_to_digits(ScoreUnits value);                   // fills digit_buffer
void draw_number(ScoreUnits value, ScreenOffset offset);  // left-aligned, no leading zeros
void add_score(ScoreUnits units);                         // add_score(0) only redraws the score
void count_extra_ship(ScoreUnits units);                  // a ship every 10,000 points
void show_high_score();                                   // the high score and the initials

}  // namespace game
