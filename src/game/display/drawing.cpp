// Placeholder: the module's owner replaces this file whole.
#include "game/display/drawing.hpp"

uint8_t draw_sprite(const Sprite* s, ScreenOffset) {
    return s->width;
}
void erase_sprite(const Sprite*, ScreenOffset) {}
void recolour_area(const Sprite*, ScreenOffset, uint8_t, uint8_t) {}
MoveResult move_up(const Sprite*, ScreenOffset o) {
    return {o, 0};
}
MoveResult move_down(const Sprite*, ScreenOffset o) {
    return {o, 0};
}
MoveResult move_left(const Sprite*, ScreenOffset o) {
    return {o, 0};
}
MoveResult move_right(const Sprite*, ScreenOffset o) {
    return {o, 0};
}
