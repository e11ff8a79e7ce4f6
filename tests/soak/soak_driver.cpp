/*
 * Powers the emulated machine on again and again, feeds it random keys and stops at the first
 * broken invariant. run_soak makes a Driver for each power-on; the machine calls its pump_input
 * with the current tick, and the pass observer calls after_pass once a play-loop pass is done. The
 * plan functions put key events into a schedule, and deliver hands them over when due and records
 * them for the failure script. The time since the last pass tells play from the gap between games,
 * and a gap that lasts too long is itself a violation. The report, the progress state and the
 * random generator are shared by all power-ons, while the remaining driver state starts afresh
 * with each.
 */
#include "soak_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "game/machine/keyboard.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "host/input/key_names.hpp"
#include "host/run/boot.hpp"
#include "host/run/dump.hpp"
#include "host/run/runner.hpp"
#include "pc/pc.hpp"

namespace soak {
namespace {

constexpr double TICKS_PER_SECOND = double{pc::PIT_INPUT_HZ} / 1310;
constexpr double TICKS_PER_HOUR = TICKS_PER_SECOND * 3600;

// The longest the game goes without a pass between two games is an invasion, the game-over
// screen, the intro and the menu's time-out: about 75,000 ticks. A game that waits longer waits
// for a key (the title picture, a player's initials) and gets Enter; one that never plays again
// has stopped.
constexpr uint64_t BETWEEN_GAMES_TICKS = 20'000;  // past the invasion and game over's start
// Twice the longest normal gap, so an ordinary attract cycle gets no Enter. About nine nudges fit
// in before STALL_TICKS runs out.
constexpr uint64_t NUDGE_TICKS = 150'000;
constexpr uint64_t STALL_TICKS = 1'500'000;

struct Key {
    const char* name;  // as an input script names it
    pc::PcKey key;
};

// For names the input scripts know, as the lookup's result is dereferenced at once. The pointer is
// kept, so pass a string literal.
Key key_named(const char* name) {
    return Key{name, *host::pc_key_named(name)};
}

const std::vector<Key>& movement_keys() {
    static const std::vector<Key> keys = {key_named("Left"), key_named("Right"), key_named("Up"),
                                          key_named("Down"), key_named("KP4"),   key_named("KP6"),
                                          key_named("KP8"),  key_named("KP2")};
    return keys;
}

// Holds neither y nor n, so a pick is a wrong answer to the opening question, and neither Enter
// nor 1 to 5, so it is none of the keys plan_between_games holds for the menu. Backspace is listed
// twice to be picked two times in ten.
const std::vector<Key>& typing_keys() {
    static const std::vector<Key> keys = {
        key_named("a"),         key_named("m"),        key_named("q"), key_named("x"),
        key_named("z"),         key_named("7"),        key_named("0"), key_named("Tab"),
        key_named("Backspace"), key_named("Backspace")};
    return keys;
}

// A progress line every so many emulated hours, from inside a power-on.
struct Progress {
    uint64_t every_ticks;
    // Counted over all power-ons together, like SoakReport::ticks, and not from the current one's
    // start.
    uint64_t next_ticks;
    std::ostream& log;
    std::chrono::steady_clock::time_point wall_start;
};

// Plays one power-on: the host port of the machine and the observer of its passes.
class Driver : public pc::HostPort {
  public:
    // The references are kept, so report, progress and rng must outlive the driver. last_tick
    // counts from this power-on.
    Driver(SoakReport& report, Progress& progress, std::mt19937_64& rng, uint64_t last_tick,
           uint16_t game_seed)
        : report_(report),
          progress_(progress),
          rng_(rng),
          last_tick_(last_tick),
          game_seed_(game_seed) {}

    void pump_input(uint64_t tick) override;
    void present() override {}
    // Returning at once lets the emulation run as fast as the host can, with no tie to real time.
    void wait_until(uint64_t) override {}
    void after_pass();

    std::string script() const;
    uint64_t ticks() const { return tick_; }

  private:
    // Both ends are included, and lo must not exceed hi.
    uint64_t between(uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // items must not be empty, or size() - 1 would wrap round.
        return items[between(0, items.size() - 1)];
    }

    void at(uint64_t tick, const Key& key, bool press) {
        // Nothing is scheduled for the current tick or earlier: at tick 500 a request for 400
        // becomes 501. Events of the same tick keep the order they were added in, which a multimap
        // guarantees and the Ctrl+C chord relies on.
        schedule_.emplace(std::max(tick, tick_ + 1), Event{key, press});
    }
    void tap(uint64_t tick, const Key& key) {
        at(tick, key, true);
        at(tick + 3, key, false);
    }
    void deliver(uint64_t tick);
    void release_held(uint64_t tick);

    void plan_start();
    void plan_game();
    void plan_between_games();
    void play_step();
    int level_to_cover();

    struct Event {
        Key key;
        bool press;
    };

    void report_progress();

    SoakReport& report_;
    Progress& progress_;
    std::mt19937_64& rng_;
    uint64_t last_tick_;
    uint16_t game_seed_;
    uint64_t tick_ = 0;
    std::multimap<uint64_t, Event> schedule_;
    std::vector<std::string> lines_;
    std::vector<Key> held_;  // what the driver holds now, by its own events

    InvariantChecker checker_;
    bool started_ = false;
    uint64_t last_pass_tick_ = 0;
    // Starts at 0 like last_pass_tick_, so the first wait is measured from power-on.
    uint64_t last_nudge_tick_ = 0;
    bool between_planned_ = false;  // the first attract cycle counts as one
    uint8_t game_ = 0;
    uint8_t wave_ = 0;
    // Lets pump_input call play_step. plan_game also sets it for a few demo games, so it does not
    // imply that demo_mode is 0.
    bool player_game_ = false;  // a game the driver started and plays itself
    uint64_t next_player_tick_ = 0;
    uint64_t escape_tick_ = 0;  // 0: none planned
    // Taken at a game's first pass; a different value afterwards tells plan_between_games that
    // initials may be asked for.
    uint16_t high_score_at_start_ = 0;
    // Points into static keys of plan_between_games, so it stays valid after that returns.
    const Key* menu_key_ = nullptr;  // held until the game it starts is seen
};

// Must be set for as long as observe_pass is installed, since that dereferences it unchecked.
Driver* active_driver = nullptr;  // the pass observer is a plain function

void observe_pass() {
    active_driver->after_pass();
}

void Driver::deliver(uint64_t tick) {
    while (!schedule_.empty() && schedule_.begin()->first <= tick) {
        // Copied, because the next line erases the entry it came from.
        const Event e = schedule_.begin()->second;
        schedule_.erase(schedule_.begin());
        const auto held = std::find_if(held_.begin(), held_.end(), [&](const Key& k) {
            // The extended flag counts too: on a PC keyboard the grey Left arrow and keypad 4
            // share a scan code and differ only in the prefix.
            return k.key.scan == e.key.key.scan && k.key.extended == e.key.key.extended;
        });
        if (e.press) {
            pc::key_press(e.key.key);
            // A second press of a held key still reaches the machine but is listed once; likewise
            // a release of a key not held passes through and leaves held_ alone. Planners may
            // therefore schedule the same release twice.
            if (held == held_.end()) held_.push_back(e.key);
        } else {
            pc::key_release(e.key.key);
            if (held != held_.end()) held_.erase(held);
        }
        // One script line, such as "1234 down Left", with the tick of actual delivery.
        lines_.push_back(std::to_string(tick) + (e.press ? " down " : " up ") + e.key.name);
    }
}

// Only schedules the releases; held_ shrinks when deliver carries them out.
void Driver::release_held(uint64_t tick) {
    for (const Key& key : std::vector<Key>(held_)) at(tick, key, false);
}

std::string Driver::script() const {
    std::string text =
        "# the keys of the soak's power-on that failed\nseed " + std::to_string(game_seed_) + "\n";
    for (const std::string& line : lines_) text += line + "\n";
    return text;
}

void Driver::plan_start() {
    // Now and then a wrong answer first: the question is asked again.
    uint64_t t = between(20, 600);
    if (chance(0.2)) {
        tap(t, pick(typing_keys()));
        t += between(20, 400);
    }
    tap(t, key_named(chance(0.5) ? "y" : "n"));
    tap(t + between(30, 3000), pick(typing_keys()));  // ends the title picture
}

// Runs at the first pass of a new game. Of the demo games 3% get an Esc and 3% of the remaining
// 97% get stray keys, so about 94% run undisturbed. Seven in ten of the driver's own games are cut
// short by Esc, after between about 22 seconds and 11 minutes.
void Driver::plan_game() {
    player_game_ = game::run_variables.demo_mode == 0;
    high_score_at_start_ = game::run_variables.high_score;
    escape_tick_ = 0;
    if (player_game_) {
        next_player_tick_ = tick_ + between(1, 200);
        if (chance(0.7)) escape_tick_ = tick_ + between(20'000, 600'000);
    } else if (chance(0.03)) {
        escape_tick_ = tick_ + between(5'000, 1'000'000);  // Esc ends a demo too
    } else if (chance(0.03)) {
        next_player_tick_ = tick_ + between(5'000, 200'000);  // keys meddle with the autopilot
        player_game_ = true;
    }
}

// The level the fewest demo games have been played at, so that every level gets its share.
int Driver::level_to_cover() {
    int level = 1;
    for (int l = 2; l <= 5; ++l) {
        // The strict comparison leaves a tie with the lower level: counts of 3, 1, 1, 4, 2 give
        // level 2. With the 30% of free draws below, that level comes up 76% of the time.
        if (report_.demo_games_by_level[l - 1] < report_.demo_games_by_level[level - 1]) level = l;
    }
    return chance(0.7) ? level : static_cast<int>(between(1, 5));
}

// Called once in each gap between games, when BETWEEN_GAMES_TICKS have gone by without a pass.
void Driver::plan_between_games() {
    player_game_ = false;
    escape_tick_ = 0;
    // Sometimes a held key stays held into the attract cycle for a while.
    if (!held_.empty() && chance(0.1)) {
        const Key kept = held_.back();
        // Taken out while release_held goes through the list, so that it gets no early release,
        // then put back because it is still down.
        held_.pop_back();
        release_held(tick_ + 1);
        held_.push_back(kept);
        at(tick_ + between(100, 20'000), kept, false);
    } else {
        release_held(tick_ + 1);
    }

    uint64_t t = tick_ + between(50, 500);
    if (game::run_variables.high_score != high_score_at_start_ &&
        game::run_variables.demo_mode == 0) {
        // A player's new high score waits for initials; whatever is typed, Enter ends it.
        for (uint64_t n = between(0, 5); n > 0; --n) {
            tap(t, pick(typing_keys()));
            t += between(10, 300);
        }
        tap(t, key_named("Enter"));
        t += 5'000;
    }

    // Held until a game starts: its repeats end the intro and then answer the menu.
    static const std::vector<Key> digits = {key_named("1"), key_named("2"), key_named("3"),
                                            key_named("4"), key_named("5")};
    static const Key enter = key_named("Enter");
    static const Key ctrl = key_named("Ctrl");
    static const Key c = key_named("c");
    // 35% hold a level digit, 5% Enter, 2% press Ctrl+C and the remaining 58% leave the menu
    // alone.
    const double choice = std::uniform_real_distribution<double>(0, 1)(rng_);
    t += between(0, 20'000);
    if (choice < 0.35) {
        menu_key_ = &digits[level_to_cover() - 1];
    } else if (choice < 0.40) {
        menu_key_ = &enter;
    } else if (choice < 0.42) {
        // Added before the c of the same tick, so Ctrl is already down when c arrives.
        at(t, ctrl, true);  // Ctrl+C quits, which restarts the machine
        menu_key_ = &c;
    } else {
        menu_key_ = nullptr;  // the menu times out into a demo game
    }
    // Only the press is planned; after_pass schedules the release once the new game makes its
    // first pass.
    if (menu_key_) at(t, *menu_key_, true);
}

// One random act: 55% toggle a movement key, 25% toggle Space, 4% tap q, 2% pause, 4% tap a typing
// key, 0.2% Esc, 4.8% let go of everything, and 5% do nothing. Toggled keys stay down until
// another act releases them, so several directions can be held together.
void Driver::play_step() {
    // At least 5 ticks ahead, so an event set for tick_ + 1 has been delivered and held_ is up to
    // date when the next act looks at it.
    next_player_tick_ = tick_ + between(5, 400);
    const double choice = std::uniform_real_distribution<double>(0, 1)(rng_);
    const Key& move = pick(movement_keys());
    static const Key space = key_named("Space");
    static const Key scroll_lock = key_named("ScrollLock");
    const auto holding = [&](const Key& key) {
        return std::any_of(held_.begin(), held_.end(), [&](const Key& k) {
            return k.key.scan == key.key.scan && k.key.extended == key.key.extended;
        });
    };
    if (choice < 0.55) {
        at(tick_ + 1, move, !holding(move));
    } else if (choice < 0.80) {
        at(tick_ + 1, space, !holding(space));
    } else if (choice < 0.84) {
        tap(tick_ + 1, key_named("q"));
    } else if (choice < 0.86) {
        // Paused, and let go again before anyone could think the game had ended.
        tap(tick_ + 1, scroll_lock);
        tap(tick_ + between(20, 700), scroll_lock);
        // The second tap is over by tick_ + 703, so no other act falls inside the pause.
        next_player_tick_ = tick_ + 800;
    } else if (choice < 0.90) {
        tap(tick_ + 1, pick(typing_keys()));
    } else if (choice < 0.902) {
        tap(tick_ + 1, key_named("Esc"));
    } else if (choice < 0.95) {
        release_held(tick_ + 1);
    }
}

// The game and wave bookkeeping comes before the check, so a violation is reported with the game
// and wave it happened in.
void Driver::after_pass() {
    ++report_.passes;
    last_pass_tick_ = tick_;
    if (game::run_variables.game_counter != game_) {
        game_ = game::run_variables.game_counter;
        // A new game starts counting from 0 again, so its first wave is counted even if the last
        // game ended on the same number.
        wave_ = 0;
        const int level = current_skill_level();
        ++report_.games;
        if (level > 0) ++report_.games_by_level[level - 1];
        if (game::run_variables.demo_mode) {
            ++report_.demo_games;
            if (level > 0) ++report_.demo_games_by_level[level - 1];
        }
        between_planned_ = false;
        plan_game();
    }
    if (game::game_state.wave_number != wave_) {
        if (game::game_state.wave_number > wave_) ++report_.waves;
        wave_ = game::game_state.wave_number;
        report_.highest_wave = std::max(report_.highest_wave, wave_);
    }
    // The game keeps its score in units of five points: a stored 20 is reported as 100.
    report_.best_score = std::max<uint32_t>(report_.best_score, game::game_state.score * 5u);
    // The game has started, so the key that answered the menu is let go before its repeats can
    // disturb play.
    if (menu_key_) {
        at(tick_ + 1, *menu_key_, false);
        menu_key_ = nullptr;
        release_held(tick_ + 2);  // Ctrl too
    }

    std::optional<Violation> v = checker_.check_pass();
    if (v) {
        report_.violation = std::move(v);
        report_.violation_tick = tick_;
        report_.violation_game = game_;
        report_.violation_wave = wave_;
        throw pc::MachineHalt{};  // the state stays as the checker found it, for the dump
    }
}

void Driver::report_progress() {
    const uint64_t now = report_.ticks + tick_;
    // Zero has to leave here, as the loop below would not end with a step of 0. That loop also
    // skips intervals already past, so a long stretch gives one line and not several.
    if (progress_.every_ticks == 0 || now < progress_.next_ticks) return;
    // A copy, because run_soak adds this power-on's ticks to the report only when it is over.
    SoakReport so_far = report_;
    so_far.ticks = now;
    so_far.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress_.wall_start)
            .count();
    progress_.log << "soak: " << summarise(so_far) << std::endl;
    while (progress_.next_ticks <= now) progress_.next_ticks += progress_.every_ticks;
}

// The driver's clock. Keys already due are delivered before anything new is planned, so the
// planning sees the true held_, and whatever it schedules arrives on the next tick at the
// earliest.
void Driver::pump_input(uint64_t tick) {
    tick_ = tick;
    if (tick >= last_tick_) throw pc::MachineHalt{};
    // Looks at the progress every 1,024 ticks, a little over a second of emulated time.
    if ((tick & 0x3FF) == 0) report_progress();
    if (!started_) {
        started_ = true;
        plan_start();
    }
    deliver(tick);

    const uint64_t quiet = tick - last_pass_tick_;
    const bool paused = game::game_state.toggled_controls & game::CTL_PAUSE;
    // Up to about a second without a pass still counts as play. A paused game counts too, however
    // long it lasts, so it is neither nudged nor taken for a stall and the tap that ends the pause
    // can arrive.
    if (quiet < 1'000 || paused) {
        if (player_game_ && tick >= next_player_tick_) play_step();
        if (escape_tick_ != 0 && tick >= escape_tick_) {
            tap(tick + 1, key_named("Esc"));
            escape_tick_ = 0;
        }
        return;
    }
    if (!between_planned_ && quiet >= BETWEEN_GAMES_TICKS) {
        between_planned_ = true;
        plan_between_games();
    }
    // Tested before the nudge, so the last interval ends in a report and not in one more Enter.
    if (quiet >= STALL_TICKS) {
        report_.violation =
            Violation{"progress", -1,
                      "no pass of the play loop for " + std::to_string(quiet) +
                          " ticks, though Enter was pressed every " + std::to_string(NUDGE_TICKS)};
        report_.violation_tick = tick;
        throw pc::MachineHalt{};
    }
    // Measured from the later of the last pass and the last nudge: after a pass at tick 1,000,000
    // the nudges come at 1,150,000, 1,300,000 and so on.
    if (tick - std::max(last_pass_tick_, last_nudge_tick_) >= NUDGE_TICKS) {
        last_nudge_tick_ = tick;
        ++report_.nudges;
        // Held keys go up one tick before Enter goes down, so Enter arrives alone.
        release_held(tick + 1);
        tap(tick + 2, key_named("Enter"));
    }
}

}  // namespace

// The whole row must match. Callers have to test for 0 before they index with level - 1, as
// after_pass does.
int current_skill_level() {
    for (int level = 1; level <= 5; ++level) {
        if (game::run_variables.skill == game::SKILL_TABLE[level - 1]) return level;
    }
    return 0;
}

SoakReport run_soak(const SoakOptions& options, std::ostream& log) {
    SoakReport report;
    // One generator serves seeds, run lengths and keys, so an extra draw anywhere shifts every
    // later choice. The standard distributions may also differ between libraries, so options.seed
    // repeats a soak only with the same build.
    std::mt19937_64 rng(options.seed);
    const auto wall_start = std::chrono::steady_clock::now();
    const auto total_ticks = static_cast<uint64_t>(options.hours * TICKS_PER_HOUR);
    const auto longest_run =
        std::max<uint64_t>(static_cast<uint64_t>(options.longest_run_hours * TICKS_PER_HOUR), 1);
    const auto progress_ticks = static_cast<uint64_t>(options.progress_hours * TICKS_PER_HOUR);
    Progress progress{progress_ticks, progress_ticks, log, wall_start};

    while (report.ticks < total_ticks && !report.violation) {
        const auto seed = static_cast<uint16_t>(rng());
        // Between a quarter of the longest run and all of it, 1.5 to 6 hours by default, cut to
        // what is left of the total.
        const uint64_t run_ticks =
            std::min(total_ticks - report.ticks,
                     std::uniform_int_distribution<uint64_t>(longest_run / 4, longest_run)(rng));
        Driver driver(report, progress, rng, run_ticks, seed);
        // Set before the observer is installed and cleared after it is removed, so no pass can
        // find the pointer null.
        active_driver = &driver;
        pc::set_pass_observer(observe_pass);
        ++report.power_ons;
        const host::BootEnd end =
            host::boot_and_run(driver, nullptr, host::start_count_for_seed(seed));
        pc::set_pass_observer(nullptr);
        active_driver = nullptr;
        if (end == host::BootEnd::restart) ++report.quits;
        report.ticks += driver.ticks();

        // Covers the time outside play, which after_pass does not see. It needs no earlier pass,
        // so a new checker will do, but it must come before the next power-on, since the count
        // runs from the last one.
        if (!report.violation) {
            InvariantChecker checker;
            if (auto v = checker.check_video()) {
                report.violation = v;
                report.violation_tick = driver.ticks();
            }
        }
        if (report.violation) {
            report.violation_seed = seed;
            if (!options.failure_prefix.empty()) {
                std::string error;
                // Written before anything powers the machine on again, so the dump shows the state
                // at the failure.
                host::write_dump(options.failure_prefix + ".json", error);
                std::ofstream(options.failure_prefix + ".txt") << driver.script();
            }
        }
    }
    report.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return report;
}

std::string summarise(const SoakReport& r) {
    char text[512];
    // snprintf cuts the text to the buffer if it is too long. The casts are there because uint64_t
    // need not be the type %llu expects.
    std::snprintf(
        text, sizeof text,
        "%.2f emulated hours in %.0f s: %llu power-ons (%llu quit by Ctrl+C), %llu games (%llu "
        "demo; demo by level %llu/%llu/%llu/%llu/%llu, all by level %llu/%llu/%llu/%llu/%llu), "
        "%llu waves (highest %d), best score %u, %llu passes checked, %llu nudges",
        r.ticks / TICKS_PER_HOUR, r.wall_seconds, static_cast<unsigned long long>(r.power_ons),
        static_cast<unsigned long long>(r.quits), static_cast<unsigned long long>(r.games),
        static_cast<unsigned long long>(r.demo_games),
        static_cast<unsigned long long>(r.demo_games_by_level[0]),
        static_cast<unsigned long long>(r.demo_games_by_level[1]),
        static_cast<unsigned long long>(r.demo_games_by_level[2]),
        static_cast<unsigned long long>(r.demo_games_by_level[3]),
        static_cast<unsigned long long>(r.demo_games_by_level[4]),
        static_cast<unsigned long long>(r.games_by_level[0]),
        static_cast<unsigned long long>(r.games_by_level[1]),
        static_cast<unsigned long long>(r.games_by_level[2]),
        static_cast<unsigned long long>(r.games_by_level[3]),
        static_cast<unsigned long long>(r.games_by_level[4]),
        static_cast<unsigned long long>(r.waves), r.highest_wave, r.best_score,
        static_cast<unsigned long long>(r.passes), static_cast<unsigned long long>(r.nudges));
    return text;
}

}  // namespace soak
