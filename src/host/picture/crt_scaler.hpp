#pragma once
// The CRT look: the picture as an RGB monitor of the time shows it at the window's size. The
// beam draws each scan line as a band of light brightest at its centre and fading towards the
// next line's, so that dark gaps show between lines; across a line the spot has the same width,
// so each pixel's light spreads softly into its neighbours. A line's centre and the inside of a
// run of one colour show the sharp picture's colour as it is.
#include <cstdint>
#include <vector>

#include "host/picture/scaler.hpp"

namespace host {

// The beam's spot as a Gaussian, its deviation in scan-line pitches: at 0.3 the light halfway
// between two lines is a quarter of each line's, and the spot spreads a third of a pixel across.
constexpr double CRT_SPOT_DEVIATION_LINES = 0.3;
// Light below this share of a pixel's or a line's is left out: under one step of 8 bits in
// most colours, and a change then redraws only what it lights.
constexpr double CRT_NEGLIGIBLE_SHARE = 0.02;
// Below this many host rows a scan line the rows cannot show the gap without beating against
// the lines: the spot widens so that the gaps fade out rather than alias.
constexpr double CRT_MIN_ROWS_PER_LINE = 2.0;

// One destination column: source pixels index - 1, index and index + 1 weighted (sum BLEND_ONE).
struct CrtColumn {
    int index;
    int weights[3];
};
// One destination row: the light of the nearer scan line `near` and of the other one beside it
// (`far`, -1 for none), each weighted by BLEND_ONE at its centre.
struct CrtRow {
    int near, far;
    int near_weight, far_weight;
};

// The tables for a picture of `source` pixels drawn over `dest` host pixels; across, the spot's
// deviation in source pixels (the line pitch's share times a line's height over a pixel's width).
std::vector<CrtColumn> crt_columns(int source_width, int dest_width, double spot_pixels);
std::vector<CrtRow> crt_rows(int source_height, int dest_height);

// Draws a picture with the CRT look; like SharpScaler it keeps its tables and scratch rows, so
// that a frame's changed rectangles cost only their own pixels.
class CrtScaler {
  public:
    void draw(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
              int dest_height, int dest_pitch, Rect where, uint32_t border);
    // Redraws every destination pixel whose light comes (in part) from a source pixel of
    // `changed`, and returns the rectangle written.
    Rect draw_part(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                   int dest_height, int dest_pitch, Rect where, Rect changed);

  private:
    void prepare(int width, int height, Rect where);
    int width_ = 0, height_ = 0, dest_width_ = 0, dest_height_ = 0;
    std::vector<CrtColumn> columns_;
    std::vector<CrtRow> rows_;
    std::vector<int> pixel_end_;       // by source pixel: the column after its last
    std::vector<uint32_t> spread_;     // source lines spread across, a row of dest_width_ each
    std::vector<uint32_t> spread_at_;  // which draw_part spread each line (its stamp)
    uint32_t stamp_ = 0;
};

}  // namespace host
