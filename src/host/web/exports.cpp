// What the page may read of the machine, for window.formation (web/page.js) and its tests.
// Read-only, and safe to call while the game waits for its next frame.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "game/flow/state_view.hpp"
#include "host/keep/score_watcher.hpp"
#include "host/web/state_json.hpp"
#include "host/web/web_host.hpp"
#include "pc/pc.hpp"

extern "C" {

// The initials entry's one rule (score_watcher.hpp), for the page's reader of its own store:
// the window's scores file and the page's store take the same characters.
EMSCRIPTEN_KEEPALIVE int formation_storable_initial(int code) {
    return code >= 0 && code <= 0xFF && host::storable_initial(static_cast<unsigned char>(code));
}

// A double carries every tick a page will ever see, exactly, and JavaScript takes it as is.
EMSCRIPTEN_KEEPALIVE double formation_tick() {
    return static_cast<double>(pc::ticks());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* formation_video() {
    return pc::video_memory();
}

EMSCRIPTEN_KEEPALIVE int formation_mode_control() {
    return pc::cga_mode_control();
}

EMSCRIPTEN_KEEPALIVE int formation_colour_select() {
    return pc::cga_colour_select();
}

EMSCRIPTEN_KEEPALIVE int formation_colour_monitor() {
    return game::colour_monitor() ? 1 : 0;
}

// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* formation_state_json() {
    static std::string text;
    text = host::web::state_json();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int formation_frames_drawn() {
    host::web::WebHost* host = host::web::current_host();
    return host != nullptr ? static_cast<int>(host->frames_drawn()) : 0;
}

EMSCRIPTEN_KEEPALIVE int formation_sound_playing() {
    host::web::WebHost* host = host::web::current_host();
    return host != nullptr && host->sound_playing() ? 1 : 0;
}

// Not read-only: the page's canvas size and the page going away reach the host.
// 1 when the host draws at that size; 0 when it hands the page the 320 x 200 picture, or has
// not started.
EMSCRIPTEN_KEEPALIVE int formation_set_picture_size(int width, int height) {
    host::web::WebHost* host = host::web::current_host();
    return host != nullptr && host->set_picture_size(width, height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int formation_taking_initials() {
    host::web::WebHost* host = host::web::current_host();
    return host != nullptr && host->taking_initials() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void formation_page_hidden() {
    host::web::WebHost* host = host::web::current_host();
    if (host != nullptr) host->page_hidden();
}

}  // extern "C"
