// The keyboard handler keeps the two control masks and hands every key on to the BIOS, which
// fills its buffer for the menus and questions.
#include "game/machine/keyboard.hpp"

#include <cstddef>

#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t BREAK_BIT = 0x80;

}  // namespace

void keyboard_handler() {
    const uint8_t code = machine::in(KEYBOARD_DATA_PORT);
    // Only the scan code counts: the prefixes 0xE0 and 0xE1 match nothing, and the byte after
    // 0xE0 is looked up like any other, so the grey arrows drive the keypad arrows' controls
    // and Ctrl+Break (E0 46) flips pause.
    const uint8_t key = code & static_cast<uint8_t>(~BREAK_BIT);
    for (std::size_t i = 0; i < CONTROL_KEYS.scan_codes.size(); ++i) {
        if (CONTROL_KEYS.scan_codes[i] != key) continue;
        const uint8_t mask = CONTROL_KEYS.masks[i];
        if ((code & BREAK_BIT) == 0) {
            // A press or the keyboard's repeat of a held key: each flips the toggle again.
            game_state.held_controls |= mask;
            game_state.toggled_controls ^= mask;
        } else {
            game_state.held_controls &= static_cast<uint8_t>(~mask);
        }
        break;
    }
    // The BIOS handler reads the port again, acknowledges the keyboard, buffers the key and
    // sends the end-of-interrupt.
    return run_variables.previous_keyboard_vector();
}

std::optional<uint16_t> poll_key() {
    uint16_t waiting = 0;
    if (!machine::int16_key_waiting(waiting)) return std::nullopt;
    return machine::int16_read_key();
}

void flush_keys() {
    while (poll_key()) {
    }
}

uint16_t wait_key() {
    return machine::int16_read_key();
}

}  // namespace game
