#pragma once
// Sharp scaling: every source pixel covers exactly its share of the destination (k = dest /
// source host pixels), so every scan line and every column shows at the same size whatever the
// window. A destination pixel that falls wholly inside one source pixel shows it as it is; the
// one pixel that straddles a seam shows both, weighted by how much of it each covers. So a scan
// line is N or N + 1 whole rows and at most one blended row at each of its edges, and its height
// (whole rows plus the blended rows' shares) is k to the rounding of one blend weight.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/options.hpp"
#include "host/picture/crt_scaler.hpp"
#include "host/picture/scaler.hpp"

namespace host {

// What one destination pixel of an axis shows: source pixel `index`, blended with `index + 1`
// by `weight` / BLEND_ONE (0: `index` alone).
struct AxisStep {
    int index;
    int weight;
};
constexpr int BLEND_ONE = 256;

// The steps of `dest_size` destination pixels showing `source_size` source pixels, by the share
// of each destination pixel that each source pixel covers. (A destination smaller than the
// source blends the first two source pixels it covers: a fallback for tiny windows.)
std::vector<AxisStep> sharp_axis(int source_size, int dest_size);

// p and q blended channel by channel (any 32-bit pixel format of four 8-bit channels), with
// `weight` / BLEND_ONE of q.
inline uint32_t blend_pixels(uint32_t p, uint32_t q, int weight) {
    const uint32_t w = static_cast<uint32_t>(weight);
    const uint32_t v = static_cast<uint32_t>(BLEND_ONE) - w;
    const uint32_t even = (((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t odd =
        ((((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return even | odd << 8;
}

// Draws a picture sharp-scaled; keeps the axis tables and two scratch rows between calls, so
// that a frame's changed rectangles cost only their own pixels.
class SharpScaler {
  public:
    // As scale_picture: the picture at `where`, the rest of the destination `border`.
    void draw(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
              int dest_height, int dest_pitch, Rect where, uint32_t border);
    // As scale_picture_part: redraws every destination pixel that shows (wholly or in a blend)
    // a source pixel of `changed`, and returns the rectangle written.
    Rect draw_part(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                   int dest_height, int dest_pitch, Rect where, Rect changed);

  private:
    void prepare(int width, int height, Rect where);
    int width_ = 0, height_ = 0, dest_width_ = 0, dest_height_ = 0;
    std::vector<AxisStep> columns_, rows_;
    std::vector<uint32_t> upper_, lower_;  // source rows scaled across: rows_[y].index and + 1
};

}  // namespace host

namespace host {

// The window's scaler in the mode chosen: where the picture goes, and drawing it whole or in
// changed parts. Integer mode where no whole-pixel factors keep the shape at a size scales sharp
// there (and the window says so).
struct PictureScaler {
    Scaling mode = Scaling::sharp;
    SharpScaler sharp;
    CrtScaler crt;

    // The mode that draws in a window of that size.
    Scaling in_force(int window_width, int window_height) const {
        if (mode != Scaling::integer || integer_picture_rect(window_width, window_height))
            return mode;
        return Scaling::sharp;
    }
    Rect place(int window_width, int window_height, int scale) const {
        if (mode == Scaling::integer)
            if (std::optional<Rect> whole = integer_picture_rect(window_width, window_height))
                return *whole;
        return picture_rect(window_width, window_height, scale);
    }
    void draw(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
              int dest_height, int dest_pitch, Rect where, uint32_t border) {
        if (blends(width, height, where))
            return sharp.draw(source, width, height, dest, dest_width, dest_height, dest_pitch,
                              where, border);
        if (mode == Scaling::crt)
            return crt.draw(source, width, height, dest, dest_width, dest_height, dest_pitch, where,
                            border);
        scale_picture(source, width, height, dest, dest_width, dest_height, dest_pitch, where,
                      border);
    }
    Rect draw_part(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                   int dest_height, int dest_pitch, Rect where, Rect changed) {
        if (blends(width, height, where))
            return sharp.draw_part(source, width, height, dest, dest_width, dest_height, dest_pitch,
                                   where, changed);
        if (mode == Scaling::crt)
            return crt.draw_part(source, width, height, dest, dest_width, dest_height, dest_pitch,
                                 where, changed);
        return scale_picture_part(source, width, height, dest, dest_width, dest_height, dest_pitch,
                                  where, changed);
    }

  private:
    // Integer mode draws whole pixels where place() gave whole multiples, sharp where it fell
    // back.
    bool blends(int width, int height, Rect where) const {
        if (mode == Scaling::integer)
            return where.width % width != 0 || where.height % height != 0 || where.width == 0;
        return mode == Scaling::sharp;
    }
};

}  // namespace host
