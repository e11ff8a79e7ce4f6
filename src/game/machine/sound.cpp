// The speaker sequencer. The main loop starts tunes; the tick interrupt plays them note by note
// on PIT channel 2, which start-up left in low-then-high access with the speaker switched on.
#include "game/machine/sound.hpp"

#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint16_t PIT_CHANNEL2_PORT = 0x42;

// Only the two count bytes, low first: the access mode set at start-up stays in force.
void set_channel2_count(uint16_t divisor) {
    machine::out(PIT_CHANNEL2_PORT, static_cast<uint8_t>(divisor & 0xFF));
    machine::out(PIT_CHANNEL2_PORT, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

void start_tune(const SoundSequence& tune) {
    // Quiet stops new tunes only; a tune already playing plays on.
    if ((game_state.toggled_controls & CTL_QUIET) != 0) return;

    // The tick must never see a half-started tune.
    machine::disable_interrupts();
    game_state.passes_left = tune.pass_count;
    game_state.tune_start = tune.notes;
    game_state.next_note = tune.notes;
    game_state.note_timer = 1;  // the first note sounds at the next tick
    game_state.sound_playing = 1;
    machine::enable_interrupts();
}

void start_tune_if_idle(const SoundSequence& tune) {
    // Dropped, not queued. Only the main loop starts tunes, so this test needs no protection.
    if (game_state.sound_playing != 0) return;
    start_tune(tune);
}

void play_tune_and_wait(const SoundSequence& tune) {
    start_tune(tune);
    // Re-read the flag on every test: the tick interrupt clears it when the tune ends.
    while (game_state.sound_playing != 0) machine::wait_for_interrupt();
}

void note_step() {
    for (;;) {
        const Note& note = *game_state.next_note;
        if (note.duration_ticks != 0) {
            game_state.note_timer = note.duration_ticks;
            set_channel2_count(note.divisor);
            ++game_state.next_note;
            return;
        }
        // The pass has ended; the next one starts within the same tick, without a gap.
        game_state.passes_left = static_cast<uint8_t>(game_state.passes_left - 1u);
        if (game_state.passes_left == 0) break;
        game_state.next_note = game_state.tune_start;
    }
    set_channel2_count(SILENCE_DIVISOR);
    game_state.sound_playing = 0;
}

}  // namespace game
