#pragma once
// A freshly powered-on PC and the game's variables as they are when the program is loaded.
#include <gtest/gtest.h>

#include "game/frame/game_state.hpp"
#include "pc/pc.hpp"

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::power_on();
        load_game_variables();
    }
};
