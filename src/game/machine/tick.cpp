// The tick handler: IRQ 0 at 910.83 Hz. Interrupts stay disabled throughout, as the processor
// entered it.
#include "game/machine/tick.hpp"

#include "game/machine/machine.hpp"
#include "game/machine/sound.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;

// Two's-complement wrap: the timers pass from -32,768 to +32,767 when nobody reloads them.
void count_down(int16_t& timer) {
    timer = static_cast<int16_t>(static_cast<uint16_t>(timer) - 1u);
}

}  // namespace

void tick_handler() {
    count_down(game_state.ship_timer);
    count_down(game_state.bomb_timer);
    count_down(game_state.bomb_drop_timer);
    count_down(game_state.missile_timer);
    count_down(game_state.saucer_timer);
    count_down(game_state.formation_timer);
    count_down(game_state.note_timer);

    // A note changes only on the tick that brings its timer to exactly 0; with no tune playing
    // the timer just keeps counting down.
    if (game_state.note_timer == 0 && game_state.sound_playing != 0) note_step();

    game_state.bios_chain_countdown = static_cast<uint8_t>(game_state.bios_chain_countdown - 1u);
    if (game_state.bios_chain_countdown == 0) {
        game_state.bios_chain_countdown = BIOS_CHAIN_PERIOD;
        // The BIOS handler keeps the time of day and sends the end-of-interrupt itself.
        return run_variables.previous_timer_vector();
    }
    machine::out(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

}  // namespace game
