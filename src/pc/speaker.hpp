#pragma once
// The PC speaker: PIT channel 2's output AND port 0x61 bit 1, with the channel's gate on bit 0.
// It keeps the state and tells the sink (the host's audio) of every change, with its cycle time.
#include <cstdint>

#include "pc/pc.hpp"

namespace pc::speaker {

void reset(uint16_t count);  // power-on: the gate closed, the data bit clear
void set_sink(SpeakerSink* sink);
void count_written(uint16_t count);  // a complete count reached channel 2
void set_gates(bool gate, bool data);
SpeakerState state();

}  // namespace pc::speaker
