// Placeholder: the module's owner replaces this file whole.
#include "game/frame/flow.hpp"
#include "game/machine/machine.hpp"

void attract_cycle() {
    for (;;) machine::wait_for_interrupt();
}
void new_game() {}
void play_loop() {}
void invasion_sequence() {}
void end_game() {}
void pause_play() {}
void update_hold() {}
void set_hold() {}
