// Fuzzes the settings file's parser: any bytes as a TOML file. It must either give settings
// within their ranges or name the file and a line of it; never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/keep/settings.hpp"

namespace {

// The abort ends the process, and the fuzzer keeps the input in hand as a crash.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "settings fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<host::Settings> settings = host::parse_settings(text, "f.toml", error);
    if (!settings) {
        int line = 0;
        int used = 0;
        // sscanf does not count %n in its result, so a return of 1 proves only that the number was
        // read. used stays 0 unless the colon after it matched as well, which is why both are
        // tested.
        if (std::sscanf(error.c_str(), "f.toml:%d: %n", &line, &used) != 1 || used == 0)
            fail("an error without the file and its line: \"" + error + "\"");
        // Counting starts at 1 because text without a newline is still one line. "a\n" counts as
        // 2, so an error reported just after the last newline is accepted.
        int lines = 1;
        for (char c : text) lines += c == '\n';
        if (line < 1 || line > lines) fail("an error names a line past the file: " + error);
        // used is the offset just past the prefix, so at least one character of message must
        // follow it.
        if (error.size() <= static_cast<size_t>(used)) fail("an error that says nothing");
        for (const char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail("an error that shows a control byte raw");
        if (error.size() > 1000) fail("an error longer than a line: " + error.substr(0, 200));
        return 0;
    }
    const host::Settings& s = *settings;
    if (s.scale < 0 || s.scale > 16) fail("a scale out of range");
    if (s.volume < 0 || s.volume > 100) fail("a volume out of range");
    if (s.scaling != "sharp" && s.scaling != "nearest" && s.scaling != "integer")
        fail("an unknown scaling");
    // Each binding is compared with the earlier ones only, which covers each pair once.
    for (size_t i = 0; i < s.bindings.size(); ++i) {
        const host::KeyBinding& b = s.bindings[i];
        if (host::window_keeps_key(b.usage)) fail("a binding of the window's own key");
        if (b.key.scan == 0 || b.key.scan >= 0x80) fail("a binding to no make code");
        for (size_t j = 0; j < i; ++j) {
            if (s.bindings[j].usage == b.usage) fail("a key bound twice");
        }
    }
    return 0;
}
