/*
 * Defines the two global blocks of variables and resets them by whole-struct assignment.
 */
#include "game/state/game_state.hpp"

namespace game {

GameState game_state{};
RunVariables run_variables{};

void zero_game_state() {
    game_state = GameState{};
}

void load_game_variables() {
    game_state = GameState{};
    run_variables = RunVariables{};
}

}  // namespace game
