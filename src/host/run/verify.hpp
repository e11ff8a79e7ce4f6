#pragma once
// --verify: a recording run headless, told as the games it holds: for each, the level, the
// score, whether it set a high score and the initials typed; then the high score at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/state_view.hpp"
#include "host/options.hpp"
#include "host/run/run_control.hpp"

namespace host {

struct GameRecord {
    int number;  // 1 for the recording's first game
    uint8_t level;
    bool demo;
    uint32_t score_points;
    bool new_high_score;
    std::string initials;  // typed for the new high score; "" otherwise
    uint64_t start_tick;
    uint64_t end_tick;  // the next game's start, or the stop
};

// Follows whole games from the summary the game shows at each tick: a new game begins when the
// game counter moves, and the game before it ends there with the score it had just before.
class GameWatcher {
  public:
    void sample(uint64_t tick, const game::GameSummary& summary);
    void finish(uint64_t tick);  // at the stop: the game under way ends too
    const std::vector<GameRecord>& games() const { return games_; }
    const game::GameSummary& last() const { return last_; }

  private:
    void close_game(uint64_t tick);
    std::vector<GameRecord> games_;
    game::GameSummary last_{};
    bool started_ = false;
    bool in_game_ = false;
    uint16_t high_score_at_start_ = 0;
};

// The report: text, a line a game, or one JSON document.
std::string verify_report(const GameWatcher& watcher, uint64_t last_tick, bool json);

// Runs `plan` headless from power-on to its last tick with `watcher` following every game, and
// finishes the watcher there. Returns the last tick; throws what the machine throws.
uint64_t watch_games(const RunPlan& plan, GameWatcher& watcher);

int run_verify(const Options& options);

}  // namespace host
