#include "host/web/page_recording.hpp"

#include <emscripten.h>

#include <string>

#include "pc/pc.hpp"

namespace host::web {

InputRecorder& page_recorder() {
    static InputRecorder recorder;
    return recorder;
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
