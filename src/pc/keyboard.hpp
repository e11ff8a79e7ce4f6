#pragma once
// The physical keyboard: presses and releases queue up and take effect at the next tick
// boundary; the keyboard then sends scan code set 1 make and break bytes (0xE0 first for the
// extended keys) and repeats the make code of the key pressed last while it stays down.
#include <cstdint>

#include "pc/pc.hpp"

namespace pc::keyboard {

constexpr uint8_t EXTENDED_PREFIX = 0xE0;
constexpr uint8_t PAUSE_PREFIX = 0xE1;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t SCAN_LEFT_CTRL = 0x1D;  // right Ctrl: the same code, extended
constexpr uint8_t SCAN_SCROLL_LOCK = 0x46;

// Typematic, a real keyboard's default: the first repeat after 500 ms, then 10.9 a second.
constexpr uint64_t TYPEMATIC_DELAY_CYCLES = PIT_INPUT_HZ / 2;            // 500 ms
constexpr uint64_t TYPEMATIC_INTERVAL_CYCLES = PIT_INPUT_HZ * 10 / 109;  // 91.7 ms

void reset();
void press(PcKey key);
void release(PcKey key);
void release_all();
void tick_boundary(uint64_t now_cycles);  // applies the queued events, then the typematic
bool has_events();

}  // namespace pc::keyboard
