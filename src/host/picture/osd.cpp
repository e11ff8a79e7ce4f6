/*
 * Keeps up to three passing lines, a volume bar, a replay position and a pause line, and blends
 * them over a finished picture. The setters store text with its start time and count up
 * generation_; light then turns an item's age into one of nine levels, from 0 to LIGHT_STEPS. draw
 * notes the generation and levels it used, and due compares the current ones with those, so a
 * redraw is asked for only after a change or a fade step. The time is passed in by the caller, and
 * until_change tells it how long it can wait.
 */
#include "host/picture/osd.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/picture/sharp_scaler.hpp"
#include "pc/font.hpp"

namespace host {
namespace {

constexpr int LIGHT_STEPS = 8;     // a fade redraws this many times
constexpr int CELL = 8;            // the font's cell, in font pixels
constexpr int LINE = 10;           // a line of text: the cell and two between lines
constexpr int PAD = 3;             // around the text inside its box, in font pixels
constexpr int SHADE_WEIGHT = 200;  // of BLEND_ONE: the box keeps a little of the picture

// The display's drawing into one destination, clipped to it.
struct Canvas {
    uint32_t* dest;
    int width, height, pitch;

    // Both edges are clamped, so a rectangle wholly outside the destination ends with equal edges
    // and draws nothing. Layout code may therefore pass boxes that stick out.
    void blend(Rect r, uint32_t colour, int weight) const {
        const int x0 = std::clamp(r.x, 0, width), x1 = std::clamp(r.x + r.width, 0, width);
        const int y0 = std::clamp(r.y, 0, height), y1 = std::clamp(r.y + r.height, 0, height);
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * pitch;
            for (int x = x0; x < x1; ++x) row[x] = blend_pixels(row[x], colour, weight);
        }
    }

    // The top bit of a glyph row is its leftmost pixel, and each set bit becomes a block of scale
    // x scale host pixels. The cast to uint8_t keeps characters above 127 from turning negative
    // where char is signed.
    void text(const std::string& line, int x, int y, int scale, uint32_t ink, int weight) const {
        for (size_t i = 0; i < line.size(); ++i) {
            const pc::font::Glyph& glyph = pc::font::glyph(static_cast<uint8_t>(line[i]));
            const int cell_x = x + static_cast<int>(i) * CELL * scale;
            for (int gy = 0; gy < pc::font::GLYPH_ROWS; ++gy)
                for (int gx = 0; gx < CELL; ++gx)
                    if ((glyph[gy] & (0x80 >> gx)) != 0)
                        blend({cell_x + gx * scale, y + gy * scale, scale, scale}, ink, weight);
        }
    }
};

// `text` cut at spaces into lines of at most `columns` characters (a longer word is cut).
std::vector<std::string> wrap(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    // At least one column, or the loop below would never shorten a word and would not end.
    columns = std::max<size_t>(columns, 1);
    std::string rest = text;
    while (rest.size() > columns) {
        // The search includes position `columns` itself, so a word that exactly fills the line
        // stays whole: "ab cd" at 2 columns cuts at index 2 and gives "ab" and "cd".
        size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0) cut = columns;
        lines.push_back(rest.substr(0, cut));
        // The space at the cut is dropped, while a word cut in its middle loses no character.
        // rest[cut] is in range because cut is at most columns, which is less than the size here.
        rest = rest.substr(std::min(rest.size(), cut + (rest[cut] == ' ' ? 1 : 0)));
    }
    lines.push_back(rest);
    return lines;
}

// The smallest rectangle around both. An empty one is ignored, so the empty start value in draw
// does not stretch the result to the picture's corner.
Rect cover(Rect a, Rect b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void Osd::say(std::string text, Clock::time_point now) {
    // The oldest line moves to the back, where the new one overwrites it; the others keep their
    // order and their own start times.
    std::rotate(messages_.begin(), messages_.begin() + 1, messages_.end());
    messages_.back() = {std::move(text), now, false};
    ++generation_;
}

void Osd::volume(int percent, Clock::time_point now) {
    volume_percent_ = std::clamp(percent, 0, 100);
    volume_ = {"volume " + std::to_string(volume_percent_), now, false};
    ++generation_;
}

void Osd::replay(std::string text, uint64_t tick, uint64_t length_ticks, bool held,
                 Clock::time_point now) {
    // A length of zero counts as complete, which avoids a division by zero; a tick past the end is
    // held at 1.
    const double fraction =
        length_ticks == 0 ? 1.0 : std::min(1.0, static_cast<double>(tick) / length_ticks);
    // The same words again (a second's update while held) neither restart the fade nor redraw.
    if (text == replay_.text && held == replay_.held && fraction == replay_fraction_) return;
    replay_ = {std::move(text), now, held};
    replay_fraction_ = fraction;
    ++generation_;
}

void Osd::replay_moved(std::string text, uint64_t tick, uint64_t length_ticks,
                       Clock::time_point now) {
    // Out of sight it waits for the next change to show.
    if (light(replay_, now) == 0 || text == replay_.text) return;
    // Only the words and the bar change: `since` is left alone, so the running fade is not
    // restarted.
    replay_.text = std::move(text);
    replay_fraction_ =
        length_ticks == 0 ? 1.0 : std::min(1.0, static_cast<double>(tick) / length_ticks);
    ++generation_;
}

void Osd::pause(std::string text) {
    if (text == pause_) return;
    pause_ = std::move(text);
    ++generation_;
}

// Full light until SHOWN, then down one step each 62.5 ms: at an age of 2750 ms, 250 ms are left
// and the level is 4. A held item skips the clock altogether.
int Osd::light(const Passing& item, Clock::time_point now) {
    if (item.text.empty()) return 0;
    if (item.held) return LIGHT_STEPS;
    const Clock::duration age = now - item.since;
    if (age < SHOWN) return LIGHT_STEPS;
    const Clock::duration left = SHOWN + FADE - age;
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up: the last step still shows a little.
    return static_cast<int>((left * LIGHT_STEPS + FADE - Clock::duration(1)) / FADE);
}

// The order is fixed: the messages, then the volume at MESSAGES and the replay at MESSAGES + 1.
// draw picks its levels by these indexes.
std::array<int, Osd::MESSAGES + 2> Osd::lights(Clock::time_point now) const {
    std::array<int, MESSAGES + 2> all{};
    for (int i = 0; i < MESSAGES; ++i) all[i] = light(messages_[i], now);
    all[MESSAGES] = light(volume_, now);
    all[MESSAGES + 1] = light(replay_, now);
    return all;
}

Osd::Clock::duration Osd::until_change(Clock::time_point now) const {
    Clock::duration soonest = Clock::duration::max();
    // Held and empty items are left out, as is one whose fade is over, because time alone changes
    // nothing about them. The pause line is not considered for the same reason.
    auto consider = [&](const Passing& item) {
        if (item.text.empty() || item.held) return;
        const Clock::duration age = now - item.since;
        if (age >= SHOWN + FADE) return;
        if (age < SHOWN) {
            soonest = std::min(soonest, SHOWN - age);
            return;
        }
        // Time to the next step boundary, counted from the fade's start: 100 ms into the fade,
        // 62.5 - 37.5 = 25 ms remain.
        const Clock::duration step = FADE / LIGHT_STEPS;
        soonest = std::min(soonest, step - (age - SHOWN) % step);
    };
    for (const Passing& message : messages_) consider(message);
    consider(volume_);
    consider(replay_);
    return soonest;
}

bool Osd::showing(Clock::time_point now) const {
    if (!pause_.empty()) return true;
    const std::array<int, MESSAGES + 2> all = lights(now);
    return std::any_of(all.begin(), all.end(), [](int l) { return l > 0; });
}

// The counter starts one ahead of the drawn one, so the first call before a draw returns true.
bool Osd::due(Clock::time_point now) const {
    return generation_ != drawn_generation_ || lights(now) != drawn_lights_;
}

int Osd::font_scale(int height) {
    // Whole steps only, so font pixels stay square and even: a height of 720 gives 2, and anything
    // under 640 gives 1.
    return std::max(1, height / 320);
}

Rect Osd::draw(uint32_t* dest, int dest_width, int dest_height, int dest_pitch, Rect where,
               uint32_t ink, uint32_t shade, Clock::time_point now) {
    // Noted before drawing, and the levels below are read from this copy, so what due compares
    // against is what was drawn.
    drawn_generation_ = generation_;
    drawn_lights_ = lights(now);
    const Canvas canvas{dest, dest_width, dest_height, dest_pitch};
    Rect covered{where.x, where.y, 0, 0};
    const int scale = font_scale(where.height);
    const int pad = PAD * scale;
    const int margin = 2 * pad;
    // A picture 960 x 720 has scale 2, pad 6 and margin 12, which leaves 924 pixels for text, or
    // 57 columns of 16.
    const int room = std::max(1, where.width - 2 * margin - 2 * pad);  // for text, in host pixels

    // A box of text lines at (x, y), `scale_used` the font's scale; its rectangle.
    auto box = [&](const std::vector<std::string>& lines, int x, int y, int scale_used, int lit) {
        size_t widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, line.size());
        const int p = PAD * scale_used;
        // The gap of two font pixels under the last line is taken off again, so the padding is
        // equal above and below: one line at scale 2 is 20 - 4 + 12 = 28 high.
        const Rect r{x, y, static_cast<int>(widest) * CELL * scale_used + 2 * p,
                     static_cast<int>(lines.size()) * LINE * scale_used - 2 * scale_used + 2 * p};
        canvas.blend(r, shade, SHADE_WEIGHT * lit / LIGHT_STEPS);
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.text(lines[i], x + p, y + p + static_cast<int>(i) * LINE * scale_used,
                        scale_used, ink, BLEND_ONE * lit / LIGHT_STEPS);
        covered = cover(covered, r);
        return r;
    };
    const auto columns = static_cast<size_t>(room / (CELL * scale));

    // The passing lines, top left, the oldest first.
    int y = where.y + margin;
    for (int i = 0; i < MESSAGES; ++i) {
        const int lit = drawn_lights_[i];
        if (lit == 0) continue;
        // Only lines still lit advance y, so when an older one is gone the rest move up into its
        // place.
        y += box(wrap(messages_[i].text, columns), where.x + margin, y, scale, lit).height + pad;
    }

    // The pause, in the middle, twice as large where it fits.
    if (!pause_.empty()) {
        int big = scale * 2;
        while (big > 1 && static_cast<int>(pause_.size()) * CELL * big > room) --big;
        const std::vector<std::string> lines =
            wrap(pause_, static_cast<size_t>(room / (CELL * big)));
        size_t widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, line.size());
        const int width = static_cast<int>(widest) * CELL * big + 2 * PAD * big;
        const int height = static_cast<int>(lines.size()) * LINE * big + 2 * PAD * big;
        box(lines, where.x + (where.width - width) / 2, where.y + (where.height - height) / 2, big,
            LIGHT_STEPS);
    }

    // At the bottom: the replay's position across the picture, the volume above it.
    int bottom = where.y + where.height - margin;
    const int bar_height = 4 * scale;
    // Drawn before the volume because it moves `bottom` up to its own top edge; without a replay
    // the volume box sits at the bottom margin.
    if (const int lit = drawn_lights_[MESSAGES + 1]; lit > 0) {
        const Rect r{where.x + margin, bottom - (LINE * scale + bar_height + 2 * pad),
                     where.width - 2 * margin, LINE * scale + bar_height + 2 * pad};
        canvas.blend(r, shade, SHADE_WEIGHT * lit / LIGHT_STEPS);
        // Cut rather than wrapped, since the box has room for a single line above the bar.
        canvas.text(replay_.text.substr(0, columns), r.x + pad, r.y + pad, scale, ink,
                    BLEND_ONE * lit / LIGHT_STEPS);
        const Rect bar{r.x + pad, r.y + pad + LINE * scale, r.width - 2 * pad, bar_height};
        // A thin rail at half weight runs the bar's full length, and the played part is laid over
        // it. At scale 1 half the scale is 0, hence the minimum of one pixel.
        canvas.blend({bar.x, bar.y + bar.height / 2 - scale / 2, bar.width, std::max(1, scale / 2)},
                     ink, BLEND_ONE * lit / LIGHT_STEPS / 2);
        canvas.blend({bar.x, bar.y, static_cast<int>(bar.width * replay_fraction_), bar.height},
                     ink, BLEND_ONE * lit / LIGHT_STEPS);
        covered = cover(covered, r);
        bottom = r.y - pad;
    }
    if (const int lit = drawn_lights_[MESSAGES]; lit > 0) {
        constexpr int BAR_CELLS = 20;  // the bar's length, in characters
        const int width = std::min(BAR_CELLS * CELL * scale, room) + 2 * pad;
        const Rect r{where.x + (where.width - width) / 2,
                     bottom - (LINE * scale + bar_height + 2 * pad), width,
                     LINE * scale + bar_height + 2 * pad};
        canvas.blend(r, shade, SHADE_WEIGHT * lit / LIGHT_STEPS);
        canvas.text(volume_.text, r.x + pad, r.y + pad, scale, ink, BLEND_ONE * lit / LIGHT_STEPS);
        const Rect bar{r.x + pad, r.y + pad + LINE * scale, r.width - 2 * pad, bar_height};
        // The whole length is tinted at a quarter weight first, then the filled part is blended on
        // top: at 70 percent, 224 of 320 pixels.
        canvas.blend(bar, ink, BLEND_ONE * lit / LIGHT_STEPS / 4);
        canvas.blend({bar.x, bar.y, bar.width * volume_percent_ / 100, bar.height}, ink,
                     BLEND_ONE * lit / LIGHT_STEPS);
        covered = cover(covered, r);
    }
    // Clipped to the destination.
    const int x0 = std::clamp(covered.x, 0, dest_width);
    const int y0 = std::clamp(covered.y, 0, dest_height);
    const int x1 = std::clamp(covered.x + covered.width, x0, dest_width);
    const int y1 = std::clamp(covered.y + covered.height, y0, dest_height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace host
