#pragma once
// The keys the tests type, by their set-1 make codes.
#include <cstdint>

#include "pc/pc.hpp"

namespace game {

namespace keys {
constexpr pc::PcKey ESC{0x01, false};
constexpr pc::PcKey BACKSPACE{0x0E, false};
constexpr pc::PcKey Q{0x10, false};
constexpr pc::PcKey ENTER{0x1C, false};
constexpr pc::PcKey CTRL{0x1D, false};
constexpr pc::PcKey LEFT_SHIFT{0x2A, false};
constexpr pc::PcKey SPACE{0x39, false};
constexpr pc::PcKey CAPS_LOCK{0x3A, false};
constexpr pc::PcKey F1{0x3B, false};
constexpr pc::PcKey SCROLL_LOCK{0x46, false};
constexpr pc::PcKey BREAK{0x46, true};  // with Ctrl held: E0 46
constexpr pc::PcKey KP8{0x48, false};   // the keypad's arrows
constexpr pc::PcKey KP4{0x4B, false};
constexpr pc::PcKey KP6{0x4D, false};
constexpr pc::PcKey KP2{0x50, false};
constexpr pc::PcKey UP{0x48, true};  // the grey arrows
constexpr pc::PcKey LEFT{0x4B, true};
constexpr pc::PcKey RIGHT{0x4D, true};
constexpr pc::PcKey DOWN{0x50, true};

constexpr pc::PcKey digit(int d) {  // 1..9 are 02..0A, 0 is 0B
    return {static_cast<uint8_t>(d == 0 ? 0x0B : d + 1), false};
}
constexpr pc::PcKey letter(char c) {
    constexpr uint8_t SCANS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return {SCANS[c - 'A'], false};
}
}  // namespace keys

}  // namespace game
