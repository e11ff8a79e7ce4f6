#pragma once
// What a host has shown of the CGA's screen: its own copy of the screen last shown and the
// registers it was shown with, what has changed since, and the light the monitor gives each
// pixel value. The window and the page share it, so that both redraw exactly what changed.
#include <array>
#include <cstdint>
#include <vector>

#include "host/picture/palette.hpp"
#include "pc/video_buffer.hpp"

namespace host {

// The colours of the monitor the mode control register asks for: mode 5 (the colour burst off)
// is the monochrome monitor's mode, shown in its greys; anything else an RGB monitor's colours.
const std::array<Rgb, 16>& monitor_for(uint8_t mode_control);

// The screen as it stands: video memory, the two registers, and the PC's change counter (which
// moves whenever any of them may have changed).
struct ScreenSource {
    const uint8_t* video;
    uint8_t mode_control;
    uint8_t colour_select;
    uint32_t generation;
};
ScreenSource pc_screen();  // the emulated PC's

// The parts of the screen whose bytes differ between two screens, as rectangles of pixels
// covering blocks of CHANGE_BLOCK_LINES lines by CHANGE_BLOCK_BYTES bytes: side by side blocks
// are one rectangle, and so are rectangles of the same columns one above the other. In the order
// of their top left corners' block rows, then left to right.
constexpr int CHANGE_BLOCK_LINES = 4;
constexpr int CHANGE_BLOCK_BYTES = 4;
std::vector<PixelRect> changed_areas(const uint8_t* before, const uint8_t* after);

// What to draw: nothing, the whole screen, or the areas that changed.
struct ScreenUpdate {
    bool whole = false;
    std::vector<PixelRect> areas;  // when not whole
    bool empty() const { return !whole && areas.empty(); }
};

class ScreenWatcher {
  public:
    // Takes the screen as shown from now on and says what differs from the one shown before.
    // An unchanged counter means nothing new, and nothing is compared; `whole` draws everything
    // (the window was exposed or resized), as do the first look and any change of the registers.
    const ScreenUpdate& look(const ScreenSource& screen, bool whole = false);
    // The next look draws everything (the PC was powered on again).
    void forget() { shown_ = false; }

    const uint8_t* shown_video() const { return video_.data(); }
    uint8_t mode_control() const { return mode_; }
    uint8_t colour_select() const { return select_; }
    // The light of pixel values 0..3 on the screen as shown.
    std::array<Rgb, 4> light() const;

    // The pixels of the latest update (all of them when it was whole), each pixel value through
    // `colours`, into the same places of `picture` (SCREEN_WIDTH x SCREEN_HEIGHT, row by row).
    void map_update(const std::array<uint32_t, 4>& colours, uint32_t* picture) const;

  private:
    bool shown_ = false;
    uint32_t generation_ = 0;
    std::array<uint8_t, pc::VIDEO_BYTES> video_{};
    uint8_t mode_ = 0;
    uint8_t select_ = 0;
    ScreenUpdate update_;
};

}  // namespace host
