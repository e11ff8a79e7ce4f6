// A few emulated minutes of the real soak: the program powers on, answers, plays demo games
// and the checker finds nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "soak_driver.hpp"

TEST(Soak, ShortRunPlaysGamesAndHoldsEveryInvariant) {
    soak::SoakOptions options;
    options.hours = 0.15;
    options.seed = 7;
    options.progress_hours = 0;
    std::ostringstream log;
    const soak::SoakReport report = soak::run_soak(options, log);
    ASSERT_FALSE(report.violation)
        << soak::describe(*report.violation) << " at tick " << report.violation_tick;
    EXPECT_GE(report.games, 2u);
    EXPECT_GE(report.waves, 2u);
    EXPECT_GT(report.passes, 100'000u);
    EXPECT_EQ(report.nudges, 0u) << "the driver's keys should take the game through its screens";
}
