#pragma once
// Text records printed through the BIOS teletype, and the colour state.
#include <cstdint>

namespace game {

struct TextRecord {
    uint8_t colour;          // foreground pixel value 1..3
    uint8_t row;             // BIOS text row
    uint8_t column;          // BIOS text column; 40 and above land on lower scan-line pairs
    const char* characters;  // printable ASCII, CR and LF, ended by 0
};

void print_text(const TextRecord& record);
void erase_text(const TextRecord& record);  // blanks exactly the cells print_text wrote
void set_background(uint8_t colour);        // colour monitor only, at the next retrace
void select_palette(uint8_t palette);       // colour monitor only
void set_colour_scheme(uint8_t n);          // even n: black and palette 1; odd: blue and palette 0

}  // namespace game
