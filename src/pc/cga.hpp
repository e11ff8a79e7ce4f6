#pragma once
// The Color Graphics Adapter in its 320 x 200 modes: 16 KB of video memory (mirrored through
// its whole window), the mode control and colour select registers, and the status port whose
// retrace and display-enable bits follow the beam, derived from the clock.
#include <array>
#include <cstdint>

#include "pc/clock.hpp"
#include "pc/video_buffer.hpp"

namespace pc::cga {

constexpr uint16_t MODE_CONTROL_PORT = 0x3D8;
constexpr uint16_t COLOUR_SELECT_PORT = 0x3D9;
constexpr uint16_t STATUS_PORT = 0x3DA;
constexpr uint32_t MEMORY_BYTES = VIDEO_BYTES;
constexpr uint16_t MEMORY_MASK = VIDEO_OFFSET_MASK;

constexpr uint8_t STATUS_DISPLAY_INACTIVE = 0x01;  // the beam is outside the displayed area
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;

// Beam timing: 912 dots of 14.318 MHz a line (63.695 us) is exactly 76 PIT input cycles, since
// the PIT runs on the same crystal divided by 12. 262 lines a frame: 59.92 frames a second.
constexpr uint32_t DOTS_PER_CYCLE = 12;
constexpr uint32_t LINE_CYCLES = 76;
constexpr uint32_t DISPLAYED_DOTS = 640;
constexpr uint32_t FRAME_LINES = 262;
constexpr uint32_t DISPLAYED_LINES = 200;
constexpr uint32_t RETRACE_FIRST_LINE = 224;
constexpr uint32_t RETRACE_LINES = 16;
constexpr uint32_t FRAME_CYCLES = LINE_CYCLES * FRAME_LINES;

// The card's memory and change counter, inline for the game's many accesses. Only this module
// writes them.
namespace state {
inline std::array<uint8_t, MEMORY_BYTES> video{};
inline uint32_t changes = 0;
}  // namespace state

void reset();
uint8_t* memory();  // for bulk writes, which touch() after
// Offsets taken modulo 16 KB. A read leaves the generation alone; a write moves it on. Inline
// for the game's many accesses.
inline uint8_t read_byte(uint16_t offset) {
    return state::video[offset & MEMORY_MASK];
}
inline void write_byte(uint16_t offset, uint8_t value) {
    state::video[offset & MEMORY_MASK] = value;
    ++state::changes;
}
void touch();  // video memory or a register was written
uint32_t generation();

// The status port's bits, from where the beam is at this cycle.
inline uint8_t status() {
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

uint8_t mode_control();
uint8_t colour_select();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);

}  // namespace pc::cga
