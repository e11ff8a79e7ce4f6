#pragma once
// The 8253/8254 programmable interval timer: three 16-bit down-counters on the 1,193,182 Hz
// input clock. Channel 0 drives IRQ 0 (its period is the tick), channel 2 the speaker. Counts are
// derived from the clock, never stepped: the running count at any moment follows from when the
// channel last started a period.
#include <cstdint>

namespace pc::pit {

constexpr uint16_t CHANNEL0_PORT = 0x40;
constexpr uint16_t CHANNEL1_PORT = 0x41;
constexpr uint16_t CHANNEL2_PORT = 0x42;
constexpr uint16_t CONTROL_PORT = 0x43;

// Control word fields.
constexpr uint8_t CONTROL_CHANNEL_SHIFT = 6;
constexpr uint8_t CONTROL_ACCESS_SHIFT = 4;
constexpr uint8_t CONTROL_MODE_SHIFT = 1;
constexpr uint8_t ACCESS_LATCH = 0;
constexpr uint8_t ACCESS_LOW = 1;
constexpr uint8_t ACCESS_HIGH = 2;
constexpr uint8_t ACCESS_LOW_HIGH = 3;
constexpr uint8_t MODE_RATE_GENERATOR = 2;  // counts down by one
constexpr uint8_t MODE_SQUARE_WAVE = 3;     // counts down by two, twice a period

constexpr uint32_t FULL_COUNT = 65'536;  // a count of 0 means 65,536

// Power-on, as our BIOS leaves the timer: channel 0 in mode 2 (so that every count can be read)
// with the full count and low-then-high access, its running count `channel0_count` at cycle 0;
// channel 2 in mode 3 with the BIOS beep's count.
void reset(uint16_t channel0_count);

uint8_t read(uint16_t port);  // reads cost no time
void write(uint16_t port, uint8_t value);

namespace state {
inline uint64_t next_boundary_cycles = 0;  // when channel 0's current period ends
}  // namespace state
inline uint64_t next_tick_cycles() {  // when channel 0's current period ends
    return state::next_boundary_cycles;
}
void tick_boundary();  // the clock has reached next_tick_cycles(): the next period starts
uint32_t channel0_period_cycles();
uint16_t channel2_count();  // the count last written to channel 2 (0 means 65,536)

}  // namespace pc::pit
