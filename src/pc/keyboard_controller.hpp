#pragma once
// The keyboard's interface on the system board: the data port 0x60 holds one scan-code byte until
// the BIOS acknowledges it (a pulse on port 0x61 bit 7, as on the PC and XT); only then does the
// next byte come in, raising IRQ 1 again. Reading the port does not take the byte away, so the
// game's handler and the BIOS's can both read it.
#include <cstdint>

namespace pc::kbc {

constexpr uint16_t DATA_PORT = 0x60;

void reset();
void receive(uint8_t byte);  // a byte from the keyboard; waits behind the one in the port
uint8_t read_data();
void acknowledge();
bool has_bytes();  // a byte in the port or waiting behind it

}  // namespace pc::kbc
