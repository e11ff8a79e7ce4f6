// The CGA: status port timing and the mirrored buffer.
#include "pc/cga.hpp"

#include "pc/clock.hpp"
#include "pc_fixture.hpp"

using CgaTest = PcTest;

TEST_F(CgaTest, RetraceBitForSixteenLinesFromLine224) {
    struct Case {
        uint64_t cycle_in_frame;
        bool retrace;
        bool display_inactive;
    };
    constexpr uint64_t kLine = 76;  // 63.695 us
    constexpr Case kCases[] = {
        {0, false, false},
        {53, false, false},  // the last displayed dot of line 0
        {54, false, true},   // horizontal blanking
        {199 * kLine, false, false},
        {200 * kLine, false, true},  // below the displayed area
        {224 * kLine - 1, false, true},
        {224 * kLine, true, true},
        {240 * kLine - 1, true, true},
        {240 * kLine, false, true},
        {262 * kLine, false, false},  // the next frame
    };
    for (auto c : kCases) {
        pc::power_on();
        pc::clock::set_now_cycles(c.cycle_in_frame);
        const uint8_t status = pc::cga::read(0x3DA);
        EXPECT_EQ((status & 0x08) != 0, c.retrace) << c.cycle_in_frame;
        EXPECT_EQ((status & 0x01) != 0, c.display_inactive) << c.cycle_in_frame;
    }
}

TEST_F(CgaTest, PollingTheStatusPortFindsTheRetraceWithinAFrame) {
    uint32_t polls = 0;
    while (!(pc::ports::in(0x3DA) & 0x08)) ++polls;
    EXPECT_EQ(pc::now_cycles(), 224u * 76);  // each poll costs time, and it lands on the edge
    // The 14.27 ms down to line 224 in reads of 1.68 us each.
    EXPECT_NEAR(polls, 8511, 2);
}

TEST_F(CgaTest, BufferIsMirroredAndWritesChangeTheGeneration) {
    const uint32_t before = pc::video_generation();
    EXPECT_EQ(pc::cga::read_byte(0x4005), 0);
    EXPECT_EQ(pc::video_generation(), before);  // a read is no change
    pc::cga::write_byte(0x4005, 0xAB);
    EXPECT_EQ(pc::video_memory()[0x0005], 0xAB);
    EXPECT_NE(pc::video_generation(), before);
    const uint32_t after_write = pc::video_generation();
    pc::ports::out(0x3D9, 0x12);
    EXPECT_NE(pc::video_generation(), after_write);
    EXPECT_EQ(pc::cga_colour_select(), 0x12);
}

TEST(VideoBuffer, ScanLinesInterleaveInTwoBanks) {
    struct Case {
        uint16_t line;
        uint16_t offset;
    };
    constexpr Case kLines[] = {
        {0, 0x0000},      {1, 0x2000},    {2, 80},
        {3, 0x2000 + 80}, {198, 99 * 80}, {199, 0x2000 + 99 * 80},
    };
    for (auto c : kLines) EXPECT_EQ(pc::scan_line_offset(c.line), c.offset) << c.line;
    // The last line's last byte lies inside the buffer, with the odd bank's undisplayed tail after.
    EXPECT_LT(pc::scan_line_offset(pc::VIDEO_LINES - 1) + pc::VIDEO_BYTES_PER_LINE,
              pc::VIDEO_BYTES);
}
