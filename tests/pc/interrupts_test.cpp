// Interrupt delivery: the controller, the vectors and the clock's service points.
#include <stdexcept>

#include "pc/bios_video.hpp"
#include "pc/clock.hpp"
#include "pc_fixture.hpp"

namespace {

int handler_calls = 0;
bool flag_inside = true;
uint64_t last_call_cycles = 0;

void counting_handler_with_eoi() {
    ++handler_calls;
    flag_inside = pc::cpu::interrupts_enabled();
    last_call_cycles = pc::now_cycles();
    pc::ports::out(0x20, 0x20);
}

void counting_handler_without_eoi() {
    ++handler_calls;
}

class InterruptsTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        handler_calls = 0;
        flag_inside = true;
        program_tick_rate(1310);
    }
};

}  // namespace

TEST_F(InterruptsTest, TickDeliveredAtEachBoundaryWithInterruptsOff) {
    pc::ivt::set(0x08, counting_handler_with_eoi);
    pc::cpu::enable_interrupts();
    pc::advance(1310 * 5 + 10);
    EXPECT_EQ(handler_calls, 5);
    EXPECT_EQ(last_call_cycles, 1310u * 5);  // the handler runs at the boundary itself
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(pc::cpu::interrupts_enabled());  // IRET gave the flag back
}

TEST_F(InterruptsTest, NoDeliveryWhileDisabledAndAtMostOneTickPending) {
    pc::ivt::set(0x08, counting_handler_with_eoi);
    pc::advance(1310 * 5);
    EXPECT_EQ(handler_calls, 0);
    EXPECT_EQ(pc::ticks(), 5u);
    pc::cpu::enable_interrupts();
    pc::advance(1);
    EXPECT_EQ(handler_calls, 1);  // the other four were lost, as on a real controller
}

TEST_F(InterruptsTest, HandlerWithoutEoiStopsGettingTicks) {
    pc::ivt::set(0x08, counting_handler_without_eoi);
    pc::cpu::enable_interrupts();
    pc::advance(1310 * 10);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(pc::ticks(), 10u);  // time goes on; only the interrupts stop
    pc::ports::out(0x20, 0x20);
    pc::advance(1310);
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(InterruptsTest, BiosTimerHandlerCountsTheTimeOfDayAndSendsEoi) {
    pc::cpu::enable_interrupts();
    pc::advance(1310 * 20);
    EXPECT_FALSE(pc::pic::in_service(pc::pic::IRQ_TIMER));
    EXPECT_EQ(pc::ticks(), 20u);
}

TEST_F(InterruptsTest, WaitForInterruptJumpsTheClockToTheNextTick) {
    pc::ivt::set(0x08, counting_handler_with_eoi);
    pc::cpu::enable_interrupts();
    pc::advance(100);
    pc::cpu::wait_for_interrupt();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(pc::now_cycles(), 1310u);
    pc::cpu::wait_for_interrupt();
    EXPECT_EQ(pc::now_cycles(), 2620u);
}

TEST_F(InterruptsTest, WaitForInterruptDeliversAPendingOneAtOnce) {
    pc::ivt::set(0x08, counting_handler_with_eoi);
    pc::advance(1400);  // a tick became pending while interrupts were off
    pc::cpu::enable_interrupts();
    pc::cpu::wait_for_interrupt();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(pc::now_cycles(), 1400u);
}

TEST_F(InterruptsTest, WaitForInterruptThatCouldNeverEndThrows) {
    EXPECT_THROW(pc::cpu::wait_for_interrupt(), std::logic_error);  // interrupts disabled
    pc::ivt::set(0x08, counting_handler_without_eoi);
    pc::cpu::enable_interrupts();
    pc::cpu::wait_for_interrupt();
    EXPECT_THROW(pc::cpu::wait_for_interrupt(), std::logic_error);  // IRQ 0 never acknowledged
}

TEST_F(InterruptsTest, ServicePointCostsMoveTheClock) {
    pc::cpu::spend(pc::clock::pass_cost_cycles);
    EXPECT_EQ(pc::now_cycles(), 597u);
    pc::set_speed_percent(200);
    pc::cpu::spend(pc::clock::pass_cost_cycles);
    EXPECT_EQ(pc::now_cycles(), 597u + 298u);
    pc::set_speed_percent(100);
}

// The BIOS works with interrupts enabled: a tick that falls due while it works is served then,
// however long the call, and the caller gets its own interrupt flag back.
TEST_F(InterruptsTest, TicksFallingDueDuringABiosCallAreEachServed) {
    pc::ivt::set(0x08, counting_handler_with_eoi);
    struct Case {
        const char* what;
        bool caller_enabled;
        void (*call)();
    };
    const Case kCases[] = {
        {"mode set, interrupts off", false, [] { pc::bios::set_mode(pc::bios::MODE_GREY_320); }},
        {"mode set, interrupts on", true, [] { pc::bios::set_mode(pc::bios::MODE_COLOUR_320); }},
        {"text, interrupts off", false,
         [] {
             for (int k = 0; k < 200; ++k) pc::bios::teletype('A', 3);
         }},
    };
    for (const auto& c : kCases) {
        pc::cpu::enable_interrupts();  // nothing left pending from the case before
        pc::advance_to_next_tick();
        handler_calls = 0;
        if (c.caller_enabled) {
            pc::cpu::enable_interrupts();
        } else {
            pc::cpu::disable_interrupts();
        }
        const uint64_t before = pc::ticks();
        c.call();
        EXPECT_GE(pc::ticks() - before, 4u) << c.what;
        EXPECT_EQ(static_cast<uint64_t>(handler_calls), pc::ticks() - before) << c.what;
        EXPECT_EQ(pc::cpu::interrupts_enabled(), c.caller_enabled) << c.what;
    }
}
