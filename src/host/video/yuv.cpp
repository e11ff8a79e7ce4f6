/*
 * Turns a rectangle of packed RGB pixels into 4:2:0 planes with integer arithmetic, one 2 x 2
 * block at a time. Each block yields four luma bytes through luma() and one U and one V byte from
 * its summed channels. Samples outside the widened rectangle keep what the planes already held.
 */
#include "host/video/yuv.hpp"

#include <algorithm>
#include <cstddef>

namespace host {
namespace {

// BT.709's weights, scaled by 256 and to studio range (luma 16..235, colour 16..240).
inline uint8_t luma(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
              b = static_cast<int>(p & 0xFF);
    // The weights sum to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, and
    // black gives 16.
    return static_cast<uint8_t>(((47 * r + 157 * g + 16 * b + 128) >> 8) + 16);
}

}  // namespace

void rgb_to_yuv420(const uint32_t* picture, int width, int height, int pitch, Rect area,
                   const YuvPlanes& out) {
    // Starts round down and ends round up to even: x = 5 with width 4 covers columns 4 to 9.
    const int x0 = std::max(0, area.x) & ~1;
    const int y0 = std::max(0, area.y) & ~1;
    const int x1 = std::min(width, (area.x + area.width + 1) & ~1);
    const int y1 = std::min(height, (area.y + area.height + 1) & ~1);
    for (int y = y0; y < y1; y += 2) {
        const uint32_t* top = picture + static_cast<std::ptrdiff_t>(y) * pitch;
        // At an odd height the last row doubles as its own partner, so nothing below the picture
        // is read.
        const uint32_t* bottom = y + 1 < height ? top + pitch : top;
        uint8_t* luma_top = out.planes[0] + static_cast<std::ptrdiff_t>(y) * out.pitches[0];
        uint8_t* luma_bottom = y + 1 < height ? luma_top + out.pitches[0] : luma_top;
        uint8_t* u = out.planes[1] + static_cast<std::ptrdiff_t>(y / 2) * out.pitches[1];
        uint8_t* v = out.planes[2] + static_cast<std::ptrdiff_t>(y / 2) * out.pitches[2];
        for (int x = x0; x < x1; x += 2) {
            const int x2 = x + 1 < width ? x + 1 : x;
            const uint32_t a = top[x], b = top[x2], c = bottom[x], d = bottom[x2];
            luma_top[x] = luma(a);
            luma_top[x2] = luma(b);
            luma_bottom[x] = luma(c);
            luma_bottom[x2] = luma(d);
            // The colour of the four, from their mean.
            const int r = static_cast<int>((a >> 16 & 0xFF) + (b >> 16 & 0xFF) + (c >> 16 & 0xFF) +
                                           (d >> 16 & 0xFF));
            const int g = static_cast<int>((a >> 8 & 0xFF) + (b >> 8 & 0xFF) + (c >> 8 & 0xFF) +
                                           (d >> 8 & 0xFF));
            const int bl = static_cast<int>((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
            // The sums hold four pixels, so the shift is 8 for the weights plus 2 for the mean.
            // These weights add up to 0, which leaves every grey at 128.
            u[x / 2] = static_cast<uint8_t>(((-26 * r - 87 * g + 113 * bl + 512) >> 10) + 128);
            v[x / 2] = static_cast<uint8_t>(((113 * r - 103 * g - 10 * bl + 512) >> 10) + 128);
        }
    }
}

}  // namespace host
