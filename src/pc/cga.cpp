#include "pc/cga.hpp"

#include <array>

#include "pc/clock.hpp"

namespace pc::cga {

namespace {
using state::changes;
using state::video;
uint8_t mode_register = 0;
uint8_t colour_register = 0;
}  // namespace

void reset() {
    video.fill(0);
    mode_register = 0;
    colour_register = 0;
    ++changes;
}

uint8_t* memory() {
    return video.data();
}

void touch() {
    ++changes;
}

uint32_t generation() {
    return changes;
}

uint8_t mode_control() {
    return mode_register;
}

uint8_t colour_select() {
    return colour_register;
}

uint8_t read(uint16_t port) {
    // The two registers are write-only; like most unconnected ports they read as 0xFF.
    return port == STATUS_PORT ? status() : 0xFF;
}

void write(uint16_t port, uint8_t value) {
    if (port == MODE_CONTROL_PORT) {
        mode_register = value;
        ++changes;
    } else if (port == COLOUR_SELECT_PORT) {
        colour_register = value;
        ++changes;
    }
    // The 6845 CRT controller (0x3D4/0x3D5) keeps the BIOS's settings: writes change nothing.
}

}  // namespace pc::cga
