#pragma once
// The game keys, read straight from the keyboard controller, and the BIOS key buffer.
#include <array>
#include <cstdint>
#include <optional>

namespace game {

constexpr uint8_t CTL_LEFT = 0x01;   // Left arrow, keypad 4
constexpr uint8_t CTL_RIGHT = 0x02;  // Right arrow, keypad 6
constexpr uint8_t CTL_UP = 0x04;     // Up arrow, keypad 8
constexpr uint8_t CTL_DOWN = 0x08;   // Down arrow, keypad 2
constexpr uint8_t CTL_FIRE = 0x10;   // Space
constexpr uint8_t CTL_PAUSE = 0x20;  // Scroll Lock (toggled)
constexpr uint8_t CTL_QUIET = 0x40;  // Q (toggled)
constexpr uint8_t CTL_END = 0x80;    // Esc

// The handler's lookup table: two parallel columns, searched in this order, first match wins.
struct ControlKeys {
    std::array<uint8_t, 8> scan_codes;  // set-1 make codes
    std::array<uint8_t, 8> masks;       // the control each drives
};
constexpr ControlKeys CONTROL_KEYS{
    {0x50, 0x4B, 0x48, 0x4D, 0x39, 0x01, 0x10, 0x46},
    {CTL_DOWN, CTL_LEFT, CTL_UP, CTL_RIGHT, CTL_FIRE, CTL_END, CTL_QUIET, CTL_PAUSE},
};

void keyboard_handler();  // interrupt 9; never called directly

// Takes at most one key from the BIOS buffer: the key it found, or nothing.
std::optional<uint16_t> poll_key();
void flush_keys();    // poll_key until it finds nothing
uint16_t wait_key();  // waits for a key and takes it: scan code << 8 | character

}  // namespace game
