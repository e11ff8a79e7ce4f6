#include "host/run/verify.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/state/game_state.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/runner.hpp"
#include "temp_files.hpp"

namespace {

using host_tests::read_all;
using host_tests::temp_path;

game::GameSummary summary(uint8_t counter, uint16_t score, uint16_t high, const char* initials,
                          bool demo = false, uint8_t level = 3) {
    game::GameSummary s{};
    s.game_counter = counter;
    s.demo = demo;
    s.level = level;
    s.score_units = score;
    s.high_score_units = high;
    std::snprintf(s.initials, sizeof s.initials, "%s", initials);
    return s;
}

// The watcher closes a game where the next begins, with the score seen just before the new
// game zeroed it, and knows a new high score by the high score having risen during the game.
TEST(GameWatcher, TellsEachGameByTheCounterAndTheScoresBeforeIt) {
    host::GameWatcher watcher;
    watcher.sample(0, summary(0, 0, 0, "QVZ"));
    watcher.sample(10, summary(1, 0, 0, "QVZ", false, 2));  // the first game begins
    watcher.sample(20, summary(1, 30, 0, "QVZ", false, 2));
    watcher.sample(30, summary(1, 30, 30, "A  "));  // game over, a new high score, typing
    watcher.sample(40, summary(1, 30, 30, "AB "));
    watcher.sample(50, summary(2, 0, 30, "AB ", true));  // a demo game
    watcher.sample(60, summary(2, 12, 30, "AB ", true));
    watcher.finish(70);
    const auto& games = watcher.games();
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].level, 2);
    EXPECT_EQ(games[0].score_points, 150u);
    EXPECT_TRUE(games[0].new_high_score);
    EXPECT_EQ(games[0].initials, "AB ");
    EXPECT_EQ(games[0].start_tick, 10u);
    EXPECT_EQ(games[0].end_tick, 50u);
    EXPECT_TRUE(games[1].demo);
    EXPECT_EQ(games[1].score_points, 60u);
    EXPECT_FALSE(games[1].new_high_score);
    EXPECT_EQ(games[1].initials, "");
    EXPECT_EQ(games[1].end_tick, 70u);
    EXPECT_EQ(host::verify_report(watcher, 70, false),
              "game 1: level 2, score 150, a new high score, initials AB \n"
              "game 2: level 3 (demo), score 60\n"
              "high score 150 AB  after 70 ticks\n");
}

// A recorded run told by --verify agrees with the dump of the same run: the demo game that the
// menu's time-out starts, to its high score and the autopilot's initials.
TEST(Verify, AgreesWithTheDumpOfTheSameRun) {
    const std::string recording = temp_path("formation_verify.rec");
    const std::string dump = temp_path("formation_verify.json");
    const std::string out = temp_path("formation_verify_out.json");
    game::load_game_variables();  // as a program load would: the runs share this process
    std::ofstream(recording) << "recording formation " << host::PROGRAM_VERSION << " course "
                             << host::course_digest_text()
                             << "\nseed 7\n300 down Y\n303 up Y\n1500 down Space\n1503 up "
                                "Space\n3000 down Space\n3003 up Space\nstop 120000\n";
    host::Options run;
    run.headless = true;
    run.input_path = recording;
    run.dump_path = dump;
    ASSERT_EQ(host::run_headless(run), 0);

    game::load_game_variables();  // as a program load would: the runs share this process
    host::Options verify;
    verify.verify_path = recording;
    verify.json = true;
    std::fflush(stdout);
    FILE* saved = stdout;
    stdout = std::fopen(out.c_str(), "w");
    const int status = host::run_verify(verify);
    std::fclose(stdout);
    stdout = saved;
    ASSERT_EQ(status, 0);

    const auto report = nlohmann::json::parse(read_all(out));
    const auto machine = nlohmann::json::parse(read_all(dump));
    EXPECT_EQ(report["ticks"], machine["tick"]);
    ASSERT_GE(report["games"].size(), 1u) << report.dump(2);
    EXPECT_TRUE(report["games"][0]["demo"]);
    EXPECT_EQ(report["high_score"].get<int>(), machine["variables"]["high_score"].get<int>() * 5);
    EXPECT_GT(report["high_score"].get<int>(), 0) << "the demo game should set a high score";
    EXPECT_EQ(report["games"][0]["initials"], "QVZ");
    EXPECT_EQ(report["initials"], machine["variables"]["initials"]);
    for (const std::string& p : {recording, dump, out}) std::filesystem::remove(p);
}

// A recording made by a build whose tables or costs differ is refused, naming both builds,
// unless --force is given; so is a damaged recording, by its line.
TEST(Verify, RefusesAnotherBuildsRecordingAndDamage) {
    const std::string recording = temp_path("formation_other_build.rec");
    std::ofstream(recording) << "recording formation 0.9.0 course 0000000000000000\nseed 7\n"
                                "300 down Y\n303 up Y\nstop 1000\n";
    host::Options options;
    options.verify_path = recording;
    options.input_path = recording;
    std::string error;
    EXPECT_FALSE(host::plan_run(options, error));
    EXPECT_NE(error.find("formation 0.9.0 (course 0000000000000000)"), std::string::npos) << error;
    EXPECT_NE(error.find(host::course_digest_text()), std::string::npos) << error;
    EXPECT_NE(error.find("--force"), std::string::npos) << error;
    options.force = true;
    auto plan = host::plan_run(options, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->ticks, 1000u) << "a recording's stop line ends its replay";

    std::ofstream(recording) << "recording formation 1.0.0 course 0000000000000000\n"
                                "300 down Y\n200 up Y\n";
    EXPECT_FALSE(host::plan_run(options, error));
    EXPECT_NE(error.find("line 3: tick 200 goes back"), std::string::npos) << error;
    EXPECT_EQ(host::run_verify(options), host::EXIT_BAD_USAGE);
    std::filesystem::remove(recording);
}

// The digest is the same on every call and across the game's runs: it reads only fixed tables.
TEST(CourseDigest, IsStable) {
    EXPECT_EQ(host::course_digest(), host::course_digest());
    EXPECT_EQ(host::course_digest_text().size(), 16u);
}

}  // namespace
