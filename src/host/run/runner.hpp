#pragma once
// One run of the machine, as the headless runner and the window share it: the plan made from
// the options and the input script, the power-on, the stop, and the outputs written at the stop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/keep/scores.hpp"
#include "host/options.hpp"
#include "host/picture/palette.hpp"
#include "host/run/input_script.hpp"
#include "host/run/recorder.hpp"
#include "host/run/speaker_log.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace host {

struct RunPlan {
    std::vector<KeyEvent> events;
    std::optional<uint16_t> seed;         // --seed, else the script's seed line
    std::optional<uint64_t> ticks;        // stop at this tick
    std::optional<uint64_t> stop_tick;    // the script's stop line: where a recording ended
    std::optional<KeptScore> high_score;  // the script's high-score line
};

// Reads the input script named by the options. A file that cannot be read or a bad line sets
// `error` (naming the file and the line) and returns nothing.
std::optional<RunPlan> plan_run(const Options& options, std::string& error);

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
    void keep_scores_with(ScoreKeeper* keeper) { keeper_ = keeper; }  // watched at every boundary
    // Back to the start of the plan, for a run powered on again (a replay's seek backwards).
    void rewind();

  private:
    ScriptPlayer script_;
    std::optional<uint64_t> last_tick_;
    TickClock clock_;
    uint64_t tick_ = 0;
    InputRecorder* recorder_ = nullptr;
    ScoreKeeper* keeper_ = nullptr;
};

// The outputs the options ask for: the recording and the speaker log while the run goes, then
// the screenshot and the dump at the stop.
class RunOutputs {
  public:
    RunOutputs(const Options& options, const TickClock& clock, pc::SpeakerSink* next_sink);
    bool open(uint16_t seed, std::string& error);  // before the run; the seed it starts from
    pc::SpeakerSink* sink();  // the speaker log, or `next_sink` when there is none
    InputRecorder* recorder() { return recorder_.is_open() ? &recorder_ : nullptr; }
    // The high score the run starts from: from the scores file the command line names, else
    // from the script's high-score line. Loads the file (saying what is wrong with it) and
    // writes the recording's high-score line.
    std::optional<KeptScore> starting_high_score(const RunPlan& plan, ScoreKeeper* keeper);
    bool finish(uint64_t last_tick, std::string& error);

  private:
    const Options& options_;
    SpeakerLog log_;
    pc::SpeakerSink* next_sink_;
    InputRecorder recorder_;
};

// Powers the PC on and runs the game until it stops; `kept`, a high score from an earlier run,
// is set before start-up.
enum class RunEnd { restart, halt };
RunEnd run_machine(pc::HostPort& host, pc::SpeakerSink* sink, uint16_t start_count,
                   const std::optional<KeptScore>& kept = std::nullopt);

// The headless runner: no window, no sound, as fast as the host can. Returns the exit status.
int run_headless(const Options& options);

// --sprite-sheet: every sprite frame on the mode 4 screen (palette 1, intensity, black), as PNG.
int run_sprite_sheet(const Options& options);

// Prints "formation: <message>" on standard error.
void report(const std::string& message);

}  // namespace host
