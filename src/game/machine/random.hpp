#pragma once
// The one random generator: a 16-bit multiply-by-5 and byte swap, seeded from the PIT count.
#include <cstdint>

namespace game {

void seed_random();  // start-up only, before channel 0 is reprogrammed
uint16_t random_word();
uint16_t random_range(uint16_t lo, uint16_t hi);  // lo..hi inclusive, a plain remainder

}  // namespace game
