// Fuzzes the scores file's parser: any bytes as a file. It must either give a table the game
// can hold, which writes and reads back the same, or name the file (and the line, where the JSON
// parser gives one); never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/keep/scores.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "scores fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<host::ScoresTable> table = host::parse_scores(text, "s.json", error);
    if (!table) {
        if (error.rfind("s.json:", 0) != 0) fail("an error without the file's name: " + error);
        int line = 0;
        if (std::sscanf(error.c_str(), "s.json:%d:", &line) == 1) {
            int lines = 1;
            for (char c : text) lines += c == '\n';
            if (line < 1 || line > lines) fail("an error names a line past the file: " + error);
        }
        if (error.size() < 12) fail("an error that says nothing: " + error);
        for (const char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail("an error that shows a control byte raw");
        if (error.size() > 1000) fail("an error longer than a line: " + error.substr(0, 200));
        return 0;
    }
    for (char c : table->best.initials) {
        if (!host::storable_initial(static_cast<unsigned char>(c)))
            fail("initials the entry cannot store");
    }
    for (const host::HallEntry& game : table->games) {
        if (game.level < 1 || game.level > host::HALL_LEVELS) fail("a game of no level");
        if (game.end_tick < game.start_tick) fail("a game that ends before it starts");
    }
    std::string again;
    const std::optional<host::ScoresTable> back =
        host::parse_scores(host::format_scores(*table), "s.json", again);
    if (!back || !(*back == *table)) fail("a table that does not read back: " + again);
    // Adding a game to what was read gives a table that reads back too.
    host::ScoresTable more = *table;
    host::HallEntry game;
    game.level = 3;
    game.units = table->best.units;
    host::add_to_hall(more, game);
    if (!host::parse_scores(host::format_scores(more), "s.json", again))
        fail("a table with one game more that does not read back: " + again);
    return 0;
}
