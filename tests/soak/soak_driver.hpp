#pragma once
// The soak: the real program, powered on again and again with random seeds, played mostly by
// its own demo autopilot and now and then by a random player, with the invariant checker after
// every pass of the play loop.
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "invariants.hpp"

namespace soak {

struct SoakOptions {
    double hours = 1.0;            // emulated hours in all
    uint64_t seed = 0;             // the driver's own choices: keys, their times, power-on counts
    double longest_run_hours = 6;  // each power-on lasts up to this, unless Ctrl+C ends it
    std::string failure_prefix;    // where a failure's dump (.json) and keys (.txt) go; "" none
    double progress_hours = 1.0;   // a progress line every so many emulated hours; 0 none
};

struct SoakReport {
    uint64_t ticks = 0;   // emulated, over every power-on
    uint64_t passes = 0;  // passes of the play loop checked
    uint64_t games = 0;
    uint64_t demo_games = 0;
    std::array<uint64_t, 5> games_by_level{};  // skill levels 1..5
    std::array<uint64_t, 5> demo_games_by_level{};
    uint64_t waves = 0;
    uint8_t highest_wave = 0;
    uint32_t best_score = 0;  // in points
    uint64_t power_ons = 0;
    uint64_t quits = 0;   // Ctrl+C at the skill menu restarted the machine
    uint64_t nudges = 0;  // keys sent because the game waited long for one
    double wall_seconds = 0;
    std::optional<Violation> violation;
    uint64_t violation_tick = 0;
    uint16_t violation_seed = 0;  // the game's seed in that power-on
    uint8_t violation_game = 0;   // game_counter then
    uint8_t violation_wave = 0;
};

SoakReport run_soak(const SoakOptions& options, std::ostream& log);

// "12.0 emulated hours in 81 s of wall time: 310 games (...)".
std::string summarise(const SoakReport& report);

// The level 1..5 whose row the current parameters are, 0 if none.
int current_skill_level();

}  // namespace soak
