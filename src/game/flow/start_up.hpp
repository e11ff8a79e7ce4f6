#pragma once
// The program's entry point and its way out.
#include "game/display/text.hpp"
#include "game/state/game_state.hpp"

namespace game {

[[noreturn]] void start_up();         // sets up the machine, asks, shows the title, never returns
void ask_monitor_type();              // until Y or N: sets colour_monitor and mode 4 or 5
void show_title_picture();            // until a key; leaves the screen empty
[[noreturn]] void restart_machine();  // interrupt 19h

// start_up's first ten steps, up to and including enabling interrupts: state zeroed, both
// handlers installed, random seeded, the tick at 910.83 Hz, the speaker on channel 2, mode 5.
// Apart so that tests can set the machine up without entering the never-returning rest.
void set_up_machine();

// The one thing a host may set before start-up: a high score kept from an earlier run. Called
// after the variables are loaded and before start_up.
void keep_high_score(ScoreUnits units, const char initials[3]);

extern const TextRecord monitor_question_record;

}  // namespace game
