#include "host/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "host/picture/palette.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/page_recording.hpp"
#include "pc/pc.hpp"

namespace host::web {
namespace {

WebHost* the_host = nullptr;

// How often a host pause looks for the key that ends it.
constexpr unsigned HOLD_POLL_MS = 16;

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
    // Before the tick's keys, so that a held replay stands as a headless run stopped there.
    if (replay_ != nullptr) replay_at_tick(tick);
    // As the headless runner and the window do it, so that a page run and a headless run stop
    // alike and the page's keys arrive as the window's do.
    control_.at_tick(tick);
    if (score_watcher_) router().set_game({score_watcher_->entering()});
    take_page_keys();
    // A watched recording keeps no high score of its own.
    if (replay_ != nullptr) return;
    if (!score_watcher_) score_watcher_.emplace();
    // The page keeps it only when it beats the high score kept there.
    if (std::optional<PlayedGame> due = score_watcher_->at_tick(tick, game::game_summary())) {
        const std::array<char, 3> blanks{' ', ' ', ' '};
        page::keep_high_score(due->units, (due->asked_initials ? due->initials : blanks).data());
        keep_played_game(*due);
    }
}

InputRouter& WebHost::router() {
    if (!router_) {
        RouterSetup setup;
        setup.replay = replay_ != nullptr;
        // A watched recording plays on behind other tabs, as a video would.
        setup.pause_when_hidden = true;
        setup.pause_on_focus_loss = replay_ == nullptr;
        // The page's function keys are the browser's and the PC's, as they always were.
        setup.host_keys = false;
        router_.emplace(static_cast<InputSink&>(*this), setup);
    }
    return *router_;
}

void WebHost::take_page_keys() {
    InputRouter& input = router();
    for (int event = page::next_input_event(); event != page::INPUT_NONE;
         event = page::next_input_event()) {
        const int code = event & 0xFF;
        const int value = static_cast<int8_t>((event >> 8) & 0xFF);
        const int pad = (event >> 16) & 0xFF;
        switch (event >> 24) {
            case page::INPUT_KEY:
                // A key's label (what it types) rides in the pad's bits; at the entry it is the
                // key's text too.
                input.key(code, value != 0, false, false, pad);
                if (value != 0 && pad != 0) input.text(std::string(1, static_cast<char>(pad)));
                break;
            case page::INPUT_KEY_REPEAT:
                input.key(code, true, false, true);
                break;
            case page::INPUT_PAD_BUTTON:
                input.pad_button(pad, code, value != 0);
                break;
            case page::INPUT_PAD_AXIS:
                // The page's -127..127 as SDL's -32768..32767.
                input.pad_axis(pad, code, value * 258);
                break;
            case page::INPUT_PAD_GONE:
                input.pad_unplugged(pad);
                break;
            case page::INPUT_TOUCH:
                input.touch(code, value != 0);
                break;
            case page::INPUT_FOCUS_LOST:
                input.focus_lost();
                break;
            case page::INPUT_FOCUS_GAINED:
                input.focus_gained();
                break;
            case page::INPUT_HIDDEN:
                input.hidden();
                break;
            case page::INPUT_SHOWN:
                input.shown();
                break;
            case page::INPUT_POINTER:
                input.pointer_pressed();
                break;
            default:
                break;
        }
        // The next key counts from where this seek is by then, as in the window.
        if (seeking_) return;
        if (input.hold() != HostHold::none && !holding_) host_hold();
    }
}

void WebHost::host(HostCommand command) {
    // The page keeps no keys of its own: only a pause begins or ends, or the entry's picker
    // moves, which the page's line shows.
    if (command == HostCommand::level_changed) {
        const int level = router().chosen_level();
        page::show_message(level != 0 ? level_chosen_line(level) : "");
    }
    if (command != HostCommand::picker_changed) return;
    const LetterPicker* picker = router().picker();
    page::show_message(picker != nullptr ? picker->line() : "");
}

void WebHost::replay(ReplayCommand command) {
    if (replay_ != nullptr) replay_command(command);
}

void WebHost::host_hold() {
    holding_ = true;
    page::show_message("paused, press a key");
    while (router().hold() != HostHold::none) {
        emscripten_sleep(HOLD_POLL_MS);
        take_page_keys();
    }
    holding_ = false;
    page::show_message("");
    // The pacing starts again from here rather than catching up the time spent away.
    pacing_ = PagePacing{};
}

void WebHost::present() {
    // A seek runs at full speed to its target: nothing is shown on the way.
    if (replay_seeking()) return;
    frame_due_ = true;
    draw(false);
}

void WebHost::wait_until(uint64_t cycles) {
    // Between frames the game runs on: a yield costs the browser far more than a tick.
    if (!frame_due_) return;
    frame_due_ = false;
    if (sound_on_) speaker_.feed(cycles);
    double yield_ms = pacing_.at_frame(paced_cycles(cycles), emscripten_get_now());
    if (yield_ms == PagePacing::NO_YIELD) return;
    // Whole milliseconds, rounded up: never ahead of the wall clock.
    emscripten_sleep(static_cast<unsigned>(std::ceil(yield_ms)));
    pacing_.resumed(emscripten_get_now());
}

void WebHost::restarted() {
    // The next boot starts from the high score the page keeps.
    score_watcher_.reset();
    screen_.forget();
    frame_due_ = false;
}

void WebHost::draw(bool force) {
    const ScreenUpdate& update = screen_.look(pc_screen(), force);
    if (update.empty()) return;
    const std::array<Rgb, 4> light = screen_.light();
    std::array<uint32_t, 4> mapped;
    for (int v = 0; v < 4; ++v) mapped[v] = rgba(light[v]);
    screen_.map_update(mapped, picture_.data());
    if (!scaled_.empty()) {
        draw_scaled(update);
        ++frames_drawn_;
        return;
    }
    // The canvas takes one rectangle: the one around every change.
    PixelRect box{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (!update.whole) {
        int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = 0, bottom = 0;
        for (const PixelRect& a : update.areas) {
            left = std::min(left, a.x);
            top = std::min(top, a.y);
            right = std::max(right, a.x + a.width);
            bottom = std::max(bottom, a.y + a.height);
        }
        box = {left, top, right - left, bottom - top};
    }
    page::draw(reinterpret_cast<const uint8_t*>(picture_.data()), box.x, box.y, box.width,
               box.height);
    ++frames_drawn_;
}

void WebHost::draw_scaled(const ScreenUpdate& update) {
    // Each changed area on its own, as the window draws them: at device pixels the rectangle
    // around them all (the formation, the ship, the score) costs several times their sum.
    const Rect where{0, 0, scaled_width_, scaled_height_};
    auto part = [&](PixelRect area) {
        if (!update.whole && !tighten(area)) return;
        const Rect drawn = scaler_.draw_part(
            picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, scaled_.data(), scaled_width_,
            scaled_height_, scaled_width_, where, {area.x, area.y, area.width, area.height});
        if (drawn.width <= 0 || drawn.height <= 0) return;
        page::draw_scaled(reinterpret_cast<const uint8_t*>(scaled_.data()), scaled_width_,
                          scaled_height_, drawn.x, drawn.y, drawn.width, drawn.height);
    };
    if (update.whole) {
        shown_ = picture_;
        part({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
        return;
    }
    for (const PixelRect& area : update.areas) part(area);
}

bool WebHost::tighten(PixelRect& area) {
    // The watcher's areas are whole blocks; at device pixels a lone pixel (a sparkle of the
    // intro) would cost its block's hundreds. Only the pixels that differ from those shown.
    int left = area.x + area.width, right = area.x, top = area.y + area.height, bottom = area.y;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const size_t row = static_cast<size_t>(y) * SCREEN_WIDTH;
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (picture_[row + x] == shown_[row + x]) continue;
            shown_[row + x] = picture_[row + x];
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right <= left) return false;
    area = {left, top, right - left, bottom - top};
    return true;
}

bool WebHost::set_picture_size(int width, int height) {
    // The buffer stays within the program's fixed memory (a 4K screen's picture fits); a larger
    // canvas is left to the browser's scaling.
    constexpr int64_t MOST_PIXELS = 3840 * 2160;
    const bool taken =
        width > 0 && height > 0 && static_cast<int64_t>(width) * height <= MOST_PIXELS;
    if (!taken) {
        width = 0;
        height = 0;
    }
    if (width == scaled_width_ && height == scaled_height_) return taken;
    scaled_width_ = width;
    scaled_height_ = height;
    scaled_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    scaled_.shrink_to_fit();
    // A resized canvas is blank: the whole picture again, once there is one.
    if (frames_drawn_ > 0) draw(true);
    return taken;
}

std::optional<PlayedGame> WebHost::unwritten_game() const {
    if (replay_ != nullptr || !score_watcher_) return std::nullopt;
    // A copy decides, so that the entry is still watched if the page is shown again.
    GameKeepWatcher probe = *score_watcher_;
    return probe.at_stop(control_.tick(), game::game_summary());
}

void WebHost::page_hidden() {
    if (std::optional<PlayedGame> due = unwritten_game()) {
        const std::array<char, 3> blanks{' ', ' ', ' '};
        page::keep_high_score(due->units, (due->asked_initials ? due->initials : blanks).data());
    }
}

bool WebHost::taking_initials() const {
    const std::optional<PlayedGame> due = unwritten_game();
    return due && due->asked_initials;
}

}  // namespace host::web
