/*
 * Writes small scores files into a temp folder and checks the text that the hall view builds from
 * them, and how a pick moves through the same games. Tables are filled through add_to_hall, saved
 * with format_scores and read back by path, so the tests cover the round trip through the file as
 * well as the view. A missing, empty or damaged source has to give a line of explanation or an
 * empty pick. Each test has its own folder, removed at both ends, so files left by an aborted run
 * cannot change the result.
 */
#include "host/window/hall_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/keep/scores.hpp"

namespace {

namespace fs = std::filesystem;

// Joins the two columns with a bar, so one string shows which column a text is in: a heading has
// no keys and starts with the bar, while a game's place comes before it, as in "  1.|".
std::vector<std::string> shown(const std::vector<host::KeyLine>& lines) {
    std::vector<std::string> text;
    for (const host::KeyLine& l : lines) text.push_back(l.keys + "|" + l.what);
    return text;
}

TEST(HallView, ShowsTheLevelsThatHaveGamesOrSaysWhyThereAreNone) {
    const fs::path dir = fs::temp_directory_path() / "formation_hall_view";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "scores.json").string();

    EXPECT_EQ(shown(host::hall_view_lines(path)),
              (std::vector<std::string>{"|Hall of fame",
                                        "|no game kept yet: a game played to its end goes here"}));
    // An empty path still gives the heading and one line of explanation.
    EXPECT_EQ(host::hall_view_lines("").size(), 2u);

    host::ScoresTable table;
    host::HallEntry game;
    game.level = 4;
    game.units = 200;
    game.initials = std::array<char, 3>{'A', 'B', 'C'};
    host::add_to_hall(table, game);
    // The same entry is changed and added again, so the table ends with two games on level 4 and
    // one on level 2. Level 2 goes in last but has to be shown first.
    game.units = 100;
    game.initials.reset();
    host::add_to_hall(table, game);
    game.level = 2;
    host::add_to_hall(table, game);
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the view reads it.
    std::ofstream(path) << host::format_scores(table);
    const std::vector<std::string> lines = shown(host::hall_view_lines(path));
    // Two headings, three games and the title make six; the assert stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "|Level 2");
    EXPECT_EQ(lines[2].substr(0, 5), "  1.|");
    EXPECT_EQ(lines[3], "|Level 4");
    // A unit is worth five points: 200 units show as 1,000, and 100 units as 500, with dashes
    // where the initials were reset.
    EXPECT_NE(lines[4].find("1,000  ABC"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("500  ---"), std::string::npos) << lines[5];

    std::ofstream(path) << "{";
    const std::vector<std::string> damaged = shown(host::hall_view_lines(path));
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_NE(damaged[1].find("not a scores file"), std::string::npos) << damaged[1];
    fs::remove_all(dir);
}

// The game picked, as "level:points".
std::string picked(const host::HallPick& pick) {
    const host::HallEntry* game = pick.picked();
    return game == nullptr ? "none"
                           : std::to_string(game->level) + ":" + std::to_string(game->units * 5);
}

TEST(HallView, PicksAGameByTheArrowsOrByItsPlaceInItsLevel) {
    const fs::path dir = fs::temp_directory_path() / "formation_hall_pick";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "scores.json").string();
    host::ScoresTable table;
    // Added out of order, so the order seen below has to come from level and score: 1:150, 1:100,
    // 1:50, 3:200, 3:50.
    for (const auto& [level, units] : {std::pair{3, 40}, {1, 30}, {1, 20}, {3, 10}, {1, 10}}) {
        host::HallEntry game;
        game.level = static_cast<uint8_t>(level);
        game.units = static_cast<uint16_t>(units);
        host::add_to_hall(table, game);
    }
    std::ofstream(path) << host::format_scores(table);

    host::HallPick pick(path);
    // The view's order: level 1 best first, then level 3; the first game is picked.
    EXPECT_EQ(picked(pick), "1:150");
    const struct {
        const char* step;
        int place;  // for "place"
        const char* then;
    } steps[] = {
        {"previous", 0, "1:150"},  // nothing before the first
        {"next", 0, "1:100"},     {"next", 0, "1:50"},     {"next", 0, "3:200"},
        {"place", 2, "3:50"},  // the second of level 3, not of the whole view
        {"place", 3, "3:50"},  // level 3 has no third game
        {"place", 1, "3:200"},    {"previous", 0, "1:50"}, {"place", 10, "1:50"},
        {"next", 0, "3:200"},     {"next", 0, "3:50"},     {"next", 0, "3:50"},  // nothing after
    };
    // The steps share one pick, so each starts where the last one ended; a step that finds no game
    // leaves the pick alone.
    for (const auto& s : steps) {
        if (std::string(s.step) == "previous") pick.previous();
        if (std::string(s.step) == "next") pick.next();
        if (std::string(s.step) == "place") pick.place(s.place);
        EXPECT_EQ(picked(pick), s.then) << s.step << " " << s.place;
    }
    // Only the game picked is marked, in its place column.
    int marked = 0;
    for (const std::string& line : shown(pick.lines())) {
        if (line[0] != '>') continue;
        ++marked;
        EXPECT_EQ(line.substr(0, 5), "> 2.|") << line;
        EXPECT_NE(line.find(" 50 "), std::string::npos) << line;  // the game picked: 3:50
    }
    EXPECT_EQ(marked, 1);

    // No games, or a damaged file: nothing to pick, and Enter has nothing to watch.
    std::ofstream(path) << "{";
    EXPECT_EQ(picked(host::HallPick(path)), "none");
    EXPECT_EQ(picked(host::HallPick("")), "none");
    host::HallPick none("");
    // Moving or placing with no games must leave the pick null.
    none.next();
    none.place(1);
    EXPECT_EQ(picked(none), "none");
    fs::remove_all(dir);
}

}  // namespace
