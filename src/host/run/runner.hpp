#pragma once
// One run of the machine, as the headless runner and the window share it: the plan made from
// the options and the input script, and the outputs written as it goes and at the stop. The
// boot itself is boot.hpp's; the tick boundary's work is run_control.hpp's.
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
#include "host/run/report.hpp"
#include "host/run/run_control.hpp"
#include "host/run/speaker_log.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace host {

// Reads the input script named by the options. A file that cannot be read or a bad line sets
// `error` (naming the file and the line) and returns nothing.
std::optional<RunPlan> plan_run(const Options& options, std::string& error);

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

// The headless runner: no window, no sound, as fast as the host can. Returns the exit status.
int run_headless(const Options& options);

// --sprite-sheet: every sprite frame on the mode 4 screen (palette 1, intensity, black), as PNG.
int run_sprite_sheet(const Options& options);

}  // namespace host
