// Placeholder: the module's owner replaces this file whole.
#include "game/machine/random.hpp"

void seed_random() {}
uint16_t random_word() {
    return 0;
}
uint16_t random_range(uint16_t lo, uint16_t) {
    return lo;
}
