#pragma once
// A freshly powered-on PC and the game's variables as they are when the program is loaded.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/machine/machine.hpp"
#include "game/machine/tick.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::power_on();
        load_game_variables();
    }
};

// As start-up does it: the game's tick handler on interrupt 8 and channel 0 at the tick rate,
// interrupts on.
inline void install_tick_handler() {
    machine::disable_interrupts();
    run_variables.previous_timer_vector = machine::get_vector(8);
    machine::set_vector(8, tick_handler);
    machine::out(0x43, 0x36);
    machine::out(0x40, TICK_DIVISOR & 0xFF);
    machine::out(0x40, TICK_DIVISOR >> 8);
    machine::enable_interrupts();
}

// Runs the clock to the next tick boundary; whether a tick came. The tests that count on the
// game's tick handler assert it first, so that a broken tick fails them at the cause.
inline bool ticks_run() {
    const uint64_t before = pc::ticks();
    pc::advance_to_next_tick();
    return pc::ticks() != before;
}

}  // namespace game
