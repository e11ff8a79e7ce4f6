#pragma once
// The I/O port space: which chip answers which port. Port 0x61, the system board's control
// port, lives here too: bit 0 gates PIT channel 2, bit 1 passes its output to the speaker, and a
// rising edge on bit 7 acknowledges the keyboard byte. Ports nobody answers read 0xFF.
#include <cstdint>

namespace pc::ports {

constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint8_t SYSTEM_TIMER2_GATE = 0x01;
constexpr uint8_t SYSTEM_SPEAKER_DATA = 0x02;
constexpr uint8_t SYSTEM_KEYBOARD_ACK = 0x80;

void reset();
// A read of the CGA status port is a poll and costs its few cycles; every other port access
// costs nothing, so that two reads of a running count see the same count.
uint8_t in(uint16_t port);
void out(uint16_t port, uint8_t value);

}  // namespace pc::ports
