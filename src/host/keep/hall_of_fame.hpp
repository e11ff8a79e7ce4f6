#pragma once
// The hall of fame as the players read it: `formation --hall-of-fame` prints it, as text or as
// JSON, and the window's view shows the same lines.
#include <cstdint>
#include <string>
#include <vector>

#include "host/keep/scores.hpp"

namespace host {

// A game's length in the player's units, "m:ss", from its ticks (1,193,182 / 1,310 a second).
std::string game_length_text(uint64_t ticks);

// One line a game: "  1.   1,000  ABC  2026-12-26 07:00  3:25"; "---" where no initials were
// asked for, the date left blank where it is not known.
std::string hall_line(int place, const HallEntry& game);

// Every level's heading and its games, best first ("  no games yet" under an empty level), then
// the high score a run starts from.
std::vector<std::string> hall_of_fame_lines(const ScoresTable& table);

// The same as one JSON document: {"high_score", "initials", "levels": [{"level", "games":
// [{"place", "score", "initials", "date", "seconds", "start_tick", "end_tick", "recording"}]}]}.
std::string hall_of_fame_json(const ScoresTable& table);

// --hall-of-fame: prints the file at `path` (none there: an empty hall) to standard output.
// 0, or 2 with the file's fault said when it cannot be read.
int print_hall_of_fame(const std::string& path, bool json);

}  // namespace host
