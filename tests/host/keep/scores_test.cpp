#include "host/keep/scores.hpp"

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

host::KeptScore score(uint16_t units, const char* initials) {
    host::KeptScore s;
    s.units = units;
    std::copy(initials, initials + 3, s.initials.begin());
    return s;
}

TEST(Scores, AFileOfTheFormatIsRead) {
    std::string error;
    auto s = host::parse_scores(
        R"({"format": "formation-scores", "version": 1, "high_score": 12345, "initials": "ABC"})",
        "s.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->units, 2469);
    EXPECT_EQ(std::string(s->initials.data(), 3), "ABC");
}

TEST(Scores, WhatIsWrittenReadsBackTheSame) {
    // Every kind of initial the entry can store: blanks, the top of the range, quotes and
    // backslashes.
    const host::KeptScore cases[] = {
        score(0, "   "),
        score(65535, "QVZ"),
        score(1, "a\"\\"),
        host::KeptScore{200, {' ', '\x7f', '~'}},
    };
    for (const host::KeptScore& kept : cases) {
        std::string error;
        auto back = host::parse_scores(host::format_scores(kept), "s.json", error);
        ASSERT_TRUE(back) << error << "\n" << host::format_scores(kept);
        EXPECT_EQ(*back, kept);
    }
    EXPECT_NE(host::format_scores(score(13, "ABC")).find("\"high_score\": 65"), std::string::npos);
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
        {R"({"format": "formation-scores", "version": 2, "high_score": 5, "initials": "ABC"})",
         "s.json: written by a newer version of formation (format version 2"},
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
        EXPECT_EQ(error.rfind(c.says, 0) == 0 || error.find(c.says) != std::string::npos, true)
            << "text: " << c.text << "\nsaid: " << error;
        EXPECT_EQ(error.rfind("s.json:", 0), 0u) << error;
    }
}

class ScoresFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = host_tests::temp_dir() / (std::string("formation_keep_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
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
        std::sort(names.begin(), names.end());
        return names;
    }
    host::ScoresFile read(const char* name) const { return host::read_scores_file(path(name)); }

    fs::path dir_;
};

TEST_F(ScoresFile, AMissingFileIsAFirstRunAndAWriteLeavesOnlyTheFile) {
    EXPECT_EQ(read("scores.json").state, host::ScoresFile::State::missing);
    std::string message;
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(200, "ABC"), message));
    EXPECT_NE(message.find("1000"), std::string::npos) << message;
    EXPECT_EQ(files(), std::vector<std::string>{"scores.json"});
    host::ScoresFile back = read("scores.json");
    ASSERT_EQ(back.state, host::ScoresFile::State::kept) << back.message;
    EXPECT_EQ(back.score, score(200, "ABC"));
}

TEST_F(ScoresFile, AWriterKeepsTheHigherScoreAnotherWroteMeanwhile) {
    std::string message;
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(300, "ONE"), message));
    // A second window, which started before the first wrote, ends with a lower score.
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(100, "TWO"), message));
    EXPECT_NE(message.find("kept it"), std::string::npos) << message;
    EXPECT_EQ(read("scores.json").score, score(300, "ONE"));
    // An equal score does not take the first holder's place; a higher one does.
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(300, "TWO"), message));
    EXPECT_EQ(read("scores.json").score, score(300, "ONE"));
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(301, "TWO"), message));
    EXPECT_EQ(read("scores.json").score, score(301, "TWO"));
}

TEST_F(ScoresFile, TwoWritersAtOnceEndWithTheBestScore) {
    // Each writes rising scores, interleaved with the other's: the file ends with the best.
    auto writer = [this](uint16_t first, const char* initials) {
        std::string message;
        for (uint16_t units = first; units < first + 200; units += 2)
            ASSERT_TRUE(
                host::write_scores_file(path("scores.json"), score(units, initials), message))
                << message;
    };
    std::thread a(writer, uint16_t{1}, "AAA");
    std::thread b(writer, uint16_t{2}, "BBB");
    a.join();
    b.join();
    EXPECT_EQ(read("scores.json").score, score(200, "BBB"));
    EXPECT_EQ(files(), std::vector<std::string>{"scores.json"});
}

TEST_F(ScoresFile, ADamagedFileIsReportedLeftAloneThenKeptAsideBeforeAWrite) {
    const std::string damaged = "{\"format\": \"formation-scores\",\n \"version\": 1,\n oops";
    std::ofstream(path("scores.json")) << damaged;
    std::vector<std::string> said;
    host::ScoreKeeper keeper(path("scores.json"), [&](const std::string& m) { said.push_back(m); });
    EXPECT_FALSE(keeper.load());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind(path("scores.json") + ":3: not a scores file", 0), 0u) << said[0];
    EXPECT_EQ(text("scores.json"), damaged);  // untouched until a write is due

    std::string message;
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(10, "NEW"), message));
    EXPECT_NE(message.find(path("scores.json.damaged-1")), std::string::npos) << message;
    EXPECT_EQ(text("scores.json.damaged-1"), damaged);
    EXPECT_EQ(read("scores.json").score, score(10, "NEW"));

    // A later damaged file goes beside the first, never over it.
    std::ofstream(path("scores.json")) << "{\"format\": \"formation-scores\", \"version\": 9}";
    ASSERT_TRUE(host::write_scores_file(path("scores.json"), score(5, "OLD"), message));
    EXPECT_NE(message.find("damaged-2"), std::string::npos) << message;
    EXPECT_EQ(text("scores.json.damaged-1"), damaged);
    EXPECT_EQ(files(), (std::vector<std::string>{"scores.json", "scores.json.damaged-1",
                                                 "scores.json.damaged-2"}));
}

TEST_F(ScoresFile, AWriteThatCannotBeMadeSaysSoAndLeavesNothing) {
    std::string message;
    EXPECT_FALSE(
        host::write_scores_file(path("no/such/folder/scores.json"), score(5, "ABC"), message));
    EXPECT_NE(message.find("no/such/folder/scores.json"), std::string::npos) << message;
    EXPECT_TRUE(files().empty());
}

// What the game shows at a tick boundary: high score, initials, random state, game counter.
host::WatchedVariables seen(uint16_t units, const char* initials, uint16_t random, uint8_t game) {
    return {score(units, initials), random, game};
}

TEST(ScoreWatcher, ANewHighScoreIsWrittenOnceTheGameMovesOnFromItsEntry) {
    host::ScoreWatcher w(100);
    EXPECT_FALSE(w.at_tick(seen(100, "OLD", 7, 1)));  // the kept score, loaded
    EXPECT_FALSE(w.at_tick(seen(100, "OLD", 9, 1)));  // play draws random numbers
    EXPECT_FALSE(w.at_tick(seen(250, "OLD", 9, 1)));  // the game ended with a new high score
    EXPECT_FALSE(w.at_tick(seen(250, "AOL", 9, 1)));  // initials typed
    EXPECT_FALSE(w.at_tick(seen(250, "ABL", 9, 1)));
    EXPECT_FALSE(w.at_tick(seen(250, "ABC", 9, 1)));
    // Enter; the intro's sparkles draw random numbers: the entry is over.
    EXPECT_EQ(w.at_tick(seen(250, "ABC", 1234, 1)), score(250, "ABC"));
    EXPECT_FALSE(w.at_tick(seen(250, "ABC", 4321, 2)));
    EXPECT_FALSE(w.at_stop(seen(250, "ABC", 4321, 2)));  // nothing new at the stop
}

TEST(ScoreWatcher, AnEntryEndedAtOnceIsWrittenWhenTheNextGameStarts) {
    host::ScoreWatcher w(0);
    EXPECT_FALSE(w.at_tick(seen(40, "   ", 5, 3)));
    EXPECT_FALSE(w.at_tick(seen(40, "   ", 5, 3)));
    EXPECT_EQ(w.at_tick(seen(40, "   ", 5, 4)), score(40, "   "));
}

TEST(ScoreWatcher, ARunStoppedDuringTheEntryKeepsTheScoreAndTheInitialsTyped) {
    host::ScoreWatcher w(0);
    EXPECT_FALSE(w.at_tick(seen(40, "OLD", 5, 3)));
    EXPECT_FALSE(w.at_tick(seen(40, "XLD", 5, 3)));
    EXPECT_EQ(w.at_stop(seen(40, "XLD", 5, 3)), score(40, "XLD"));
    // A rise seen first at the stop is kept too.
    host::ScoreWatcher late(0);
    EXPECT_EQ(late.at_stop(seen(60, "ABC", 5, 3)), score(60, "ABC"));
    host::ScoreWatcher none(60);
    EXPECT_FALSE(none.at_stop(seen(60, "ABC", 5, 3)));
}

// A game the demo autopilot plays after the menu times out: it ends with a new high score,
// which it signs with the default initials.
constexpr uint64_t DEMO_GAME_OVER_TICKS = 400000;

class KeptAcrossRuns : public ScoresFile {
  protected:
    int run(uint64_t ticks, const char* dump) {
        // The program loaded afresh, as a second process would be.
        game::load_game_variables();
        std::ofstream(path("keys.txt")) << "300 tap y\n600 tap Space\n";
        host::Options options;
        options.headless = true;
        options.input_path = path("keys.txt");
        options.ticks = ticks;
        options.dump_path = path(dump);
        options.scores_path = path("scores.json");
        return host::run_headless(options);
    }
    nlohmann::json variables(const char* dump) {
        std::ifstream in(path(dump));
        return nlohmann::json::parse(in)["variables"];
    }
};

TEST_F(KeptAcrossRuns, AHighScoreMadeInOneRunIsTheNextRunsFromItsStart) {
    ASSERT_EQ(run(DEMO_GAME_OVER_TICKS, "first.json"), 0);
    const nlohmann::json first = variables("first.json");
    ASSERT_GT(first["high_score"].get<int>(), 0) << "the demo games made no high score";
    host::ScoresFile file = read("scores.json");
    ASSERT_EQ(file.state, host::ScoresFile::State::kept) << file.message;
    EXPECT_EQ(file.score.units, first["high_score"].get<int>());
    EXPECT_EQ(std::string(file.score.initials.data(), 3), first["initials"]);

    // The second run has it before the monitor question is answered.
    ASSERT_EQ(run(100, "second.json"), 0);
    const nlohmann::json second = variables("second.json");
    EXPECT_EQ(second["high_score"], first["high_score"]);
    EXPECT_EQ(second["initials"], first["initials"]);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"first.json", "keys.txt", "scores.json", "second.json"}));
}

TEST_F(KeptAcrossRuns, ARecordingOfARunFromAKeptScoreReplaysWithoutTheFile) {
    std::ofstream(path("scores.json")) << host::format_scores(score(3000, "ABC"));
    game::load_game_variables();
    std::ofstream(path("keys.txt")) << "300 tap y\n600 tap Space\n";
    host::Options options;
    options.headless = true;
    options.input_path = path("keys.txt");
    options.ticks = DEMO_GAME_OVER_TICKS;
    options.dump_path = path("kept.json");
    options.scores_path = path("scores.json");
    options.record_path = path("run.rec");
    ASSERT_EQ(host::run_headless(options), 0);

    game::load_game_variables();
    host::Options replay;
    replay.headless = true;
    replay.input_path = path("run.rec");
    replay.ticks = DEMO_GAME_OVER_TICKS;
    replay.dump_path = path("replay.json");
    ASSERT_EQ(host::run_headless(replay), 0);
    EXPECT_EQ(variables("replay.json")["high_score"], 3000);
    EXPECT_EQ(text("kept.json"), text("replay.json"));
}

TEST_F(KeptAcrossRuns, WithoutScoresAHeadlessRunTouchesNoFile) {
    game::load_game_variables();
    std::ofstream(path("keys.txt")) << "300 tap y\n600 tap Space\n";
    host::Options options;
    options.headless = true;
    options.input_path = path("keys.txt");
    options.ticks = DEMO_GAME_OVER_TICKS;
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const int status = host::run_headless(options);
    fs::current_path(before);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"keys.txt"});
}

}  // namespace
