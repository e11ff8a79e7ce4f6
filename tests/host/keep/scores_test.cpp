/*
 * Tests how scores are kept, from the text of the scores file up to whole headless runs. Early
 * tests feed text and tables straight to the parser, the formatter and the ten-best rule; the next
 * group works on real files in a folder made for each test; then hand-made samples drive the
 * watcher that decides when a finished game is kept. The last tests run the game with scripted
 * keys and read the scores file and the dump afterwards. Scores are held in units of five points,
 * so a literal in a table or sample is a fifth of the number in the file.
 */
#include "host/keep/scores.hpp"
#include "host/keep/file_access.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state/game_state.hpp"
#include "host/run/runner.hpp"
#include "temp_files.hpp"

namespace {

namespace fs = std::filesystem;

// Exactly three characters are copied, so the literal needs at least three. Units are a fifth of
// the points: 2469 here is 12345 in a file.
host::KeptScore score(uint16_t units, const char* initials) {
    host::KeptScore s;
    s.units = units;
    std::copy(initials, initials + 3, s.initials.begin());
    return s;
}

// Leaving out the initials keeps the field unset, which the file shows as null; that differs from
// three blanks, which are initials like others.
host::HallEntry entry(uint8_t level, uint16_t units, const char* initials = nullptr) {
    host::HallEntry e;
    e.level = level;
    e.units = units;
    if (initials != nullptr)
        e.initials = std::array<char, 3>{initials[0], initials[1], initials[2]};
    // The parser refuses a start tick later than the end tick, so the defaults are in order and an
    // entry can go through a file unchanged.
    e.start_tick = 100;
    e.end_tick = 5000;
    return e;
}

// The high score is given apart from the games and is not worked out from them, so a test can
// build a table whose best belongs to no listed game.
host::ScoresTable table_of(host::KeptScore best, std::vector<host::HallEntry> games = {}) {
    return host::ScoresTable{best, std::move(games)};
}

TEST(Scores, AVersion1FileIsReadAsAHighScoreWithNoGamesYet) {
    std::string error;
    // Version 1 has no "games" field at all. The points are divided by five on the way in: 12345 /
    // 5 = 2469 units.
    auto s = host::parse_scores(
        R"({"format": "formation-scores", "version": 1, "high_score": 12345, "initials": "ABC"})",
        "s.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->best, score(2469, "ABC"));
    EXPECT_TRUE(s->games.empty());
}

TEST(Scores, WhatIsWrittenReadsBackTheSame) {
    // Every kind of initial the entry can store: blanks, the top of the range, quotes and
    // backslashes; games with and without initials, date and recording.
    host::HallEntry full = entry(2, 300, "a\"\\");
    full.date = "2026-12-26T07:00:00Z";
    full.recording = "/home/p/.local/share/formation/recordings/2026-12-26T06-50-00Z.rec";
    full.start_tick = 0;
    full.end_tick = 700000;
    // A table has to be in file order to read back: levels rising, and scores falling or equal
    // within a level, hence the two level 1 games of 20 units side by side. The high score is not
    // checked against the games: the last case has a best of 300 beside a level 5 game of 65535.
    // That 65535, the top of the 16-bit range, is written as 327675 points.
    const host::ScoresTable cases[] = {
        table_of(score(0, "   ")),
        table_of(score(65535, "QVZ")),
        table_of(host::KeptScore{200, {' ', '\x7f', '~'}}),
        table_of(score(300, "a\"\\"), {entry(1, 20, "ME!"), entry(1, 20), full, entry(5, 65535)}),
    };
    for (const host::ScoresTable& kept : cases) {
        std::string error;
        auto back = host::parse_scores(host::format_scores(kept), "s.json", error);
        ASSERT_TRUE(back) << error << "\n" << host::format_scores(kept);
        EXPECT_EQ(*back, kept);
    }
    // 13 units have to appear as 65 points both in the high score and in the game. The entry has
    // no initials or recording, and both fields must still be written, as null, because the parser
    // refuses a game that lacks one.
    const std::string text = host::format_scores(table_of(score(13, "ABC"), {entry(3, 13)}));
    for (const char* shown : {"\"version\": 2", "\"high_score\": 65", "\"score\": 65",
                              "\"initials\": null", "\"recording\": null"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

TEST(Scores, AFileThatIsNotExactlyTheFormatIsRefusedWithItsFault) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"", "s.json:1: not a scores file"},
        {"{\n\"format\": \"formation-scores\",\n\"version\": 1,\n\"high_score\": 5,\n"
         "\"initials\": \"ABC\"\n",
         "s.json:6: not a scores file"},
        {"{\"format\": \"formation-scores\",\n\n  \"version\": 1 x}",
         "s.json:3: not a scores file"},
        {"[1, 2]", "s.json: not a scores file (not a JSON object)"},
        {"7e327675", "s.json: not a scores file (number overflow"},
        {R"({"format": "other", "version": 1, "high_score": 5, "initials": "ABC"})",
         "s.json: not a scores file (no \"format\""},
        {R"({"version": 1, "high_score": 5, "initials": "ABC"})", "s.json: not a scores file"},
        {R"({"format": "formation-scores", "version": 3, "high_score": 5, "initials": "ABC",
             "games": []})",
         "s.json: written by a newer version of formation (format version 3"},
        {R"({"format": "formation-scores", "version": 2, "high_score": 5, "initials": "ABC"})",
         "\"games\" is missing or not a list"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "ABC",
             "games": []})",
         "unknown field \"games\""},
        {R"({"format": "formation-scores", "version": 0, "high_score": 5, "initials": "ABC"})",
         "\"version\" 0 is not a version"},
        {R"({"format": "formation-scores", "version": "1", "high_score": 5, "initials": "ABC"})",
         "\"version\" is missing or not a whole number"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 12, "initials": "ABC"})",
         "\"high_score\" 12 is not a score the game can make"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 327680, "initials": "A"})",
         "\"high_score\" 327680 is not a score"},
        {R"({"format": "formation-scores", "version": 1, "high_score": -5, "initials": "ABC"})",
         "\"high_score\" -5 is not a score"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5.0, "initials": "ABC"})",
         "\"high_score\" 5.0 is not a score"},
        {R"({"format": "formation-scores", "version": 1, "initials": "ABC"})",
         "\"high_score\" is missing"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "ABCD"})",
         "\"initials\" \"ABCD\" are not three characters"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "A\rB"})",
         "are not three characters the initials entry can store"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "\u0000AB"})",
         "are not three characters the initials entry can store"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "\u00e9AB"})",
         "are not three characters"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": 7})",
         "\"initials\" 7 are not"},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "ABC",
             "extra": 1})",
         "unknown field \"extra\""},
        {R"({"format": "formation-scores", "version": 1, "high_score": 5, "high_score": 10,
             "initials": "ABC"})",
         "\"high_score\" is given twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::parse_scores(c.text, "s.json", error)) << c.text;
        // The expected words may stand anywhere in the message, so a case can leave out the file's
        // name and the text before them.
        EXPECT_EQ(error.rfind(c.says, 0) == 0 || error.find(c.says) != std::string::npos, true)
            << "text: " << c.text << "\nsaid: " << error;
        // There is no space after the colon here, because a syntax fault puts its line number
        // there.
        EXPECT_EQ(error.rfind("s.json:", 0), 0u) << error;
    }
}

TEST(Scores, AGameRecordThatWeWouldNotWriteIsRefusedWithItsPlace) {
    // Ends inside the open object, after a comma; the games helper below adds the list and the
    // closing brace.
    const std::string head =
        R"({"format": "formation-scores", "version": 2, "high_score": 5, "initials": "ABC", )";
    // A valid level 1 game of 50 points, which is 10 units. It serves as the neighbour that a
    // faulty record is placed before or after.
    const std::string good =
        R"({"level": 1, "score": 50, "initials": "ABC", "date": null, "start_tick": 1, )"
        R"("end_tick": 2, "recording": null})";
    auto games = [&](const std::string& list) { return head + "\"games\": [" + list + "]}"; };
    // One record plus ten more makes eleven. They all tie, which counts as in order, so the number
    // of games is the single fault.
    std::string eleven = good;
    for (int i = 0; i < 10; ++i) eleven += ", " + good;
    struct Case {
        std::string text;
        const char* says;
    };
    // Places in the messages count from 0, so games[10] is the eleventh record. Levels run from 1
    // to 5, which makes 6 the first bad one. The two order cases differ: one has level 2 ahead of
    // level 1, the other has 5 points ahead of 50 within level 1. Each fault in a later record
    // follows a good one, to show that the index names the faulty record and not just the first.
    const Case cases[] = {
        {games("7"), "games[0] is not a JSON object"},
        {games(good + R"(, {"level": 6, "score": 5, "initials": null, "date": null,
               "start_tick": 1, "end_tick": 2, "recording": null})"),
         "games[1]: \"level\" 6 is not a level"},
        {games(R"({"level": 1, "score": 7, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2, "recording": null})"),
         "games[0]: \"score\" 7 is not a score"},
        {games(R"({"level": 1, "score": 5, "initials": "AB", "date": null, "start_tick": 1,
               "end_tick": 2, "recording": null})"),
         "games[0]: \"initials\" \"AB\" are neither null"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": "yesterday",
               "start_tick": 1, "end_tick": 2, "recording": null})"),
         "games[0]: \"date\" \"yesterday\" is neither null nor a date"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": null, "start_tick": 9,
               "end_tick": 2, "recording": null})"),
         "games[0]: \"start_tick\" 9 and \"end_tick\" 2 are not a game's ticks"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2, "recording": ""})"),
         "games[0]: \"recording\" \"\" is neither null nor a file's name"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2})"),
         "games[0]: \"recording\" is missing"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2, "recording": null, "lives": 3})"),
         "games[0]: unknown field \"lives\""},
        {games(R"({"level": 1, "score": 5, "score": 10, "initials": null, "date": null,
               "start_tick": 1, "end_tick": 2, "recording": null})"),
         "\"score\" is given twice"},
        {games(R"({"level": 2, "score": 5, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2, "recording": null}, )" +
               good),
         "games[1] is out of order"},
        {games(R"({"level": 1, "score": 5, "initials": null, "date": null, "start_tick": 1,
               "end_tick": 2, "recording": null}, )" +
               good),
         "games[1] is out of order"},
        {games(eleven), "games[10] is one game too many for level 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::parse_scores(c.text, "s.json", error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos)
            << "text: " << c.text << "\nsaid: " << error;
        // Each text here is well-formed JSON, so a space follows the colon where a syntax fault
        // would have a line number.
        EXPECT_EQ(error.rfind("s.json: ", 0), 0u) << error;
    }
    // The same records, each once and in order, are a file.
    std::string error;
    // Two identical records are accepted: equal scores are in order, and repeated games are not
    // treated as duplicates.
    EXPECT_TRUE(host::parse_scores(games(good + ", " + good), "s.json", error)) << error;
}

// The scores, best first, of one level of the table.
std::vector<uint16_t> level_scores(const host::ScoresTable& table, uint8_t level) {
    // Keeps the table's own order and does not sort, so a comparison with this list also checks
    // the order in which the games are stored.
    std::vector<uint16_t> units;
    for (const host::HallEntry& g : table.games)
        if (g.level == level) units.push_back(g.units);
    return units;
}

// add_to_hall returns the place the game took within its level, counted from 1, or 0 when it did
// not get in. Places in other levels do not affect it, which is why the first game of levels 1 and
// 5 is also placed first.
TEST(HallOfFame, EachLevelKeepsItsTenBestInOrderAndATieGoesBelowTheEarlierGame) {
    host::ScoresTable table;
    EXPECT_EQ(host::add_to_hall(table, entry(3, 50, "ONE")), 1);
    EXPECT_EQ(host::add_to_hall(table, entry(1, 10)), 1);  // a level of its own
    EXPECT_EQ(host::add_to_hall(table, entry(3, 80)), 1);
    EXPECT_EQ(host::add_to_hall(table, entry(3, 50, "TWO")), 3);  // the tie: below ONE
    EXPECT_EQ(host::add_to_hall(table, entry(5, 1)), 1);
    EXPECT_EQ(level_scores(table, 3), (std::vector<uint16_t>{80, 50, 50}));
    // The list is flat across levels: index 0 is the level 1 game, 1 is the 80, and the two
    // fifties follow at 2 and 3 in the order they were added.
    EXPECT_EQ(table.games[2].initials, (std::array<char, 3>{'O', 'N', 'E'}));
    EXPECT_EQ(table.games[3].initials, (std::array<char, 3>{'T', 'W', 'O'}));
    // Grouped by level, as the file keeps them.
    std::vector<uint8_t> levels;
    for (const host::HallEntry& g : table.games) levels.push_back(g.level);
    EXPECT_EQ(levels, (std::vector<uint8_t>{1, 3, 3, 3, 5}));

    // Eight more games on top of 80, 50 and 50 make eleven for level 3, so adding the last one
    // pushes out the lowest, which is TWO.
    for (uint16_t units = 100; units < 108; ++units) host::add_to_hall(table, entry(3, units));
    // Ten now: the last 50 is gone; a game below the tenth, or equal to it, does not get in.
    EXPECT_EQ(level_scores(table, 3),
              (std::vector<uint16_t>{107, 106, 105, 104, 103, 102, 101, 100, 80, 50}));
    // The cut has to come from the end of level 3 and not from the end of the whole list, where
    // the level 5 game stands.
    EXPECT_EQ(table.games.back().level, 5);
    // A tie goes below the earlier game, so a game equal to the tenth would be eleventh and is
    // turned away.
    EXPECT_EQ(host::add_to_hall(table, entry(3, 50)), 0);
    EXPECT_EQ(host::add_to_hall(table, entry(3, 49)), 0);
    // 51 beats the 50 in tenth place and replaces it, so the level still has ten games.
    EXPECT_EQ(host::add_to_hall(table, entry(3, 51)), 10);
    EXPECT_EQ(level_scores(table, 3).back(), 51);
    EXPECT_EQ(level_scores(table, 1), std::vector<uint16_t>{10});
}

TEST(HallOfFame, TheHighScoreIsTheBestGameOfAnyLevelWithItsInitials) {
    // The old best has no game in the list, as after reading a version 1 file. It must hold until
    // a game of some level goes beyond it; equalling it is not enough.
    host::ScoresTable table = table_of(score(100, "OLD"));
    host::add_to_hall(table, entry(2, 90, "LOW"));
    EXPECT_EQ(table.best, score(100, "OLD"));
    host::add_to_hall(table, entry(4, 100, "TIE"));
    EXPECT_EQ(table.best, score(100, "OLD"));
    host::add_to_hall(table, entry(5, 120, "NEW"));
    EXPECT_EQ(table.best, score(120, "NEW"));
    // A game the run's high score (a demo's, say) kept from asking for initials.
    host::add_to_hall(table, entry(1, 130));
    // The high score has no unset form for initials, so a game without them puts three blanks
    // there.
    EXPECT_EQ(table.best, score(130, "   "));
}

// Gives each test an empty folder and short helpers that take bare file names inside it. Tests
// compare the whole list of files, so a stray temporary or lock file left by the code under test
// makes them fail.
class ScoresFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder bears the test's own name, so tests with different names do not see each
        // other's files.
        dir_ = host_tests::temp_dir() / (std::string("formation_keep_") + info->name());
        // Clears what an interrupted earlier run may have left; removing a folder that does not
        // exist is not an error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty string, so a comparison with non-empty text
    // also proves that the file exists.
    std::string text(const char* name) const {
        std::ifstream in(path(name));
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no set order, so they are sorted before being
        // compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    host::ScoresFile read(const char* name) const { return host::read_scores_file(path(name)); }

    fs::path dir_;
};

TEST_F(ScoresFile, AMissingFileIsAFirstRunAndAWriteLeavesOnlyTheFile) {
    EXPECT_EQ(read("scores.json").state, host::ScoresFile::State::missing);
    std::string message;
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(2, 200, "ABC"), message));
    // The message speaks in points: 200 units are 1000.
    EXPECT_NE(message.find("1000"), std::string::npos) << message;
    // Neither a helper file used for the write nor a set-aside copy may remain.
    EXPECT_EQ(files(), std::vector<std::string>{"scores.json"});
    host::ScoresFile back = read("scores.json");
    ASSERT_EQ(back.state, host::ScoresFile::State::kept) << back.message;
    EXPECT_EQ(back.table, table_of(score(200, "ABC"), {entry(2, 200, "ABC")}));
}

TEST_F(ScoresFile, AVersion1FileIsKeptAndTheNextWriteIsVersion2) {
    const std::string v1 =
        R"({"format": "formation-scores", "version": 1, "high_score": 5000, "initials": "OLD"})";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    std::ofstream(path("scores.json")) << v1;
    std::string message;
    // Below the old high score, but the first game of its level.
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(3, 40, "NEW"), message));
    EXPECT_NE(text("scores.json").find("\"version\": 2"), std::string::npos);
    // 5000 points become 1000 units, and the old best survives a new game of 40 units. It has no
    // game of its own in the list, since version 1 recorded none.
    EXPECT_EQ(read("scores.json").table, table_of(score(1000, "OLD"), {entry(3, 40, "NEW")}));
    EXPECT_EQ(files(), std::vector<std::string>{"scores.json"});  // nothing kept aside
}

TEST_F(ScoresFile, AGameBelowTheTableWritesNothing) {
    std::string message;
    // Ten games of 10 to 19 units fill level 1, so the next one has to beat 10 to get in.
    for (uint16_t units = 10; units < 20; ++units)
        ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(1, units), message));
    const std::string before = text("scores.json");
    // Turning a game away still counts as success: the call returns true and explains itself in
    // the message. The game ties with the tenth, and the file must stay the same to the byte.
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(1, 10, "LOW"), message));
    EXPECT_NE(message.find("below the ten best"), std::string::npos) << message;
    EXPECT_EQ(text("scores.json"), before);
}

TEST_F(ScoresFile, TwoWritersAtOnceLoseNoneOfEachOthersGames) {
    // Each keeps games of its own level, interleaved with the other's: both levels end whole.
    auto writer = [this](uint8_t level, const char* initials) {
        std::string message;
        for (uint16_t units = 1; units <= 30; ++units)
            ASSERT_TRUE(host::write_scores_file(path("scores.json"),
                                                entry(level, units * level, initials), message))
                << message;
    };
    std::thread a(writer, uint8_t{1}, "AAA");
    std::thread b(writer, uint8_t{2}, "BBB");
    // Both threads have to finish before the file is read, and a thread object destroyed without a
    // join would end the program.
    a.join();
    b.join();
    const host::ScoresTable table = read("scores.json").table;
    EXPECT_EQ(level_scores(table, 1),
              (std::vector<uint16_t>{30, 29, 28, 27, 26, 25, 24, 23, 22, 21}));
    // Level 2 multiplies the units by two, so its thirty games run from 2 to 60 and the best ten
    // are the even numbers from 42 up.
    EXPECT_EQ(level_scores(table, 2),
              (std::vector<uint16_t>{60, 58, 56, 54, 52, 50, 48, 46, 44, 42}));
    EXPECT_EQ(table.best, score(60, "BBB"));
    EXPECT_EQ(files(), std::vector<std::string>{"scores.json"});
}

TEST_F(ScoresFile, ADamagedFileIsReportedLeftAloneThenKeptAsideBeforeAWrite) {
    // The stray word is on the third line, which is the line number the report has to give.
    const std::string damaged = "{\"format\": \"formation-scores\",\n \"version\": 1,\n oops";
    std::ofstream(path("scores.json")) << damaged;
    std::vector<std::string> said;
    // Loading and writing treat a damaged file differently: load reports it once through the
    // callback and returns false, while a write first moves the content to a numbered name and
    // then starts a new table.
    host::ScoreKeeper keeper(path("scores.json"), [&](const std::string& m) { said.push_back(m); });
    EXPECT_FALSE(keeper.load());
    ASSERT_EQ(said.size(), 1u);
    // The path as messages quote outside text: cut where it is long, as a test folder's may be.
    EXPECT_EQ(said[0].rfind(host::shown_text(path("scores.json")) + ":3: not a scores file", 0), 0u)
        << said[0];
    EXPECT_EQ(text("scores.json"), damaged);  // untouched until a write is due

    std::string message;
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(1, 10, "NEW"), message));
    EXPECT_NE(message.find(path("scores.json.damaged-1")), std::string::npos) << message;
    EXPECT_EQ(text("scores.json.damaged-1"), damaged);
    // Nothing from the damaged text is carried over, so the new game alone makes up the table and
    // the high score.
    EXPECT_EQ(read("scores.json").table, table_of(score(10, "NEW"), {entry(1, 10, "NEW")}));

    // A later damaged file (here a newer version's) goes beside the first, never over it.
    std::ofstream(path("scores.json")) << "{\"format\": \"formation-scores\", \"version\": 9}";
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), entry(1, 5, "OLD"), message));
    EXPECT_NE(message.find("damaged-2"), std::string::npos) << message;
    EXPECT_EQ(text("scores.json.damaged-1"), damaged);
    EXPECT_EQ(files(), (std::vector<std::string>{"scores.json", "scores.json.damaged-1",
                                                 "scores.json.damaged-2"}));
}

TEST_F(ScoresFile, AWriteThatCannotBeMadeSaysSoAndLeavesNothing) {
    std::string message;
    // Missing parent folders are not created. The empty list at the end proves that as well, since
    // a folder named "no" would show up in it.
    EXPECT_FALSE(
        host::write_scores_file(path("no/such/folder/scores.json"), entry(1, 5, "ABC"), message));
    EXPECT_NE(message.find(host::shown_text(path("no/such/folder/scores.json"))), std::string::npos)
        << message;
    EXPECT_TRUE(files().empty());
}

// What the game shows at a tick boundary, as the watcher of kept games reads it.
struct Seen {
    uint8_t game;
    bool demo;
    uint16_t score;
    uint16_t high;
    const char* initials;
    uint16_t random;
    bool out;  // out of ships
};
// The level is fixed at 2, and played uses the same level, so the two agree without each row
// naming it.
game::GameSummary summary(const Seen& s) {
    game::GameSummary g{};
    g.game_counter = s.game;
    g.demo = s.demo;
    g.level = 2;
    g.score_units = s.score;
    g.high_score_units = s.high;
    std::copy(s.initials, s.initials + 4, g.initials);
    g.random_state = s.random;
    g.out_of_ships = s.out;
    return g;
}

// Feeds one sample a tick from tick 10 on; the games kept, with the tick at which each was.
std::vector<std::pair<uint64_t, host::PlayedGame>> watch(host::GameKeepWatcher& w,
                                                         std::initializer_list<Seen> seen,
                                                         bool stop = false) {
    std::vector<std::pair<uint64_t, host::PlayedGame>> kept;
    uint64_t tick = 10;
    for (const Seen& s : seen) {
        if (auto due = w.at_tick(tick, summary(s))) kept.emplace_back(tick, *due);
        ++tick;
    }
    if (stop)
        if (auto due = w.at_stop(tick, summary(*(seen.end() - 1)))) kept.emplace_back(tick, *due);
    return kept;
}

// Null initials mean that the game was not asked for any, which is recorded in a flag of its own;
// blanks that were typed or left standing still count as asked.
host::PlayedGame played(uint16_t units, uint64_t start, uint64_t end, const char* initials) {
    host::PlayedGame g;
    g.level = 2;
    g.units = units;
    g.start_tick = start;
    g.end_tick = end;
    g.asked_initials = initials != nullptr;
    if (initials != nullptr) std::copy(initials, initials + 3, g.initials.begin());
    return g;
}

TEST(GameKeepWatcher, APlayersGameIsKeptOnceItsInitialsAreTyped) {
    host::GameKeepWatcher w;
    // The start tick is where the game counter changes and the end tick is where the ships run
    // out, but the game is handed over later. The high score rising to 250 opens the entry, and
    // the random number stays at 9 while letters change. Its jump to 4321 at tick 17 is the sign
    // that the entry is done. The further change at 18 must not hand the same game over again.
    auto kept = watch(w, {
                             {0, false, 0, 100, "OLD", 7, 0},    // 10: the menu
                             {1, false, 0, 100, "OLD", 8, 0},    // 11: the game starts
                             {1, false, 250, 100, "OLD", 9, 0},  // play
                             {1, false, 250, 100, "OLD", 9, 1},  // 13: out of ships
                             {1, false, 250, 250, "OLD", 9, 1},  // a new high score
                             {1, false, 250, 250, "AOL", 9, 1},  // initials typed
                             {1, false, 250, 250, "ABC", 9, 1},
                             {1, false, 250, 250, "ABC", 4321, 1},  // 17: the intro's sparkles
                             {1, false, 250, 250, "ABC", 99, 1},
                         });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first, 17u);
    EXPECT_EQ(kept[0].second, played(250, 11, 13, "ABC"));
}

// The router types initials by their labels exactly while this says the entry shows: from the
// high score's rise to the sparkles, never for a demo game's signature or a score below the best.
TEST(GameKeepWatcher, SaysWhenTheEntryShows) {
    // The rows form one continuous story for a single watcher, so their order matters: the demo
    // game's 300 becomes the best that the last game falls short of.
    const struct {
        Seen seen;
        bool entering;
    } steps[] = {
        {{0, false, 0, 100, "OLD", 7, 0}, false},       // the menu
        {{1, false, 0, 100, "OLD", 8, 0}, false},       // a game
        {{1, false, 250, 100, "OLD", 9, 1}, false},     // out of ships: the entry is not up yet
        {{1, false, 250, 250, "OLD", 9, 1}, true},      // the new high score shows
        {{1, false, 250, 250, "AOL", 9, 1}, true},      // typing
        {{1, false, 250, 250, "ABC", 4321, 1}, false},  // the intro's sparkles
        {{2, true, 0, 250, "ABC", 4322, 0}, false},     // a demo game beats it and signs
        {{2, true, 300, 250, "ABC", 4322, 1}, false},  {{2, true, 300, 300, "QVZ", 4322, 1}, false},
        {{3, false, 10, 300, "QVZ", 4323, 1}, false},  // a game below the best ends
        {{3, false, 10, 300, "QVZ", 4324, 1}, false},
    };
    host::GameKeepWatcher w;
    uint64_t tick = 10;
    for (const auto& step : steps) {
        // The answer of entering holds for the sample just fed, so at_tick comes first. The tick
        // has already moved on when the message is built, hence the minus one.
        w.at_tick(tick++, summary(step.seen));
        EXPECT_EQ(w.entering(), step.entering) << "tick " << tick - 1;
    }
}

TEST(GameKeepWatcher, ScoresBelowTheRunsHighScoreAreKeptAtOnceWithoutInitials) {
    host::GameKeepWatcher w;
    // 60 is below 900, so no entry can follow and there is nothing to wait for: the game is handed
    // over at tick 12, the same tick at which it ends. The changed random number in the last row
    // must not produce a second one.
    auto kept = watch(w, {{0, false, 0, 900, "QVZ", 7, false},
                          {1, false, 0, 900, "QVZ", 7, false},
                          {1, false, 60, 900, "QVZ", 8, true},  // 12: over, no entry to come
                          {1, false, 60, 900, "QVZ", 9, true}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first, 12u);
    EXPECT_EQ(kept[0].second, played(60, 11, 12, nullptr));
}

TEST(GameKeepWatcher, DemoGamesAndGamesLeftWithEscAreNeverKept) {
    host::GameKeepWatcher w;
    // The player's game of 500 units would beat 400, but its ships never run out before the
    // counter moves to 3, so it is dropped. The run then stops with game 3 still in play, which
    // must not be kept either.
    EXPECT_TRUE(watch(w,
                      {
                          {0, false, 0, 0, "   ", 1, 0},
                          {1, true, 0, 0, "   ", 2, 0},       // a demo game
                          {1, true, 400, 0, "   ", 3, 1},     // it ends with a high score
                          {1, true, 400, 400, "QVZ", 3, 1},   // signed by the program
                          {1, true, 400, 400, "QVZ", 77, 1},  // the intro
                          {2, false, 0, 400, "QVZ", 78, 0},   // a player's game
                          {2, false, 500, 400, "QVZ", 79, 0},
                          {3, false, 0, 400, "QVZ", 80, 0},  // left with Esc: a new game
                          {3, false, 10, 400, "QVZ", 81, 0},
                      },
                      true)
                    .empty());
}

// Covers the ways an entry ends without the random number changing. At a stop the letters so far
// are kept, blanks included; if the high score had not yet risen, the game counts as not asked.
// When the counter moves on, the initials showing are kept, so pressing Enter at once leaves "OLD"
// on the new score.
TEST(GameKeepWatcher, AnEntryCutOffKeepsWhatItHasAndTheNextGameEndsAnEntry) {
    struct Case {
        const char* what;
        std::initializer_list<Seen> seen;
        bool stop;
        host::PlayedGame kept;
    };
    // Plain braces into a struct without constructors keep each sample list's array alive as long
    // as this array. Moving the lists into a container would leave them pointing at storage that
    // is gone.
    const Case cases[] = {
        {"the run stops during the entry",
         {{0, false, 0, 0, "   ", 1, 0},
          {1, false, 0, 0, "   ", 1, 0},
          {1, false, 40, 0, "   ", 1, 1},
          {1, false, 40, 40, "   ", 1, 1},
          {1, false, 40, 40, "X  ", 1, 1}},
         true,
         played(40, 11, 12, "X  ")},
        {"the run stops before the entry began",
         {{0, false, 0, 0, "   ", 1, 0},
          {1, false, 0, 0, "   ", 1, 0},
          {1, false, 40, 0, "   ", 1, 1}},
         true,
         played(40, 11, 12, nullptr)},
        {"Enter at once, then the next game at once (no random number between)",
         {{0, false, 0, 0, "OLD", 1, 0},
          {1, false, 0, 0, "OLD", 1, 0},
          {1, false, 40, 0, "OLD", 1, 1},
          {1, false, 40, 40, "OLD", 1, 1},
          {2, false, 0, 40, "OLD", 1, 1}},
         false,
         played(40, 11, 12, "OLD")},
    };
    for (const Case& c : cases) {
        host::GameKeepWatcher w;
        auto kept = watch(w, c.seen, c.stop);
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(kept[0].second, c.kept) << c.what;
    }
}

// The high-score entry of the golden runs: a game at level 1 in which each ship runs into the
// formation; it scores 45 units and is over by tick 6,000, and "ACD" is signed by 9,600.
constexpr const char* PLAYED_GAME =
    "5 tap y\n300 tap Space\n1200 tap Space\n1500 tap 1\n1520 tap Enter\n2000 down Down\n"
    "2000 down Space\n5200 up Space\n5200 up Down\n7600 type \"AB\"\n8200 tap Backspace\n"
    "8600 type \"CD\"\n9200 tap Enter\n";
// Ten emulated minutes (911 ticks a second) of the attract cycle, demo games and all.
constexpr uint64_t TEN_MINUTES_TICKS = 10 * 60 * 911;

// Adds whole headless runs to the test folder. The runs of one test share scores.json there, and
// that file is how a score passes from one run to the next.
class KeptAcrossRuns : public ScoresFile {
  protected:
    // Returns the run's status, 0 for success. The key script is written anew on each call, and a
    // recording is made when a name is given.
    int run(const char* keys, uint64_t ticks, const char* dump, const char* record = nullptr) {
        // The program loaded afresh, as a second process would be.
        game::load_game_variables();
        std::ofstream(path("keys.txt")) << keys;
        host::Options options;
        options.headless = true;
        options.input_path = path("keys.txt");
        options.ticks = ticks;
        options.dump_path = path(dump);
        options.scores_path = path("scores.json");
        if (record != nullptr) options.record_path = path(record);
        return host::run_headless(options);
    }
    // The dump holds the game's variables beside other parts. Its high score is in units, unlike
    // the one in the scores file.
    nlohmann::json variables(const char* dump) {
        std::ifstream in(path(dump));
        return nlohmann::json::parse(in)["variables"];
    }
};

TEST_F(KeptAcrossRuns, DemoGamesNeverReachTheFile) {
    const std::string v1 =
        R"({"format": "formation-scores", "version": 1, "high_score": 5, "initials": "ME!"})";
    std::ofstream(path("scores.json")) << v1;
    // The script gives the first answers and then presses nothing, so no player's game starts and
    // the program is left to its own cycle.
    ASSERT_EQ(run("5 tap y\n300 tap Space\n", TEN_MINUTES_TICKS, "attract.json"), 0);
    // The demo games did beat it on the screen, as the game does within a run...
    const nlohmann::json seen = variables("attract.json");
    // The kept 5 points are 1 unit, so anything above 1 in the dump means a demo game beat it.
    ASSERT_GT(seen["high_score"].get<int>(), 1) << "no demo game beat the kept score";
    EXPECT_EQ(seen["initials"], "QVZ");
    // ...and the file still holds the player's.
    EXPECT_EQ(text("scores.json"), v1);
}

TEST_F(KeptAcrossRuns, APlayersGameIsKeptWithItsInitialsAndTheNextRunStartsFromIt) {
    // 12000 ticks leave room after the initials are signed at about 9600, so the entry has ended
    // before the run stops.
    ASSERT_EQ(run(PLAYED_GAME, 12000, "first.json", "first.rec"), 0);
    host::ScoresFile file = read("scores.json");
    ASSERT_EQ(file.state, host::ScoresFile::State::kept) << file.message;
    EXPECT_EQ(file.table.best, score(45, "ACD"));
    ASSERT_EQ(file.table.games.size(), 1u);
    const host::HallEntry& game = file.table.games[0];
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.units, 45);
    EXPECT_EQ(game.initials, (std::array<char, 3>{'A', 'C', 'D'}));
    EXPECT_EQ(game.date, "");  // a headless run reads no clock
    EXPECT_EQ(game.recording, path("first.rec"));
    EXPECT_GE(game.start_tick, 1500u);  // the level key starts it
    EXPECT_LT(game.start_tick, 2000u);
    EXPECT_GT(game.end_tick, 5200u);
    EXPECT_LT(game.end_tick, 6000u);

    // The second run has it before the monitor question is answered.
    ASSERT_EQ(run("", 100, "second.json"), 0);
    const nlohmann::json second = variables("second.json");
    EXPECT_EQ(second["high_score"], 45);
    EXPECT_EQ(second["initials"], "ACD");
}

TEST_F(KeptAcrossRuns, AGameLeftWithEscIsNotKept) {
    // The game of PLAYED_GAME, left with Esc while its last ships are still to come.
    ASSERT_EQ(run("5 tap y\n300 tap Space\n1200 tap Space\n1500 tap 1\n1520 tap Enter\n"
                  "2000 down Down\n2000 down Space\n3000 up Space\n3000 up Down\n3200 tap Esc\n",
                  12000, "left.json"),
              0);
    // With no other game played, there must be no file at all, not even one with an empty table.
    EXPECT_EQ(read("scores.json").state, host::ScoresFile::State::missing);
    // It had scored, and the game itself never compared that score with the high score.
    std::ifstream in(path("left.json"));
    const nlohmann::json dump = nlohmann::json::parse(in);
    EXPECT_GT(dump["state"]["score"].get<int>(), 0) << "the game scored nothing to keep";
    // Without a scores file the high score starts at 0. Its staying 0 beside a score above 0 shows
    // that the game was left before the two were compared.
    EXPECT_EQ(dump["variables"]["high_score"], 0);
}

TEST_F(KeptAcrossRuns, ARecordingOfARunFromAKeptScoreReplaysWithoutTheFile) {
    std::ofstream(path("scores.json")) << host::format_scores(table_of(score(3000, "ABC")));
    ASSERT_EQ(run(PLAYED_GAME, 12000, "kept.json", "run.rec"), 0);

    // Without this reload the variables of the first run would still be in memory, and the 3000
    // seen below could come from there and not from the recording.
    game::load_game_variables();
    host::Options replay;
    replay.headless = true;
    // The recording takes the place of the key script, and no scores path is set, so the starting
    // high score has to come from the recording.
    replay.input_path = path("run.rec");
    replay.ticks = 12000;
    replay.dump_path = path("replay.json");
    ASSERT_EQ(host::run_headless(replay), 0);
    EXPECT_EQ(variables("replay.json")["high_score"], 3000);
    // Both runs last 12000 ticks and are dumped at the same point, so the dumps can be compared as
    // whole text, which catches a difference in any part of the state.
    EXPECT_EQ(text("kept.json"), text("replay.json"));
}

TEST_F(KeptAcrossRuns, WithoutScoresAHeadlessRunTouchesNoFile) {
    game::load_game_variables();
    std::ofstream(path("keys.txt")) << PLAYED_GAME;
    host::Options options;
    options.headless = true;
    options.input_path = path("keys.txt");
    options.ticks = 12000;
    const fs::path before = fs::current_path();
    // A scores file written under a relative name would land in the current folder. Moving into
    // the test folder brings such a file into the list checked at the end.
    fs::current_path(dir_);
    const int status = host::run_headless(options);
    // The current folder belongs to the whole process, so it is put back before the assertion,
    // which may return early, and before the test folder is deleted.
    fs::current_path(before);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"keys.txt"});
}

}  // namespace
