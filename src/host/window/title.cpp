#include "host/window/title.hpp"

namespace host {

std::string window_title(const TitleState& state) {
    // Plain ASCII: Xlib sets a title outside it only in a locale the program does not choose.
    const char* dash = " - ";
    std::string title = "formation";
    if (state.game.level != 0)
        title += dash + std::string("level ") + std::to_string(state.game.level);
    if (state.hold == HostHold::keys_shown) {
        title += dash + std::string("paused (keys shown: F1 or any key closes)");
    } else if (state.hold == HostHold::focus_lost) {
        title += dash + std::string("paused (focus lost)");
    } else if (state.game.paused) {
        title += dash + std::string("paused");
    }
    if (state.game.quiet) title += dash + std::string("sound off");
    if (!state.watching.empty()) {
        title += dash + state.watching;
    } else if (state.replay) {
        title += dash + std::string("replay");
    }
    if (!state.notice.empty()) title += dash + state.notice;
    return title;
}

namespace {

std::string minutes_and_seconds(uint64_t ticks) {
    // 1,193,182 / 1,310 ticks a second.
    const uint64_t seconds = ticks * 1310 / 1193182;
    std::string text = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10) text += "0";
    return text + std::to_string(seconds % 60);
}

}  // namespace

std::string replay_text(uint64_t tick, uint64_t length_ticks, double speed, bool paused,
                        bool at_end) {
    std::string text =
        "replay " + minutes_and_seconds(tick) + " / " + minutes_and_seconds(length_ticks);
    if (speed > 1.0) {
        text += " x" + std::to_string(static_cast<int>(speed));
    } else if (speed < 1.0) {
        text += " x1/" + std::to_string(static_cast<int>(1.0 / speed + 0.5));
    }
    if (at_end) {
        text += " end";
    } else if (paused) {
        text += " paused";
    }
    return text;
}

}  // namespace host
