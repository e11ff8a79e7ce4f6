#include "host/sound/speaker_audio.hpp"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DC_DECAY_SECONDS = 0.05;
constexpr double AMPLITUDE = 8000.0;
// A level this far below one step of the samples is silence.
constexpr double SETTLED = 1e-3;
// Below the Nyquist frequency, so that the steps' ringing does not fold back.
constexpr double CUTOFF = 0.9;

double sinc(double x) {
    return x == 0 ? 1.0 : std::sin(PI * x) / (PI * x);
}

// Blackman window over [0, 1].
double blackman(double t) {
    if (t <= 0 || t >= 1) return 0;
    return 0.42 - 0.5 * std::cos(2 * PI * t) + 0.08 * std::cos(4 * PI * t);
}

// Follow emulated time: correct a lag over about two seconds, by at most half a percent (a
// pitch change nobody hears).
constexpr double FOLLOW_SECONDS = 2.0;
constexpr double MAX_RATE_CHANGE = 0.005;
constexpr double RESYNC_SECONDS = 0.05;

}  // namespace

SpeakerRenderer::SpeakerRenderer(int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz),
      leak_(1.0 - 1.0 / (DC_DECAY_SECONDS * sample_rate_hz)),
      kernel_(KERNEL_PHASES) {
    // kernel_[p][k]: the impulse of an edge at fraction p / KERNEL_PHASES of a sample, seen at tap
    // k, centred half the taps later (the delay of the whole renderer). Each phase sums to 1, so a
    // step settles at exactly its height.
    constexpr double centre = (KERNEL_TAPS - 1) / 2.0;
    for (int p = 0; p < KERNEL_PHASES; ++p) {
        double fraction = static_cast<double>(p) / KERNEL_PHASES;
        double sum = 0;
        for (int k = 0; k < KERNEL_TAPS; ++k) {
            double x = k - centre - fraction;
            double w = blackman((x + KERNEL_TAPS / 2.0) / KERNEL_TAPS);
            kernel_[p][k] = static_cast<float>(CUTOFF * sinc(CUTOFF * x) * w);
            sum += kernel_[p][k];
        }
        for (float& tap : kernel_[p]) tap = static_cast<float>(tap / sum);
    }
}

double SpeakerRenderer::nominal_cycles_per_sample() const {
    return static_cast<double>(pc::PIT_INPUT_HZ) / sample_rate_hz_;
}

bool sounds(pc::SpeakerState s) {
    uint32_t count = s.count == 0 ? 65536u : s.count;
    return s.gate && s.data && count >= MIN_AUDIBLE_COUNT;
}

bool SpeakerRenderer::silent_until(double cycles) const {
    return !tone_ && (pending_.empty() || pending_.front().cycles >= cycles);
}

// Mode 3: an odd count stays high one cycle longer than low.
double SpeakerRenderer::half_period_cycles(bool high) const {
    uint32_t count = state_.count == 0 ? 65536u : state_.count;
    return high ? (count + 1) / 2 : count / 2;
}

void SpeakerRenderer::set_level(double cycles, double level, double block_start,
                                double cycles_per_sample) {
    double delta = level - level_;
    level_ = level;
    if (delta == 0) return;
    double position = (cycles - block_start) / cycles_per_sample;
    if (position < 0) position = 0;
    int whole = static_cast<int>(position);
    int phase = static_cast<int>((position - whole) * KERNEL_PHASES);
    if (phase >= KERNEL_PHASES) phase = KERNEL_PHASES - 1;
    size_t needed = static_cast<size_t>(whole) + KERNEL_TAPS;
    if (deltas_.size() < needed) deltas_.resize(needed, 0.0f);
    const auto& taps = kernel_[phase];
    for (int k = 0; k < KERNEL_TAPS; ++k) deltas_[whole + k] += static_cast<float>(delta * taps[k]);
}

void SpeakerRenderer::apply(const Change& change, double at, double block_start,
                            double cycles_per_sample) {
    bool was_tone = tone_;
    state_ = change.state;
    tone_ = sounds(state_);
    if (!tone_) {
        set_level(at, 0, block_start, cycles_per_sample);
    } else if (!was_tone) {
        // Opening the gate restarts the count with the output high.
        high_ = true;
        set_level(at, 1, block_start, cycles_per_sample);
        next_edge_ = at + half_period_cycles(true);
    }
    // A new count in a running tone takes over at the end of the current half period.
}

void SpeakerRenderer::change(double cycles, pc::SpeakerState state) {
    pending_.push_back({cycles, state});
}

void SpeakerRenderer::move_cursor(double cycles) {
    next_edge_ += cycles - cursor_cycles_;
    cursor_cycles_ = cycles;
}

void SpeakerRenderer::render(std::span<int16_t> out, double cycles_per_sample) {
    const int count = static_cast<int>(out.size());
    const double start = cursor_cycles_;
    const double end = start + count * cycles_per_sample;
    if (deltas_.size() < static_cast<size_t>(count) + KERNEL_TAPS)
        deltas_.resize(static_cast<size_t>(count) + KERNEL_TAPS, 0.0f);

    // Silence, the speaker's usual state: no tone, no change this block, no step still ringing
    // and the level settled far below a sample's step. The same zeros, without the loop.
    if (!tone_ && (pending_.empty() || pending_.front().cycles >= end) &&
        std::abs(integrator_) * AMPLITUDE < SETTLED &&
        std::all_of(deltas_.begin(), deltas_.end(), [](float d) { return d == 0.0f; })) {
        integrator_ = 0;
        std::fill(out.begin(), out.end(), int16_t{0});
        cursor_cycles_ = end;
        return;
    }

    for (;;) {
        double next_change = pending_.empty() ? end : std::max(pending_.front().cycles, start);
        double until = std::min(next_change, end);
        while (tone_ && next_edge_ < until) {
            high_ = !high_;
            set_level(next_edge_, high_ ? 1 : -1, start, cycles_per_sample);
            next_edge_ += half_period_cycles(high_);
        }
        if (pending_.empty() || next_change >= end) break;
        apply(pending_.front(), next_change, start, cycles_per_sample);
        pending_.pop_front();
    }

    for (int i = 0; i < count; ++i) {
        integrator_ = integrator_ * leak_ + deltas_[i];
        double sample = std::clamp(integrator_ * AMPLITUDE * gain_, -32768.0, 32767.0);
        out[i] = static_cast<int16_t>(std::lround(sample));
    }
    // Keep the tails of the last steps for the next block.
    std::copy(deltas_.begin() + count, deltas_.end(), deltas_.begin());
    std::fill(deltas_.end() - count, deltas_.end(), 0.0f);
    cursor_cycles_ = end;
}

void SpeakerRenderer::set_volume(int percent) {
    gain_ = std::clamp(percent, 0, 100) / 100.0;
}

void SpeakerQueue::set_volume(int percent) {
    volume_percent_.store(percent, std::memory_order_relaxed);
}

SpeakerQueue::SpeakerQueue(int sample_rate_hz, int block_samples, double margin_seconds)
    : renderer_(sample_rate_hz),
      delay_cycles_((static_cast<double>(block_samples) / sample_rate_hz + margin_seconds) *
                    pc::PIT_INPUT_HZ) {}

void SpeakerQueue::speaker_changed(uint64_t cycles, pc::SpeakerState state) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back({cycles, state});
}

void SpeakerQueue::publish_time(uint64_t cycles) {
    now_cycles_.store(cycles, std::memory_order_relaxed);
}

void SpeakerQueue::publish_pace(uint64_t cycles, std::chrono::steady_clock::time_point when) {
    pace_cycles_.store(cycles, std::memory_order_relaxed);
    pace_ns_.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count(),
        std::memory_order_relaxed);
    paced_.store(true, std::memory_order_release);
}

void SpeakerQueue::fill(std::span<int16_t> out) {
    fill(out, std::chrono::steady_clock::now());
}

void SpeakerQueue::fill(std::span<int16_t> out, std::chrono::steady_clock::time_point wall_now) {
    const int count = static_cast<int>(out.size());
    taken_.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(taken_, queued_);
    }
    for (const Change& c : taken_) renderer_.change(static_cast<double>(c.cycles), c.state);
    renderer_.set_volume(volume_percent_.load(std::memory_order_relaxed));

    const double hz = pc::PIT_INPUT_HZ;
    double now = static_cast<double>(now_cycles_.load(std::memory_order_relaxed));
    if (paced_.load(std::memory_order_acquire)) {
        const int64_t wall_ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(wall_now.time_since_epoch())
                .count();
        const double due_now =
            static_cast<double>(pace_cycles_.load(std::memory_order_relaxed)) +
            static_cast<double>(wall_ns - pace_ns_.load(std::memory_order_relaxed)) * hz / 1e9;
        now = std::min(now, due_now);
    }
    const double target = now - delay_cycles_;
    double lag = target - renderer_.cursor_cycles();
    // Jump when hopelessly behind, or when this block would run past what the emulation has
    // told us so far: its changes would come too late and lose their timing.
    const bool past_known =
        renderer_.cursor_cycles() + count * renderer_.nominal_cycles_per_sample() > now;
    if (lag > 0 && !past_known && renderer_.silent_until(target)) {
        // In silence the samples catch up at once, unheard: after a host skipped quiet time, the
        // next tone starts on time rather than after a slow catching up.
        renderer_.move_cursor(target);
        lag = 0;
    } else if (lag > RESYNC_SECONDS * hz || past_known) {
        if (renderer_.cursor_cycles() > 0) resyncs_.fetch_add(1, std::memory_order_relaxed);
        renderer_.move_cursor(target);
        lag = 0;
    }
    double rate = std::clamp(lag / (FOLLOW_SECONDS * hz), -MAX_RATE_CHANGE, MAX_RATE_CHANGE);
    renderer_.render(out, renderer_.nominal_cycles_per_sample() * (1.0 + rate));
}

}  // namespace host
