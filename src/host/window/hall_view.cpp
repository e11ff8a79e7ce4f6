#include "host/window/hall_view.hpp"

#include "host/keep/hall_of_fame.hpp"
#include "host/keep/scores.hpp"

namespace host {

std::vector<KeyLine> hall_view_lines(const std::string& scores_path) {
    std::vector<KeyLine> lines{{"", "Hall of fame"}};
    if (scores_path.empty()) {
        lines.push_back({"", "this run keeps no scores file"});
        return lines;
    }
    const ScoresFile file = read_scores_file(scores_path);
    if (file.state == ScoresFile::State::unreadable) {
        lines.push_back({"", file.message});
        return lines;
    }
    if (file.table.games.empty()) {
        lines.push_back({"", "no game kept yet: a game played to its end goes here"});
        return lines;
    }
    for (int level = 1; level <= HALL_LEVELS; ++level) {
        int place = 0;
        for (const HallEntry& game : file.table.games) {
            if (game.level != level) continue;
            if (place == 0) lines.push_back({"", "Level " + std::to_string(level)});
            // hall_line's own place column goes to the keys column, the rest beside it.
            const std::string line = hall_line(++place, game);
            lines.push_back({line.substr(0, 4), line.substr(5)});
        }
    }
    return lines;
}

}  // namespace host
