#pragma once
// The tick: IRQ 0 sped up to 910.83 Hz counts the seven timers down and keeps the BIOS clock.
#include <cstdint>

namespace game {

constexpr uint16_t TICK_DIVISOR = 1310;    // PIT channel 0 count: 1,193,182 / 1310 Hz
constexpr uint8_t BIOS_CHAIN_PERIOD = 50;  // every 50th tick goes on to the BIOS handler

void tick_handler();  // interrupt 8; never called directly

}  // namespace game
