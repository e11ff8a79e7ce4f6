#include "host/keep/score_watcher.hpp"

#include <cstring>

#include "game/frame/state_view.hpp"

namespace host {
namespace {

class WatchVisitor : public game::VariableVisitor {
  public:
    explicit WatchVisitor(WatchedVariables& out) : out_(out) {}
    void number(const char* name, int64_t value) override {
        if (std::strcmp(name, "high_score") == 0) out_.score.units = static_cast<uint16_t>(value);
        if (std::strcmp(name, "random_state") == 0)
            out_.random_state = static_cast<uint16_t>(value);
        if (std::strcmp(name, "game_counter") == 0) out_.game_counter = static_cast<uint8_t>(value);
    }
    void text(const char* name, const char* value) override {
        if (std::strcmp(name, "initials") != 0) return;
        // The initials are three characters, any of which may be 0.
        std::memcpy(out_.score.initials.data(), value, out_.score.initials.size());
    }
    void bytes(const char*, const uint8_t*, size_t) override {}

  private:
    WatchedVariables& out_;
};

}  // namespace

WatchedVariables watch_game_variables() {
    WatchedVariables now;
    WatchVisitor visitor(now);
    visit_run_variables(visitor);
    return now;
}

std::optional<KeptScore> ScoreWatcher::at_tick(const WatchedVariables& now) {
    if (!pending_) {
        if (now.score.units == seen_units_) return std::nullopt;
        pending_ = true;
        seen_units_ = now.score.units;
        random_at_rise_ = now.random_state;
        game_at_rise_ = now.game_counter;
        return std::nullopt;
    }
    seen_units_ = now.score.units;
    if (now.random_state == random_at_rise_ && now.game_counter == game_at_rise_)
        return std::nullopt;
    pending_ = false;
    return now.score;
}

std::optional<KeptScore> ScoreWatcher::at_stop(const WatchedVariables& now) {
    std::optional<KeptScore> due = at_tick(now);
    if (due) return due;
    if (!pending_) return std::nullopt;
    pending_ = false;
    return now.score;
}

}  // namespace host
