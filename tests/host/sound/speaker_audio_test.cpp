#include "host/sound/speaker_audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int RATE_HZ = 48000;
constexpr double PI = 3.14159265358979323846;
constexpr pc::SpeakerState tone(uint16_t count) {
    return {count, true, true};
}

// The amplitude of one frequency in a block of samples (one bin of a DFT).
double amplitude_at(const std::vector<int16_t>& samples, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double phase = 2 * PI * hz * static_cast<double>(i) / RATE_HZ;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / static_cast<double>(samples.size());
}

int peak(const std::vector<int16_t>& samples, size_t from = 0) {
    int most = 0;
    for (size_t i = from; i < samples.size(); ++i) most = std::max(most, std::abs(int{samples[i]}));
    return most;
}

std::vector<int16_t> render(host::SpeakerRenderer& r, int count, int block = 480) {
    std::vector<int16_t> out(count);
    for (int at = 0; at < count; at += block)
        r.render(std::span(out).subspan(at, std::min(block, count - at)));
    return out;
}

TEST(SpeakerAudio, AThousandHertzToneHasItsEnergyAtOneKilohertz) {
    host::SpeakerRenderer r(RATE_HZ);
    r.change(0, tone(1193));                            // 1,193,182 / 1193 = 1000.2 Hz
    std::vector<int16_t> out = render(r, RATE_HZ / 5);  // 200 ms

    double fundamental = amplitude_at(out, 1000.15);
    EXPECT_GT(fundamental, 5000);
    // A square wave: odd harmonics only, the third a third as strong; nothing in between.
    EXPECT_NEAR(amplitude_at(out, 3000.46) / fundamental, 1.0 / 3, 0.05);
    EXPECT_LT(amplitude_at(out, 2000.3), fundamental / 50);
    EXPECT_LT(amplitude_at(out, 1500), fundamental / 50);
    EXPECT_LT(amplitude_at(out, 700), fundamental / 20);

    // And it crosses zero twice a period, cleanly: 396 times in the 198 ms after the onset's
    // ringing around zero.
    int crossings = 0;
    for (size_t i = RATE_HZ / 500 + 1; i < out.size(); ++i)
        crossings += (out[i - 1] < 0) != (out[i] < 0);
    EXPECT_NEAR(crossings, 396, 2);
}

TEST(SpeakerAudio, InaudibleCountsAndClosedGatesAreSilence) {
    struct Case {
        pc::SpeakerState state;
        const char* what;
    };
    const Case cases[] = {
        {tone(4), "the game's silence count"}, {tone(10), "count 10"},
        {tone(49), "just above hearing"},      {{1193, false, true}, "gate closed"},
        {{1193, true, false}, "data bit off"}, {{1193, false, false}, "both off"},
    };
    for (const Case& c : cases) {
        host::SpeakerRenderer r(RATE_HZ);
        r.change(0, c.state);
        EXPECT_EQ(peak(render(r, 4800)), 0) << c.what;
    }
    host::SpeakerRenderer r(RATE_HZ);
    r.change(0, tone(50));
    EXPECT_GT(peak(render(r, 4800)), 1000) << "count 50 is still a tone";
}

TEST(SpeakerAudio, VolumeZeroIsSilentAndFullVolumeNeverClips) {
    // From the lowest tone to the highest audible one, and a tone broken off at every phase:
    // where the band-limited steps ring highest.
    const uint16_t counts[] = {0, 65535, 20000, 1193, 300, 100, 51, 50};
    for (uint16_t count : counts) {
        host::SpeakerRenderer full(RATE_HZ);
        full.set_volume(100);
        host::SpeakerRenderer silent(RATE_HZ);
        silent.set_volume(0);
        for (host::SpeakerRenderer* r : {&full, &silent}) {
            for (int k = 0; k < 40; ++k) {
                const double at = k * 2713.0;
                r->change(at, tone(count));
                r->change(at + 1300 + k * 7, {count, false, true});
            }
        }
        std::vector<int16_t> loud = render(full, RATE_HZ / 10);
        EXPECT_LT(peak(loud), 32000) << "count " << count << " reaches the samples' limit";
        EXPECT_GT(peak(loud), 2000) << "count " << count;
        EXPECT_EQ(peak(render(silent, RATE_HZ / 10)), 0) << "count " << count;
    }
}

TEST(SpeakerAudio, VolumeScalesTheSamples) {
    auto rendered = [](int percent) {
        host::SpeakerRenderer r(RATE_HZ);
        r.set_volume(percent);
        r.change(0, tone(1193));
        return render(r, 4800);
    };
    const std::vector<int16_t> full = rendered(100);
    const std::vector<int16_t> half = rendered(50);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] / 2.0, 1.0) << i;
    // The queue's volume reaches the audio thread's next block.
    host::SpeakerQueue queue(RATE_HZ, 480);
    queue.speaker_changed(0, tone(1193));
    queue.publish_time(pc::PIT_INPUT_HZ / 5);
    std::vector<int16_t> block(480);
    queue.fill(block);
    EXPECT_GT(peak(block), 5000);
    queue.set_volume(0);
    queue.fill(block);
    EXPECT_EQ(peak(block), 0);
}

TEST(SpeakerAudio, SilenceAfterAToneSettles) {
    host::SpeakerRenderer r(RATE_HZ);
    r.change(0, tone(1193));
    r.change(pc::PIT_INPUT_HZ / 10.0, tone(4));  // silence after 100 ms
    std::vector<int16_t> out = render(r, RATE_HZ / 2);
    EXPECT_GT(peak(out), 5000);
    // The step back to the middle decays away: quiet by 250 ms, near nothing by the end.
    EXPECT_LT(peak(out, RATE_HZ / 4), 400);
    EXPECT_LT(std::abs(out.back()), 10);
}

TEST(SpeakerAudio, OutputDoesNotDependOnBlockSizes) {
    auto run = [](int block) {
        host::SpeakerRenderer r(RATE_HZ);
        r.change(1000, tone(2000));
        r.change(30000, tone(1500));
        r.change(60000, {1500, false, true});
        r.change(61000, tone(900));
        return render(r, 4000, block);
    };
    std::vector<int16_t> whole = run(4000);
    EXPECT_EQ(run(1), whole);
    EXPECT_EQ(run(37), whole);
    EXPECT_EQ(run(512), whole);
}

TEST(SpeakerAudio, ALateChangeTakesEffectAtTheCursor) {
    host::SpeakerRenderer r(RATE_HZ);
    render(r, 480);
    r.change(0, tone(1193));  // already rendered past: starts now instead
    std::vector<int16_t> out = render(r, 960);
    EXPECT_GT(peak(out), 5000);
}

TEST(SpeakerAudio, QueueRendersBehindEmulatedTime) {
    host::SpeakerQueue queue(RATE_HZ, 480);
    // A tone starts at 100 ms of emulated time; emulated time is now 200 ms.
    queue.speaker_changed(pc::PIT_INPUT_HZ / 10, tone(1193));
    queue.publish_time(pc::PIT_INPUT_HZ / 5);
    std::vector<int16_t> block(480);
    queue.fill(block);  // the first block jumps to 200 ms less the delay
    EXPECT_GT(peak(block), 5000);
    EXPECT_GT(queue.delay_cycles(), 480.0 / RATE_HZ * pc::PIT_INPUT_HZ);
    EXPECT_LT(queue.delay_cycles(), 0.03 * pc::PIT_INPUT_HZ);  // under 30 ms of latency
}

TEST(SpeakerAudio, APacedQueueFollowsTheWallClockNotTheEmulationsLead) {
    // The emulation has run 100 ms ahead of the wall clock (a frame and more), and a tone starts
    // 50 ms ahead of it. Following the published time, the first block would start 100 ms less
    // the delay ahead and play the tone already; following the pace, it starts at the wall
    // clock less the delay, and the tone is still to come.
    const uint64_t wall_cycles = 10 * pc::PIT_INPUT_HZ;
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        bool paced;
        bool tone_heard;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        host::SpeakerQueue queue(RATE_HZ, 480);
        queue.speaker_changed(wall_cycles + pc::PIT_INPUT_HZ / 20, tone(1193));
        queue.publish_time(wall_cycles + pc::PIT_INPUT_HZ / 10);
        if (c.paced) queue.publish_pace(wall_cycles, now);
        std::vector<int16_t> block(480);
        queue.fill(block, now);
        EXPECT_EQ(peak(block) > 5000, c.tone_heard) << c.paced;
    }
    // Behind the wall clock (a stall), the published time bounds it: nothing unknown is rendered.
    host::SpeakerQueue behind(RATE_HZ, 480);
    behind.speaker_changed(wall_cycles - pc::PIT_INPUT_HZ / 2, tone(1193));
    behind.publish_time(wall_cycles - pc::PIT_INPUT_HZ / 2 + pc::PIT_INPUT_HZ / 20);
    behind.publish_pace(wall_cycles, now);
    std::vector<int16_t> block(480);
    behind.fill(block, now);
    EXPECT_GT(peak(block), 5000);
}

// A real-time host skipped 30 ms of quiet emulated time: in silence the samples catch up at once,
// so that a tone just after the skip is heard in the next block rather than 30 ms late; nothing
// counts as a resync. The blocks are filled at the instant the pace names: the test's own clock,
// so that a slow scheduler between the pace and the fill does not move the block.
TEST(SpeakerAudio, InSilenceThePacedSamplesCatchUpWithASkipAtOnce) {
    const uint64_t start = 10 * pc::PIT_INPUT_HZ;
    const uint64_t ms = pc::PIT_INPUT_HZ / 1000;
    const auto now = std::chrono::steady_clock::now();
    host::SpeakerQueue queue(RATE_HZ, 480);
    const auto delay = static_cast<uint64_t>(queue.delay_cycles());
    queue.publish_time(start + 100 * ms);
    queue.publish_pace(start, now);
    std::vector<int16_t> block(480);
    queue.fill(block, now);  // the first block starts at the wall clock less the delay
    EXPECT_LT(peak(block), 100);
    // The skip: what was due 30 ms from now is due now. A tone starts 2 ms into the next block.
    queue.speaker_changed(start + 30 * ms - delay + 2 * ms, tone(1193));
    queue.publish_pace(start + 30 * ms, now);
    queue.fill(block, now);
    EXPECT_GT(peak(block), 5000);
    EXPECT_EQ(queue.resyncs(), 0);
}

// As in the window: the audio thread fills blocks while the emulation queues changes and
// publishes its time. Run under ThreadSanitizer (scripts/test), a race between them fails here.
// The two threads hand off by conditions, never by the scheduler: the audio thread fills a block
// only once the changes for it and its delay are published, and the emulation runs at most a few
// blocks ahead of the blocks taken. Between the hand-offs both run at once, so that the queue's
// own locking is what ThreadSanitizer sees.
TEST(SpeakerAudio, QueueIsFilledByOneThreadWhileAnotherPublishes) {
    // A tone whose count changes every millisecond of emulated time, ten changes a block of
    // samples.
    constexpr int CHANGES = 2000;
    constexpr int CHANGES_PER_BLOCK = 10;
    // A block waits for its own changes, the queue's delay (a block and 6 ms) and a block to
    // spare; the emulation waits when it is this many blocks ahead.
    constexpr int BLOCKS_PUBLISHED_BEFORE_A_FILL = 3;
    constexpr int BLOCKS_AHEAD = 5;
    host::SpeakerQueue queue(RATE_HZ, 480);
    std::mutex mutex;
    std::condition_variable changed;
    int published = 0;  // changes
    int blocks = 0;
    bool done = false;
    int loudest = 0;
    std::thread audio([&] {
        std::vector<int16_t> block(480);
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return done || published >= (blocks + BLOCKS_PUBLISHED_BEFORE_A_FILL) *
                                                    CHANGES_PER_BLOCK;
                });
                if (published < (blocks + BLOCKS_PUBLISHED_BEFORE_A_FILL) * CHANGES_PER_BLOCK)
                    return;
            }
            queue.fill(block);
            std::lock_guard lock(mutex);
            loudest = std::max(loudest, peak(block));
            ++blocks;
            changed.notify_all();
        }
    });
    uint64_t cycles = 0;
    for (int change = 0; change < CHANGES; ++change) {
        cycles += pc::PIT_INPUT_HZ / 1000;
        queue.speaker_changed(cycles, tone(change % 2 ? 1193 : 2386));
        queue.publish_time(cycles);
        std::unique_lock lock(mutex);
        published = change + 1;
        changed.notify_all();
        changed.wait(lock, [&] { return published < (blocks + BLOCKS_AHEAD) * CHANGES_PER_BLOCK; });
    }
    {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    audio.join();
    EXPECT_EQ(blocks, CHANGES / CHANGES_PER_BLOCK - BLOCKS_PUBLISHED_BEFORE_A_FILL + 1);
    EXPECT_GT(loudest, 5000);       // the changes reached the audio thread
    EXPECT_EQ(queue.resyncs(), 0);  // fed in time, the samples never had to jump
}

}  // namespace
