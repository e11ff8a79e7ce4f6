/*
 * Changes the clock's state; the speed stays at least 1 because scaled() divides by it.
 */
#include "pc/clock.hpp"

#include <algorithm>

namespace pc::clock {

void set_speed_percent(uint32_t percent) {
    state::speed = std::max<uint32_t>(percent, 1);
}

void reset() {
    state::now = 0;
}

}  // namespace pc::clock
