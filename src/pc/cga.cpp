/*
 * Keeps the card's memory and two registers, and works out the status port from the clock instead
 * of storing it. Byte writes, register writes, touch and reset move one change counter, even when
 * the value stays the same. The counter wraps at 32 bits, so compare generations for equality, not
 * order.
 */
#include "pc/cga.hpp"

#include <array>

#include "pc/clock.hpp"

namespace pc::cga {

namespace {
std::array<uint8_t, MEMORY_BYTES> video{};
uint8_t mode_register = 0;
uint8_t colour_register = 0;
uint32_t changes = 0;

uint8_t status() {
    const uint64_t in_frame = clock::now_cycles() % FRAME_CYCLES;
    const uint64_t line = in_frame / LINE_CYCLES;
    const uint64_t dot = (in_frame % LINE_CYCLES) * DOTS_PER_CYCLE;
    uint8_t bits = 0;
    if (line >= DISPLAYED_LINES || dot >= DISPLAYED_DOTS) bits |= STATUS_DISPLAY_INACTIVE;
    if (line >= RETRACE_FIRST_LINE && line < RETRACE_FIRST_LINE + RETRACE_LINES) {
        bits |= STATUS_VERTICAL_RETRACE;
    }
    return bits;
}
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

uint8_t read_byte(uint16_t offset) {
    return video[offset & MEMORY_MASK];
}

void write_byte(uint16_t offset, uint8_t value) {
    video[offset & MEMORY_MASK] = value;
    ++changes;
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
