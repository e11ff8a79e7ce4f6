#include "pc/cpu.hpp"

#include <algorithm>
#include <stdexcept>

#include "pc/cga.hpp"
#include "pc/clock.hpp"
#include "pc/ivt.hpp"
#include "pc/keyboard.hpp"
#include "pc/pic.hpp"
#include "pc/pit.hpp"

namespace pc::cpu {

namespace {

HostPort* attached_host = nullptr;
using state::in_handler;
using state::interrupt_flag;
uint64_t tick_count = 0;
uint64_t deliveries = 0;
uint64_t next_present_cycles = cga::FRAME_CYCLES;  // the host presents once a CGA frame
PassObserver pass_observer = nullptr;
uint64_t stray_video_count = 0;
uint32_t last_stray_offset = 0;

// The interrupt flag and the handler mark as they were before a delivery, put back however the
// handler ends (a host may stop the machine from inside one by throwing).
class InterruptFrame {
  public:
    InterruptFrame() : saved_flag_(interrupt_flag) {
        interrupt_flag = false;
        in_handler = true;
    }
    ~InterruptFrame() {
        interrupt_flag = saved_flag_;
        in_handler = false;
    }
    InterruptFrame(const InterruptFrame&) = delete;
    InterruptFrame& operator=(const InterruptFrame&) = delete;

  private:
    bool saved_flag_;
};

void deliver_pending() {
    while (interrupt_flag && !in_handler) {
        const int irq = pic::next_request();
        if (irq == pic::NO_IRQ) return;
        pic::acknowledge(irq);
        ++deliveries;
        const ivt::Handler handler = ivt::get(static_cast<uint8_t>(pic::VECTOR_BASE + irq));
        InterruptFrame frame;
        if (handler) handler();
    }
}

void tick_boundary() {
    const uint64_t now = clock::now_cycles();
    pit::tick_boundary();
    ++tick_count;
    if (attached_host) attached_host->pump_input(tick_count);
    keyboard::tick_boundary(now);
    pic::raise(pic::IRQ_TIMER);  // a tick still pending from before is simply lost
    if (attached_host) {
        if (now >= next_present_cycles) {
            attached_host->present();
            while (next_present_cycles <= now) next_present_cycles += cga::FRAME_CYCLES;
        }
        attached_host->wait_until(now);
    }
}

bool no_interrupt_can_come() {
    if (pic::in_service(pic::IRQ_TIMER)) return true;  // nothing below IRQ 0 either
    if (!pic::masked(pic::IRQ_TIMER)) return false;
    return attached_host == nullptr && !keyboard::has_events();
}

}  // namespace

void run_until(uint64_t target_cycles) {
    deliver_pending();
    while (pit::next_tick_cycles() <= target_cycles) {
        clock::set_now_cycles(std::max(clock::now_cycles(), pit::next_tick_cycles()));
        tick_boundary();
        deliver_pending();
    }
    // A handler that spent time itself may have carried the clock past the target. Nothing is
    // left to deliver: only the clock has changed since the last delivery.
    clock::set_now_cycles(std::max(clock::now_cycles(), target_cycles));
}

void reset() {
    interrupt_flag = false;
    in_handler = false;
    tick_count = 0;
    deliveries = 0;
    next_present_cycles = cga::FRAME_CYCLES;
    stray_video_count = 0;
    last_stray_offset = 0;
}

void set_host(HostPort* host) {
    attached_host = host;
}

void disable_interrupts() {
    interrupt_flag = false;
}

void enable_interrupts() {
    interrupt_flag = true;
}

bool interrupts_enabled() {
    return interrupt_flag;
}

void advance_to_next_tick() {
    run_until(pit::next_tick_cycles());
}

void wait_for_interrupt() {
    if (!interrupt_flag) {
        throw std::logic_error("wait_for_interrupt with interrupts disabled would never end");
    }
    if (in_handler) throw std::logic_error("wait_for_interrupt inside an interrupt handler");
    const uint64_t before = deliveries;
    deliver_pending();
    while (deliveries == before) {
        if (no_interrupt_can_come()) {
            throw std::logic_error("wait_for_interrupt: no interrupt can arrive (missing EOI?)");
        }
        run_until(pit::next_tick_cycles());
    }
}

uint64_t ticks() {
    return tick_count;
}

void set_pass_observer(PassObserver observer) {
    pass_observer = observer;
}

void end_of_pass() {
    if (pass_observer) pass_observer();
}

void note_stray_video_access(uint32_t offset) {
    ++stray_video_count;
    last_stray_offset = offset;
}

uint64_t stray_video_accesses() {
    return stray_video_count;
}

uint32_t last_stray_video_offset() {
    return last_stray_offset;
}

}  // namespace pc::cpu
