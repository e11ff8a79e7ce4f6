/*
 * Carries calls between the C++ host and the JavaScript object Module.page. The EM_JS functions
 * convert at the border: addresses become views of the program's memory or strings, and results
 * come back as integers or a malloc'd buffer. The C++ wrappers below add what callers need, namely
 * ownership of the returned text, range checks and blanks for unprintable initials.
 */
#include "host/web/page_bridge.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <new>

#include "host/keep/score_watcher.hpp"

// Each call hands over to Module.page, which web/page.js sets up before the program starts.
EM_JS(int, formation_page_next_input_event, (), { return Module.page.nextInputEvent(); });
// The view shares the program's memory instead of copying it and spans the whole 320 x 200 picture
// at 4 bytes a pixel, 256000 bytes, whatever the rectangle. Memory growth can detach such a view,
// so it should not be kept after the call.
EM_JS(void, formation_page_draw, (const uint8_t* rgba, int x, int y, int width, int height),
      { Module.page.draw(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x, y, width, height); });
// Passes the bare address, not a view, so the page's side has to index the program's memory
// itself.
EM_JS(void, formation_page_draw_scaled,
      (const uint8_t* rgba, int width, int height, int x, int y, int w, int h),
      { Module.page.drawScaled(rgba, width, height, x, y, w, h); });
EM_JS(int, formation_page_audio_sample_rate, (), { return Module.page.audioSampleRate(); });
EM_JS(int, formation_page_audio_samples_wanted, (), { return Module.page.audioSamplesWanted(); });
// HEAP16 counts in 16-bit elements, so the byte address is halved: address 1000 is element 500.
EM_JS(void, formation_page_audio_push, (const int16_t* samples, int count),
      { Module.page.audioPush(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });
// The length comes back beside the text: a NUL in a recording must reach the parser, which
// refuses it as the native reader does, not cut the recording short there.
EM_JS(char*, formation_page_option, (const char* name, int* length), {
    var text = Module.page.option(UTF8ToString(name));
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    if (!copy) {
        // Null is what reports the failed allocation; option() throws on it before it looks at the
        // length.
        HEAP32[length >> 2] = -1;
        return 0;
    }
    HEAP32[length >> 2] = stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(int, formation_page_random_start_count, (),
      { return Math.floor(Math.random() * 65536) & 0xFFFF; });
// -1 means no entry is kept, and the initials are then left untouched. Otherwise exactly three
// bytes are written, with no terminator.
EM_JS(int, formation_page_kept_high_score, (char* initials), {
    var kept = Module.page.keptHighScore();
    if (!kept) return -1;
    for (var i = 0; i < 3; i++) HEAPU8[initials + i] = kept.initials.charCodeAt(i) & 0xFF;
    return kept.highScore;
});
EM_JS(void, formation_page_keep_high_score, (int units, const char* initials), {
    Module.page.keepHighScore(
        units, String.fromCharCode(HEAPU8[initials], HEAPU8[initials + 1], HEAPU8[initials + 2]));
});
EM_JS(void, formation_page_show_message, (const char* text),
      { Module.page.showMessage(UTF8ToString(text)); });
EM_JS(void, formation_page_show_error, (const char* text),
      { Module.page.showError(UTF8ToString(text)); });
EM_JS(void, formation_page_show_replay, (const char* text),
      { Module.page.showReplay(UTF8ToString(text)); });
EM_JS(void, formation_page_machine_stopped, (), { Module.page.machineStopped(); });

namespace host::web::page {

int next_input_event() {
    return formation_page_next_input_event();
}

void draw(const uint8_t* rgba, int x, int y, int width, int height) {
    formation_page_draw(rgba, x, y, width, height);
}

void draw_scaled(const uint8_t* rgba, int width, int height, int x, int y, int w, int h) {
    formation_page_draw_scaled(rgba, width, height, x, y, w, h);
}

int audio_sample_rate() {
    return formation_page_audio_sample_rate();
}

int audio_samples_wanted() {
    return formation_page_audio_samples_wanted();
}

void audio_push(const int16_t* samples, int count) {
    formation_page_audio_push(samples, count);
}

// The buffer comes from the C heap, so it is released here with free. Building the string from
// pointer and length keeps any NUL inside the text, where a plain C string would end.
std::string option(const char* name) {
    int length = 0;
    char* text = formation_page_option(name, &length);
    if (text == nullptr) throw std::bad_alloc();
    std::string copy(text, static_cast<size_t>(length));
    std::free(text);
    return copy;
}

uint16_t random_start_count() {
    return static_cast<uint16_t>(formation_page_random_start_count());
}

// The range test has to come before the narrowing cast: 70000 would otherwise wrap to 4464 and
// pass for a real score.
std::optional<KeptHighScore> kept_high_score() {
    KeptHighScore kept{};
    int units = formation_page_kept_high_score(kept.initials.data());
    // The page checked the entry; what reaches the game is checked once more, as cheaply.
    if (units < 0 || units > 0xFFFF) return std::nullopt;
    for (char c : kept.initials) {
        if (!storable_initial(static_cast<unsigned char>(c))) return std::nullopt;
    }
    kept.units = static_cast<uint16_t>(units);
    return kept;
}

void keep_high_score(uint16_t units, const char initials[3]) {
    // The page keeps printable ASCII; an initial not typed yet (a stop during the entry) is a
    // blank, as the entry shows it.
    char shown[3];
    for (int i = 0; i < 3; ++i) {
        const char c = initials[i];
        // A byte above 127 becomes a blank whether char is signed or not: it is either negative or
        // greater than '~'.
        shown[i] = c >= ' ' && c <= '~' ? c : ' ';
    }
    formation_page_keep_high_score(units, shown);
}

// The text is decoded into a JavaScript string during the call, so the page may keep it after
// `text` is gone. Decoding stops at the first NUL; the same holds for show_error and show_replay.
void show_message(const std::string& text) {
    formation_page_show_message(text.c_str());
}

void show_error(const std::string& text) {
    formation_page_show_error(text.c_str());
}

void show_replay(const std::string& text) {
    formation_page_show_replay(text.c_str());
}

void machine_stopped() {
    formation_page_machine_stopped();
}

}  // namespace host::web::page
