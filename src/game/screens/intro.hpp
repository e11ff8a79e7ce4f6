#pragma once
// The intro: the maker's block, the title glyphs, the bands, the sparkle field and its twinkle.
#include <cstdint>

// Its pictures, rectangles and texts are in game/assets/intro_art.hpp.

struct SparkleEntry {
    uint16_t offset;  // 0 marks the end of the table
    uint8_t mask;     // which of the byte's four pixels
};
constexpr uint16_t SPARKLE_TABLE_ENTRIES = 401;  // at most 400 sparkles and the end mark
extern SparkleEntry sparkle_table[SPARKLE_TABLE_ENTRIES];
extern uint16_t twinkle_cursor;  // the entry the next twinkle step takes

void show_intro();  // returns when a key was taken or the twinkle has run its course

// The intro's parts, in the order show_intro uses them.
void draw_title_glyphs();
void draw_intro_bands();
void fill_sparkles(uint16_t tries);
void show_maker_names();
uint16_t twinkle_step(uint16_t cursor);  // returns the cursor's next entry
