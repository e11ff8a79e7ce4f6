// Placeholder: the module's owner replaces this file whole.
#include "game/display/score.hpp"

const TextRecord bonus_record{2, 3, 17, "BONUS"};
void score_to_digits(ScoreUnits) {}
void draw_number(ScoreUnits, ScreenOffset) {}
void add_score(ScoreUnits) {}
void count_extra_ship(ScoreUnits) {}
void show_high_score() {}
