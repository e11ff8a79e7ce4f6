#pragma once
// The tune catalogue.
#include "game/machine/sound.hpp"

namespace game {

extern const SoundSequence TUNE_MISSILE_FIRED;
extern const SoundSequence TUNE_MISSILE_STOPPED;
extern const SoundSequence TUNE_MARCH;
extern const SoundSequence TUNE_INVADER_HIT;
extern const SoundSequence TUNE_SAUCER;
extern const SoundSequence TUNE_SAUCER_HIT;
extern const SoundSequence TUNE_SHIP_HIT;
extern const SoundSequence TUNE_SHIELD_BUMP;
extern const SoundSequence TUNE_INVADERS_LANDED;
extern const SoundSequence TUNE_INITIAL_TYPED;
extern const SoundSequence TUNE_EXTRA_SHIP;
extern const SoundSequence TUNE_NEW_HIGH_SCORE;
extern const SoundSequence TUNE_GAME_OVER;
extern const SoundSequence TUNE_INTRO_WIPE;

// The catalogue's name of the tune a note belongs to (for example "TUNE_MARCH") and the note's
// 0-based index in its list; nullptr and -1 for a note outside the catalogue.
const char* tune_name(const Note* note, int* note_index);

}  // namespace game
