#pragma once
// The BIOS's interrupt 8 handler: it counts the time of day and ends the interrupt.
#include <cstdint>

namespace pc::bios {

// The BIOS's tick count rolls over at midnight: 24 hours of 65,536-count ticks.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

void timer_reset();
void timer_handler();    // interrupt 8
uint32_t time_of_day();  // ticks since midnight, as the BIOS counts them
bool midnight_passed();

}  // namespace pc::bios
