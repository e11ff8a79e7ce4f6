// The BIOS video service: mode set, cursor, teletype in 320 x 200, colours.
#include "pc/bios_video.hpp"

#include "pc/cga.hpp"
#include "pc/font.hpp"
#include "pc_fixture.hpp"

namespace {

// Starts each test in mode 5 with a cleared buffer. A text row takes 320 bytes in each bank, four
// lines of 80, and a column takes two bytes, so the cell at row r, column c starts at r * 320 + c
// * 2.
class BiosVideoTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        // The base set-up must run first, since the mode set works on the machine it prepares.
        pc::bios::set_mode(pc::bios::MODE_GREY_320);
    }
    // The mask keeps the offset inside the 16 KB buffer.
    static uint8_t at(uint16_t offset) { return pc::video_memory()[offset & 0x3FFF]; }
    // The two bytes of glyph line `line` of `character` in `colour`.
    static uint16_t expected_line(uint8_t character, int line, uint8_t colour) {
        const uint8_t bits = pc::font::glyph(character)[line];
        uint16_t pixels = 0;
        // Widens each glyph bit to a two-bit pixel, leftmost first: bits 0x30 in colour 2 give
        // 0x0A00. The colour must be 0 to 3, as a larger one would spill into the pixel beside it.
        for (int bit = 7; bit >= 0; --bit)
            pixels = uint16_t(pixels << 2 | ((bits >> bit) & 1 ? colour : 0));
        return pixels;
    }
    // Checks the 8 x 8 cell whose top line starts at even-bank offset `top`.
    static void expect_cell(uint16_t top, uint8_t character, uint8_t colour) {
        for (int line = 0; line < 8; ++line) {
            const uint16_t offset = uint16_t(top + (line / 2) * 80 + (line % 2 ? 0x2000 : 0));
            // The lower address holds the left four pixels, so it becomes the high byte.
            const uint16_t got = uint16_t(at(offset) << 8 | at(offset + 1));
            EXPECT_EQ(got, expected_line(character, line, colour))
                << "char " << character << " line " << line << " offset " << offset;
        }
    }
    static void print(const char* text, uint8_t colour) {
        for (; *text; ++text) pc::bios::teletype(uint8_t(*text), colour);
    }
    static pc::BiosCursor cursor() { return pc::bios_cursor(); }
};

}  // namespace

TEST_F(BiosVideoTest, SetModeClearsTheBufferAndSetsTheRegisters) {
    struct Case {
        uint8_t mode;
        uint8_t mode_control;
    };
    constexpr Case kCases[] = {{4, 0x2A}, {5, 0x2E}};
    for (auto c : kCases) {
        // Buffer, cursor and background are all changed first, so the zeros and the 0x30 below can
        // only come from the mode set.
        pc::cga::write_byte(0x1234, 0x55);
        pc::bios::set_cursor(7, 9);
        pc::bios::set_background(1);
        pc::bios::set_mode(c.mode);
        EXPECT_EQ(at(0x1234), 0);
        EXPECT_EQ(pc::cga_mode_control(), c.mode_control);
        EXPECT_EQ(pc::cga_colour_select(), 0x30);
        EXPECT_EQ(pc::bios_video_mode(), c.mode);
        EXPECT_EQ(cursor().row, 0);
        EXPECT_EQ(cursor().column, 0);
    }
}

TEST_F(BiosVideoTest, TeletypeDrawsTheGlyphInBothBanksInItsColour) {
    pc::cga::write_byte(3 * 320 + 5 * 2, 0xFF);  // what lay in the cell goes
    pc::bios::set_cursor(3, 5);
    pc::bios::teletype('A', 2);
    expect_cell(3 * 320 + 5 * 2, 'A', 2);
    EXPECT_EQ(at(3 * 320 + 5 * 2), 0x0A);  // "..##" in colour 2: 00 00 10 10
    // Each glyph moves the cursor on by one, which is why the next two need no set_cursor.
    EXPECT_EQ(cursor().column, 6);
    pc::bios::teletype('g', 3);
    expect_cell(3 * 320 + 6 * 2, 'g', 3);
    pc::bios::teletype(' ', 1);
    expect_cell(3 * 320 + 7 * 2, ' ', 1);
}

TEST_F(BiosVideoTest, ColourBit7XorsTheGlyphOn) {
    pc::bios::set_cursor(0, 0);
    pc::bios::teletype('H', 0x83);
    expect_cell(0, 'H', 3);
    // Back to the same cell, since the first glyph moved the cursor on. Colour 3 XORed with 3
    // gives 0, which leaves a blank.
    pc::bios::set_cursor(0, 0);
    pc::bios::teletype('H', 0x83);  // twice: gone again
    expect_cell(0, ' ', 3);
}

TEST_F(BiosVideoTest, ColumnsOfFortyAndAboveAreComputedTheSameWay) {
    pc::bios::set_cursor(1, 77);  // the initials' place: row 1, column 77
    print("QVZ", 3);
    // 320 + 77 * 2 = 474, which is 74 bytes into the bank's sixth line: on screen the text starts
    // at column 37, two scan lines below the top of row 1.
    expect_cell(474, 'Q', 3);
    expect_cell(476, 'V', 3);
    expect_cell(478, 'Z', 3);
    EXPECT_EQ(cursor().row, 1);
    EXPECT_EQ(cursor().column, 80);  // no wrap: the column never became exactly 40
}

TEST_F(BiosVideoTest, WrapsWhenTheColumnBecomesExactlyForty) {
    pc::bios::set_cursor(2, 0);
    // The fortieth glyph is drawn in column 39; only then does the column reach 40 and become 0 on
    // the next row.
    for (int i = 0; i < 40; ++i) pc::bios::teletype('x', 1);
    EXPECT_EQ(cursor().row, 3);
    EXPECT_EQ(cursor().column, 0);
    // The return keeps column 0 and each line feed adds a row, from 3 to 5.
    print("\r\n\n", 1);
    EXPECT_EQ(cursor().row, 5);
    pc::bios::teletype('y', 1);
    expect_cell(5 * 320, 'y', 1);
}

TEST_F(BiosVideoTest, CarriageReturnLineFeedBackspaceAndBell) {
    struct Case {
        uint8_t row, column;
        uint8_t character;
        uint8_t row_after, column_after;
    };
    constexpr Case kCases[] = {
        {4, 10, '\r', 4, 0}, {4, 10, '\n', 5, 10}, {4, 10, '\b', 4, 9},
        {4, 0, '\b', 4, 0},  {4, 10, 7, 4, 10},
    };
    for (auto c : kCases) {
        // A fresh mode set clears the buffer for each case, so any byte that is not zero was drawn
        // by this character.
        pc::bios::set_mode(5);
        pc::bios::set_cursor(c.row, c.column);
        pc::bios::teletype(c.character, 3);
        EXPECT_EQ(cursor().row, c.row_after) << int(c.character);
        EXPECT_EQ(cursor().column, c.column_after) << int(c.character);
        for (int i = 0; i < 16384; ++i) ASSERT_EQ(at(i), 0) << int(c.character);  // draws nothing
    }
}

TEST_F(BiosVideoTest, LineFeedOnRow24ScrollsUpOneTextRow) {
    pc::bios::set_cursor(1, 0);
    pc::bios::teletype('M', 2);
    pc::bios::set_cursor(24, 3);
    pc::bios::teletype('W', 1);
    // The 25 rows fill bytes 0 to 7999 of a bank. A scroll moves them up by 320, so this byte is
    // looked for at 7679 and its old place must be zero.
    pc::cga::write_byte(7999, 0x77);  // last byte of row 24's even lines
    pc::cga::write_byte(8000, 0x99);  // the undisplayed end of the bank stays
    pc::bios::set_cursor(24, 4);
    pc::bios::teletype('\n', 1);
    EXPECT_EQ(cursor().row, 24);
    expect_cell(0 * 320, 'M', 2);
    expect_cell(23 * 320 + 3 * 2, 'W', 1);
    expect_cell(24 * 320 + 3 * 2, ' ', 1);
    EXPECT_EQ(at(7999), 0);
    EXPECT_EQ(at(7679), 0x77);
    EXPECT_EQ(at(8000), 0x99);
    // A wrap on row 24 scrolls too.
    pc::bios::set_cursor(24, 39);
    // The glyph is drawn on row 24 before the wrap scrolls it, so it ends up on row 23.
    pc::bios::teletype('Z', 3);
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().column, 0);
    expect_cell(23 * 320 + 39 * 2, 'Z', 3);
}

TEST_F(BiosVideoTest, BackgroundAndPaletteRules) {
    struct Step {
        bool palette;  // false: set background
        uint8_t value;
        uint8_t colour_select;
    };
    constexpr Step kSteps[] = {
        {false, 1, 0x21},   // blue, intensity cleared, palette 1 kept
        {true, 2, 0x01},    // only bit 0 counts: palette 0
        {false, 21, 0x15},  // 21 = 0x15: colour 5 with the intensity bit
        {true, 3, 0x35},    // palette 1
        {false, 0, 0x20},
    };
    // The steps build on each other, starting from 0x30. The background replaces the low five bits
    // and keeps bit 5, while the palette changes bit 5 alone: 0x15 with palette 3 becomes 0x35.
    for (auto s : kSteps) {
        if (s.palette) {
            pc::bios::select_palette(s.value);
        } else {
            pc::bios::set_background(s.value);
        }
        EXPECT_EQ(pc::cga_colour_select(), s.colour_select) << int(s.value);
    }
}

TEST_F(BiosVideoTest, OtherModesAreIgnored) {
    pc::bios::set_cursor(3, 3);
    pc::bios::set_mode(3);
    EXPECT_EQ(pc::bios_video_mode(), 5);
    // A mode set that took effect would have put the cursor back to row 0.
    EXPECT_EQ(cursor().row, 3);
}
