// Start-up: the machine taken over, the monitor question, the title picture; and the way out.
#include "game/flow/start_up.hpp"

#include <cstddef>

#include "game/assets/title_picture.hpp"
#include "game/display/geometry.hpp"
#include "game/flow/flow.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/random.hpp"
#include "game/machine/sound.hpp"
#include "game/machine/tick.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint8_t KEYBOARD_VECTOR = 9;
constexpr uint8_t TIMER_VECTOR = 8;

constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIT_CHANNEL2_PORT = 0x42;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint8_t PIT_CHANNEL0_SQUARE_WAVE = 0x36;  // channel 0, low then high byte, mode 3
constexpr uint8_t PIT_CHANNEL2_SQUARE_WAVE = 0xB6;  // channel 2, low then high byte, mode 3

constexpr uint16_t SPEAKER_PORT = 0x61;
constexpr uint8_t SPEAKER_GATE_AND_DATA = 0x03;  // timer 2 gate, speaker follows channel 2

constexpr uint16_t CGA_MODE_CONTROL_PORT = 0x3D8;
constexpr uint8_t MODE_GRAPHICS_COLOUR = 0x02;  // 320 x 200, display disabled
constexpr uint8_t MODE_GRAPHICS_MONO = 0x06;    // the same with colour burst off
constexpr uint8_t MODE_DISPLAY_ENABLE = 0x08;

constexpr uint8_t BIOS_MODE_COLOUR = 4;  // 320 x 200, four colours, colour burst on
constexpr uint8_t BIOS_MODE_MONO = 5;    // the same with colour burst off

constexpr uint8_t LOWER_CASE_BIT = 0x20;

void write_pit_count(uint16_t port, uint16_t count) {
    machine::out(port, static_cast<uint8_t>(count & 0xFF));
    machine::out(port, static_cast<uint8_t>(count >> 8));
}

}  // namespace

const TextRecord monitor_question_record{3, 10, 0, "Are you using a color monitor? (Y or N)"};

void set_up_machine() {
    // Nothing may interrupt until both handlers sit on cleared state and the tick runs at its
    // new rate.
    machine::disable_interrupts();
    zero_game_state();

    run_variables.previous_keyboard_vector = machine::get_vector(KEYBOARD_VECTOR);
    machine::set_vector(KEYBOARD_VECTOR, keyboard_handler);
    run_variables.previous_timer_vector = machine::get_vector(TIMER_VECTOR);
    machine::set_vector(TIMER_VECTOR, tick_handler);

    // Before channel 0 is reprogrammed: its running count as the BIOS left it is the seed.
    seed_random();

    machine::out(PIT_CONTROL_PORT, PIT_CHANNEL0_SQUARE_WAVE);
    write_pit_count(PIT_CHANNEL0_PORT, TICK_DIVISOR);
    machine::out(PIT_CONTROL_PORT, PIT_CHANNEL2_SQUARE_WAVE);
    write_pit_count(PIT_CHANNEL2_PORT, SILENCE_DIVISOR);

    // The speaker stays connected for the whole run; tunes change only channel 2's count.
    machine::out(SPEAKER_PORT,
                 static_cast<uint8_t>(machine::in(SPEAKER_PORT) | SPEAKER_GATE_AND_DATA));

    machine::int10_set_mode(BIOS_MODE_MONO);
    machine::enable_interrupts();
}

void keep_high_score(ScoreUnits units, const char initials[3]) {
    run_variables.high_score = units;
    for (size_t i = 0; i < 3; ++i) run_variables.initials_characters[i] = initials[i];
}

void start_up() {
    set_up_machine();
    clear_screen();
    flush_keys();
    ask_monitor_type();
    show_title_picture();
    attract_cycle();
}

void ask_monitor_type() {
    for (;;) {
        // Asked again over itself, so a wrong answer leaves the screen as it was.
        print_text(monitor_question_record);
        const uint8_t answer = static_cast<uint8_t>(wait_key() & 0xFF & ~LOWER_CASE_BIT);
        if (answer == 'N') {
            run_variables.colour_monitor = 0;
            machine::int10_set_mode(BIOS_MODE_MONO);
            return;
        }
        if (answer == 'Y') {
            run_variables.colour_monitor = 1;
            machine::int10_set_mode(BIOS_MODE_COLOUR);
            return;
        }
    }
}

void show_title_picture() {
    const uint8_t mode =
        run_variables.colour_monitor != 0 ? MODE_GRAPHICS_COLOUR : MODE_GRAPHICS_MONO;

    // Copied with the display off, so the whole picture appears at once.
    machine::out(CGA_MODE_CONTROL_PORT, mode);
    for (size_t i = 0; i < TITLE_PICTURE.size(); ++i) {
        machine::video_write(static_cast<uint16_t>(i), TITLE_PICTURE[i]);
    }
    // The BIOS uses only the lowest bit: 2 selects palette 0.
    if (run_variables.colour_monitor != 0) machine::int10_select_palette(2);
    machine::out(CGA_MODE_CONTROL_PORT, static_cast<uint8_t>(mode | MODE_DISPLAY_ENABLE));

    // Keys typed before now do not end the picture; the one that does is used up.
    flush_keys();
    machine::int16_read_key();

    machine::out(CGA_MODE_CONTROL_PORT, mode);
    clear_screen();
    machine::out(CGA_MODE_CONTROL_PORT, static_cast<uint8_t>(mode | MODE_DISPLAY_ENABLE));
}

void restart_machine() {
    // The bootstrap loader leaves the interrupt vectors alone, and the code our handlers live in
    // may be overwritten by what it loads. So the BIOS's handlers, its tick rate (count 0 means
    // 65,536) and a silent speaker are put back first.
    machine::disable_interrupts();
    if (run_variables.previous_keyboard_vector != nullptr) {
        machine::set_vector(KEYBOARD_VECTOR, run_variables.previous_keyboard_vector);
    }
    if (run_variables.previous_timer_vector != nullptr)
        machine::set_vector(TIMER_VECTOR, run_variables.previous_timer_vector);
    machine::out(PIT_CONTROL_PORT, PIT_CHANNEL0_SQUARE_WAVE);
    write_pit_count(PIT_CHANNEL0_PORT, 0);
    machine::out(SPEAKER_PORT,
                 static_cast<uint8_t>(machine::in(SPEAKER_PORT) & ~SPEAKER_GATE_AND_DATA));
    machine::enable_interrupts();
    machine::int19_restart();
}

}  // namespace game
