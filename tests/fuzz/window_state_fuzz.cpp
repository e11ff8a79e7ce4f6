// Fuzzes the window's state file parser: any bytes as a file. It must either give a state in
// range, which writes and reads back the same, or name the file and a line within it; never
// crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/keep/window_state.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "window state fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<host::WindowState> state = host::parse_window_state(text, "s.toml", error);
    if (!state) {
        int line = 0;
        if (std::sscanf(error.c_str(), "s.toml:%d:", &line) != 1)
            fail("an error without the file's name and line: " + error);
        int lines = 1;
        for (char c : text) lines += c == '\n';
        if (line < 0 || line > lines) fail("an error names a line past the file: " + error);
        return 0;
    }
    if (state->volume && (*state->volume < 0 || *state->volume > 100)) fail("a volume past 100");
    if (state->width.has_value() != state->height.has_value()) fail("half a window size");
    std::string again;
    const std::optional<host::WindowState> back =
        host::parse_window_state(host::format_window_state(*state), "s.toml", again);
    if (!back || !(*back == *state)) fail("a state that does not read back: " + again);
    return 0;
}
