#pragma once
// What the program asks of its page (web/page.js), one call each. The page keeps the canvas, the
// keyboard queue, the audio context and the options of the URL; nothing here holds state.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace host::web::page {

// An input event as the page queues it, for the input router: what it is (an INPUT_ kind) from
// bit 24, a pad's index in bits 16..23, a value in bits 8..15 (1 for a press; a pad axis's
// position as a signed byte, -127..127) and a code in bits 0..7 (a key's USB HID usage, what
// KeyboardEvent.code names; a pad's button or axis as SDL numbers them). INPUT_NONE when
// nothing waits. A key's bits 16..23 hold the character it types (the DOM key), if ASCII.
enum PageInput : int {
    INPUT_KEY = 0,         // the keyboard
    INPUT_KEY_REPEAT = 1,  // the browser's repeat of a held key
    INPUT_PAD_BUTTON = 2,
    INPUT_PAD_AXIS = 3,
    INPUT_PAD_GONE = 4,  // a pad unplugged
    INPUT_TOUCH = 5,     // an on-screen button, by its key's usage
    INPUT_FOCUS_LOST = 6,
    INPUT_FOCUS_GAINED = 7,
    INPUT_HIDDEN = 8,  // the tab went out of sight
    INPUT_SHOWN = 9,
    INPUT_POINTER = 10,  // a click or a tap on the page
};
constexpr int INPUT_NONE = -1;
int next_input_event();

// The 320 x 200 picture, four bytes a pixel (red, green, blue, 255), row by row, of which only
// the rectangle x, y, width, height has changed since the last call.
void draw(const uint8_t* rgba, int x, int y, int width, int height);
// The picture sharp-scaled to the canvas's device pixels: `width` x `height` pixels as above, of
// which the rectangle x, y, w, h has changed.
void draw_scaled(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);

// The sound: the audio context's rate once it runs (a browser starts one only after a key or a
// click), else 0; how many samples it wants now to stay a little ahead; and those samples.
int audio_sample_rate();
int audio_samples_wanted();
void audio_push(const int16_t* samples, int count);

// The options of the page's URL: ?seed=N, ?ticks=N, ?input=SCRIPT (an input script as the
// headless runner reads it), ?replay=URL and ?force=1. Empty text for an option not given. For
// a recording to watch, the page also gives "replay_text", the recording the page fetched (or
// the file dropped onto it), and "replay_name", the name it goes by.
std::string option(const char* name);

// A count for the PIT at power-on that differs from run to run.
uint16_t random_start_count();

// The high score kept in the browser (web/page.js checks the stored entry, and reports and puts
// aside a damaged one): none when nothing usable is kept. `keep_high_score` hands a new one back;
// the page keeps the higher of it and what is stored by then.
struct KeptHighScore {
    uint16_t units;
    std::array<char, 3> initials;  // printable
};
std::optional<KeptHighScore> kept_high_score();
void keep_high_score(uint16_t units, const char initials[3]);

// The page tells the player; `error` also goes to the console as an error.
void show_message(const std::string& text);
void show_error(const std::string& text);
// Where a watched recording stands (host/run/replay_text.hpp), on the page's replay line.
void show_replay(const std::string& text);
// The machine stopped for good (its last tick came): the page says so and keeps the screen.
void machine_stopped();

}  // namespace host::web::page
