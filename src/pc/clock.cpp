#include "pc/clock.hpp"

#include <algorithm>

namespace pc::clock {

namespace {
uint64_t now = 0;
uint32_t speed = default_speed_percent;
}  // namespace

void set_speed_percent(uint32_t percent) {
    speed = std::max<uint32_t>(percent, 1);
}

uint32_t speed_percent() {
    return speed;
}

uint64_t scaled(uint64_t base_cycles) {
    if (speed == default_speed_percent || base_cycles == 0) return base_cycles;
    return std::max<uint64_t>(base_cycles * default_speed_percent / speed, 1);
}

uint64_t now_cycles() {
    return now;
}

void set_now_cycles(uint64_t cycles) {
    now = cycles;
}

void reset() {
    now = 0;
}

}  // namespace pc::clock
