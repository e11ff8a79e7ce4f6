#include "host/window/hall_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/keep/scores.hpp"

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(host::hall_view_lines("").size(), 2u);

    host::ScoresTable table;
    host::HallEntry game;
    game.level = 4;
    game.units = 200;
    game.initials = std::array<char, 3>{'A', 'B', 'C'};
    host::add_to_hall(table, game);
    game.units = 100;
    game.initials.reset();
    host::add_to_hall(table, game);
    game.level = 2;
    host::add_to_hall(table, game);
    std::ofstream(path) << host::format_scores(table);
    const std::vector<std::string> lines = shown(host::hall_view_lines(path));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "|Level 2");
    EXPECT_EQ(lines[2].substr(0, 5), "  1.|");
    EXPECT_EQ(lines[3], "|Level 4");
    EXPECT_NE(lines[4].find("1,000  ABC"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("500  ---"), std::string::npos) << lines[5];

    std::ofstream(path) << "{";
    const std::vector<std::string> damaged = shown(host::hall_view_lines(path));
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_NE(damaged[1].find("not a scores file"), std::string::npos) << damaged[1];
    fs::remove_all(dir);
}

}  // namespace
