#pragma once
// The 8259 interrupt controller, as far as a PC with two interrupt sources needs it: IRQ 0 (the
// timer) and IRQ 1 (the keyboard), fully nested, IRQ 0 first. An in-service bit stays set until
// an end-of-interrupt arrives, so a handler that forgets its EOI gets no further interrupts of
// its level or below.
#include <cstdint>

namespace pc::pic {

constexpr uint16_t COMMAND_PORT = 0x20;
constexpr uint16_t MASK_PORT = 0x21;
constexpr uint8_t NONSPECIFIC_EOI = 0x20;
constexpr uint8_t SPECIFIC_EOI = 0x60;  // | level
constexpr uint8_t VECTOR_BASE = 8;      // IRQ n is interrupt 8 + n, as the PC BIOS sets it up
constexpr int IRQ_TIMER = 0;
constexpr int IRQ_KEYBOARD = 1;
constexpr int NO_IRQ = -1;

// The controller's registers, inline so that a service point can tell cheaply that nothing is
// requested. Only this module writes them.
namespace state {
inline uint8_t request = 0;    // IRR
inline uint8_t service = 0;    // ISR
inline uint8_t mask_bits = 0;  // IMR
}  // namespace state

// Whether any request is pending that the mask lets through (served or not, by priority).
inline bool unmasked_request() {
    return (state::request & static_cast<uint8_t>(~state::mask_bits)) != 0;
}

void reset();
void raise(int irq);        // an edge on the request line; a request already pending stays one
int next_request();         // the highest-priority request that may be served now, or NO_IRQ
void acknowledge(int irq);  // the processor takes it: request -> in service
bool in_service(int irq);
bool masked(int irq);

uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);

}  // namespace pc::pic
