#include "host/web/page_pacing.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/pc.hpp"

namespace {

using host::web::PagePacing;

// A CGA frame of emulated time, about 1/60 s.
constexpr uint64_t FRAME_CYCLES = 19912;
constexpr double FRAME_MS = FRAME_CYCLES * 1000.0 / pc::PIT_INPUT_HZ;

// A browser page: emulating a frame costs `work_ms` of wall time, a yield lasts what was asked
// (rounded up to whole milliseconds, as emscripten_sleep takes it) plus `timer_slack_ms`.
struct Page {
    PagePacing pacing;
    double now_ms = 1000;
    uint64_t cycles = 0;
    int yields = 0;
    double worst_ahead_ms = -1e9;  // how far emulated time ran ahead of the wall clock

    void frame(double work_ms, double timer_slack_ms = 0) {
        now_ms += work_ms;
        cycles += FRAME_CYCLES;
        double yield_ms = pacing.at_frame(cycles, now_ms);
        if (yield_ms != PagePacing::NO_YIELD) {
            ++yields;
            now_ms += std::ceil(yield_ms) + timer_slack_ms;
            pacing.resumed(now_ms);
        }
        worst_ahead_ms = std::max(worst_ahead_ms, pacing.due_ms(cycles) - now_ms);
    }
};

TEST(PagePacing, TheFirstFrameYieldsAtOnce) {
    PagePacing pacing;
    EXPECT_EQ(pacing.at_frame(5000, 123.0), 0);
    EXPECT_DOUBLE_EQ(pacing.due_ms(5000), 123.0);
    EXPECT_NEAR(pacing.due_ms(5000 + pc::PIT_INPUT_HZ), 1123.0, 1e-9);
}

TEST(PagePacing, AFastPageYieldsOnceAFrameAndKeepsToTheWallClock) {
    struct Case {
        double work_ms;
        double timer_slack_ms;
    };
    constexpr Case kPages[] = {{0.0, 0.0}, {0.5, 0.0}, {3.0, 4.0}, {12.0, 1.0}};
    for (Case c : kPages) {
        Page page;
        const double start_ms = page.now_ms;
        for (int i = 0; i < 600; ++i) page.frame(c.work_ms, c.timer_slack_ms);
        // Every frame hands the thread back; never ahead of real time, and ten seconds of frames
        // take ten seconds, give or take a frame.
        EXPECT_EQ(page.yields, 600) << c.work_ms;
        EXPECT_LE(page.worst_ahead_ms, 0.0) << c.work_ms;
        EXPECT_NEAR(page.now_ms - start_ms, 600 * FRAME_MS, FRAME_MS + 5) << c.work_ms;
    }
}

TEST(PagePacing, BehindItRunsOnButHandsTheThreadBackEvery20Ms) {
    struct Step {
        uint64_t frame;  // emulated time reached, in frames since the reference
        double now_ms;
        double yield_ms;  // what at_frame answers
    };
    // The reference at 0 ms; the browser gives the thread back only at 40 ms, 23 ms behind.
    constexpr Step kSteps[] = {
        {1, 45.0, PagePacing::NO_YIELD},  // 28 ms behind, 5 ms busy
        {2, 50.0, PagePacing::NO_YIELD},  // 17 ms behind, 10 ms busy
        {3, 61.0, 0.0},                   // 11 ms behind, but 21 ms busy: let the browser run
        {4, 62.0, 4.75},                  // level again: wait for the frame's time
    };
    PagePacing pacing;
    pacing.at_frame(0, 0.0);
    pacing.resumed(40.0);
    for (Step s : kSteps) {
        double yield_ms = pacing.at_frame(s.frame * FRAME_CYCLES, s.now_ms);
        EXPECT_NEAR(yield_ms, s.yield_ms, 0.01) << s.frame;
        if (yield_ms != PagePacing::NO_YIELD) pacing.resumed(s.now_ms + yield_ms);
    }
}

TEST(PagePacing, AfterAStallItCatchesUpAtMost50Ms) {
    Page page;
    for (int i = 0; i < 10; ++i) page.frame(0.5);
    page.now_ms += 5000;  // a hidden tab, a debugger
    page.cycles += FRAME_CYCLES;
    // Behind and busy since before the stall: only lets the browser run.
    EXPECT_EQ(page.pacing.at_frame(page.cycles, page.now_ms), 0);
    EXPECT_DOUBLE_EQ(page.pacing.due_ms(page.cycles), page.now_ms - PagePacing::MAX_CATCH_UP_MS);
    // From there at most 50 ms of frames run back to back before the game waits again.
    page.pacing.resumed(page.now_ms);
    int frames_behind = 0;
    for (int i = 0; i < 20; ++i) {
        double before = page.now_ms;
        page.frame(0);
        if (page.now_ms == before) ++frames_behind;
    }
    EXPECT_LE(frames_behind, static_cast<int>(PagePacing::MAX_CATCH_UP_MS / FRAME_MS) + 1);
    EXPECT_LE(page.worst_ahead_ms, 0.0);
}

TEST(PagePacing, APowerOnStartsTheReferenceAgain) {
    PagePacing pacing;
    pacing.at_frame(10 * FRAME_CYCLES, 0);
    EXPECT_GT(pacing.at_frame(11 * FRAME_CYCLES, 0), 0);
    // The clock starts over at power-on: the next frame is the first of a new reference.
    EXPECT_EQ(pacing.at_frame(FRAME_CYCLES, 500.0), 0);
    // To the nanosecond: the window pacer's arithmetic.
    EXPECT_NEAR(pacing.at_frame(2 * FRAME_CYCLES, 500.0), FRAME_MS, 1e-5);
}

}  // namespace
