#pragma once
// Watching a recording: where it stands, how fast it goes, and seeking in it. The game's course
// cannot be wound back, so a seek backwards powers the PC on again and runs the recording from
// its start to the target as fast as the host can; a seek forwards just runs fast to it. Either
// way the target is reached exactly as a straight run reaches it.
#include <cstdint>

#include "host/run/boot.hpp"
#include "host/run/run_control.hpp"

namespace host {

// Thrown from a host's pump_input to go back: the run is powered on again from the start.
struct SeekBack {
    uint64_t tick;
};

// What a player controls while a recording plays, in ticks of emulated time.
class ReplayPosition {
  public:
    explicit ReplayPosition(uint64_t length_ticks) : length_(length_ticks) {}

    uint64_t length() const { return length_; }
    uint64_t target() const { return target_; }  // run fast until this tick
    bool seeking(uint64_t tick) const { return tick < target_; }
    bool paused() const { return paused_; }
    bool at_end(uint64_t tick) const { return tick >= length_; }

    // Speed as a power of two: -2 is a quarter, 0 normal, 3 eight times.
    int speed_step() const { return speed_step_; }
    double speed() const;
    void faster() { speed_step_ = speed_step_ < MAX_SPEED_STEP ? speed_step_ + 1 : speed_step_; }
    void slower() { speed_step_ = speed_step_ > MIN_SPEED_STEP ? speed_step_ - 1 : speed_step_; }
    void toggle_pause() { paused_ = !paused_; }
    void pause() { paused_ = true; }

    // A seek to `tick` from `now` (clamped to the recording): whether the run must start again
    // from power-on to reach it.
    bool seek(uint64_t now, int64_t delta_ticks);
    bool seek_to(uint64_t now, uint64_t tick);

    // The replay's keys, alike in every host: Left and Right seek this far, "." steps a frame.
    static constexpr int64_t SEEK_STEP_TICKS = 9108;  // 10 s
    static constexpr uint64_t FRAME_TICKS = 15;       // a CGA frame, 16.7 ms

    static constexpr int MIN_SPEED_STEP = -2;
    static constexpr int MAX_SPEED_STEP = 3;

  private:
    uint64_t length_;
    uint64_t target_ = 0;
    bool paused_ = false;
    int speed_step_ = 0;
};

// Runs the recording's plan in `host` from power-on; whenever the host throws SeekBack, boots
// again with the same plan. `control` is rewound at each boot. Ends as boot_and_run ends.
BootEnd run_replay(pc::HostPort& host, RunControl& control, pc::SpeakerSink* sink,
                   uint16_t start_count, const std::optional<KeptScore>& kept = std::nullopt);

}  // namespace host
