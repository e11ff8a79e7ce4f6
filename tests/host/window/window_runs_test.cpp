#include "host/window/window_runs.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowRuns, TheGameJustPlayedIsTheLatestAPlayerBegan) {
    const struct {
        uint64_t tick;
        uint8_t counter;
        bool demo;
        std::optional<uint64_t> start;  // after it
    } steps[] = {
        {0, 7, false, std::nullopt},  // the first boundary's count is no new game
        {10, 7, false, std::nullopt}, {20, 8, true, std::nullopt},  // a demo is no player's game
        {30, 9, false, 30},           {40, 9, false, 30},           // the same game goes on
        {50, 10, true, 30},  // a demo after it leaves it the game just played
        {60, 11, false, 60},          {70, 0, false, 70},  // the count wraps
    };
    host::LastPlayedGame last;
    for (const auto& s : steps) {
        game::GameSummary now{};
        now.game_counter = s.counter;
        now.demo = s.demo;
        last.at_tick(s.tick, now);
        EXPECT_EQ(last.start(), s.start) << "at tick " << s.tick;
    }
}

TEST(WindowRuns, AWatchReplaysItsRecordingAndAFreshRunIsThePlayersOwn) {
    host::Options line;
    line.input_path = "keys.txt";
    line.seed = 42;
    line.record_path = "mine.formation";
    line.speaker_log_path = "speaker.txt";
    line.ticks = 6000;
    line.dump_path = "dump.json";
    line.replay_path = "first.formation";

    const host::Options watch =
        host::options_for_run(line, {host::NextRun::Kind::watch, "/kept/run.formation", 1501});
    EXPECT_EQ(watch.replay_path, "/kept/run.formation");
    const host::Options live = host::options_for_run(line, {host::NextRun::Kind::live, "", 0});
    EXPECT_EQ(live.replay_path, "");
    for (const host::Options& run : {watch, live}) {
        // Neither plays the command line's script or seed, nor writes over its recording or log.
        EXPECT_EQ(run.input_path, "");
        EXPECT_FALSE(run.seed);
        EXPECT_EQ(run.record_path, "");
        EXPECT_EQ(run.speaker_log_path, "");
        // The stop's outputs hold for every run.
        EXPECT_EQ(run.ticks, 6000u);
        EXPECT_EQ(run.dump_path, "dump.json");
    }
}

}  // namespace
