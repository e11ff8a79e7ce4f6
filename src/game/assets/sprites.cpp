#include "game/assets/sprites.hpp"

const char* sprite_name(const Sprite*, int* frame_number) {
    *frame_number = 0;
    return nullptr;
}
