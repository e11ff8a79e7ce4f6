/*
 * Keeps one handler per interrupt number; a uint8_t index cannot leave the 256-entry table, so get
 * and set need no range check.
 */
#include "pc/ivt.hpp"

#include <array>

#include "pc/bios_keyboard.hpp"
#include "pc/bios_timer.hpp"

namespace pc::ivt {

namespace {
std::array<Handler, VECTOR_COUNT> vectors{};
}  // namespace

void reset() {
    vectors.fill(nullptr);
    vectors[TIMER_VECTOR] = bios::timer_handler;
    vectors[KEYBOARD_VECTOR] = bios::keyboard_handler;
}

Handler get(uint8_t number) {
    return vectors[number];
}

void set(uint8_t number, Handler handler) {
    vectors[number] = handler;
}

}  // namespace pc::ivt
