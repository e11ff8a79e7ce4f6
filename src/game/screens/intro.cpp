/*
 * Builds the intro picture in video memory, then animates its sparkles until a key arrives or the
 * step limit runs out. show_intro draws the block, glyphs, bands and corner before fill_sparkles,
 * because a sparkle is placed only where memory is still blank. The placed sparkles are listed in
 * run_variables.sparkle_table, which twinkle_step then walks in a loop, one entry a call, with the
 * cursor that show_intro hands it.
 */
#include "game/screens/intro.hpp"

#include <cstdint>

#include "game/assets/intro_art.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/text.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/random.hpp"
#include "game/machine/sound.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint32_t TWINKLE_STEPS = 65'536;
constexpr uint8_t TWINKLE_DELAY = 170;
constexpr uint16_t SPARKLE_TRIES = 400;

constexpr ScreenOffset GLYPH_ROW_1 = position_to_offset(70, 24);
constexpr uint8_t GLYPH_ROW_1_SPACING = 7;
constexpr ScreenOffset GLYPH_ROW_2 = position_to_offset(120, 14);
constexpr uint8_t GLYPH_ROW_2_SPACING = 6;

constexpr uint8_t BAND_FILL = 0xAA;  // colour 2 in every pixel
constexpr uint8_t BANDS = 5;
constexpr uint8_t BAND_WIDTH = 19;
constexpr uint8_t BAND_DROP = 6;

}  // namespace

void draw_title_glyphs() {
    ScreenOffset place = GLYPH_ROW_1;
    for (uint8_t i = 0; TITLE_GLYPH_LIST[i] != nullptr; ++i) {
        if (i == TITLE_FIRST_ROW_GLYPHS) place = GLYPH_ROW_2;
        const Sprite* glyph = TITLE_GLYPH_LIST[i];
        // The recoloured first copy survives only in its leftmost byte column, under the second:
        // the glyph's own left edge, seen as a colour-2 shadow.
        draw_sprite(glyph, place);
        recolour_area(glyph, place, 1, 2);
        draw_sprite(glyph, place + 1);
        place += i < TITLE_FIRST_ROW_GLYPHS ? GLYPH_ROW_1_SPACING : GLYPH_ROW_2_SPACING;
    }
}

void draw_intro_bands() {
    ScreenOffset top_left = position_to_offset(156, 11);
    int8_t height = 12;
    for (uint8_t band = 0; band < BANDS && height > 0; ++band) {
        ScreenOffset line = top_left;
        for (int8_t j = 0; j < height; ++j) {
            // Subtracting j starts each scan line one byte further left, so the band leans.
            for (uint8_t k = 0; k < BAND_WIDTH; ++k) machine::video_write(line - j + k, BAND_FILL);
            line = next_scan_line(line);
        }
        play_tune_and_wait(TUNE_INTRO_WIPE);
        for (uint8_t k = 0; k < BAND_DROP; ++k) top_left = next_scan_line(top_left);
        // Six lines down, the old band has slid from column 11 to columns 5 to 23; the new one
        // starts at 11 + 19 - 6 - 2 = 22, overlapping its last two bytes.
        top_left += BAND_WIDTH - BAND_DROP - 2;
        height = static_cast<int8_t>(height - 2);
    }
}

void fill_sparkles(uint16_t tries) {
    uint8_t mask = 0x03;
    uint16_t entries = 0;
    for (uint16_t t = 0; t < tries && entries < SPARKLE_TRIES; ++t) {
        const uint16_t r = random_word();
        const uint16_t o = r & machine::VIDEO_OFFSET_MASK;
        // An entry with offset 0 would end the table early.
        if (o == 0) continue;
        // Never on a drawn byte or just left of one. The byte after the last is byte 0, as the
        // CGA's repeat gives it; wrapped here, so that no offset past the buffer is asked for.
        const auto next = static_cast<uint16_t>((o + 1) & machine::VIDEO_OFFSET_MASK);
        if (machine::video_read(o) != 0 || machine::video_read(next) != 0) continue;
        // The mask moves on only for a placed sparkle: 0x0C first, then 0x30, 0xC0, 0x03 and round
        // again.
        mask = static_cast<uint8_t>((mask << 2) | (mask >> 6));
        machine::video_write(o, static_cast<uint8_t>(r & mask));
        run_variables.sparkle_table[entries++] = {o, mask};
    }
    // Stopping at 400 sparkles keeps the last of the 401 entries free for this mark.
    run_variables.sparkle_table[entries] = {0, 0};
}

void show_maker_names() {
    erase_sprite(RECT_INTRO_INNER, position_to_offset(4, 15));
    print_text(maker_record_1);
    print_text(maker_record_2);
    recolour_area(RECT_INTRO_BAR, position_to_offset(20, 16), 0, 3);
    // This must come second: done first, its new 0 pixels would be turned to 3 along with the
    // ground.
    recolour_area(RECT_INTRO_BAR, position_to_offset(20, 16), 1, 0);
}

uint16_t twinkle_step(uint16_t cursor) {
    const SparkleEntry entry = run_variables.sparkle_table[cursor];
    // The end mark costs a step without drawing; an empty table keeps the cursor at 0.
    if (entry.offset == 0) return 0;
    const uint16_t r = random_word();
    const uint8_t byte = machine::video_read(entry.offset);
    // The mask drops carries into other pixels: 0x04 + 0x0B = 0x0F, and mask 0x0C leaves 0x0C.
    machine::video_write(entry.offset, static_cast<uint8_t>((byte + (r >> 8)) & entry.mask));
    return cursor + 1;
}

void show_intro() {
    recolour_area(RECT_INTRO_BLOCK, position_to_offset(0, 13), 0, 3);
    print_text(presents_record);
    draw_title_glyphs();
    draw_intro_bands();
    draw_sprite(SPR_INTRO_CORNER, position_to_offset(172, 74));
    if (run_variables.colour_monitor)
        recolour_area(SPR_INTRO_CORNER, position_to_offset(172, 74), 3, 1);
    fill_sparkles(SPARKLE_TRIES);
    show_maker_names();
    // A cursor left from an earlier intro could lie beyond the end mark of a shorter table.
    run_variables.twinkle_cursor = 0;
    for (uint32_t step = 0; step < TWINKLE_STEPS; ++step) {
        run_variables.twinkle_cursor = twinkle_step(run_variables.twinkle_cursor);
        machine::empty_loop(TWINKLE_DELAY);
        if (poll_key()) return;
    }
}

}  // namespace game
