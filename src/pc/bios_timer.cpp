/*
 * Counts timer interrupts into a time of day that wraps to 0; the midnight mark then stays set
 * until timer_reset.
 */
#include "pc/bios_timer.hpp"

#include "pc/pic.hpp"
#include "pc/ports.hpp"

namespace pc::bios {

namespace {
uint32_t day_ticks = 0;
bool midnight = false;
}  // namespace

void timer_reset() {
    day_ticks = 0;
    midnight = false;
}

void timer_handler() {
    if (++day_ticks >= TICKS_PER_DAY) {
        day_ticks = 0;
        midnight = true;
    }
    // Until this is sent, IRQ 0 stays in service and blocks further ticks.
    ports::out(pic::COMMAND_PORT, pic::NONSPECIFIC_EOI);
}

uint32_t time_of_day() {
    return day_ticks;
}

bool midnight_passed() {
    return midnight;
}

}  // namespace pc::bios
