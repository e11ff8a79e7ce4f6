#pragma once
// The CGA's video buffer as every layer sees it: its size, and where its scan lines lie. The
// game reaches it through src/game/machine, the hosts through pc.hpp; both take these numbers.
#include <cstdint>

namespace pc {

constexpr uint32_t VIDEO_BYTES = 16'384;  // mirrored through the CGA's whole 32 KB window
constexpr uint16_t VIDEO_OFFSET_MASK = VIDEO_BYTES - 1;
constexpr uint16_t VIDEO_LINES = 200;          // 320 x 200 scan lines shown
constexpr uint16_t VIDEO_BYTES_PER_LINE = 80;  // four pixels a byte
constexpr uint16_t VIDEO_ODD_BANK = 0x2000;    // even scan lines from 0, odd ones from here

// Where scan line `line` (0..199) starts in the interleaved buffer.
constexpr uint16_t scan_line_offset(uint16_t line) {
    return static_cast<uint16_t>((line & 1) * VIDEO_ODD_BANK + (line >> 1) * VIDEO_BYTES_PER_LINE);
}

}  // namespace pc
