// formation_soak: the soak test as a program. Exit status 0 when every invariant held, 1 when
// one broke (named on standard error, with the dump and the keys to replay it), 2 for bad usage.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <random>

#include "host/options.hpp"
#include "soak_driver.hpp"

namespace {
// Sits beside the host's EXIT_OK and EXIT_BAD_USAGE, so a script can tell a broken invariant from
// a mistyped command line.
constexpr int EXIT_INVARIANT_BROKEN = 1;
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "The soak test: the game plays itself, mostly by its demo autopilot, for hours "
        "of emulated time, with the object table's invariants checked after every pass "
        "of the play loop."};
    soak::SoakOptions options;
    // Set before parsing, because the parser writes a bound field only when its option is given.
    // An empty prefix drops the file names from the failure message below.
    options.failure_prefix = "soak-failure";
    // Optional, so that an explicit --seed 0 is kept apart from no seed at all.
    std::optional<uint64_t> seed;
    app.add_option("--hours", options.hours, "emulated hours in all (default 1)")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "the driver's random choices (default: a random one, printed)");
    app.add_option("--run-hours", options.longest_run_hours,
                   "longest power-on before the next, with a new game seed (default 6)")
        ->check(CLI::PositiveNumber);
    // No PositiveNumber check here, since 0 is a valid value that turns the progress lines off.
    app.add_option("--progress", options.progress_hours,
                   "a progress line every so many emulated hours, 0 none (default 1)");
    app.add_option("--failure", options.failure_prefix,
                   "a failure writes PREFIX.json (the dump) and PREFIX.txt (its power-on's keys "
                   "as a headless input script) (default soak-failure)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too. exit() prints the help or the error and returns 0 only for
        // the former; its other codes all become EXIT_BAD_USAGE.
        return app.exit(e) == 0 ? host::EXIT_OK : host::EXIT_BAD_USAGE;
    }
    options.seed = seed ? *seed : std::random_device{}();
    // Printed and flushed before the run, so that a randomly chosen seed is known even if the
    // process dies midway.
    std::cout << "soak: seed " << options.seed << ", " << options.hours << " emulated hours"
              << std::endl;

    const soak::SoakReport report = soak::run_soak(options, std::cout);
    std::cout << "soak: " << soak::summarise(report) << std::endl;
    if (!report.violation) {
        std::cout << "soak: every invariant held" << std::endl;
        return host::EXIT_OK;
    }
    std::cerr << "soak: FAILED at tick " << report.violation_tick
              << " of the power-on with game seed " << report.violation_seed << " (game "
              << int{report.violation_game} << ", wave " << int{report.violation_wave}
              << "): " << soak::describe(*report.violation) << "\nsoak: replay with --seed "
              << options.seed;
    // The suggested --ticks is one past the violation: a break at tick 5000 gives --ticks 5001,
    // which puts the replay's stop after the tick that broke.
    if (!options.failure_prefix.empty()) {
        std::cerr << "; the dump is " << options.failure_prefix << ".json and the keys "
                  << options.failure_prefix << ".txt (formation --headless --input "
                  << options.failure_prefix << ".txt --ticks " << report.violation_tick + 1
                  << " --dump out.json)";
    }
    std::cerr << std::endl;
    return EXIT_INVARIANT_BROKEN;
}
