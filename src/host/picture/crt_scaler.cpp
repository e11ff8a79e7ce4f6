#include "host/picture/crt_scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/picture/sharp_scaler.hpp"

namespace host {
namespace {

double normal_cdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// The spot's light at `distance` line pitches from a line's centre, 1 at the centre.
double beam_profile(double distance, double deviation) {
    return std::exp(-0.5 * (distance / deviation) * (distance / deviation));
}

int to_weight(double share) {
    return static_cast<int>(std::lround(share * BLEND_ONE));
}

// Three pixels weighted, channel by channel, the weights summing to at most BLEND_ONE.
inline uint32_t mix3(uint32_t a, uint32_t b, uint32_t c, uint32_t wa, uint32_t wb, uint32_t wc) {
    const uint32_t even =
        (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + (c & 0x00FF00FFu) * wc) >> 8) &
        0x00FF00FFu;
    const uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb +
                           ((c >> 8) & 0x00FF00FFu) * wc) >>
                          8) &
                         0x00FF00FFu;
    return even | odd << 8;
}

// Two rows of pixels weighted, channel by channel, the weights summing to at most BLEND_ONE: a
// line's light and its neighbour's, each dimmed by its distance from the row. Byte by byte, so
// that the compiler multiplies several channels at once in 16 bits (a channel times a weight
// stays below 65,536).
inline void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t* out, int count, uint32_t wa,
                     uint32_t wb) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const uint16_t ua = static_cast<uint16_t>(wa), ub = static_cast<uint16_t>(wb);
    for (int i = 0; i < count * 4; ++i)
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * ua + pb[i] * ub) >> 8);
}

inline void dim_row(const uint32_t* a, uint32_t* out, int count, uint32_t wa) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const uint16_t ua = static_cast<uint16_t>(wa);
    for (int i = 0; i < count * 4; ++i)
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * ua) >> 8);
}

}  // namespace

std::vector<CrtColumn> crt_columns(int source_width, int dest_width, double spot_pixels) {
    std::vector<CrtColumn> columns;
    if (source_width <= 0 || dest_width <= 0) return columns;
    columns.reserve(static_cast<size_t>(dest_width));
    const double spot = std::max(spot_pixels, 1e-3);
    for (int x = 0; x < dest_width; ++x) {
        // The column's centre in source pixels; pixel j covers [j, j + 1).
        const double u = (x + 0.5) * source_width / dest_width;
        const int j = std::clamp(static_cast<int>(u), 0, source_width - 1);
        // A pixel's light is its box blurred by the spot: the share of the spot inside the box.
        double share[3];
        for (int k = 0; k < 3; ++k) {
            const int p = j - 1 + k;
            share[k] = p < 0 || p >= source_width
                           ? 0.0
                           : normal_cdf((u - p) / spot) - normal_cdf((u - p - 1) / spot);
        }
        // A share too small to see is none, so that a change does not spread further than it shows.
        for (double& each : share)
            if (each < CRT_NEGLIGIBLE_SHARE) each = 0;
        const double total = share[0] + share[1] + share[2];
        CrtColumn column{j, {to_weight(share[0] / total), 0, to_weight(share[2] / total)}};
        column.weights[1] = BLEND_ONE - column.weights[0] - column.weights[2];
        columns.push_back(column);
    }
    return columns;
}

std::vector<CrtRow> crt_rows(int source_height, int dest_height) {
    std::vector<CrtRow> rows;
    if (source_height <= 0 || dest_height <= 0) return rows;
    rows.reserve(static_cast<size_t>(dest_height));
    const double rows_per_line = double(dest_height) / source_height;
    const double deviation =
        CRT_SPOT_DEVIATION_LINES * std::max(1.0, CRT_MIN_ROWS_PER_LINE / rows_per_line);
    for (int y = 0; y < dest_height; ++y) {
        // The row's centre in lines; line i's centre is at i + 0.5.
        const double v = (y + 0.5) / rows_per_line;
        const int near = std::clamp(static_cast<int>(v), 0, source_height - 1);
        const double offset = v - (near + 0.5);
        const int far = offset >= 0 ? near + 1 : near - 1;
        CrtRow row{near, -1, to_weight(beam_profile(offset, deviation)), 0};
        const double far_light = beam_profile(1.0 - std::fabs(offset), deviation);
        if (far >= 0 && far < source_height && far_light >= CRT_NEGLIGIBLE_SHARE) {
            row.far_weight = to_weight(far_light);
            if (row.far_weight > 0) row.far = far;
        }
        // Light adds, but no row is brighter than a line's centre; within a step of it is it, so
        // that the rows at a line's centre show the sharp picture as it is.
        if (row.near_weight >= BLEND_ONE - 2) row.near_weight = BLEND_ONE;
        row.far_weight = std::min(row.far_weight, BLEND_ONE - row.near_weight);
        if (row.far_weight == 0) row.far = -1;
        rows.push_back(row);
    }
    return rows;
}

void CrtScaler::prepare(int width, int height, Rect where) {
    if (width == width_ && height == height_ && where.width == dest_width_ &&
        where.height == dest_height_)
        return;
    width_ = width;
    height_ = height;
    dest_width_ = where.width;
    dest_height_ = where.height;
    const double rows_per_line = double(where.height) / height;
    const double columns_per_pixel = double(where.width) / width;
    const double deviation =
        CRT_SPOT_DEVIATION_LINES * std::max(1.0, CRT_MIN_ROWS_PER_LINE / rows_per_line);
    columns_ = crt_columns(width, where.width, deviation * rows_per_line / columns_per_pixel);
    rows_ = crt_rows(height, where.height);
    pixel_end_.assign(static_cast<size_t>(width), 0);
    for (size_t x = 0; x < columns_.size(); ++x)
        pixel_end_[columns_[x].index] = static_cast<int>(x) + 1;
    for (int j = 1; j < width; ++j) pixel_end_[j] = std::max(pixel_end_[j], pixel_end_[j - 1]);
    spread_.assign(static_cast<size_t>(height) * static_cast<size_t>(where.width), 0);
    spread_at_.assign(static_cast<size_t>(height), 0);
    stamp_ = 0;
}

void CrtScaler::draw(const uint32_t* source, int width, int height, uint32_t* dest, int dest_width,
                     int dest_height, int dest_pitch, Rect where, uint32_t border) {
    const int x0 = std::clamp(where.x, 0, dest_width);
    const int y0 = std::clamp(where.y, 0, dest_height);
    const int x1 = std::clamp(where.x + where.width, x0, dest_width);
    const int y1 = std::clamp(where.y + where.height, y0, dest_height);
    for (int y = 0; y < dest_height; ++y) {
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch;
        if (y < y0 || y >= y1) {
            std::fill(row, row + dest_width, border);
            continue;
        }
        std::fill(row, row + x0, border);
        std::fill(row + x1, row + dest_width, border);
    }
    if (x1 == x0 || y1 == y0) return;
    draw_part(source, width, height, dest, dest_width, dest_height, dest_pitch, where,
              {0, 0, width, height});
}

Rect CrtScaler::draw_part(const uint32_t* source, int width, int height, uint32_t* dest,
                          int dest_width, int dest_height, int dest_pitch, Rect where,
                          Rect changed) {
    const int clip_x0 = std::max(where.x, 0);
    const int clip_y0 = std::max(where.y, 0);
    const int clip_x1 = std::min(where.x + where.width, dest_width);
    const int clip_y1 = std::min(where.y + where.height, dest_height);
    if (clip_x1 <= clip_x0 || clip_y1 <= clip_y0 || width <= 0 || height <= 0 ||
        changed.width <= 0 || changed.height <= 0)
        return {clip_x0, clip_y0, 0, 0};
    prepare(width, height, where);

    // The destination pixels whose taps reach `changed`: a tap reaches at most one pixel or line
    // beside its own, and only where its weight is not zero.
    const int cx1 = changed.x + changed.width, cy1 = changed.y + changed.height;
    auto first_column = std::partition_point(
        columns_.begin(), columns_.end(),
        [&](const CrtColumn& c) { return c.index + (c.weights[2] > 0 ? 1 : 0) < changed.x; });
    auto end_column = std::partition_point(first_column, columns_.end(), [&](const CrtColumn& c) {
        return c.index - (c.weights[0] > 0 ? 1 : 0) < cx1;
    });
    auto first_row = std::partition_point(rows_.begin(), rows_.end(), [&](const CrtRow& r) {
        return std::max(r.near, r.far) < changed.y;
    });
    auto end_row = std::partition_point(first_row, rows_.end(), [&](const CrtRow& r) {
        return (r.far >= 0 ? std::min(r.near, r.far) : r.near) < cy1;
    });
    const int x0 = std::max(clip_x0, where.x + static_cast<int>(first_column - columns_.begin()));
    const int x1 = std::min(clip_x1, where.x + static_cast<int>(end_column - columns_.begin()));
    const int y0 = std::max(clip_y0, where.y + static_cast<int>(first_row - rows_.begin()));
    const int y1 = std::min(clip_y1, where.y + static_cast<int>(end_row - rows_.begin()));
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};

    const int columns = x1 - x0;
    const int column_offset = x0 - where.x;
    const CrtColumn* across = columns_.data() + column_offset;
    if (++stamp_ == 0) {  // wrapped: no line counts as spread
        std::fill(spread_at_.begin(), spread_at_.end(), 0);
        stamp_ = 1;
    }
    // Source line `line` spread across the columns drawn, once per call.
    auto spread = [&](int line) -> const uint32_t* {
        uint32_t* out = spread_.data() + static_cast<size_t>(line) * dest_width_ + column_offset;
        if (spread_at_[line] == stamp_) return out;
        spread_at_[line] = stamp_;
        const uint32_t* pixels = source + static_cast<std::ptrdiff_t>(line) * width;
        // The columns of one source pixel at a time: most pixels are like both their neighbours
        // (the game's screen is mostly black), and then all their columns are that pixel.
        const int last_pixel = across[columns - 1].index;
        for (int j = across[0].index, i = 0; j <= last_pixel; ++j) {
            const int end = std::min(columns, pixel_end_[j] - column_offset);
            const uint32_t p = pixels[j];
            const uint32_t left = j > 0 ? pixels[j - 1] : p;
            const uint32_t right = j + 1 < width ? pixels[j + 1] : p;
            if (left == p && right == p) {
                std::fill(out + i, out + end, p);
            } else {
                for (; i < end; ++i) {
                    const CrtColumn& c = across[i];
                    out[i] = mix3(left, p, right, static_cast<uint32_t>(c.weights[0]),
                                  static_cast<uint32_t>(c.weights[1]),
                                  static_cast<uint32_t>(c.weights[2]));
                }
            }
            i = end;
        }
        return out;
    };

    for (int y = y0; y < y1; ++y) {
        const CrtRow& r = rows_[y - where.y];
        uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * dest_pitch + x0;
        const uint32_t* a = spread(r.near);
        if (r.far < 0) {
            if (r.near_weight == BLEND_ONE) {
                std::memcpy(row, a, sizeof(uint32_t) * static_cast<size_t>(columns));
                continue;
            }
            dim_row(a, row, columns, static_cast<uint32_t>(r.near_weight));
            continue;
        }
        const uint32_t* b = spread(r.far);
        const uint32_t wa = static_cast<uint32_t>(r.near_weight);
        const uint32_t wb = static_cast<uint32_t>(r.far_weight);
        mix_rows(a, b, row, columns, wa, wb);
    }
    return {x0, y0, columns, y1 - y0};
}

}  // namespace host
