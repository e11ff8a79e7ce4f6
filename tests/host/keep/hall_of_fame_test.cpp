#include "host/keep/hall_of_fame.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

host::HallEntry game(uint8_t level, uint16_t units, const char* initials, const char* date,
                     uint64_t ticks) {
    host::HallEntry g;
    g.level = level;
    g.units = units;
    if (initials != nullptr)
        g.initials = std::array<char, 3>{initials[0], initials[1], initials[2]};
    g.date = date;
    g.start_tick = 1000;
    g.end_tick = 1000 + ticks;
    return g;
}

TEST(HallOfFameText, ALineShowsPlaceScoreInitialsDateAndLength) {
    struct Case {
        host::HallEntry game;
        const char* line;
    };
    const Case cases[] = {
        // 911 ticks make a second; 205 s is 3:25.
        {game(1, 2469, "ABC", "2026-12-26T07:00:59Z", 205 * 911 + 100),
         "  1.   12,345  ABC  2026-12-26 07:00    3:25"},
        // No initials asked for, no date known (a headless run), a game of under a second.
        {game(1, 1, nullptr, "", 10), "  1.        5  ---                      0:00"},
        // A key without a character stored 0: shown as a blank.
        {game(1, 65535, "A\0C", "", 60 * 60 * 911 + 911),
         "  1.  327,675  A C                     60:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::hall_line(1, c.game), c.line);
}

TEST(HallOfFameText, EveryLevelIsShownInOrderWithItsPlaces) {
    host::ScoresTable table;
    host::add_to_hall(table, game(3, 20, "TWO", "", 0));
    host::add_to_hall(table, game(3, 30, "ONE", "", 0));
    host::add_to_hall(table, game(1, 5, "LOW", "", 0));
    const std::vector<std::string> lines = host::hall_of_fame_lines(table);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Level 1");
    EXPECT_NE(lines[1].find("1.       25  LOW"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Level 2");
    EXPECT_EQ(lines[3], "     no games yet");
    EXPECT_NE(lines[5].find("1.      150  ONE"), std::string::npos) << lines[5];
    EXPECT_NE(lines[6].find("2.      100  TWO"), std::string::npos) << lines[6];
    EXPECT_EQ(lines.back(), "High score 150 ONE");

    const nlohmann::json json = nlohmann::json::parse(host::hall_of_fame_json(table));
    EXPECT_EQ(json["high_score"], 150);
    ASSERT_EQ(json["levels"].size(), 5u);
    EXPECT_EQ(json["levels"][2]["games"][1]["place"], 2);
    EXPECT_EQ(json["levels"][2]["games"][1]["initials"], "TWO");
    EXPECT_TRUE(json["levels"][1]["games"].empty());
    EXPECT_TRUE(json["levels"][0]["games"][0]["recording"].is_null());
}

}  // namespace
