#include "host/web/page_recording.hpp"

#include <emscripten.h>

#include <string>

#include "pc/pc.hpp"

EM_JS(void, formation_page_keep_game,
      (int level, int units, int asked, const char* initials, double start_tick, double end_tick,
       const char* recording),
      {
          Module.page.keepGame({
              level : level,
              units : units,
              initials : asked ? String.fromCharCode(HEAPU8[initials], HEAPU8[initials + 1],
                                                     HEAPU8[initials + 2])
                               : null,
              startTick : start_tick,
              endTick : end_tick,
              recording : UTF8ToString(recording),
          });
      });

namespace host::web {

InputRecorder& page_recorder() {
    static InputRecorder recorder;
    return recorder;
}

void keep_played_game(const PlayedGame& game) {
    InputRecorder& recorder = page_recorder();
    const std::string recording = recorder.is_open() ? recorder.text_until(pc::ticks()) : "";
    formation_page_keep_game(game.level, game.units, game.asked_initials ? 1 : 0,
                             game.initials.data(), static_cast<double>(game.start_tick),
                             static_cast<double>(game.end_tick), recording.c_str());
}

}  // namespace host::web

extern "C" {

// The run's recording as it would end at the latest tick ("stop TICK" last), or empty text
// while nothing is recorded (a watched recording). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* formation_recording() {
    static std::string text;
    host::InputRecorder& recorder = host::web::page_recorder();
    text = recorder.is_open() ? recorder.text_until(pc::ticks()) : std::string();
    return text.c_str();
}

}  // extern "C"
