#pragma once
// The tune catalogue.
#include "game/machine/sound.hpp"

// The catalogue's name of the tune a note belongs to (for example "TUNE_MARCH") and the note's
// 0-based index in its list; nullptr and -1 for a note outside the catalogue.
const char* tune_name(const Note* note, int* note_index);
