#pragma once
// One window, one run after another: a live run stops cleanly for a game watched from the hall of
// fame (F2, Enter) or the game just played (F3), and leaving the watch (Esc, or a key at the
// recording's end) starts a fresh live run. The window and the sound device stay open throughout.
#include <cstdint>
#include <optional>
#include <string>

#include "game/flow/state_view.hpp"
#include "host/options.hpp"

namespace host {

// What the window does once a run has stopped.
struct NextRun {
    enum class Kind : uint8_t { end, live, watch };
    Kind kind = Kind::end;
    std::string recording;   // watch: this recording, from power-on
    uint64_t from_tick = 0;  // ...run fast to here, where the game watched begins
};

// The options of the run after a stop, from the command line's. A watch replays its recording
// in the window and records nothing; a fresh live run is a player's own: no script, no seed, no
// --record file (it is recorded as any window run is). Either way the stop's outputs (--ticks,
// --dump, --screenshot) hold as they do for the first run, and the speaker log is the first
// run's alone.
Options options_for_run(const Options& command_line, const NextRun& next);

// The start of the latest game a player began in this run (a demo's is not one), from the game's
// state at every tick boundary.
class LastPlayedGame {
  public:
    void at_tick(uint64_t tick, const game::GameSummary& now);
    std::optional<uint64_t> start() const { return start_; }

  private:
    std::optional<uint8_t> counter_;
    std::optional<uint64_t> start_;
};

}  // namespace host
