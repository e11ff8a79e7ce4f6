// The random generator: multiply by 5, swap the bytes. It runs in the main loop only.
#include "game/machine/random.hpp"

#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;

}  // namespace

void seed_random() {
    // Two unlatched reads give the running count low byte first; the first byte read becomes
    // the seed's high byte, so the seed is the count with its bytes exchanged.
    const uint8_t first = machine::in(PIT_CHANNEL0_PORT);
    const uint8_t second = machine::in(PIT_CHANNEL0_PORT);
    run_variables.random_state = static_cast<uint16_t>(first << 8 | second);
    run_variables.reseed_counter = 1;
}

uint16_t random_word() {
    const uint16_t p = static_cast<uint16_t>(run_variables.random_state * 5u);
    uint16_t result;
    if (p != 0) {
        result = static_cast<uint16_t>((p & 0xFF) << 8 | p >> 8);
    } else {
        // Only a state of 0 gets here: x5 and the swap map the non-zero states onto themselves.
        run_variables.reseed_counter = static_cast<uint16_t>(run_variables.reseed_counter + 1u);
        result = run_variables.reseed_counter;
    }
    run_variables.random_state = result;
    return result;
}

uint16_t random_range(uint16_t lo, uint16_t hi) {
    // A plain remainder, not a rejection method: the lowest results come slightly more often.
    const uint16_t n = static_cast<uint16_t>(hi - lo + 1u);
    const uint16_t r = random_word();
    // The whole 0..65535 is not a valid range (n wraps to 0); give the draw itself rather than
    // divide by zero.
    if (n == 0) return r;
    return static_cast<uint16_t>(lo + r % n);
}

}  // namespace game
