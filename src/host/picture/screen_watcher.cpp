/*
 * Finds what differs between the CGA screen last shown and the one in memory now, and turns the
 * changed pixels into host colours. look() comes first: it compares against a private copy,
 * records the result in update_ and refreshes the copy and the registers. light() and map_update()
 * then work from those stored values, not from the live screen, so they agree with the update
 * look() returned. That reference is to update_ itself, so the next look() overwrites it.
 */
#include "host/picture/screen_watcher.hpp"

#include <algorithm>
#include <cstring>

#include "pc/pc.hpp"

namespace host {
namespace {

constexpr uint8_t MODE_CONTROL_BURST_OFF = 0x04;
constexpr int LINE_BYTES = pc::VIDEO_BYTES_PER_LINE;

}  // namespace

const std::array<Rgb, 16>& monitor_for(uint8_t mode_control) {
    return (mode_control & MODE_CONTROL_BURST_OFF) != 0 ? MONOCHROME_GREYS : RGBI_COLOURS;
}

ScreenSource pc_screen() {
    return {pc::video_memory(), pc::cga_mode_control(), pc::cga_colour_select(),
            pc::video_generation()};
}

std::vector<PixelRect> changed_areas(const uint8_t* before, const uint8_t* after) {
    constexpr int BLOCKS = LINE_BYTES / CHANGE_BLOCK_BYTES;
    constexpr int BLOCK_ROWS = (SCREEN_HEIGHT + CHANGE_BLOCK_LINES - 1) / CHANGE_BLOCK_LINES;
    std::vector<PixelRect> areas;
    // Indices rather than pointers, since push_back may move the rectangles.
    std::vector<size_t> reaching;  // the areas that reach down to the current block row
    std::vector<size_t> next_reaching;
    for (int block_row = 0; block_row < BLOCK_ROWS; ++block_row) {
        const int top = block_row * CHANGE_BLOCK_LINES;
        const int bottom = std::min(top + CHANGE_BLOCK_LINES, SCREEN_HEIGHT);
        std::array<bool, BLOCKS> dirty{};
        for (int y = top; y < bottom; ++y) {
            // Neighbouring scan lines are not neighbours in CGA memory, where even and odd lines
            // lie in separate banks, so each line's offset is looked up.
            const size_t offset = pc::scan_line_offset(static_cast<uint16_t>(y));
            // Most lines have not changed at all.
            if (std::memcmp(before + offset, after + offset, LINE_BYTES) == 0) continue;
            for (int b = 0; b < BLOCKS; ++b) {
                if (dirty[b]) continue;
                const size_t at = offset + b * CHANGE_BLOCK_BYTES;
                dirty[b] = std::memcmp(before + at, after + at, CHANGE_BLOCK_BYTES) != 0;
            }
        }
        next_reaching.clear();
        for (int b = 0; b < BLOCKS;) {
            if (!dirty[b]) {
                ++b;
                continue;
            }
            int end = b;
            while (end < BLOCKS && dirty[end]) ++end;
            // A byte holds four pixels, hence the factor 4: dirty blocks 2 to 4 give x = 32 and
            // width 48.
            const PixelRect rect{b * CHANGE_BLOCK_BYTES * 4, top,
                                 (end - b) * CHANGE_BLOCK_BYTES * 4, bottom - top};
            // The same columns just above: one taller rectangle.
            size_t index = areas.size();
            for (size_t i : reaching) {
                if (areas[i].x == rect.x && areas[i].width == rect.width) index = i;
            }
            if (index == areas.size()) {
                areas.push_back(rect);
            } else {
                areas[index].height += rect.height;
            }
            next_reaching.push_back(index);
            b = end;
        }
        // A block row without changes leaves an empty list here, so the same columns dirty in
        // block rows 0, 1 and 3 give two areas, 8 and 4 lines high.
        std::swap(reaching, next_reaching);
    }
    return areas;
}

const ScreenUpdate& ScreenWatcher::look(const ScreenSource& screen, bool whole) {
    update_.whole = false;
    update_.areas.clear();
    if (shown_ && screen.generation == generation_ && !whole) return update_;
    generation_ = screen.generation;
    // The registers alter the colours of unchanged bytes, so a new value in either needs a full
    // redraw.
    update_.whole =
        whole || !shown_ || screen.mode_control != mode_ || screen.colour_select != select_;
    if (!update_.whole) {
        update_.areas = changed_areas(video_.data(), screen.video);
        if (update_.areas.empty()) return update_;
    }
    // Copied after the comparison, which would otherwise find no difference.
    std::memcpy(video_.data(), screen.video, pc::VIDEO_BYTES);
    mode_ = screen.mode_control;
    select_ = screen.colour_select;
    shown_ = true;
    return update_;
}

std::array<Rgb, 4> ScreenWatcher::light() const {
    const std::array<uint8_t, 4> colours = pixel_colours(mode_, select_);
    const std::array<Rgb, 16>& monitor = monitor_for(mode_);
    return {monitor[colours[0]], monitor[colours[1]], monitor[colours[2]], monitor[colours[3]]};
}

void ScreenWatcher::map_update(const std::array<uint32_t, 4>& colours, uint32_t* picture) const {
    if (update_.whole) {
        map_screen_area(video_.data(), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, colours, picture);
        return;
    }
    for (const PixelRect& area : update_.areas)
        map_screen_area(video_.data(), area, colours, picture);
}

}  // namespace host
