#pragma once
// The BIOS keyboard: its interrupt 9 handler, which turns scan codes into keys (scan code << 8 |
// character) in a 15-key buffer, and the keyboard service of interrupt 16h that hands them out.
#include <cstdint>
#include <span>

namespace pc::bios {

constexpr int KEY_BUFFER_CAPACITY = 15;  // a key arriving at a full buffer is dropped

// Shift states, as the BIOS keeps them.
constexpr uint8_t SHIFT_RIGHT = 0x01;
constexpr uint8_t SHIFT_LEFT = 0x02;
constexpr uint8_t SHIFT_CTRL = 0x04;
constexpr uint8_t SHIFT_ALT = 0x08;
constexpr uint8_t SHIFT_SCROLL_LOCK = 0x10;  // toggled
constexpr uint8_t SHIFT_NUM_LOCK = 0x20;     // toggled
constexpr uint8_t SHIFT_CAPS_LOCK = 0x40;    // toggled
constexpr uint8_t SHIFT_INSERT = 0x80;       // toggled

void keyboard_reset();
void keyboard_handler();  // interrupt 9

// Interrupt 16h. Like a real BIOS (whose first instruction is STI) it runs with interrupts
// enabled and gives the caller's interrupt flag back when it returns.
bool key_waiting(uint16_t& key);  // AH=01h: the first key, left in the buffer
uint16_t read_key();              // AH=00h: waits for a key and removes it

uint8_t shift_flags();
int buffered_keys(std::span<uint16_t> keys);  // oldest first, as many as fit; how many

}  // namespace pc::bios
