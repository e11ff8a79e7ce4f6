#pragma once
// The BIOS video service, interrupt 10h, for the CGA's 320 x 200 four-colour modes 4 and 5:
// set the mode, place the cursor, write characters as a teletype in our own 8 x 8 font, and set
// the background and palette.
#include <cstdint>

namespace pc::bios {

constexpr uint8_t MODE_COLOUR_320 = 4;  // 320 x 200, four colours
constexpr uint8_t MODE_GREY_320 = 5;    // the same with the colour burst off
constexpr uint8_t MODE_TEXT_80 = 3;     // what the machine boots in

constexpr uint8_t TEXT_COLUMNS = 40;
constexpr uint8_t TEXT_ROWS = 25;

void video_reset();           // power-on: the boot text mode, cursor home
void set_mode(uint8_t mode);  // AH=00h: only 4 and 5 are known; other modes are ignored
void set_cursor(uint8_t row, uint8_t column);      // AH=02h, page 0
void teletype(uint8_t character, uint8_t colour);  // AH=0Eh
void set_background(uint8_t colour);               // AH=0Bh BH=00h: background and intensity
void select_palette(uint8_t value);  // AH=0Bh BH=01h: the lowest bit picks the palette

uint8_t video_mode();
uint8_t cursor_row();
uint8_t cursor_column();

}  // namespace pc::bios
