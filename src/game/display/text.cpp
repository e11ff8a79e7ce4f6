// Text records through the BIOS teletype, and the background and palette of a colour monitor.
#include "game/display/text.hpp"

#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t CGA_STATUS_PORT = 0x3DA;
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;

enum class TextMode { print, erase };

void put_text(const TextRecord& record, TextMode mode) {
    machine::int10_set_cursor(record.row, record.column);
    for (const char* c = record.characters; *c != 0; ++c) {
        uint8_t character = static_cast<uint8_t>(*c);
        // Erasing keeps space, CR and LF, so the layout and the final cursor stay the same.
        if (mode == TextMode::erase && character > ' ') character = ' ';
        machine::int10_teletype(character, record.colour);
    }
}

}  // namespace

void print_text(const TextRecord& record) {
    put_text(record, TextMode::print);
}

void erase_text(const TextRecord& record) {
    put_text(record, TextMode::erase);
}

void set_background(uint8_t colour) {
    if (run_variables.colour_monitor == 0) return;
    // Change the colour only during vertical retrace, so no frame shows it half-way.
    while ((machine::in(CGA_STATUS_PORT)&STATUS_VERTICAL_RETRACE) == 0) {
    }
    machine::int10_set_background(colour % 16);
}

void select_palette(uint8_t palette) {
    if (run_variables.colour_monitor == 0) return;
    machine::int10_select_palette(palette % 2);
}

void set_colour_scheme(uint8_t n) {
    set_background(n % 2);
    select_palette(static_cast<uint8_t>(1 - n % 2));
}

}  // namespace game
