// The machine layer forwards to our PC: the checks here are the ones a wrong forward would fail.
#include "game/machine/machine.hpp"

#include <stdexcept>

#include "game/game_fixture.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

int ticks_seen = 0;
machine::Handler bios_timer = nullptr;

void counting_tick() {
    ++ticks_seen;
    return bios_timer();
}

class MachineTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ticks_seen = 0;
        bios_timer = machine::get_vector(8);
    }
};

}  // namespace

TEST_F(MachineTest, VideoIsTakenModulo16KilobytesAndWordsAreLittleEndian) {
    machine::video_write(0x4000 + 10, 0x34);
    machine::video_write(11, 0x12);
    EXPECT_EQ(pc::video_memory()[10], 0x34);
    EXPECT_EQ(machine::video_word(10), 0x1234);
    machine::video_write(0x3FFF, 0xCD);
    machine::video_write(0, 0xAB);
    EXPECT_EQ(machine::video_word(0x3FFF), 0xABCD);  // the word wraps with the buffer
}

// The hosts redraw when the generation moves: the game's sensing (a missile's look ahead, the
// autopilot's lane probes) must not count as a change, and every write must.
TEST_F(MachineTest, ReadsLeaveTheScreensGenerationAloneAndEveryWriteMovesIt) {
    const uint32_t before = pc::video_generation();
    for (uint16_t offset = 0; offset < 100; ++offset) {
        (void)machine::video_read(offset);
        (void)machine::video_word(offset);
    }
    EXPECT_EQ(pc::video_generation(), before);
    for (uint16_t offset = 0; offset < 100; ++offset) {
        machine::video_write(offset, machine::video_read(offset));  // the same value: a write
    }
    EXPECT_EQ(pc::video_generation(), before + 100);
}

TEST_F(MachineTest, ServicePointsCostTheirCycles) {
    machine::play_pass();
    EXPECT_EQ(pc::now_cycles(), 597u);
    machine::empty_loop(20);
    EXPECT_EQ(pc::now_cycles(), 597u + 100u);
    machine::empty_loop(0);
    EXPECT_EQ(pc::now_cycles(), 697u);
}

TEST_F(MachineTest, InstalledTickHandlerRunsAndChainsAtTheProgrammedRate) {
    machine::disable_interrupts();
    machine::set_vector(8, counting_tick);
    machine::out(0x43, 0x36);
    machine::out(0x40, 0x1E);
    machine::out(0x40, 0x05);
    machine::enable_interrupts();
    for (int pass = 0; pass < 2000; ++pass) machine::play_pass();  // about 1 s
    EXPECT_GE(ticks_seen, 910);
    EXPECT_LE(ticks_seen, 911);
    EXPECT_EQ(machine::get_vector(8), counting_tick);
}

TEST_F(MachineTest, SeedReadsAndWaitForInterrupt) {
    EXPECT_EQ(machine::in(0x40), 0x5A);  // the default start count 0x3C5A, low byte first
    EXPECT_EQ(machine::in(0x40), 0x3C);
    EXPECT_THROW(machine::wait_for_interrupt(), std::logic_error);  // interrupts still off
    machine::enable_interrupts();
    machine::wait_for_interrupt();
    EXPECT_EQ(pc::now_cycles(), 0x3C5Au);  // the first period of the BIOS rate ends
}

TEST_F(MachineTest, BiosServicesAndRestart) {
    machine::int10_set_mode(4);
    EXPECT_EQ(pc::cga_mode_control(), 0x2A);
    machine::int10_set_cursor(1, 77);
    machine::int10_teletype('Q', 3);
    EXPECT_NE(machine::video_word(474 + 0x2000), 0);  // the glyph's second line, odd bank
    EXPECT_EQ(pc::bios_cursor().column, 78);
    machine::int10_set_background(1);
    machine::int10_select_palette(0);
    EXPECT_EQ(pc::cga_colour_select(), 0x01);
    machine::enable_interrupts();
    uint16_t key = 0;
    EXPECT_FALSE(machine::int16_key_waiting(key));
    pc::key_press({0x1C, false});
    EXPECT_EQ(machine::int16_read_key(), 0x1C0D);
    EXPECT_THROW(machine::int19_restart(), pc::MachineRestart);
}

}  // namespace game
