#include "host/picture/screen_watcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using host::PixelRect;
using host::ScreenSource;
using host::ScreenWatcher;

uint16_t offset_of(int line, int byte) {
    return static_cast<uint16_t>((line & 1) * 0x2000 + (line >> 1) * 80 + byte);
}

TEST(ScreenWatcher, ChangedAreasCoverEveryChangedByteInBlocks) {
    std::vector<uint8_t> before(16384, 0), after(16384, 0);
    EXPECT_TRUE(host::changed_areas(before.data(), after.data()).empty());

    // One byte: its block. Side by side blocks make one area; an area of the same columns just
    // below makes it taller; other columns start their own.
    after[offset_of(5, 9)] = 1;     // block row 1, block 2
    after[offset_of(9, 10)] = 1;    // block row 2, blocks 2 and 3
    after[offset_of(9, 12)] = 1;    //
    after[offset_of(14, 8)] = 1;    // block row 3, blocks 2 and 3 (an odd line)
    after[offset_of(15, 15)] = 1;   //
    after[offset_of(199, 79)] = 1;  // the last byte
    std::vector<PixelRect> areas = host::changed_areas(before.data(), after.data());
    const std::vector<PixelRect> expected{
        {32, 4, 16, 4},     // block 2 of block row 1
        {32, 8, 32, 8},     // blocks 2 and 3 of block rows 2 and 3
        {304, 196, 16, 4},  // the bottom right block
    };
    EXPECT_EQ(areas, expected);

    // Every changed byte lies in some area.
    for (int line = 0; line < 200; ++line) {
        for (int byte = 0; byte < 80; ++byte) {
            if (before[offset_of(line, byte)] == after[offset_of(line, byte)]) continue;
            bool covered = false;
            for (const PixelRect& a : areas)
                covered |= byte * 4 >= a.x && byte * 4 < a.x + a.width && line >= a.y &&
                           line < a.y + a.height;
            EXPECT_TRUE(covered) << line << "," << byte;
        }
    }
}

// A screen the watcher looks at, as the PC would show it.
struct Screen {
    std::vector<uint8_t> video = std::vector<uint8_t>(16384, 0);
    uint8_t mode = 0x2A;  // mode 4
    uint8_t select = 0x30;
    uint32_t generation = 1;
    ScreenSource source() const { return {video.data(), mode, select, generation}; }
};

TEST(ScreenWatcher, SaysWhatToDrawAfterEachKindOfChange) {
    Screen screen;
    ScreenWatcher watcher;
    EXPECT_TRUE(watcher.look(screen.source()).whole);  // nothing shown yet
    EXPECT_TRUE(watcher.look(screen.source()).empty());

    // A byte changed: its block, and the copy follows.
    screen.video[offset_of(0, 0)] = 0xFF;
    ++screen.generation;
    const host::ScreenUpdate& update = watcher.look(screen.source());
    EXPECT_FALSE(update.whole);
    EXPECT_EQ(update.areas, (std::vector<PixelRect>{{0, 0, 16, 4}}));
    EXPECT_EQ(watcher.shown_video()[0], 0xFF);

    // The counter moved, but nothing differs (the game only read the screen).
    ++screen.generation;
    EXPECT_TRUE(watcher.look(screen.source()).empty());

    // Whole screens: new colours, a forced redraw, a forgotten screen.
    screen.select = 0x20;
    ++screen.generation;
    EXPECT_TRUE(watcher.look(screen.source()).whole);
    EXPECT_EQ(watcher.colour_select(), 0x20);
    EXPECT_TRUE(watcher.look(screen.source(), true).whole);
    watcher.forget();
    EXPECT_TRUE(watcher.look(screen.source()).whole);
}

TEST(ScreenWatcher, AnUnchangedCounterIsNotCompared) {
    // The counter is the PC's promise that nothing was written: a byte changed behind its back
    // is not looked for, so a frame with nothing new costs no comparison.
    Screen screen;
    ScreenWatcher watcher;
    watcher.look(screen.source());
    screen.video[offset_of(100, 40)] = 1;
    EXPECT_TRUE(watcher.look(screen.source()).empty());
    EXPECT_EQ(watcher.shown_video()[offset_of(100, 40)], 0);
    ++screen.generation;
    EXPECT_EQ(watcher.look(screen.source()).areas, (std::vector<PixelRect>{{160, 100, 16, 4}}));
}

TEST(ScreenWatcher, LightFollowsTheRegistersAndTheMonitor) {
    Screen screen;
    ScreenWatcher watcher;
    screen.select = 0x21;  // palette 1, a blue background
    watcher.look(screen.source());
    const std::array<host::Rgb, 4> colour{host::RGBI_COLOURS[1], host::RGBI_COLOURS[3],
                                          host::RGBI_COLOURS[5], host::RGBI_COLOURS[7]};
    EXPECT_EQ(watcher.light(), colour);
    // Mode 5: the monochrome monitor's greys of cyan, red and light grey.
    screen.mode = 0x2E;
    screen.select = 0x30;
    ++screen.generation;
    watcher.look(screen.source());
    const std::array<host::Rgb, 4> grey{host::MONOCHROME_GREYS[0], host::MONOCHROME_GREYS[11],
                                        host::MONOCHROME_GREYS[12], host::MONOCHROME_GREYS[15]};
    EXPECT_EQ(watcher.light(), grey);
    EXPECT_EQ(&host::monitor_for(0x2E), &host::MONOCHROME_GREYS);
    EXPECT_EQ(&host::monitor_for(0x2A), &host::RGBI_COLOURS);
}

TEST(ScreenWatcher, MapsOnlyTheChangedPixelsUnlessWhole) {
    Screen screen;
    ScreenWatcher watcher;
    const std::array<uint32_t, 4> colours{10, 11, 12, 13};
    std::vector<uint32_t> picture(320 * 200, 99);
    watcher.look(screen.source());
    watcher.map_update(colours, picture.data());
    for (uint32_t p : picture) ASSERT_EQ(p, 10u);

    std::fill(picture.begin(), picture.end(), 99);
    screen.video[offset_of(3, 2)] = 0b00011011;  // pixels 8..11 of line 3: values 0 1 2 3
    ++screen.generation;
    watcher.look(screen.source());
    watcher.map_update(colours, picture.data());
    EXPECT_EQ(picture[3 * 320 + 9], 11u);
    EXPECT_EQ(picture[3 * 320 + 11], 13u);
    EXPECT_EQ(picture[0 * 320 + 0], 10u);   // the block's other pixels, redrawn
    EXPECT_EQ(picture[3 * 320 + 16], 99u);  // the next block: left alone
    EXPECT_EQ(picture[4 * 320 + 8], 99u);   // the block row below: left alone
}

}  // namespace
