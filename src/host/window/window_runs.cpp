#include "host/window/window_runs.hpp"

namespace host {

Options options_for_run(const Options& command_line, const NextRun& next) {
    Options run = command_line;
    run.input_path.clear();
    run.seed.reset();
    run.record_path.clear();
    run.speaker_log_path.clear();
    run.replay_path = next.kind == NextRun::Kind::watch ? next.recording : "";
    return run;
}

void LastPlayedGame::at_tick(uint64_t tick, const game::GameSummary& now) {
    // The first boundary only learns the count: a game is one begun after it.
    if (counter_ && *counter_ != now.game_counter && !now.demo) start_ = tick;
    counter_ = now.game_counter;
}

}  // namespace host
