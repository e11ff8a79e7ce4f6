#include "host/web/web_host.hpp"

#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "host/picture/palette.hpp"
#include "host/run/key_names.hpp"
#include "host/web/page_bridge.hpp"
#include "pc/pc.hpp"

namespace host::web {
namespace {

constexpr uint8_t MODE_CONTROL_BURST_OFF = 0x04;

WebHost* the_host = nullptr;

// One canvas pixel: red, green, blue, opaque, in memory order (a little-endian word).
uint32_t rgba(Rgb c) {
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b) << 16 | 0xFF000000u;
}

}  // namespace

WebHost* current_host() {
    return the_host;
}

void set_current_host(WebHost* host) {
    the_host = host;
}

void WebHost::pump_input(uint64_t tick) {
    // As the headless runner and the window do it, so that a page run and a headless run stop
    // alike and the page's keys arrive as the window's do.
    control_.at_tick(tick);
    take_page_keys();
    const WatchedVariables now = watch_game_variables();
    if (!score_watcher_) score_watcher_.emplace(now.score.units);
    if (std::optional<KeptScore> due = score_watcher_->at_tick(now))
        page::keep_high_score(due->units, due->initials.data());
}

void WebHost::take_page_keys() {
    for (int event = page::next_key_event(); event != page::KEY_NONE;
         event = page::next_key_event()) {
        if (event == page::KEY_RELEASE_ALL) {
            control_.release_all();
            continue;
        }
        std::optional<pc::PcKey> key = pc_key_for_usb_usage(event & 0xFF);
        if (!key) continue;
        if ((event & page::KEY_PRESSED) != 0) {
            control_.press(*key);
        } else {
            control_.release(*key);
        }
    }
}

void WebHost::present() {
    frame_due_ = true;
    draw(false);
}

void WebHost::wait_until(uint64_t cycles) {
    // Between frames the game runs on: a yield costs the browser far more than a tick.
    if (!frame_due_) return;
    frame_due_ = false;
    speaker_.feed(cycles);
    double yield_ms = pacing_.at_frame(cycles, emscripten_get_now());
    if (yield_ms == FramePacing::NO_YIELD) return;
    // Whole milliseconds, rounded up: never ahead of the wall clock.
    emscripten_sleep(static_cast<unsigned>(std::ceil(yield_ms)));
    pacing_.resumed(emscripten_get_now());
}

void WebHost::restarted() {
    // The next boot starts from the high score the page keeps.
    score_watcher_.reset();
    shown_ = false;
    frame_due_ = false;
}

// Whether the screen differs from the one last drawn; keeps a copy to compare with.
bool WebHost::screen_changed() {
    uint32_t generation = pc::video_generation();
    if (shown_ && generation == shown_generation_) return false;
    shown_generation_ = generation;
    const uint8_t* video = pc::video_memory();
    uint8_t mode = pc::cga_mode_control();
    uint8_t select = pc::cga_colour_select();
    if (shown_ && mode == shown_mode_ && select == shown_select_ &&
        std::memcmp(video, shown_video_.data(), VIDEO_BYTES) == 0)
        return false;
    std::memcpy(shown_video_.data(), video, VIDEO_BYTES);
    shown_mode_ = mode;
    shown_select_ = select;
    shown_ = true;
    return true;
}

void WebHost::draw(bool force) {
    if (!screen_changed() && !force) return;
    // Mode 5 is the monochrome monitor's mode: shown in its greys.
    const std::array<Rgb, 16>& light =
        (shown_mode_ & MODE_CONTROL_BURST_OFF) != 0 ? MONOCHROME_GREYS : RGBI_COLOURS;
    std::array<uint8_t, 4> colours = pixel_colours(shown_mode_, shown_select_);
    std::array<uint32_t, 4> mapped;
    for (int v = 0; v < 4; ++v) mapped[v] = rgba(light[colours[v]]);
    std::vector<uint8_t> values = screen_pixel_values(shown_video_.data());
    picture_.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) picture_[i] = mapped[values[i]];
    page::draw(reinterpret_cast<const uint8_t*>(picture_.data()));
    ++frames_drawn_;
}

}  // namespace host::web
