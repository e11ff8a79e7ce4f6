// Placeholder: the module's owner replaces this file whole.
#include "game/display/text.hpp"

void print_text(const TextRecord&) {}
void erase_text(const TextRecord&) {}
void set_background(uint8_t) {}
void select_palette(uint8_t) {}
void set_colour_scheme(uint8_t) {}
