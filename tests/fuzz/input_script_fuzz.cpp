// Fuzzes the headless input parser: any bytes as a script. It must either give events in
// delivery order or name the bad line; never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "host/run/input_script.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "input script fuzz: %s\n", what.c_str());
    std::abort();
}

int count_lines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::string error;
    const std::optional<host::InputScript> script = host::parse_input_script(in, error);

    if (!script) {
        // "line N: what is wrong", N one of the script's lines.
        int line = 0;
        int used = 0;
        if (std::sscanf(error.c_str(), "line %d: %n", &line, &used) != 1 || used == 0) {
            fail("an error without its line: \"" + error + "\"");
        }
        if (line < 1 || line > count_lines(text)) {
            fail("an error names line " + std::to_string(line) + " of " +
                 std::to_string(count_lines(text)) + ": \"" + error + "\"");
        }
        if (error.size() <= static_cast<size_t>(used)) fail("an error that says nothing");
        for (const char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail("an error that shows a control byte raw");
        if (error.size() > 1000) fail("an error longer than a line: " + error.substr(0, 200));
        return 0;
    }
    uint64_t previous = 0;
    for (const host::KeyEvent& e : script->events) {
        if (e.tick < previous) fail("events out of tick order");
        previous = e.tick;
        if (e.key.scan == 0 || e.key.scan >= 0x80) fail("an event with no make code");
    }
    // A stop ends the run: no event may wait beyond it.
    if (script->stop_tick && previous > *script->stop_tick) fail("an event after the stop");
    if (script->recording && script->recording->course.size() != 16)
        fail("a recording line without its digest");
    return 0;
}
