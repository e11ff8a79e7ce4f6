#include "host/keep/score_watcher.hpp"

#include <cstring>

namespace host {

std::optional<PlayedGame> GameKeepWatcher::finish(bool asked, const game::GameSummary& now) {
    phase_ = Phase::idle;
    game_.asked_initials = asked;
    if (asked) std::memcpy(game_.initials.data(), now.initials, game_.initials.size());
    return game_;
}

std::optional<PlayedGame> GameKeepWatcher::at_tick(uint64_t tick, const game::GameSummary& now) {
    if (!started_) {
        started_ = true;
        last_ = now;
        return std::nullopt;
    }
    std::optional<PlayedGame> due;
    if (now.game_counter != last_.game_counter) {
        // The entry before is over; a game still in play was left with Esc and is not kept.
        if (phase_ == Phase::entering) due = finish(true, now);
        if (phase_ == Phase::entry_due) due = finish(false, now);
        phase_ = now.demo ? Phase::idle : Phase::playing;
        game_ = PlayedGame{};
        game_.level = now.level;
        game_.start_tick = tick;
    } else if (phase_ == Phase::playing && now.out_of_ships) {
        game_.units = now.score_units;
        game_.end_tick = tick;
        // The game-over screen takes initials exactly when the score beats the high score; it
        // has not looked yet (the close of a game waits 500 ticks first).
        if (now.score_units > now.high_score_units)
            phase_ = Phase::entry_due;
        else
            due = finish(false, now);
    } else if (phase_ == Phase::entry_due && now.high_score_units != last_.high_score_units) {
        phase_ = Phase::entering;
        random_at_rise_ = now.random_state;
    } else if (phase_ == Phase::entering && now.random_state != random_at_rise_) {
        due = finish(true, now);
    }
    last_ = now;
    return due;
}

std::optional<PlayedGame> GameKeepWatcher::at_stop(uint64_t tick, const game::GameSummary& now) {
    std::optional<PlayedGame> due = at_tick(tick, now);
    if (due) return due;
    if (phase_ == Phase::entering) return finish(true, now);
    if (phase_ == Phase::entry_due) return finish(false, now);
    return std::nullopt;
}

}  // namespace host
