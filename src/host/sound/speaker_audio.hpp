#pragma once
// The PC speaker as sound: a band-limited square wave rendered from timestamped speaker changes,
// and the queue through which the emulation hands those changes to the audio thread.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "pc/pc.hpp"

namespace host {

// Counts below this give a tone above hearing at 48 kHz (the game's 4 and 10): silence.
constexpr uint32_t MIN_AUDIBLE_COUNT = 50;

// Whether the speaker in state `s` makes a sound anyone hears: its gate and data bits open on a
// count low enough to hear.
bool sounds(pc::SpeakerState s);

// Renders the speaker in emulated time. Every edge of the square wave is a band-limited step
// (a windowed-sinc impulse, integrated), and a slow leak takes the level back to zero so that a
// speaker left high does not hold the output off centre. The output depends only on the changes
// given and on where and how fast the cursor moves: never on how the samples are split into
// blocks.
class SpeakerRenderer {
  public:
    explicit SpeakerRenderer(int sample_rate_hz);

    // The speaker takes `state` from emulated time `cycles` on. Changes come in time order; one
    // older than the cursor takes effect at the cursor.
    void change(double cycles, pc::SpeakerState state);

    // The next `out.size()` samples from the cursor on; the cursor moves `cycles_per_sample` a
    // sample (nominally PIT_INPUT_HZ / the sample rate; a host nudges it to follow emulated time).
    void render(std::span<int16_t> out, double cycles_per_sample);
    void render(std::span<int16_t> out) { render(out, nominal_cycles_per_sample()); }

    // The loudness, 0 (silence) to 100 (the full level, which stays well inside the samples'
    // range); it scales the samples rendered from now on.
    void set_volume(int percent);

    double cursor_cycles() const { return cursor_cycles_; }
    // No tone runs and no change is waiting before emulated time `cycles`: moving the cursor up
    // to there is not heard.
    bool silent_until(double cycles) const;
    void move_cursor(double cycles);  // jump; the wave's phase moves along
    double nominal_cycles_per_sample() const;
    int sample_rate_hz() const { return sample_rate_hz_; }

    static constexpr int KERNEL_TAPS = 16;  // the delay this adds is half of it
    static constexpr int KERNEL_PHASES = 256;

  private:
    struct Change {
        double cycles;
        pc::SpeakerState state;
    };
    double half_period_cycles(bool high) const;
    void set_level(double cycles, double level, double block_start, double cycles_per_sample);
    void apply(const Change& change, double at, double block_start, double cycles_per_sample);

    int sample_rate_hz_;
    double leak_;  // per sample
    std::vector<std::array<float, KERNEL_TAPS>> kernel_;
    std::deque<Change> pending_;
    std::vector<float> deltas_;  // band-limited steps not yet integrated, from the cursor on
    double cursor_cycles_ = 0;
    double integrator_ = 0;
    double gain_ = 1.0;  // the volume, as a factor

    pc::SpeakerState state_{};
    bool tone_ = false;     // the square wave is running
    double level_ = 0;      // the ideal level: +1 / -1 in a tone, 0 in silence
    double next_edge_ = 0;  // cycles
    bool high_ = false;     // which half of the period the wave is in
};

// What the emulation and the audio thread share: the changes not yet rendered, and how far
// emulated time has come. The audio thread only reads the queue and renders.
class SpeakerQueue : public pc::SpeakerSink {
  public:
    // Beyond a block, how far behind emulated time the samples stay, so that a host's late
    // wake-up does not leave a block's changes unknown when it is rendered. A host that runs the
    // emulation up to now only as it feeds the samples needs room for its own irregular feeds.
    static constexpr double DEFAULT_MARGIN_SECONDS = 0.006;
    // A real-time host that runs the emulation a frame ahead and wakes at each frame's time: only
    // its lateness at a wake-up can leave a block's changes unknown.
    static constexpr double FRAME_AHEAD_MARGIN_SECONDS = 0.0025;
    explicit SpeakerQueue(int sample_rate_hz, int block_samples,
                          double margin_seconds = DEFAULT_MARGIN_SECONDS);
    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override;  // emulation
    void publish_time(uint64_t cycles);                                      // emulation
    void fill(std::span<int16_t> out);                                       // audio thread
    // The same, with the wall clock read by the caller: a test's clock, that no scheduler moves.
    void fill(std::span<int16_t> out, std::chrono::steady_clock::time_point wall_now);
    void set_volume(int percent);  // any thread
    // A real-time host's pace: emulated cycle `cycles` is due at wall-clock time `when`. With it
    // the samples follow the wall clock rather than the bursts in which the emulation runs ahead
    // of it (never rendering past what has been published).
    void publish_pace(uint64_t cycles, std::chrono::steady_clock::time_point when);  // emulation

    // How far behind emulated time the samples are rendered: one block plus a margin, so that
    // every change of a block is queued before the block is rendered.
    double delay_cycles() const { return delay_cycles_; }
    // How often the samples had to jump to catch emulated time up (a stall, or changes that came
    // too late for their block): each is a glitch to hear.
    int resyncs() const { return resyncs_.load(std::memory_order_relaxed); }

  private:
    struct Change {
        uint64_t cycles;
        pc::SpeakerState state;
    };
    std::mutex mutex_;
    std::vector<Change> queued_;
    std::vector<Change> taken_;  // the audio thread's; swapped with queued_ under the lock
    std::atomic<uint64_t> now_cycles_{0};
    std::atomic<int> volume_percent_{100};
    std::atomic<bool> paced_{false};
    std::atomic<int> resyncs_{0};
    std::atomic<uint64_t> pace_cycles_{0};
    std::atomic<int64_t> pace_ns_{0};  // steady_clock, since its epoch
    SpeakerRenderer renderer_;
    double delay_cycles_;
};

}  // namespace host
