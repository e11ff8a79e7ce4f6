#pragma once
// The interrupt vector table: 256 handlers. Vectors nobody has set are empty; an interrupt
// through an empty vector returns at once, like a vector pointing at a bare IRET.
#include <cstdint>

namespace pc::ivt {

using Handler = void (*)();  // the game's machine::Handler is the same type

constexpr int VECTOR_COUNT = 256;
constexpr uint8_t TIMER_VECTOR = 0x08;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

void reset();  // power-on: only the BIOS's timer and keyboard handlers are in place
Handler get(uint8_t number);
void set(uint8_t number, Handler handler);

}  // namespace pc::ivt
