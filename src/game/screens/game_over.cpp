#include "game/screens/game_over.hpp"

#include "game/assets/tunes.hpp"
#include "game/display/blink.hpp"
#include "game/display/score.hpp"
#include "game/display/text.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/sound.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint8_t INITIALS_LENGTH = 3;
constexpr uint8_t INITIALS_PROMPT = '_';
constexpr int16_t GAME_OVER_WAIT = 4100;         // ticks
constexpr uint32_t DEMO_INITIAL_DELAY = 65'536;  // empty-loop iterations
constexpr uint8_t INITIALS_COLOUR = 3;
constexpr uint8_t ENTER = 13;
constexpr uint8_t BACKSPACE = 8;
constexpr uint8_t NEW_HIGH_SCORE_BLINKS = 5;
constexpr uint8_t GAME_OVER_BLINKS = 3;

void draw(uint8_t character) {
    machine::int10_teletype(character, INITIALS_COLOUR);
}

// A control character is taken as a blank: stored as it is, a line feed or a bell would make the
// teletype act, here and wherever the initials are printed later, and leave the three cells.
uint8_t as_initial(uint8_t character) {
    return character < ' ' ? ' ' : character;
}

// Q is a letter here, but the keyboard handler flips quiet at every Q all the same: the entry
// puts the sound back as the player had it whenever it has taken a key.
void restore_quiet(ControlMask quiet) {
    game_state.toggled_controls =
        static_cast<ControlMask>((game_state.toggled_controls & ~CTL_QUIET) | quiet);
}

void cursor_to_initials() {
    machine::int10_set_cursor(initials_record.row, initials_record.column);
}

}  // namespace

const TextRecord new_high_score_record{3, 3, 0, "NEW HIGH SCORE!!!"};
const TextRecord congratulations_record{
    3, 4, 0, "CONGRATULATIONS!!!\r\nEnter your initials...\r\nThen press the ENTER key.\r\n"};
const TextRecord game_over_record{2, 3, 15, "GAME OVER"};

void game_over_screen() {
    if (game_state.score > run_variables.high_score) {
        run_variables.high_score = game_state.score;
        blink_text(new_high_score_record, TUNE_NEW_HIGH_SCORE, NEW_HIGH_SCORE_BLINKS);
        show_high_score();
        print_text(congratulations_record);
        if (run_variables.demo_mode) {
            type_default_initials();
        } else {
            enter_initials();
        }
        return;
    }
    blink_text(game_over_record, TUNE_GAME_OVER, GAME_OVER_BLINKS);
    game_state.ship_timer = GAME_OVER_WAIT;
    while (game_state.ship_timer != 0) machine::wait_for_interrupt();
}

void enter_initials() {
    const ControlMask quiet = game_state.toggled_controls & CTL_QUIET;
    // Keys from the play and the blink, an arrow's repeats among them, are no initials.
    flush_keys();
    for (;;) {
        cursor_to_initials();
        uint8_t i = 0;
        for (;;) {
            draw(INITIALS_PROMPT);
            draw(BACKSPACE);
            const uint8_t c = wait_key() & 0xFF;
            restore_quiet(quiet);
            if (c == ENTER) {
                poll_key();
                restore_quiet(quiet);
                return;
            }
            if (c == 0) continue;  // an arrow, a function key: no character, no initial
            if (c == BACKSPACE) {
                if (i > 0) {
                    // The prompt leaves this cell to the initial it holds, then moves back.
                    draw(as_initial(static_cast<uint8_t>(run_variables.initials_characters[i])));
                    draw(BACKSPACE);
                    draw(BACKSPACE);
                    --i;
                }
                continue;
            }
            run_variables.initials_characters[i] = static_cast<char>(as_initial(c));
            play_tune_and_wait(TUNE_INITIAL_TYPED);
            draw(as_initial(c));
            if (++i == INITIALS_LENGTH) break;
        }
        // All three typed: only Enter confirms. Any other key stays in the buffer and becomes the
        // first initial of a fresh entry.
        uint16_t key = 0;
        while (!machine::int16_key_waiting(key)) machine::wait_for_interrupt();
        if ((key & 0xFF) == ENTER) {
            poll_key();
            restore_quiet(quiet);
            return;
        }
    }
}

void type_default_initials() {
    cursor_to_initials();
    for (uint8_t k = 0; k < INITIALS_LENGTH; ++k) draw(' ');
    cursor_to_initials();
    for (uint8_t k = 0; k < INITIALS_LENGTH; ++k) {
        run_variables.initials_characters[k] = default_initials[k];
        draw(static_cast<uint8_t>(default_initials[k]));
        play_tune_and_wait(TUNE_INITIAL_TYPED);
        machine::empty_loop(DEMO_INITIAL_DELAY);
    }
}

}  // namespace game
