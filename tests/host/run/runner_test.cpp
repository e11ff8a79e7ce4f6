#include "host/run/runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string write_temp(const char* name, const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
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
    std::string dump = (std::filesystem::temp_directory_path() / "formation_never.json").string();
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

}  // namespace
