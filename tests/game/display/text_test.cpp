/*
 * Prints and erases text records and sets colours, then reads the outcome from video memory, the
 * BIOS cursor and the CGA's colour select register. Each test starts on a machine set up as the
 * game sets it up. The colour tests then choose the monitor flag and video mode themselves,
 * because with the flag at 0 the colour calls must leave the register alone.
 */
#include "game/display/text.hpp"

#include <cstring>

#include "../game_fixture.hpp"
#include "../machine/pc_helpers.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

// Whether any pixel of the 8 x 8 text cell is set: its even lines in the even bank, its odd
// lines in the odd bank.
bool cell_drawn(int row, int column) {
    // A text row is eight scan lines, four in each bank, so it takes 4 x 80 = 320 bytes per bank;
    // a character is two bytes wide. Row 2, column 3 starts at 646 in the even bank and at 8838 in
    // the odd one.
    const uint8_t* video = pc::video_memory();
    for (int bank = 0; bank < 2; ++bank) {
        for (int line = 0; line < 4; ++line) {
            const int offset = bank * 0x2000 + row * 320 + line * 80 + column * 2;
            if (video[offset] != 0 || video[offset + 1] != 0) return true;
        }
    }
    return false;
}

// All 16 bytes of the cell must match, so a cell that is partly erased fails both for 0 and for
// the fill value.
bool cell_is(int row, int column, uint8_t value) {
    const uint8_t* video = pc::video_memory();
    for (int bank = 0; bank < 2; ++bank) {
        for (int line = 0; line < 4; ++line) {
            const int offset = bank * 0x2000 + row * 320 + line * 80 + column * 2;
            if (video[offset] != value || video[offset + 1] != value) return false;
        }
    }
    return true;
}

class TextTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_machine();
    }
};

constexpr char kFullLine[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD"
    "\r\n\n"
    "X";
// Keeps the first part at exactly 40 characters, less the literal's closing zero. One more would
// spill onto row 3, which has to stay blank.
static_assert(sizeof(kFullLine) - 1 == 40 + 3 + 1);

// The 40th character already takes the cursor to row 3. CR then changes nothing, and the two LFs
// lead to row 5, where the X is drawn.
TEST_F(TextTest, FullLineThenCrLfLfContinuesThreeRowsDown) {
    print_text(TextRecord{2, 2, 0, kFullLine});
    for (int column = 0; column < 40; ++column) EXPECT_TRUE(cell_drawn(2, column)) << column;
    for (int column = 0; column < 40; ++column) {
        EXPECT_FALSE(cell_drawn(3, column)) << column;
        EXPECT_FALSE(cell_drawn(4, column)) << column;
    }
    EXPECT_TRUE(cell_drawn(5, 0));
    EXPECT_FALSE(cell_drawn(5, 1));
    EXPECT_EQ(pc::bios_cursor().row, 5);
    EXPECT_EQ(pc::bios_cursor().column, 1);
}

TEST_F(TextTest, PrintDrawsInTheRecordsColour) {
    print_text(TextRecord{2, 4, 6, "H"});
    // Every set pixel of the cell has the value 2 (binary 10).
    const uint8_t* video = pc::video_memory();
    // A blank cell would pass the pixel checks, as 0 is allowed there; this flag makes sure
    // something was drawn.
    bool any = false;
    for (int line = 0; line < 4; ++line) {
        for (int byte = 0; byte < 2; ++byte) {
            const uint8_t b = video[4 * 320 + line * 80 + 6 * 2 + byte];
            for (int pixel = 0; pixel < 4; ++pixel) {
                // The leftmost pixel sits in the top two bits, so the shifts run 6, 4, 2, 0.
                const int value = (b >> (6 - 2 * pixel)) & 3;
                EXPECT_TRUE(value == 0 || value == 2);
                any |= value != 0;
            }
        }
    }
    EXPECT_TRUE(any);
}

TEST_F(TextTest, EraseBlanksExactlyThePrintedCells) {
    // Cells (7,3) (7,4); CR LF to (8,0) (8,1); LF LF to (10,2), with a space at (10,3).
    const TextRecord record{3, 7, 3, "AB\r\nCD\n\nE F"};
    struct Cell {
        int row, column;
    };
    constexpr Cell kWritten[] = {{7, 3}, {7, 4}, {8, 0}, {8, 1}, {10, 2}, {10, 3}, {10, 4}};

    print_text(record);
    // LF keeps the column, so the text ends at (10,5). Erasing has to leave the cursor there just
    // as printing does.
    const pc::BiosCursor after_print = pc::bios_cursor();
    for (auto c : kWritten) {
        if (c.row == 10 && c.column == 3) continue;  // the space
        EXPECT_TRUE(cell_drawn(c.row, c.column)) << c.row << "," << c.column;
    }

    // Paint the whole screen, then erase: the written cells go to 0 and nothing else changes.
    for (uint16_t offset = 0; offset < 16384; ++offset) machine::video_write(offset, 0xAA);
    erase_text(record);
    for (auto c : kWritten) EXPECT_TRUE(cell_is(c.row, c.column, 0)) << c.row << "," << c.column;
    int untouched_cells = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 40; ++column) untouched_cells += cell_is(row, column, 0xAA);
    }
    // Of 1000 cells, 7 are erased, the space among them, and 993 keep the fill. One cell erased
    // too many or too few changes the sum.
    EXPECT_EQ(untouched_cells, 25 * 40 - 7);
    EXPECT_EQ(pc::bios_cursor().row, after_print.row);
    EXPECT_EQ(pc::bios_cursor().column, after_print.column);
}

// The colour select register: background in bits 0-3, intensity bit 4, palette bit 5.
uint8_t background() {
    return pc::cga_colour_select() & 0x0F;
}
bool intensity() {
    return (pc::cga_colour_select() & 0x10) != 0;
}
int palette() {
    return (pc::cga_colour_select() >> 5) & 1;
}

TEST_F(TextTest, ColourSchemesOnAColourMonitor) {
    run_variables.colour_monitor = 1;
    machine::int10_set_mode(4);
    struct Case {
        uint8_t n;
        uint8_t background;
        int palette;
    };
    // Odd numbers give background 1 with palette 0, even ones background 0 with palette 1. Their
    // order alternates, so a call that did nothing would leave the previous case's colours and
    // fail.
    constexpr Case kSchemes[] = {{1, 1, 0}, {2, 0, 1}, {3, 1, 0}, {0, 0, 1}, {255, 1, 0}};
    for (auto c : kSchemes) {
        set_colour_scheme(c.n);
        EXPECT_EQ(background(), c.background) << int(c.n);
        EXPECT_EQ(palette(), c.palette) << int(c.n);
        EXPECT_FALSE(intensity()) << int(c.n);
    }
}

TEST_F(TextTest, BackgroundIsTakenModulo16) {
    run_variables.colour_monitor = 1;
    machine::int10_set_mode(4);
    set_background(21);
    EXPECT_EQ(background(), 5);
    EXPECT_FALSE(intensity());  // 21 has bit 4 set; the modulo keeps it from the register
    // Only the lowest bit counts in these two calls: 3 selects palette 1 and 2 selects palette 0.
    select_palette(3);
    EXPECT_EQ(palette(), 1);
    select_palette(2);
    EXPECT_EQ(palette(), 0);
}

TEST_F(TextTest, BackgroundChangesDuringVerticalRetrace) {
    run_variables.colour_monitor = 1;
    machine::int10_set_mode(4);
    for (int i = 0; i < 5; ++i) {
        // The growing step starts each call at a different point of the frame, so a pass does not
        // hang on one lucky moment.
        pc::advance(7'777u * (i + 1));  // land anywhere in the frame
        set_background(static_cast<uint8_t>(i + 1));
        // Bit 3 of the CGA status port is set during vertical retrace. It is read straight after
        // the call, while the retrace that the change waited for is still on.
        EXPECT_NE(machine::in(0x3DA) & 0x08, 0) << i;
    }
}

TEST_F(TextTest, NoColourChangeOnTheOtherMonitor) {
    run_variables.colour_monitor = 0;
    machine::int10_set_mode(5);
    const uint8_t before = pc::cga_colour_select();
    // The cycle count shows more than the register can: a call that waited for retrace and then
    // wrote nothing would still be noticed.
    const uint64_t cycles_before = pc::now_cycles();
    set_colour_scheme(1);
    set_colour_scheme(2);
    set_background(9);
    select_palette(0);
    EXPECT_EQ(pc::cga_colour_select(), before);
    EXPECT_EQ(pc::now_cycles(), cycles_before);  // no wait for retrace either
}

}  // namespace

}  // namespace game
