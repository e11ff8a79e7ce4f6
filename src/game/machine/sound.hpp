#pragma once
// The speaker sequencer: tunes are lists of notes that the tick interrupt plays on PIT channel 2.
#include <cstdint>

namespace game {

struct Note {
    uint8_t duration_ticks;  // 0 marks the end of the list
    uint16_t divisor;        // channel 2 count: the tone is 1,193,182 / divisor Hz
};

struct SoundSequence {
    uint8_t pass_count;  // how many times the list is played in a row
    const Note* notes;   // ends with a note of duration 0
};

constexpr uint16_t REST_DIVISOR = 10;    // ~119 kHz, beyond hearing: a rest inside a tune
constexpr uint16_t SILENCE_DIVISOR = 4;  // ~298 kHz: what the speaker gets when no tune plays

void start_tune(const SoundSequence& tune);          // cuts off the tune playing
void start_tune_if_idle(const SoundSequence& tune);  // gives way to a tune already playing
void play_tune_and_wait(const SoundSequence& tune);  // starts it and spins until all is quiet
void note_step();                                    // tick interrupt only, when a note ends

}  // namespace game
