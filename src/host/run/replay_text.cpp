/*
 * Formats a replay's position, speed and state as one line of text, working only from its
 * arguments.
 */
#include "host/run/replay_text.hpp"

#include "game/flow/state_view.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

std::string minutes_and_seconds(uint64_t ticks) {
    // Whole-number division drops the fraction, so 83.9 seconds reads 1:23.
    const uint64_t seconds = ticks * game::TICK_PERIOD_CYCLES / pc::PIT_INPUT_HZ;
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
        // Adding a half rounds to the nearest whole number before the cast cuts the fraction off:
        // 0.25 gives 4.
        text += " x1/" + std::to_string(static_cast<int>(1.0 / speed + 0.5));
    }
    // The end takes precedence over a pause.
    if (at_end) {
        text += " end";
    } else if (paused) {
        text += " paused";
    }
    return text;
}

}  // namespace host
