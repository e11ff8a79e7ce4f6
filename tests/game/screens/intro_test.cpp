#include "game/screens/intro.hpp"

#include "display/screen.hpp"
#include "game/assets/intro_art.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/random.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

// Quiet, so that the wipe tune's waits pass at once and the intro's parts can run alone.
class IntroTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_up_machine();
        game_state.toggled_controls = CTL_QUIET;
        run_variables.random_state = 1;
    }
};

int non_zero_bytes(unsigned row, unsigned first_column, unsigned last_column) {
    int count = 0;
    for (unsigned c = first_column; c <= last_column; ++c) count += screen(row, c) != 0;
    return count;
}

TEST_F(IntroTest, TheBlockIsCutIntoAFrameWithABarOverTheSecondName) {
    recolour_area(RECT_INTRO_BLOCK, at(0, 13), 0, 3);
    for (unsigned row : {0u, 41u}) {
        EXPECT_EQ(screen(row, 12), 0) << row;
        EXPECT_EQ(screen(row, 13), 0xFF) << row;
        EXPECT_EQ(screen(row, 66), 0xFF) << row;
        EXPECT_EQ(screen(row, 67), 0) << row;
    }
    EXPECT_EQ(screen(42, 40), 0);
    show_maker_names();
    struct Case {
        unsigned row, column;
        uint8_t byte;
    };
    constexpr Case kFrame[] = {
        {0, 40, 0xFF},  {3, 40, 0xFF},  {40, 40, 0xFF},
        {41, 40, 0xFF},  // top and bottom (the second name covers 38..39)
        {20, 13, 0xFF}, {20, 14, 0xFF}, {20, 65, 0xFF},
        {20, 66, 0xFF},                               // the sides
        {4, 15, 0},     {37, 64, 0},                  // the cleared inside
        {20, 16, 0xFF}, {35, 63, 0xFF},               // the bar's corners
        {20, 15, 0},    {20, 64, 0},    {19, 30, 0},  // just outside the bar
    };
    for (auto c : kFrame) EXPECT_EQ(screen(c.row, c.column), c.byte) << c.row << "," << c.column;
    // The first name's letters stand on text row 1, inside the frame above the bar.
    EXPECT_GT(non_zero_bytes(10, 20, 63), 0);
    // The second name's upper half is cut out of the bar, its lower half shows below it.
    int cut = 0;
    for (unsigned c = 24; c < 64; ++c) cut += screen(33, c) != 0xFF;
    EXPECT_GT(cut, 0);
    EXPECT_GT(non_zero_bytes(37, 24, 63), 0);
}

TEST_F(IntroTest, GlyphsShowInColourOneWithAColourTwoShadowOnTheirLeft) {
    draw_title_glyphs();
    // The first glyph of the first row at (70, 24): its column 24 is what stays of the
    // recoloured copy, so only colours 0 and 2 can be there; columns 25..28 hold colours 0 and 1.
    bool shadow = false;
    for (unsigned row = 70; row < 105; ++row) {
        const uint8_t left = screen(row, 24);
        for (int p = 0; p < 4; ++p) {
            const int pixel = (left >> (6 - 2 * p)) & 3;
            EXPECT_TRUE(pixel == 0 || pixel == 2) << row;
            shadow |= pixel == 2;
        }
        for (unsigned c = 25; c <= 28; ++c) {
            for (int p = 0; p < 4; ++p) EXPECT_LE((screen(row, c) >> (6 - 2 * p)) & 3, 1);
        }
    }
    EXPECT_TRUE(shadow);
    // Rows span scan lines 70..104 and 120..154; the last glyph of the second row ends at 66.
    EXPECT_EQ(non_zero_bytes(69, 0, 79), 0);
    EXPECT_EQ(non_zero_bytes(105, 0, 79), 0);
    EXPECT_EQ(non_zero_bytes(119, 0, 79), 0);
    EXPECT_EQ(non_zero_bytes(155, 0, 79), 0);
    int second_row = 0;
    for (unsigned row = 120; row < 155; ++row) second_row += non_zero_bytes(row, 62, 66);
    EXPECT_GT(second_row, 0);
    for (unsigned row = 120; row < 155; ++row) EXPECT_EQ(non_zero_bytes(row, 67, 79), 0);
}

TEST_F(IntroTest, TheFiveBandsSlantToTheLowerLeftAndJoin) {
    draw_intro_bands();
    struct Band {
        unsigned top, left, rows;
    };
    constexpr Band kBands[] = {
        {156, 11, 12}, {162, 22, 10}, {168, 33, 8}, {174, 44, 6}, {180, 55, 4}};
    for (auto b : kBands) {
        for (unsigned j = 0; j < b.rows; ++j) {
            const unsigned row = b.top + j;
            const unsigned first = b.left - j;
            EXPECT_EQ(screen(row, first), 0xAA) << row;
            EXPECT_EQ(screen(row, first + 18), 0xAA) << row;
        }
    }
    EXPECT_EQ(screen(155, 11), 0);
    EXPECT_EQ(screen(167, 0), 0xAA);   // the ribbon reaches the left edge
    EXPECT_EQ(screen(180, 73), 0xAA);  // its rightmost byte
    EXPECT_EQ(screen(180, 74), 0);
    EXPECT_EQ(screen(184, 55), 0);
}

TEST_F(IntroTest, SparklesNeverLandOnOrJustLeftOfADrawnByte) {
    // A screen striped with drawn bytes in every other column of every line.
    for (uint16_t o = 0; o < 16384; o += 4) machine::video_write(o, 0x55);
    fill_sparkles(400);
    int entries = 0;
    for (const SparkleEntry* e = run_variables.sparkle_table; e->offset != 0; ++e) {
        EXPECT_NE(e->offset % 4, 0) << e->offset;  // not on a drawn byte
        EXPECT_NE(e->offset % 4, 3) << e->offset;  // not just left of one
        ++entries;
    }
    EXPECT_GT(entries, 0);
    EXPECT_LE(entries, 400);
}

TEST_F(IntroTest, SparkleMasksRotateFromTheThirdPixelAndTheTableHoldsAtMost400) {
    fill_sparkles(400);
    constexpr uint8_t kMasks[] = {0x0C, 0x30, 0xC0, 0x03};
    int n = 0;
    for (; run_variables.sparkle_table[n].offset != 0; ++n) {
        EXPECT_EQ(run_variables.sparkle_table[n].mask, kMasks[n % 4]) << n;
        const uint8_t byte = machine::video_read(run_variables.sparkle_table[n].offset);
        EXPECT_EQ(byte & ~run_variables.sparkle_table[n].mask, 0)
            << n;  // the other three pixels stay 0
    }
    EXPECT_LE(n, 400);
    EXPECT_GT(n, 300);  // an empty screen refuses only offsets 0 and repeats
    // Asked for more tries than the table holds, it still stops at 400 and its end mark.
    fill_sparkles(2000);
    n = 0;
    while (run_variables.sparkle_table[n].offset != 0) ++n;
    EXPECT_LE(n, 400);
}

TEST_F(IntroTest, ATryThatDrawsPixelZeroStillMakesAnEntryAndItsByteCanBeTakenAgain) {
    // The first seed whose first draw is accepted with pixel value 0 (mask 0x0C on an empty
    // screen): the entry is made, the byte stays 0.
    uint16_t seed = 1;
    for (;; ++seed) {
        run_variables.random_state = seed;
        const uint16_t r = random_word();
        if ((r & 0x3FFF) != 0 && (r & 0x0C) == 0) break;
    }
    run_variables.random_state = seed;
    const uint16_t r = random_word();
    clear_screen();
    run_variables.random_state = seed;
    fill_sparkles(1);
    EXPECT_EQ(run_variables.sparkle_table[0].offset, r & 0x3FFF);
    EXPECT_EQ(run_variables.sparkle_table[0].mask, 0x0C);
    EXPECT_EQ(machine::video_read(r & 0x3FFF), 0);
    EXPECT_EQ(run_variables.sparkle_table[1].offset, 0);

    // Such a byte may be picked again by a later try, with another mask: two entries share it,
    // and each twinkle of one clears the other's pixel.
    int first = -1, second = -1;
    for (seed = 1; seed < 200 && second < 0; ++seed) {
        clear_screen();
        run_variables.random_state = seed;
        fill_sparkles(400);
        for (int j = 0; run_variables.sparkle_table[j].offset != 0 && second < 0; ++j) {
            for (int i = 0; i < j; ++i) {
                if (run_variables.sparkle_table[i].offset ==
                        run_variables.sparkle_table[j].offset &&
                    run_variables.sparkle_table[i].mask != run_variables.sparkle_table[j].mask) {
                    first = i;
                    second = j;
                    break;
                }
            }
        }
    }
    ASSERT_GE(second, 0);
    const uint16_t shared = run_variables.sparkle_table[first].offset;
    for (int k : {first, second, first}) {
        machine::video_write(shared, 0xFF);
        twinkle_step(static_cast<uint16_t>(k));
        EXPECT_EQ(machine::video_read(shared) & ~run_variables.sparkle_table[k].mask, 0) << k;
    }
}

TEST_F(IntroTest, TwinkleWalksTheTableAndWrapsAtItsEnd) {
    run_variables.sparkle_table[0] = {100, 0x30};
    run_variables.sparkle_table[1] = {200, 0x03};
    run_variables.sparkle_table[2] = {0, 0};
    machine::video_write(100, 0xFF);
    EXPECT_EQ(twinkle_step(0), 1);
    EXPECT_EQ(machine::video_read(100) & ~0x30, 0);
    EXPECT_EQ(twinkle_step(1), 2);
    const uint16_t before = run_variables.random_state;
    EXPECT_EQ(twinkle_step(2), 0);  // the end mark: back to the start, nothing drawn or drawn
    EXPECT_EQ(run_variables.random_state, before);

    run_variables.sparkle_table[0] = {0, 0};  // an empty table only ever moves the cursor back
    EXPECT_EQ(twinkle_step(0), 0);
}

TEST_F(IntroTest, AKeyEndsTheTwinkleAndIsUsedUp) {
    clear_screen();
    pc::key_press({0x39, false});
    pc::advance_to_next_tick();
    pc::key_release({0x39, false});
    pc::advance_to_next_tick();
    const uint64_t start = pc::now_cycles();
    show_intro();
    // Quiet: the bands pass at once, so the key ends the intro at its first twinkle step.
    EXPECT_LT(pc::now_cycles() - start, 100'000u);
    EXPECT_FALSE(poll_key());
}

TEST_F(IntroTest, TheCornerImageKeepsColourThreeOnlyWithoutColour) {
    for (uint8_t colour : {0, 1}) {
        clear_screen();
        run_variables.colour_monitor = colour;
        pc::key_press({0x39, false});
        pc::advance_to_next_tick();
        show_intro();
        bool colour1 = false, colour3 = false;
        for (unsigned row = 172; row < 197; ++row) {
            for (unsigned c = 74; c < 80; ++c) {
                for (int p = 0; p < 4; ++p) {
                    const int pixel = (screen(row, c) >> (6 - 2 * p)) & 3;
                    colour1 |= pixel == 1;
                    colour3 |= pixel == 3;
                }
            }
        }
        EXPECT_EQ(colour1, colour == 1);
        EXPECT_EQ(colour3, colour == 0);
        pc::key_release({0x39, false});
        pc::advance_to_next_tick();
        flush_keys();
    }
}

}  // namespace

}  // namespace game
