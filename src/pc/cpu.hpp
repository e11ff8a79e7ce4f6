#pragma once
// The emulated processor as far as time and interrupts go. Time passes only at its service
// points (spend, wait_for_interrupt); at each one every tick boundary that falls due is
// processed (the host pumps its input, the keyboard applies its events, IRQ 0 is raised) and
// every interrupt the controller lets through is delivered, if interrupts are enabled. A
// delivered handler runs with interrupts disabled and never nests; when it returns, the
// interrupt flag comes back as it was (our IRET).
#include <cstdint>

#include "pc/clock.hpp"
#include "pc/host_port.hpp"
#include "pc/pic.hpp"
#include "pc/pit.hpp"

namespace pc::cpu {

void reset();  // power-on: interrupts disabled, no tick counted; keeps the host
void set_host(HostPort* host);

void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// The processor's flags, inline for the service points' fast path. Only this module writes them.
namespace state {
inline bool interrupt_flag = false;
inline bool in_handler = false;  // a delivered handler runs
}  // namespace state

// The service point's whole work when it crosses no tick boundary and has nothing to deliver.
void run_until(uint64_t target_cycles);

// A service point costing exactly `cycles`. Most of them (a status poll, a pass, a key poll)
// fall inside a tick with no interrupt to deliver: then only the clock moves, without a call.
inline void advance(uint64_t cycles) {
    const uint64_t target = clock::now_cycles() + cycles;
    const bool may_deliver = state::interrupt_flag && !state::in_handler && pic::unmasked_request();
    if (target < pit::next_tick_cycles() && !may_deliver) {
        clock::set_now_cycles(target);
        return;
    }
    run_until(target);
}
// A service point costing base_cycles at 100 % speed.
inline void spend(uint64_t base_cycles) {
    advance(clock::scaled(base_cycles));
}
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
