/*
 * Replays a recording headless and reports the games found in it. At each tick the host hands the
 * game's summary to the watcher, which opens and closes records as the game counter changes. The
 * report is built from those records and the last summary, so the watcher must be finished first,
 * or a game still under way would show a score of 0.
 */
#include "host/run/verify.hpp"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

#include "host/keep/file_access.hpp"
#include "host/run/boot.hpp"
#include "host/run/runner.hpp"

namespace host {
namespace {

// Headless, with the watcher looking at every tick before the keys due are handed over.
class VerifyHost : public pc::HostPort {
  public:
    VerifyHost(RunControl& control, GameWatcher& watcher) : control_(control), watcher_(watcher) {}
    void pump_input(uint64_t tick) override {
        // Sampling first means the watcher has this tick's summary even if at_tick ends the run by
        // throwing.
        watcher_.sample(tick, game::game_summary());
        control_.at_tick(tick);
    }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    RunControl& control_;
    GameWatcher& watcher_;
};

}  // namespace

void GameWatcher::sample(uint64_t tick, const game::GameSummary& summary) {
    // The first sample is only a baseline, whatever its counter holds. After that any difference
    // opens a game, so a counter that wraps to a lower value still counts.
    if (started_ && summary.game_counter != last_.game_counter) {
        if (in_game_) close_game(tick);
        in_game_ = true;
        // last_ still holds the previous sample, so this is the high score before the new game. It
        // is set after close_game, which compares against the old game's starting value.
        high_score_at_start_ = last_.high_score_units;
        // The size is read before the push, so the first game gets number 1. Score, high-score
        // flag, initials and end tick are placeholders until close_game fills them.
        games_.push_back(GameRecord{static_cast<int>(games_.size()) + 1, summary.level,
                                    summary.demo, 0, false, "", tick, tick});
    }
    started_ = true;
    // Replaced last, because the code above needs the summary from before the counter moved.
    last_ = summary;
}

void GameWatcher::close_game(uint64_t tick) {
    GameRecord& game = games_.back();
    // The score just before the next game zeroed it; the entry is over by then.
    game.score_points = last_.score_units * POINTS_PER_UNIT;
    // Strictly greater, so equalling the old high score does not count as a new one.
    game.new_high_score = last_.high_score_units > high_score_at_start_;
    if (game.new_high_score) game.initials = last_.initials;
    game.end_tick = tick;
    in_game_ = false;
}

void GameWatcher::finish(uint64_t tick) {
    // The flag keeps close_game from calling back() on an empty list when no game was played, and
    // makes a second call harmless.
    if (in_game_) close_game(tick);
}

std::string verify_report(const GameWatcher& watcher, uint64_t last_tick, bool json) {
    const game::GameSummary& end = watcher.last();
    const uint32_t high_score_points = end.high_score_units * POINTS_PER_UNIT;
    if (json) {
        // The ordered variant keeps the keys in the sequence written here; plain nlohmann::json
        // would sort them by name.
        nlohmann::ordered_json games = nlohmann::ordered_json::array();
        for (const GameRecord& g : watcher.games()) {
            games.push_back({{"game", g.number},
                             {"level", g.level},
                             {"demo", g.demo},
                             {"score", g.score_points},
                             {"new_high_score", g.new_high_score},
                             {"initials", g.initials},
                             {"start_tick", g.start_tick},
                             {"end_tick", g.end_tick}});
        }
        nlohmann::ordered_json report = {{"ticks", last_tick},
                                         {"games", games},
                                         {"high_score", high_score_points},
                                         {"initials", std::string(end.initials)}};
        return report.dump(2) + "\n";
    }
    std::string text;
    char line[160];
    for (const GameRecord& g : watcher.games()) {
        std::snprintf(line, sizeof line, "game %d: level %d%s, score %u", g.number, g.level,
                      g.demo ? " (demo)" : "", g.score_points);
        text += line;
        if (g.new_high_score) text += ", a new high score, initials " + g.initials;
        text += "\n";
    }
    if (watcher.games().empty()) text += "no game was played\n";
    std::snprintf(line, sizeof line, "high score %u %s after %llu ticks\n", high_score_points,
                  end.initials, static_cast<unsigned long long>(last_tick));
    return text + line;
}

uint64_t watch_games(const RunPlan& plan, GameWatcher& watcher) {
    RunControl control(plan);
    VerifyHost host(control, watcher);
    const uint16_t start_count =
        plan.seed ? start_count_for_seed(*plan.seed) : pc::DEFAULT_START_COUNT;
    // The null pointer means no speaker sink. If this throws, finish is skipped and the game under
    // way stays open.
    boot_and_run(host, nullptr, start_count, BootExtras{plan.high_score});
    watcher.finish(control.tick());
    return control.tick();
}

int run_verify(const Options& options) {
    // The options are const, so a copy carries the recording's path in the field that names the
    // input script.
    Options run = options;
    run.input_path = options.verify_path;
    std::string error;
    std::optional<RunPlan> plan = plan_run(run, error);
    if (!plan) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    // The replay needs a last tick to end at, so a plan without one is refused before the machine
    // starts.
    if (!plan->ticks) {
        report("the recording " + options.verify_path +
               " has no stop line, so it has no end: give --ticks N");
        return EXIT_BAD_USAGE;
    }
    GameWatcher watcher;
    uint64_t last_tick = 0;
    try {
        last_tick = watch_games(*plan, watcher);
    } catch (const std::exception& e) {
        report(std::string("the machine stopped on an error: ") + e.what());
        return EXIT_OUTPUT_FAILED;
    }
    if (!write_standard_output(verify_report(watcher, last_tick, options.json), error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace host
