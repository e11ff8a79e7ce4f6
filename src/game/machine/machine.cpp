// Placeholder: the module's owner replaces this file whole.
#include "game/machine/machine.hpp"

namespace machine {
void disable_interrupts() {}
void enable_interrupts() {}
Handler get_vector(uint8_t) {
    return nullptr;
}
void set_vector(uint8_t, Handler) {}
void wait_for_interrupt() {}
void play_pass() {}
void empty_loop(uint32_t) {}
uint8_t in(uint16_t) {
    return 0;
}
void out(uint16_t, uint8_t) {}
uint8_t& video(uint16_t) {
    static uint8_t b;
    return b;
}
uint16_t video_word(uint16_t) {
    return 0;
}
void int10_set_mode(uint8_t) {}
void int10_set_cursor(uint8_t, uint8_t) {}
void int10_teletype(uint8_t, uint8_t) {}
void int10_set_background(uint8_t) {}
void int10_select_palette(uint8_t) {}
bool int16_key_waiting(uint16_t&) {
    return false;
}
uint16_t int16_read_key() {
    return 0;
}
void int19_restart() {
    throw 0;
}
}  // namespace machine
