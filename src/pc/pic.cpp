#include "pc/pic.hpp"

#include <bit>

namespace pc::pic {

namespace {
constexpr int LEVELS = 8;
using state::mask_bits;
using state::request;
using state::service;

uint8_t bit(int irq) {
    return static_cast<uint8_t>(1u << irq);
}
}  // namespace

void reset() {
    request = 0;
    service = 0;
    mask_bits = 0;  // the BIOS leaves the timer and the keyboard unmasked
}

void raise(int irq) {
    request |= bit(irq);
}

int next_request() {
    // The lowest level that is either in service or requesting unmasked decides: fully nested,
    // nothing at or below a level in service. Called at every service point, so no loop.
    const unsigned pending = request & static_cast<uint8_t>(~mask_bits);
    const unsigned candidates = service | pending;
    if (candidates == 0) return NO_IRQ;
    const int irq = std::countr_zero(candidates);
    return (service & bit(irq)) ? NO_IRQ : irq;
}

void acknowledge(int irq) {
    request &= static_cast<uint8_t>(~bit(irq));
    service |= bit(irq);
}

bool in_service(int irq) {
    return service & bit(irq);
}

bool masked(int irq) {
    return mask_bits & bit(irq);
}

uint8_t read(uint16_t port) {
    return port == MASK_PORT ? mask_bits : request;  // port 0x20 reads the request register
}

void write(uint16_t port, uint8_t value) {
    if (port == MASK_PORT) {
        mask_bits = value;
        return;
    }
    if (value == NONSPECIFIC_EOI) {
        // Ends the highest-priority level in service.
        for (int irq = 0; irq < LEVELS; ++irq) {
            if (service & bit(irq)) {
                service &= static_cast<uint8_t>(~bit(irq));
                return;
            }
        }
    } else if ((value & 0xF8) == SPECIFIC_EOI) {
        service &= static_cast<uint8_t>(~bit(value & 0x07));
    }
    // Initialisation words and the other commands: the BIOS has set the controller up already.
}

}  // namespace pc::pic
