/*
 * Lays the scores file out as lines for the overlay and keeps track of the game picked in them.
 * Both the plain view and HallPick put the games in level order first and then build the lines
 * from that list, so an index into it means the same game in the lines, in the moves and in
 * picked(). HallPick reads the file once, when constructed, and works from that copy.
 */
#include "host/window/hall_view.hpp"

#include "host/keep/hall_of_fame.hpp"

namespace host {
namespace {

// The view's games: every level's in turn, in the file's order (best first).
std::vector<HallEntry> view_order(const ScoresFile& file) {
    std::vector<HallEntry> games;
    // Going level by level keeps each level's games side by side, which the headings and
    // HallPick::place() depend on.
    for (int level = 1; level <= HALL_LEVELS; ++level) {
        for (const HallEntry& game : file.table.games)
            if (game.level == level) games.push_back(game);
    }
    return games;
}

// `picked`: the index in view_order marked ">", or none.
std::vector<KeyLine> view_lines(const std::string& scores_path, const ScoresFile& file,
                                const std::vector<HallEntry>& games, const size_t* picked) {
    std::vector<KeyLine> lines{{"", "Hall of fame"}};
    if (scores_path.empty()) {
        lines.push_back({"", "this run keeps no scores file"});
        return lines;
    }
    if (file.state == ScoresFile::State::unreadable) {
        lines.push_back({"", file.message});
        return lines;
    }
    if (games.empty()) {
        lines.push_back({"", "no game kept yet: a game played to its end goes here"});
        return lines;
    }
    int place = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        // A change of level starts a heading and counts places from 1 again: levels 1, 1, 3 give
        // places 1, 2, 1.
        if (i == 0 || games[i].level != games[i - 1].level) {
            place = 0;
            lines.push_back({"", "Level " + std::to_string(games[i].level)});
        }
        // hall_line's own place column goes to the keys column, the rest beside it.
        const std::string line = hall_line(++place, games[i]);
        // Characters 0 to 3 are the place, character 4 is dropped and the text starts at 5, so
        // hall_line must return at least five characters.
        std::string number = line.substr(0, 4);
        if (picked != nullptr && *picked == i) number[0] = '>';
        lines.push_back({number, line.substr(5)});
    }
    return lines;
}

}  // namespace

std::vector<KeyLine> hall_view_lines(const std::string& scores_path) {
    const ScoresFile file = scores_path.empty() ? ScoresFile{} : read_scores_file(scores_path);
    return view_lines(scores_path, file, view_order(file), nullptr);
}

HallPick::HallPick(const std::string& scores_path)
    : path_(scores_path),
      file_(scores_path.empty() ? ScoresFile{} : read_scores_file(scores_path)),
      games_(view_order(file_)) {}

std::vector<KeyLine> HallPick::lines() const {
    std::vector<KeyLine> lines = view_lines(path_, file_, games_, &picked_);
    if (!games_.empty()) lines.push_back({"", "Up, Down or 1-0 pick; Enter watches"});
    lines.push_back({"", "F3 watches the game just played"});
    return lines;
}

void HallPick::previous() {
    if (picked_ > 0) --picked_;
}

void HallPick::next() {
    // Written as an addition because size() - 1 would wrap round when there are no games.
    if (picked_ + 1 < games_.size()) ++picked_;
}

void HallPick::place(int place) {
    if (games_.empty() || place < 1) return;
    const uint8_t level = games_[picked_].level;
    size_t first = picked_;
    while (first > 0 && games_[first - 1].level == level) --first;
    // With levels 1, 1, 3, 3 and index 3 picked, `first` walks back to 2, so place 1 picks index
    // 2; place 3 would be index 4, past the end, and the pick stays.
    const size_t wanted = first + static_cast<size_t>(place - 1);
    if (wanted < games_.size() && games_[wanted].level == level) picked_ = wanted;
}

const HallEntry* HallPick::picked() const {
    return games_.empty() ? nullptr : &games_[picked_];
}

}  // namespace host
