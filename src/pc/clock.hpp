#pragma once
// Emulated time, counted in PIT input cycles (1,193,182 a second), and what the emulated
// processor pays for each thing it does. Nothing here reads the host's clock: time moves only
// when the processor spends it (see cpu.hpp for the service points that do).
#include <cstdint>

namespace pc::clock {

// ---- The cost table ---------------------------------------------------------------------------
// What each service point costs at 100 % speed, chosen so that the game's pass-counted and
// loop-counted waits feel as they did on an early PC. At the input clock of 1,193,182 Hz:
//
//   pass_cost_cycles            597  0.500 ms   a pass of the play loop (2,000 a second)
//   empty_iteration_cost_cycles   5  4.19 us    one iteration of an empty count-down loop
//   key_poll_cost_cycles         36  30.2 us    BIOS int 16h AH=01h (and AH=00h with a key waiting)
//   status_poll_cost_cycles       2  1.7 us     a read of the CGA status port 0x3DA
//   teletype_cost_cycles         60  50 us      BIOS int 10h AH=0Eh
//   set_cursor_cost_cycles       12  10 us      BIOS int 10h AH=02h
//   set_colour_cost_cycles       12  10 us      BIOS int 10h AH=0Bh
//   set_mode_cost_cycles       6000  5.0 ms     BIOS int 10h AH=00h (clears 16 KB)
//
// The real lengths they give the game's waits:
//   menu time-out     65,536 x (poll + 20 empty iterations) = 65,536 x 136 cycles  ~  7.5 s
//   twinkle phase     65,536 x (170 empty iterations + poll) = 65,536 x 886 cycles ~ 48.7 s
//   explosion step    55 passes                                                    ~ 27.5 ms
//   saucer interval   22,000 .. 80,000 passes                                      ~ 11 .. 40 s
//   auto-fire delay   600 passes                                                   ~  0.30 s
//   hold after entry  2,000 passes                                                 ~  1.0 s
// Interrupt handlers cost nothing: the processor's time in them is folded into these figures.
constexpr uint32_t pass_cost_cycles = 597;
constexpr uint32_t empty_iteration_cost_cycles = 5;
constexpr uint32_t key_poll_cost_cycles = 36;
constexpr uint32_t status_poll_cost_cycles = 2;
constexpr uint32_t teletype_cost_cycles = 60;
constexpr uint32_t set_cursor_cost_cycles = 12;
constexpr uint32_t set_colour_cost_cycles = 12;
constexpr uint32_t set_mode_cost_cycles = 6000;

// The one speed setting: 100 is the early PC above; 200 a processor twice as fast (every cost
// halved). A cost never drops below one cycle, so every service point that costs anything at
// all still moves time.
constexpr uint32_t default_speed_percent = 100;
void set_speed_percent(uint32_t percent);

// The clock's state, inline so that the service points (millions a second) read it without a
// call. Only the functions below touch it.
namespace state {
inline uint64_t now = 0;
inline uint32_t speed = default_speed_percent;
}  // namespace state

inline uint32_t speed_percent() {
    return state::speed;
}
// base_cycles at the current speed
inline uint64_t scaled(uint64_t base_cycles) {
    if (state::speed == default_speed_percent || base_cycles == 0) return base_cycles;
    const uint64_t cycles = base_cycles * default_speed_percent / state::speed;
    return cycles > 1 ? cycles : 1;
}

// ---- The time itself --------------------------------------------------------------------------
inline uint64_t now_cycles() {
    return state::now;
}
// Only the processor's service points move it.
inline void set_now_cycles(uint64_t cycles) {
    state::now = cycles;
}
void reset();  // power-on: cycle 0 (the speed setting stays)

}  // namespace pc::clock
