#pragma once
// What a real-time run costs and how well it keeps time, for measuring the host: asked for with
// FORMATION_STATS in the environment, printed on standard error when the run stops.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/run/pacer.hpp"

namespace host {

// The bytes of video memory under the player's ship, with a margin of one step all round, as
// they were when a key went down; tells when the first of them changes.
class ShipWatch {
  public:
    void arm(const uint8_t* video);  // from the ship's record as it stands now
    bool armed() const { return !offsets_.empty(); }
    bool changed(const uint8_t* video) const;
    void disarm() { offsets_.clear(); }

  private:
    std::vector<uint16_t> offsets_;
    std::vector<uint8_t> bytes_;
};

class RunStats {
  public:
    using Clock = std::chrono::steady_clock;

    // The environment's request: nothing when FORMATION_STATS is not set; otherwise the tick
    // to start measuring at (FORMATION_STATS_FROM_TICK, 0 by default).
    static std::optional<uint64_t> requested();

    explicit RunStats(uint64_t from_tick) : from_tick_(from_tick) {}

    // At every tick boundary, after the host's input. Starts the measurement at `from_tick`.
    void at_tick(uint64_t tick, const uint8_t* video, Clock::time_point now);
    bool measuring() const { return measuring_; }
    // Every present call: the wall time and the CPU time it took, and whether it drew a frame.
    void presented(Clock::duration spent, double cpu_seconds, bool drew, Clock::time_point now);
    // A frame reached the screen; the first one's wall-clock time is reported.
    void frame_shown();
    // The host went to sleep (a wait for the clock or an event).
    void slept() {
        if (measuring_) ++sleeps_;
    }
    // A key of the PC went down at the host at `when`; while no other press is being timed, the
    // ship's bytes are watched until they change and until the next frame drawn shows them.
    void key_pressed(const uint8_t* video, Clock::time_point when);

    // The figures, one "name value" a line.
    std::string report(const Pacer& pacer, Clock::time_point now) const;

  private:
    uint64_t from_tick_;
    double first_frame_epoch_ms_ = 0;
    bool measuring_ = false;
    Clock::time_point start_{};
    uint64_t start_tick_ = 0;
    uint64_t last_tick_ = 0;
    Clock::time_point last_tick_time_{};
    double start_cpu_seconds_ = 0;
    int present_calls_ = 0;
    int sleeps_ = 0;
    int frames_drawn_ = 0;
    Clock::duration present_time_{};
    double present_cpu_seconds_ = 0;

    ShipWatch watch_;
    Clock::time_point pressed_at_{};
    bool awaiting_frame_ = false;
    int unanswered_ = 0;
    std::vector<double> key_to_video_ms_;
    std::vector<double> key_to_frame_ms_;
};

// The CPU time of the whole process so far (every thread, user and system), in seconds.
double process_cpu_seconds();
// The CPU time of the calling thread so far, in seconds.
double thread_cpu_seconds();
// The process's resident memory now and at its peak, in bytes.
uint64_t resident_bytes();
uint64_t peak_resident_bytes();

}  // namespace host
