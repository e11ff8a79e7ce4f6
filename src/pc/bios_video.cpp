#include "pc/bios_video.hpp"

#include <cstring>

#include "pc/cga.hpp"
#include "pc/clock.hpp"
#include "pc/cpu.hpp"
#include "pc/font.hpp"
#include "pc/ports.hpp"

namespace pc::bios {

namespace {

// Register values a mode set leaves.
constexpr uint8_t MODE_CONTROL_COLOUR_320 = 0x2A;  // graphics, display on, colour burst on
constexpr uint8_t MODE_CONTROL_GREY_320 = 0x2E;    // the same, colour burst off
constexpr uint8_t MODE_CONTROL_TEXT_80 = 0x29;
constexpr uint8_t COLOUR_SELECT_AFTER_MODE_SET = 0x30;  // palette 1, intensity, black
constexpr uint8_t BACKGROUND_BITS = 0x1F;               // background colour and intensity
constexpr uint8_t PALETTE_BIT = 0x20;

// The interleaved buffer: even scan lines from offset 0, odd ones from 0x2000, 80 bytes a line.
constexpr uint16_t ODD_BANK = VIDEO_ODD_BANK;
constexpr uint16_t LINE_BYTES = VIDEO_BYTES_PER_LINE;
constexpr uint16_t BANK_BYTES = 8000;                     // 100 lines
constexpr uint16_t TEXT_ROW_BANK_BYTES = 4 * LINE_BYTES;  // a text row's 4 lines in one bank
constexpr uint8_t CELL_BYTES = 2;                         // 8 pixels of 2 bits
constexpr uint8_t XOR_COLOUR = 0x80;                      // BL bit 7: the glyph is XORed on

constexpr uint8_t BELL = 7;
constexpr uint8_t BACKSPACE = 8;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t LAST_ROW = TEXT_ROWS - 1;

uint8_t mode = MODE_TEXT_80;
uint8_t row = 0;
uint8_t column = 0;
uint8_t colour_select_copy = COLOUR_SELECT_AFTER_MODE_SET;  // the register cannot be read back

// One glyph row as two bytes of four 2-bit pixels, every set pixel in `colour`.
uint16_t spread(uint8_t bits, uint8_t colour) {
    uint16_t pixels = 0;
    for (int bit = 7; bit >= 0; --bit) {
        pixels = static_cast<uint16_t>(pixels << 2 | (((bits >> bit) & 1) ? colour : 0));
    }
    return pixels;
}

void draw_character(uint8_t character, uint8_t colour) {
    const font::Glyph& glyph = font::glyph(character);
    // Columns of 40 and above are computed the same way: they land lower on the screen.
    const uint16_t top = static_cast<uint16_t>(row * TEXT_ROW_BANK_BYTES + column * CELL_BYTES);
    for (int line = 0; line < font::GLYPH_ROWS; ++line) {
        const uint16_t offset =
            static_cast<uint16_t>(top + (line / 2) * LINE_BYTES + (line % 2 ? ODD_BANK : 0));
        const uint16_t pixels = spread(glyph[line], colour & 3);
        const auto next = static_cast<uint16_t>(offset + 1);
        auto left = static_cast<uint8_t>(pixels >> 8);
        auto right = static_cast<uint8_t>(pixels);
        if (colour & XOR_COLOUR) {
            left ^= cga::read_byte(offset);
            right ^= cga::read_byte(next);
        }
        cga::write_byte(offset, left);
        cga::write_byte(next, right);
    }
}

void scroll_up() {
    uint8_t* video = cga::memory();
    for (uint16_t bank : {uint16_t{0}, ODD_BANK}) {
        std::memmove(video + bank, video + bank + TEXT_ROW_BANK_BYTES,
                     BANK_BYTES - TEXT_ROW_BANK_BYTES);
        std::memset(video + bank + BANK_BYTES - TEXT_ROW_BANK_BYTES, 0, TEXT_ROW_BANK_BYTES);
    }
    cga::touch();
}

void next_row() {
    if (row == LAST_ROW) {
        scroll_up();
    } else {
        ++row;
    }
}

// Mended fault: a service's cost was spent with interrupts as the caller had them, so a mode set
// called with interrupts off (4.6 ticks of work) lost all but one of its ticks. The BIOS works
// with interrupts enabled.
void spend_in_bios(uint64_t base_cycles) {
    cpu::BiosInterrupts interrupts;
    cpu::spend(base_cycles);
}

void write_colour_select(uint8_t value) {
    colour_select_copy = value;
    ports::out(cga::COLOUR_SELECT_PORT, value);
}

}  // namespace

void video_reset() {
    mode = MODE_TEXT_80;
    row = 0;
    column = 0;
    colour_select_copy = COLOUR_SELECT_AFTER_MODE_SET;
    ports::out(cga::MODE_CONTROL_PORT, MODE_CONTROL_TEXT_80);
    ports::out(cga::COLOUR_SELECT_PORT, colour_select_copy);
}

void set_mode(uint8_t new_mode) {
    if (new_mode == MODE_COLOUR_320 || new_mode == MODE_GREY_320) {
        mode = new_mode;
        row = 0;
        column = 0;
        std::memset(cga::memory(), 0, cga::MEMORY_BYTES);
        ports::out(cga::MODE_CONTROL_PORT,
                   new_mode == MODE_COLOUR_320 ? MODE_CONTROL_COLOUR_320 : MODE_CONTROL_GREY_320);
        write_colour_select(COLOUR_SELECT_AFTER_MODE_SET);
    }
    spend_in_bios(clock::set_mode_cost_cycles);
}

void set_cursor(uint8_t new_row, uint8_t new_column) {
    row = new_row;
    column = new_column;
    spend_in_bios(clock::set_cursor_cost_cycles);
}

void teletype(uint8_t character, uint8_t colour) {
    switch (character) {
        case BELL:
            break;  // a real BIOS beeps; ours stays silent, the speaker is the game's
        case BACKSPACE:
            if (column > 0) --column;  // never back onto the row above; nothing is erased
            break;
        case LINE_FEED:
            next_row();
            break;
        case CARRIAGE_RETURN:
            column = 0;
            break;
        default:
            draw_character(character, colour);
            if (++column == TEXT_COLUMNS) {  // exactly 40: a cursor placed beyond never wraps
                column = 0;
                next_row();
            }
            break;
    }
    spend_in_bios(clock::teletype_cost_cycles);
}

void set_background(uint8_t colour) {
    write_colour_select(
        static_cast<uint8_t>((colour_select_copy & ~BACKGROUND_BITS) | (colour & BACKGROUND_BITS)));
    spend_in_bios(clock::set_colour_cost_cycles);
}

void select_palette(uint8_t value) {
    write_colour_select(static_cast<uint8_t>((colour_select_copy & ~PALETTE_BIT) |
                                             ((value & 1) ? PALETTE_BIT : 0)));
    spend_in_bios(clock::set_colour_cost_cycles);
}

uint8_t video_mode() {
    return mode;
}

uint8_t cursor_row() {
    return row;
}

uint8_t cursor_column() {
    return column;
}

}  // namespace pc::bios
