#pragma once
// One run of the machine, as the headless runner and the window share it: the plan made from
// the options and the input script, the power-on, the stop, and the outputs written at the stop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/input_script.hpp"
#include "host/options.hpp"
#include "host/palette.hpp"
#include "host/speaker_log.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace host {

struct RunPlan {
    std::vector<KeyEvent> events;
    std::optional<uint16_t> seed;   // --seed, else the script's seed line
    std::optional<uint64_t> ticks;  // stop at this tick
};

// Reads the input script named by the options. A file that cannot be read or a bad line sets
// `error` (naming the file and the line) and returns nothing.
std::optional<RunPlan> plan_run(const Options& options, std::string& error);

// The channel-0 count at power-on that makes the game's seed `seed`: the game reads the count's
// low byte first and makes it the seed's high byte.
constexpr uint16_t start_count_for_seed(uint16_t seed) {
    return static_cast<uint16_t>(seed << 8 | seed >> 8);
}

// What every host does at a tick boundary: stop at the last tick, hand over the keys due, and
// keep the speaker log's clock.
class RunControl {
  public:
    explicit RunControl(const RunPlan& plan);
    void at_tick(uint64_t tick);  // throws pc::MachineHalt at the last tick
    const TickClock& tick_clock() const { return clock_; }

  private:
    ScriptPlayer script_;
    std::optional<uint64_t> last_tick_;
    TickClock clock_;
};

// The outputs the options ask for: the speaker log while the run goes, then the screenshot and
// the dump at the stop.
class RunOutputs {
  public:
    RunOutputs(const Options& options, const TickClock& clock, pc::SpeakerSink* next_sink);
    bool open(std::string& error);  // before the run
    pc::SpeakerSink* sink();        // the speaker log, or `next_sink` when there is none
    bool finish(std::string& error);

  private:
    const Options& options_;
    SpeakerLog log_;
    pc::SpeakerSink* next_sink_;
};

// Powers the PC on and runs the game until it stops.
enum class RunEnd { restart, halt };
RunEnd run_machine(pc::HostPort& host, pc::SpeakerSink* sink, uint16_t start_count);

// The headless runner: no window, no sound, as fast as the host can. Returns the exit status.
int run_headless(const Options& options);

// --sprite-sheet: every sprite frame on the mode 4 screen (palette 1, intensity, black), as PNG.
int run_sprite_sheet(const Options& options);

// Prints "formation: <message>" on standard error.
void report(const std::string& message);

}  // namespace host
