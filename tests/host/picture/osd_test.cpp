#include "host/picture/osd.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = host::Osd::Clock;
using std::chrono::milliseconds;
constexpr uint32_t INK = 0xFFFFFF, SHADE = 0x000000, PICTURE = 0x5555FF;

struct Frame {
    int width, height;
    std::vector<uint32_t> pixels;
    Frame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, PICTURE) {}
    host::Rect draw(host::Osd& osd, host::Rect where, Clock::time_point now) {
        return osd.draw(pixels.data(), width, height, width, where, INK, SHADE, now);
    }
    int count(uint32_t colour) const {
        int n = 0;
        for (uint32_t p : pixels) n += p == colour;
        return n;
    }
};

// A passing line shows at full light, fades in steps (each a redraw), then asks for one last
// redraw that takes it away; a pause's line stays as long as the pause.
TEST(Osd, PassingLinesFadeAndAPauseStays) {
    const Clock::time_point t0{};
    host::Osd osd;
    EXPECT_FALSE(osd.showing(t0));
    osd.say("screenshot saved: formation-001.png", t0);
    EXPECT_TRUE(osd.showing(t0));
    EXPECT_TRUE(osd.due(t0));
    Frame frame(960, 720);
    frame.draw(osd, {0, 0, 960, 720}, t0);
    EXPECT_FALSE(osd.due(t0 + milliseconds(2000)));  // still at full light: nothing to redraw
    // A wait at full light may last until the fade begins, then a step at a time.
    EXPECT_EQ(osd.until_change(t0 + milliseconds(2000)), host::Osd::SHOWN - milliseconds(2000));
    EXPECT_EQ(osd.until_change(t0 + host::Osd::SHOWN), host::Osd::FADE / 8);
    const Clock::time_point fading = t0 + host::Osd::SHOWN + host::Osd::FADE / 2;
    EXPECT_TRUE(osd.showing(fading));
    EXPECT_TRUE(osd.due(fading));
    frame.draw(osd, {0, 0, 960, 720}, fading);
    EXPECT_FALSE(osd.due(fading));
    const Clock::time_point gone = t0 + host::Osd::SHOWN + host::Osd::FADE;
    EXPECT_FALSE(osd.showing(gone));
    EXPECT_EQ(osd.until_change(gone), Clock::duration::max());
    EXPECT_TRUE(osd.due(gone));  // to wipe the last step
    Frame clean(960, 720);
    EXPECT_EQ(clean.draw(osd, {0, 0, 960, 720}, gone).width, 0);
    EXPECT_EQ(clean.count(PICTURE), 960 * 720);
    EXPECT_FALSE(osd.due(gone));

    osd.pause("paused, press a key");
    EXPECT_TRUE(osd.due(gone));
    EXPECT_TRUE(osd.showing(gone + std::chrono::hours(1)));
    osd.pause("");
    EXPECT_FALSE(osd.showing(gone));
}

// A replay's position held (paused, at the end) stays; the same words again neither redraw nor
// restart the fade.
TEST(Osd, AHeldReplayPositionStays) {
    const Clock::time_point t0{};
    host::Osd osd;
    osd.replay("replay 0:10 / 1:00 paused", 9110, 54660, true, t0);
    Frame frame(640, 480);
    frame.draw(osd, {0, 0, 640, 480}, t0);
    osd.replay("replay 0:10 / 1:00 paused", 9110, 54660, true, t0 + milliseconds(900));
    EXPECT_FALSE(osd.due(t0 + std::chrono::seconds(60)));
    EXPECT_TRUE(osd.showing(t0 + std::chrono::seconds(60)));
    osd.replay("replay 0:10 / 1:00", 9110, 54660, false, t0 + std::chrono::seconds(60));
    EXPECT_TRUE(osd.due(t0 + std::chrono::seconds(60)));
    EXPECT_FALSE(osd.showing(t0 + std::chrono::seconds(64)));
}

// Everything at once stays inside the picture and inside the rectangle said, at every size from
// a tiny window to a 4K screen, and the text grows with the picture.
TEST(Osd, StaysInsideThePictureAtEverySize) {
    struct Case {
        int width, height;
        host::Rect where;
    };
    const Case cases[] = {
        {200, 150, {0, 0, 200, 150}},       {320, 240, {0, 0, 320, 240}},
        {960, 720, {0, 0, 960, 720}},       {1366, 768, {171, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}}, {3840, 2160, {480, 0, 2880, 2160}},
    };
    int previous_ink = 0;
    for (const Case& c : cases) {
        const Clock::time_point t0{};
        host::Osd osd;
        osd.say(
            "the high score was not written: /home/player/.local/share/formation/scores.json "
            "cannot be replaced",
            t0);
        osd.volume(70, t0);
        osd.replay("replay 1:23 / 10:05 x2", 100, 1000, false, t0);
        osd.pause("paused, press a key");
        Frame frame(c.width, c.height);
        const host::Rect drawn = frame.draw(osd, c.where, t0);
        int ink = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint32_t p = frame.pixels[static_cast<size_t>(y) * c.width + x];
                if (p == PICTURE) continue;
                ink += p == INK;
                const bool in_picture = x >= c.where.x && x < c.where.x + c.where.width &&
                                        y >= c.where.y && y < c.where.y + c.where.height;
                const bool in_drawn = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                                      y < drawn.y + drawn.height;
                ASSERT_TRUE(in_picture && in_drawn)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
        if (c.where.height == 720 || c.where.height == 1080 || c.where.height == 2160) {
            EXPECT_GT(ink, previous_ink) << c.width << "x" << c.height;
            previous_ink = ink;
        }
    }
}

// The volume bar is as long as the volume.
TEST(Osd, TheVolumeBarShowsTheVolume) {
    int previous = -1;
    for (int percent : {0, 30, 70, 100}) {
        host::Osd osd;
        osd.volume(percent, Clock::time_point{});
        Frame frame(960, 720);
        frame.draw(osd, {0, 0, 960, 720}, Clock::time_point{});
        const int ink = frame.count(INK);
        EXPECT_GT(ink, previous) << percent;
        previous = ink;
    }
}

}  // namespace
