#pragma once
// The emulated processor as far as time and interrupts go. Time passes only at its service
// points (spend, wait_for_interrupt); at each one every tick boundary that falls due is
// processed (the host pumps its input, the keyboard applies its events, IRQ 0 is raised) and
// every interrupt the controller lets through is delivered, if interrupts are enabled. A
// delivered handler runs with interrupts disabled and never nests; when it returns, the
// interrupt flag comes back as it was (our IRET).
#include <cstdint>

#include "pc/host_port.hpp"

namespace pc::cpu {

void reset();  // power-on: interrupts disabled, no tick counted; keeps the host
void set_host(HostPort* host);

void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

void spend(uint64_t base_cycles);  // a service point costing base_cycles at 100 % speed
void advance(uint64_t cycles);     // a service point costing exactly `cycles`
void advance_to_next_tick();
// Jumps the clock to the next interrupt and delivers it. Throws std::logic_error if none can
// ever come: interrupts disabled, called from a handler, or IRQ 0 left in service (or masked
// with no host to send keys) so that nothing would end the wait.
void wait_for_interrupt();

uint64_t ticks();  // channel-0 periods completed since power-on

// For the length of a BIOS service: interrupts enabled, as the BIOS enables them on entry, so
// that every tick falling due while it works is served; the caller's flag comes back at the end,
// however the service is left.
class BiosInterrupts {
  public:
    BiosInterrupts() : saved_(interrupts_enabled()) { enable_interrupts(); }
    ~BiosInterrupts() {
        if (!saved_) disable_interrupts();
    }
    BiosInterrupts(const BiosInterrupts&) = delete;
    BiosInterrupts& operator=(const BiosInterrupts&) = delete;

  private:
    bool saved_;
};

// What soak tests and fuzzers watch (see pc.hpp). The observer survives power-on; the stray
// count does not.
using PassObserver = void (*)();
void set_pass_observer(PassObserver observer);
void end_of_pass();  // machine::play_pass, before the pass's time is spent
void note_stray_video_access(uint32_t offset);  // an offset past the 16 KB buffer, unmasked
uint64_t stray_video_accesses();
uint32_t last_stray_video_offset();

}  // namespace pc::cpu
