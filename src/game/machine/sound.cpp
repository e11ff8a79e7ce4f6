// Placeholder: the module's owner replaces this file whole.
#include "game/machine/sound.hpp"

void start_tune(const SoundSequence&) {}
void start_tune_if_idle(const SoundSequence&) {}
void play_tune_and_wait(const SoundSequence&) {}
void note_step() {}
