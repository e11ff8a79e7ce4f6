// Placeholder: the module's owner replaces this file whole.
#include "game/machine/keyboard.hpp"

void keyboard_handler() {}
bool poll_key(uint16_t*) {
    return false;
}
void flush_keys() {}
uint16_t wait_key() {
    return 0;
}
