/*
 * Holds the game's variables and brings them to their starting values. The per-game block can be
 * cleared alone; load_game_variables clears it together with the values that live outside it, then
 * loads the skill and the object table.
 */
#include "game/frame/game_state.hpp"

#include <cstring>

#include "game/frame/skill.hpp"
#include "game/play/objects.hpp"
#include "game/screens/intro.hpp"

GameState state{};

void zero_game_state() {
    state = GameState{};
}

uint8_t game_counter = 0;
uint16_t random_state = 0;
uint16_t reseed_counter = 0;
uint8_t demo_mode = 0;
const char default_initials[4] = "QVZ";
ScoreUnits high_score = 0;
char initials_characters[4] = "   ";
const TextRecord initials_record{3, 1, 77, initials_characters};
uint8_t colour_monitor = 0;
machine::Handler previous_keyboard_vector = nullptr;
machine::Handler previous_timer_vector = nullptr;

void load_game_variables() {
    zero_game_state();
    game_counter = 0;
    random_state = 0;
    reseed_counter = 0;
    demo_mode = 0;
    high_score = 0;
    // Three spaces and the closing zero, which fill the array exactly.
    std::memcpy(initials_characters, "   ", 4);
    colour_monitor = 0;
    previous_keyboard_vector = nullptr;
    previous_timer_vector = nullptr;
    // Row 2 is level 3, since levels count from 1.
    skill = SKILL_TABLE[2];
    load_object_table();
    std::memset(sparkle_table, 0, sizeof sparkle_table);
    twinkle_cursor = 0;
}
