#include "game/assets/tunes.hpp"

const char* tune_name(const Note*, int* note_index) {
    *note_index = -1;
    return nullptr;
}
