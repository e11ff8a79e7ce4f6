/*
 * Turns a ScoresTable into text lines or one JSON document, and prints either for a scores file.
 * print_hall_of_fame reads the file, then hands its table to hall_of_fame_lines or
 * hall_of_fame_json. Both walk the table's games once per level and number those that match, so
 * the table must already hold each level's games best first: nothing here sorts. No state is kept
 * between calls.
 */
#include "host/keep/hall_of_fame.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace host {
namespace {

constexpr uint64_t TICK_DIVISOR_CYCLES = 1310;
constexpr uint64_t PIT_HZ = 1193182;

// 12345 as "12,345": scores read as the game's own digits do, in groups.
std::string grouped(uint32_t points) {
    const std::string digits = std::to_string(points);
    std::string text;
    // A comma goes in wherever a multiple of three digits is still to come: in "12345" at i = 2,
    // with three left. The i > 0 test keeps "123" from becoming ",123".
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// Initials as shown: a character the entry stored but the screen cannot (0, a control
// character) as a blank.
std::string shown_initials(const std::array<char, 3>& initials) {
    std::string text;
    for (char c : initials) text += storable_initial(static_cast<unsigned char>(c)) ? c : ' ';
    return text;
}

}  // namespace

std::string game_length_text(uint64_t ticks) {
    // Multiplies before dividing, so the only rounding is down to a whole second: 186,720 ticks
    // give 205 and "3:25", one tick fewer gives 204 and "3:24".
    const uint64_t seconds = ticks * TICK_DIVISOR_CYCLES / PIT_HZ;
    std::string text = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10) text += "0";
    return text + std::to_string(seconds % 60);
}

std::string hall_line(int place, const HallEntry& game) {
    // "2026-12-26T07:00:00Z" as "2026-12-26 07:00": the minute is what a player remembers.
    std::string date = game.date.empty() ? std::string(16, ' ') : game.date.substr(0, 16);
    // Index 10 is the "T" between day and hour. An unknown date is 16 blanks instead, the width of
    // a shown one, so the length column stays in line.
    if (!game.date.empty()) date[10] = ' ';
    char line[96];
    std::snprintf(line, sizeof line, "%3d. %8s  %s  %s  %6s", place,
                  grouped(game.units * POINTS_PER_UNIT).c_str(),
                  game.initials ? shown_initials(*game.initials).c_str() : "---", date.c_str(),
                  game_length_text(game.end_tick - game.start_tick).c_str());
    return line;
}

std::vector<std::string> hall_of_fame_lines(const ScoresTable& table) {
    std::vector<std::string> lines;
    for (int level = 1; level <= HALL_LEVELS; ++level) {
        lines.push_back("Level " + std::to_string(level));
        // Counts only this level's games, so places start again at 1 under each heading; still 0
        // after the loop, it means the level had none.
        int place = 0;
        for (const HallEntry& game : table.games)
            if (game.level == level) lines.push_back(hall_line(++place, game));
        if (place == 0) lines.push_back("     no games yet");
    }
    // Taken from table.best and not from the games above, so it is there even when every level is
    // empty.
    lines.push_back("High score " + grouped(table.best.units * POINTS_PER_UNIT) + " " +
                    shown_initials(table.best.initials));
    return lines;
}

std::string hall_of_fame_json(const ScoresTable& table) {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (int level = 1; level <= HALL_LEVELS; ++level) {
        // Made an array at once: an empty level then comes out as [] and not as null.
        nlohmann::ordered_json games = nlohmann::ordered_json::array();
        int place = 0;
        for (const HallEntry& game : table.games) {
            if (game.level != level) continue;
            const uint64_t ticks = game.end_tick - game.start_tick;
            // Values go out raw for programs to read: the score without commas, the initials
            // without blanks put in, and null where initials, date or recording are absent. The
            // initials are built with an explicit length of 3 because the array has no terminating
            // NUL.
            games.push_back(
                {{"place", ++place},
                 {"score", game.units * POINTS_PER_UNIT},
                 {"initials", game.initials
                                  ? nlohmann::ordered_json(std::string(game.initials->data(), 3))
                                  : nlohmann::ordered_json(nullptr)},
                 {"date", game.date.empty() ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(game.date)},
                 {"seconds", ticks * TICK_DIVISOR_CYCLES / PIT_HZ},
                 {"start_tick", game.start_tick},
                 {"end_tick", game.end_tick},
                 {"recording", game.recording.empty() ? nlohmann::ordered_json(nullptr)
                                                      : nlohmann::ordered_json(game.recording)}});
        }
        levels.push_back({{"level", level}, {"games", std::move(games)}});
    }
    nlohmann::ordered_json document = {{"high_score", table.best.units * POINTS_PER_UNIT},
                                       {"initials", std::string(table.best.initials.data(), 3)},
                                       {"levels", std::move(levels)}};
    // Initials may hold bytes that are not UTF-8 (128 and up are not storable, but be safe).
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int print_hall_of_fame(const std::string& path, bool json) {
    ScoresFile file = read_scores_file(path);
    if (file.state == ScoresFile::State::unreadable) {
        std::fprintf(stderr, "formation: %s\n", file.message.c_str());
        return 2;
    }
    // Comes before the note about a missing file, so that standard output holds nothing but the
    // JSON document.
    if (json) {
        std::fputs(hall_of_fame_json(file.table).c_str(), stdout);
        return 0;
    }
    if (file.state == ScoresFile::State::missing)
        std::printf("No games kept yet in %s\n", path.c_str());
    for (const std::string& line : hall_of_fame_lines(file.table))
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace host
