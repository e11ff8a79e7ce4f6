#pragma once
// The run control every host shares at a tick boundary: the plan of a run (its keys, its seed,
// its last tick) and the delivery of every key event, the script's and the host's own.
// Plain C++, so that the browser's host takes it as the window and the headless runner do.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/keep/scores.hpp"
#include "host/run/input_script.hpp"
#include "host/run/recorder.hpp"
#include "host/run/speaker_log.hpp"
#include "pc/pc.hpp"

namespace host {

struct RunPlan {
    std::vector<KeyEvent> events;
    std::optional<uint16_t> seed;         // --seed, else the script's seed line
    std::optional<uint64_t> ticks;        // stop at this tick
    std::optional<uint64_t> stop_tick;    // the script's stop line: where a recording ended
    std::optional<KeptScore> high_score;  // the script's high-score line
};

// The channel-0 count at power-on that makes the game's seed `seed`: the game reads the count's
// low byte first and makes it the seed's high byte.
constexpr uint16_t start_count_for_seed(uint16_t seed) {
    return static_cast<uint16_t>(seed << 8 | seed >> 8);
}

// The seed a run starts from, whether chosen or not: the start count's bytes exchanged.
constexpr uint16_t seed_for_start_count(uint16_t start_count) {
    return start_count_for_seed(start_count);
}

// What every host does at a tick boundary: stop at the last tick, hand over the keys due, and
// keep the speaker log's clock. Every key event, the script's and the host's own, reaches the
// PC through it, so that a recording sees them all at the tick they take effect.
class RunControl {
  public:
    explicit RunControl(const RunPlan& plan);
    void at_tick(uint64_t tick);  // throws pc::MachineHalt at the last tick
    const TickClock& tick_clock() const { return clock_; }
    uint64_t tick() const { return tick_; }  // of the latest boundary

    // A host's own key events, from pump_input after at_tick: they reach the keyboard
    // controller at this boundary, and are recorded with its tick.
    void press(pc::PcKey key);
    void release(pc::PcKey key);
    void release_all();
    void record_to(InputRecorder* recorder) { recorder_ = recorder; }
    // Back to the start of the plan, for a run powered on again (a replay's seek backwards).
    void rewind();
    // A run's scores file, watched at every boundary. Through a function, so that the page,
    // which keeps its score itself, builds the run control without the scores file's code.
    void keep_scores_with(ScoreKeeper* keeper) {
        keeper_ = [keeper](uint64_t tick) { keeper->at_tick(tick); };
    }

    // Another watcher of every boundary, after the scores file's (the window's score board offer).
    void watch_ticks_with(std::function<void(uint64_t)> watch) { watcher_ = std::move(watch); }

  private:
    ScriptPlayer script_;
    std::optional<uint64_t> last_tick_;
    TickClock clock_;
    uint64_t tick_ = 0;
    InputRecorder* recorder_ = nullptr;
    std::function<void(uint64_t)> keeper_;
    std::function<void(uint64_t)> watcher_;
};

}  // namespace host
