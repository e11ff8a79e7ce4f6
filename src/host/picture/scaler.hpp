#pragma once
// Where the 320 x 200 picture goes in a window, shown at 4:3, and a nearest-neighbour scaler
// that draws it there.
#include <cstdint>
#include <optional>

namespace host {

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// The picture in a window of that size: with `scale` 0 the largest 4:3 rectangle that fits;
// with `scale` N each pixel N host pixels wide and each scan line N * 6 / 5 lines high (so
// 320 N x 240 N), shrunk to fit only when the window is smaller. Centred either way.
Rect picture_rect(int window_width, int window_height, int scale);

// The picture in whole host pixels only: each pixel sx wide and each scan line sy high, the
// largest factors whose shape is within 7 % of 4:3, centred with black bars. None where no such
// factors fit (320 x 200 at 3 x 3 is 1.6 : 1, 20 % off): the window then scales sharp.
std::optional<Rect> integer_picture_rect(int window_width, int window_height);

// The window size to open: 960 x 720 unless a scale is given.
struct Size {
    int width, height;
};
Size window_size_for_scale(int scale);

// The window to open in a display's usable area: window_size_for_scale(scale) when it fits;
// otherwise, with a scale, the largest scale that fits, and without one (or when even scale 1
// does not fit) the largest 4:3 size that fits. `scale` is the scale that holds (0 for none).
struct WindowFit {
    Size size;
    int scale;
};
WindowFit fit_window(int scale, int usable_width, int usable_height);

// What the window manager draws around a window: its title bar and borders, in pixels.
struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Frame&) const = default;
};

// The window in a display's usable area with its frame counted: fit_window on the room the
// frame leaves, and the inside placed (in screen coordinates) so that the frame is centred in
// the area, never over its edges.
struct WindowPlace {
    Rect inside;
    int scale;  // as WindowFit's
};
WindowPlace place_window(int scale, Rect usable, Frame frame);

// Scales `source` (width x height pixels, row by row) into `dest` at `where`, nearest
// neighbour, and fills the rest of the destination with `border`. `dest_pitch` counts pixels.
void scale_picture(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                   int dest_height, int dest_pitch, Rect where, uint32_t border);

// Redraws only what shows the source pixels in `changed` (a change there), as scale_picture
// draws them, and returns the destination rectangle it wrote (empty when they show nowhere).
// The borders are left alone.
Rect scale_picture_part(const uint32_t* source, int width, int height, uint32_t* dest,
                        int dest_width, int dest_height, int dest_pitch, Rect where, Rect changed);

}  // namespace host
