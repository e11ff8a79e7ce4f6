#include "host/run/runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "host/run/boot.hpp"
#include "host/run/course_digest.hpp"
#include "temp_files.hpp"

namespace {

using host_tests::read_all;

std::string write_temp(const char* name, const std::string& text) {
    std::string path = (host_tests::temp_dir() / name).string();
    std::ofstream(path) << text;
    return path;
}

TEST(Runner, SeedIsTheStartCountWithItsBytesExchanged) {
    EXPECT_EQ(host::start_count_for_seed(0x1234), 0x3412);
    EXPECT_EQ(host::start_count_for_seed(0x00FF), 0xFF00);
    // The default start count gives the seed the count's bytes exchanged, and back again.
    EXPECT_EQ(host::start_count_for_seed(host::start_count_for_seed(pc::DEFAULT_START_COUNT)),
              pc::DEFAULT_START_COUNT);
}

TEST(Runner, PlanTakesTheScriptAndTheCommandLineSeedWins) {
    std::string path = write_temp("formation_plan.txt", "seed 99\n5 tap y\n");
    host::Options options;
    options.input_path = path;
    options.ticks = 40;
    std::string error;
    auto plan = host::plan_run(options, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->seed, 99);
    EXPECT_EQ(plan->events.size(), 2u);
    EXPECT_EQ(plan->ticks, 40u);

    options.seed = 7;
    plan = host::plan_run(options, error);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->seed, 7);
    std::filesystem::remove(path);
}

TEST(Runner, PlanErrorsNameTheFileAndTheLine) {
    std::string path = write_temp("formation_bad_plan.txt", "5 tap y\n6 tap Nope\n");
    host::Options options;
    options.input_path = path;
    std::string error;
    EXPECT_FALSE(host::plan_run(options, error));
    EXPECT_EQ(error, "input " + path + ", line 2: unknown key \"Nope\"");
    std::filesystem::remove(path);

    options.input_path = "/nonexistent-dir/keys.txt";
    EXPECT_FALSE(host::plan_run(options, error));
    EXPECT_NE(error.find("/nonexistent-dir/keys.txt"), std::string::npos);
}

TEST(Runner, BadInputRunsNothingAndExitsWithTwo) {
    std::string path = write_temp("formation_bad_input.txt", "x\n");
    std::string dump = (host_tests::temp_dir() / "formation_never.json").string();
    std::filesystem::remove(dump);
    host::Options options;
    options.headless = true;
    options.input_path = path;
    options.dump_path = dump;
    EXPECT_EQ(host::run_headless(options), host::EXIT_BAD_USAGE);
    EXPECT_FALSE(std::filesystem::exists(dump));
    std::filesystem::remove(path);
}

TEST(Runner, ControlStopsAtTheLastTick) {
    host::RunPlan plan;
    plan.ticks = 10;
    host::RunControl control(plan);
    pc::power_on();
    EXPECT_NO_THROW(control.at_tick(9));
    EXPECT_THROW(control.at_tick(10), pc::MachineHalt);

    host::RunControl endless(host::RunPlan{});
    EXPECT_NO_THROW(endless.at_tick(1'000'000));
}

// Runs a script headless to `ticks` and returns its dump.
std::string dump_of_run(const std::string& script, uint64_t ticks) {
    const std::string input = write_temp("formation_fresh_run.txt", script);
    const std::string dump = (host_tests::temp_dir() / "formation_fresh_run.json").string();
    host::Options options;
    options.headless = true;
    options.input_path = input;
    options.ticks = ticks;
    options.dump_path = dump;
    EXPECT_EQ(host::run_headless(options), 0);
    std::string text = read_all(dump);
    std::filesystem::remove(input);
    std::filesystem::remove(dump);
    return text;
}

// Every boot loads the program afresh: a run that answered N, chose the expert level and played
// leaves nothing (skill, monitor answer, game counter, object table) to the next run in the same
// process, which ends as it would in a process of its own.
TEST(Runner, ASecondRunInTheSameProcessStartsAfresh) {
    const std::string answer_yes = "seed 0x1234\n300 tap y\n1500 tap Space\n3000 tap Space\n";
    const std::string fresh = dump_of_run(answer_yes, 9000);

    dump_of_run(
        "seed 99\n300 tap n\n1500 tap Space\n3000 tap Space\n4000 tap 1\n"
        "4500 tap Enter\n7000 down Right\n7400 up Right\n7500 tap Space\n",
        9000);
    ASSERT_EQ(game::run_variables.colour_monitor,
              0);  // what the first run left, had the boot not loaded afresh
    ASSERT_EQ(game::run_variables.game_counter, 1);
    ASSERT_EQ(game::run_variables.skill.ships_per_game, game::SKILL_TABLE[0].ships_per_game);

    const std::string again = dump_of_run(answer_yes, 9000);
    EXPECT_NE(fresh.find("\"tick\": 9000"), std::string::npos);
    EXPECT_TRUE(fresh == again) << "the second run's dump differs from a fresh run's";
}

// Stops the machine at a tick, for boots outside the runner.
class StopAt : public pc::HostPort {
  public:
    explicit StopAt(uint64_t tick) : tick_(tick) {}
    void pump_input(uint64_t tick) override {
        if (tick >= tick_) throw pc::MachineHalt{};
    }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    uint64_t tick_;
};

TEST(Boot, AKeptHighScoreIsInPlaceFromTheStartAndOnlyForThatBoot) {
    StopAt host(20);
    host::BootExtras extras;
    extras.high_score = host::KeptScore{1234, {'A', 'B', 'C'}};
    EXPECT_EQ(host::boot_and_run(host, nullptr, pc::DEFAULT_START_COUNT, extras),
              host::BootEnd::halt);
    EXPECT_EQ(game::run_variables.high_score, 1234);
    EXPECT_STREQ(game::run_variables.initials_characters, "ABC");

    EXPECT_EQ(host::boot_and_run(host, nullptr, pc::DEFAULT_START_COUNT), host::BootEnd::halt);
    EXPECT_EQ(game::run_variables.high_score, 0);
    EXPECT_STREQ(game::run_variables.initials_characters, "   ");
}

// A recording names the course digest at its start: the digest must not depend on what an
// earlier run in the same process left in the game's variables (here, the initials).
TEST(Boot, TheCourseDigestIsTheSameAfterARunThatChangedTheInitials) {
    const std::string before = host::course_digest_text();
    StopAt host(20);
    host::BootExtras extras;
    extras.high_score = host::KeptScore{500, {'X', 'Y', 'Z'}};
    host::boot_and_run(host, nullptr, pc::DEFAULT_START_COUNT, extras);
    ASSERT_STREQ(game::run_variables.initials_characters, "XYZ");
    EXPECT_EQ(host::course_digest_text(), before);
}

}  // namespace
