// Placeholder: the module's owner replaces this file whole.
#include "game/assets/tunes.hpp"

namespace {
const Note silence[] = {{0, 0}};
}
const SoundSequence TUNE_MISSILE_FIRED{1, silence};
const SoundSequence TUNE_MISSILE_STOPPED{1, silence};
const SoundSequence TUNE_MARCH{1, silence};
const SoundSequence TUNE_INVADER_HIT{1, silence};
const SoundSequence TUNE_SAUCER{1, silence};
const SoundSequence TUNE_SAUCER_HIT{1, silence};
const SoundSequence TUNE_SHIP_HIT{1, silence};
const SoundSequence TUNE_SHIELD_BUMP{1, silence};
const SoundSequence TUNE_INVADERS_LANDED{1, silence};
const SoundSequence TUNE_INITIAL_TYPED{1, silence};
const SoundSequence TUNE_EXTRA_SHIP{1, silence};
const SoundSequence TUNE_NEW_HIGH_SCORE{1, silence};
const SoundSequence TUNE_GAME_OVER{1, silence};
const SoundSequence TUNE_INTRO_WIPE{1, silence};

const char* tune_name(const Note*, int* note_index) {
    *note_index = -1;
    return nullptr;
}
