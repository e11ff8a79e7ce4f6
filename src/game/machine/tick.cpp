// The tick handler: IRQ 0 at 910.83 Hz. Interrupts stay disabled throughout, as the processor
// entered it.
#include "game/machine/tick.hpp"

#include "game/frame/game_state.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/sound.hpp"

namespace {

constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;

// Two's-complement wrap: the timers pass from -32,768 to +32,767 when nobody reloads them.
void count_down(int16_t& timer) {
    timer = static_cast<int16_t>(static_cast<uint16_t>(timer) - 1u);
}

}  // namespace

void tick_handler() {
    count_down(state.ship_timer);
    count_down(state.bomb_timer);
    count_down(state.bomb_drop_timer);
    count_down(state.missile_timer);
    count_down(state.saucer_timer);
    count_down(state.formation_timer);
    count_down(state.note_timer);

    // A note changes only on the tick that brings its timer to exactly 0; with no tune playing
    // the timer just keeps counting down.
    if (state.note_timer == 0 && state.sound_playing != 0) note_step();

    state.bios_chain_countdown = static_cast<uint8_t>(state.bios_chain_countdown - 1u);
    if (state.bios_chain_countdown == 0) {
        state.bios_chain_countdown = BIOS_CHAIN_PERIOD;
        // The BIOS handler keeps the time of day and sends the end-of-interrupt itself.
        return previous_timer_vector();
    }
    machine::out(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}
