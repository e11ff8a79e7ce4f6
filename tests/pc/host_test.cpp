// What the service points ask of the host: input at every tick, frames about 60 times a second,
// and the emulated time to keep pace with.
#include "pc/cga.hpp"
#include "pc_fixture.hpp"

namespace {

// Stands in for the front end: it notes what the clock asks of it and can press a key or throw a
// halt from inside the pump.
class FakeHost : public pc::HostPort {
  public:
    void pump_input(uint64_t tick) override {
        pumped.push_back(tick);
        irq0_pending_at_pump = pc::pic::in_service(pc::pic::IRQ_TIMER);
        if (tick == press_at_tick) pc::key_press({0x1E, false});
        if (tick == halt_at_tick) throw pc::MachineHalt{};
    }
    void present() override { ++presents; }
    void wait_until(uint64_t cycles) override { last_wait = cycles; }

    std::vector<uint64_t> pumped;
    bool irq0_pending_at_pump = false;
    // Zero, here and for the halt, matches no pump, since the first one carries tick 1.
    uint64_t press_at_tick = 0;
    uint64_t halt_at_tick = 0;
    int presents = 0;
    uint64_t last_wait = 0;
};

class HostTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        program_tick_rate(1310);
        pc::set_host(&host);
    }
    // The host is a member of the fixture and dies with it, so the PC must let go of its address
    // first.
    void TearDown() override { pc::set_host(nullptr); }
    FakeHost host;
};

}  // namespace

TEST_F(HostTest, EveryTickBoundaryPumpsInputWithItsTickNumber) {
    pc::advance(1310 * 3);
    EXPECT_EQ(host.pumped, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(host.last_wait, 1310u * 3);
}

TEST_F(HostTest, KeyPressedDuringThePumpReachesTheBufferAtThatTick) {
    // The key travels by interrupt to the BIOS handler that fills the buffer; with interrupts off
    // it would stay undelivered.
    pc::cpu::enable_interrupts();
    host.press_at_tick = 2;
    pc::advance(1310 * 2);
    uint16_t keys[4];
    ASSERT_EQ(pc::bios_key_buffer(keys), 1);
    // Scan code 0x1E in the high byte, ASCII 'a' (0x61) in the low.
    EXPECT_EQ(keys[0], 0x1E61);
}

TEST_F(HostTest, PresentsAboutSixtyTimesASecond) {
    pc::advance(pc::PIT_INPUT_HZ);
    EXPECT_GE(host.presents, 59);
    EXPECT_LE(host.presents, 60);
}

TEST_F(HostTest, HaltThrownByTheHostStopsTheClockAtThatTick) {
    host.halt_at_tick = 5;
    pc::cpu::enable_interrupts();
    EXPECT_THROW(pc::advance(pc::PIT_INPUT_HZ), pc::MachineHalt);
    // The tick is counted before the pump runs, so the halt leaves the clock at 5 x 1310 = 6550
    // cycles.
    EXPECT_EQ(pc::ticks(), 5u);
    EXPECT_EQ(pc::now_cycles(), 1310u * 5);
}
