// The costs of the service points, as the real times they stand for: a change of a cost is a
// change of how long the game's counted waits last, and has to show here.
#include "pc/clock.hpp"

#include "pc/bios_keyboard.hpp"
#include "pc/bios_video.hpp"
#include "pc/ports.hpp"
#include "pc_fixture.hpp"

namespace {

// PIT input cycles as microseconds: 1,193,182 cycles a second.
double microseconds(uint64_t cycles) {
    return double(cycles) * 1e6 / 1'193'182.0;
}

using ClockTest = PcTest;

}  // namespace

TEST_F(ClockTest, EachCostIsItsRealTime) {
    struct Case {
        const char* what;
        uint64_t cycles;
        double us;         // the real time it stands for
        double tolerance;  // us
    };
    const Case kCases[] = {
        {"a pass of the play loop", pc::clock::pass_cost_cycles, 500.0, 1.0},
        {"an empty loop iteration", pc::clock::empty_iteration_cost_cycles, 4.19, 0.01},
        {"a BIOS key poll", pc::clock::key_poll_cost_cycles, 30.2, 0.1},
        {"a CGA status read", pc::clock::status_poll_cost_cycles, 1.68, 0.01},
        {"a BIOS teletype character", pc::clock::teletype_cost_cycles, 50.3, 0.1},
        {"a BIOS cursor call", pc::clock::set_cursor_cost_cycles, 10.06, 0.05},
        {"a BIOS colour call", pc::clock::set_colour_cost_cycles, 10.06, 0.05},
        {"a BIOS mode set", pc::clock::set_mode_cost_cycles, 5029.0, 5.0},
    };
    for (const Case& c : kCases) EXPECT_NEAR(microseconds(c.cycles), c.us, c.tolerance) << c.what;
}

// The BIOS calls themselves take that long on the PC's clock.
TEST_F(ClockTest, BiosCallsAndPortReadsTakeTheirRealTime) {
    uint16_t key = 0;
    uint64_t before = pc::now_cycles();
    pc::bios::key_waiting(key);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 30.2, 0.1) << "key poll";

    before = pc::now_cycles();
    pc::ports::in(0x3DA);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 1.68, 0.01) << "status read";

    before = pc::now_cycles();
    pc::bios::set_mode(4);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 5029.0, 5.0) << "mode set";

    before = pc::now_cycles();
    pc::bios::teletype('A', 3);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 50.3, 0.1) << "teletype";

    before = pc::now_cycles();
    pc::bios::set_cursor(1, 1);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 10.06, 0.05) << "cursor";
}

// At twice the speed every cost takes half the time.
TEST_F(ClockTest, TheSpeedSettingScalesEveryCost) {
    pc::set_speed_percent(200);
    const uint64_t before = pc::now_cycles();
    pc::cpu::spend(pc::clock::pass_cost_cycles);
    EXPECT_NEAR(microseconds(pc::now_cycles() - before), 250.0, 1.0);
    pc::set_speed_percent(100);
}
