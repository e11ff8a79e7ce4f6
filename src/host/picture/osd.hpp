#pragma once
// The on-screen display: what the host says over the picture, drawn at the output's own
// resolution after the picture is scaled, never into the PC's video memory (so neither the game,
// its dump nor the exact screenshot sees it). Passing lines, the volume bar and a replay's
// position fade out after a couple of seconds; a pause's line stays while the pause lasts.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/picture/scaler.hpp"

namespace host {

class Osd {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration SHOWN = std::chrono::milliseconds(2500);  // at full light
    static constexpr Clock::duration FADE = std::chrono::milliseconds(500);    // then to nothing
    static constexpr int MESSAGES = 3;  // the newest passing lines, one under another

    // A passing line: "screenshot saved: formation-001.png", "volume 70".
    void say(std::string text, Clock::time_point now);
    // The volume, 0..100, as a bar with its figure.
    void volume(int percent, Clock::time_point now);
    // A watched recording's position: replay_text's words over a bar at tick / length. `held`
    // keeps it up (paused, at the end) until the next call.
    void replay(std::string text, uint64_t tick, uint64_t length_ticks, bool held,
                Clock::time_point now);
    // The position moved on (once a second as it plays): the words and bar change, the fade
    // keeps its course.
    void replay_moved(std::string text, uint64_t tick, uint64_t length_ticks,
                      Clock::time_point now);
    // The pause's line in the middle of the picture while it lasts; "" when none.
    void pause(std::string text);

    // Whether anything shows at `now`.
    bool showing(Clock::time_point now) const;
    // Whether the picture must be drawn again for the display: something changed, faded a step or
    // went away since the last draw.
    bool due(Clock::time_point now) const;

    // How long from `now` until what shows changes by itself: a fade's start or its next step;
    // Clock::duration::max() when nothing will.
    Clock::duration until_change(Clock::time_point now) const;

    // Draws what shows at `now` over `dest` (32-bit pixels of four 8-bit channels, `pitch` in
    // pixels), laid out in the picture's rectangle `where`, the 8 x 8 font scaled with the
    // picture's height; `ink` for the text and bars, `shade` for the boxes behind them. Returns
    // the rectangle it covers (empty when nothing shows) and counts as the last draw.
    Rect draw(uint32_t* dest, int dest_width, int dest_height, int dest_pitch, Rect where,
              uint32_t ink, uint32_t shade, Clock::time_point now);

    // The font's scale for a picture `height` host pixels high: a line is about a fortieth of it,
    // never under the font's own 8 pixels.
    static int font_scale(int height);

  private:
    struct Passing {
        std::string text;
        Clock::time_point since{};
        bool held = false;
    };
    static int light(const Passing& item, Clock::time_point now);  // 0 (gone) .. LIGHT_STEPS
    std::array<int, MESSAGES + 2> lights(Clock::time_point now) const;

    std::array<Passing, MESSAGES> messages_{};  // the newest last
    Passing volume_;
    int volume_percent_ = 0;
    Passing replay_;
    double replay_fraction_ = 0;
    std::string pause_;
    uint64_t generation_ = 1;  // counts changes
    uint64_t drawn_generation_ = 0;
    std::array<int, MESSAGES + 2> drawn_lights_{};
};

}  // namespace host
