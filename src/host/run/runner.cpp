/*
 * Runs the machine without a window or real time, from the command line's options to an exit code.
 * plan_run turns the options and an input script into a RunPlan, RunControl plays it at each tick
 * boundary, and RunOutputs opens the recording and speaker log before the boot and finishes the
 * files after it. run_sprite_sheet stands apart: it draws one picture and writes it as a PNG
 * without booting the game.
 */
#include "host/run/runner.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "game/assets/sprite_sheet.hpp"
#include "host/keep/file_access.hpp"
#include "host/picture/screenshot.hpp"
#include "host/run/boot.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/dump.hpp"

namespace host {
namespace {

// The headless runner has no real time: waits and frames cost nothing.
class HeadlessHost : public pc::HostPort {
  public:
    explicit HeadlessHost(RunControl& control) : control_(control) {}
    // The one callback that does anything; the halt that at_tick throws at the last tick passes
    // out through here.
    void pump_input(uint64_t tick) override { control_.at_tick(tick); }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    RunControl& control_;
};

// What a BIOS set of mode 4 leaves in the CGA's registers.
constexpr uint8_t MODE_4_CONTROL = 0x2A;
constexpr uint8_t MODE_4_COLOUR_SELECT = 0x30;

}  // namespace

std::optional<RunPlan> plan_run(const Options& options, std::string& error) {
    RunPlan plan;
    plan.ticks = options.ticks;
    if (!options.input_path.empty()) {
        std::optional<InputScript> script;
        std::string line_error;
        const bool from_stdin = options.input_path == "-";
        std::string name = from_stdin ? "standard input" : shown_text(options.input_path);
        std::string text;
        switch (read_named_file(options.input_path, SCRIPT_CAP_BYTES, text, error)) {
            case ReadResult::missing:
                error = "cannot read " + name + ": " + std::strerror(ENOENT);
                return std::nullopt;
            // The message comes from read_named_file, which was handed `error`; the missing case
            // has to write its own.
            case ReadResult::refused:
                return std::nullopt;
            case ReadResult::read:
                break;
        }
        // A recording to watch or check that holds nothing is damaged, not a game of no keys.
        const bool recording_wanted = !options.replay_path.empty() || !options.verify_path.empty();
        // Applies only to a replay or a verify; a blank script given as plain input goes on to the
        // parser.
        if (recording_wanted && text.find_first_not_of(" \t\r\n") == std::string::npos) {
            error = "the recording " + name + " is damaged: it is empty";
            return std::nullopt;
        }
        try {
            script = parse_input_script(std::string_view(text), line_error);
        } catch (const std::bad_alloc&) {
            // Never taken as the script's end: a game cut short would play as if whole.
            error = "cannot read " + name + ": out of memory";
            return std::nullopt;
        }
        if (!script) {
            error = "input " + name + ", " + line_error;
            return std::nullopt;
        }
        // Compares the course digest, not the version, so another version with the same course is
        // accepted. A script without a recording line skips the check.
        if (script->recording && script->recording->course != course_digest_text() &&
            !options.force) {
            error = "the recording " + name + " was made by formation " +
                    shown_text(script->recording->version) + " (course " +
                    script->recording->course + "), and this is formation " + PROGRAM_VERSION +
                    " (course " + course_digest_text() +
                    "): this build may play it otherwise. --force replays it anyway";
            return std::nullopt;
        }
        plan.events = std::move(script->events);
        plan.seed = script->seed;
        plan.high_score = script->high_score;
        plan.stop_tick = script->stop_tick;
        // The command line's tick limit wins: with a limit of 500 and a stop line at 9000 the run
        // ends at 500, while plan.stop_tick still says 9000.
        if (!plan.ticks) plan.ticks = script->stop_tick;
    }
    // Comes after the script so that a seed from the command line replaces the script's.
    if (options.seed) plan.seed = options.seed;
    return plan;
}

RunOutputs::RunOutputs(const Options& options, const TickClock& clock, pc::SpeakerSink* next_sink)
    : options_(options), log_(clock, next_sink), next_sink_(next_sink) {}

bool RunOutputs::open(uint16_t seed, std::string& error) {
    if (!options_.record_path.empty() && !recorder_.open(options_.record_path, seed, error))
        return false;
    if (options_.speaker_log_path.empty()) return true;
    return log_.open(options_.speaker_log_path, error);
}

std::optional<KeptScore> RunOutputs::starting_high_score(const RunPlan& plan, ScoreKeeper* keeper) {
    // With a keeper the scores file alone decides, even when it yields no score; the script's
    // high-score line counts only without one.
    std::optional<KeptScore> kept = keeper != nullptr ? keeper->load() : plan.high_score;
    // Needs the recording open already, since write drops lines before that, and must run before
    // the boot so that the line precedes the key events.
    if (kept && recorder() != nullptr) recorder()->note_high_score(*kept);
    return kept;
}

pc::SpeakerSink* RunOutputs::sink() {
    // Without a log path the sound goes straight to the next sink and bypasses log_.
    return options_.speaker_log_path.empty() ? next_sink_ : &log_;
}

bool RunOutputs::finish(uint64_t last_tick, std::string& error) {
    bool ok = true;
    // Each step reports into `e`, and a failure does not stop the steps after it. If both the
    // recording and the dump fail, `error` ends up with the dump's message.
    std::string e;
    if (!recorder_.close(last_tick, e)) {
        ok = false;
        error = e;
    }
    if (!log_.close(e)) {
        ok = false;
        error = e;
    }
    if (!options_.screenshot_path.empty() &&
        !write_screenshot(options_.screenshot_path, RGBI_COLOURS, e)) {
        ok = false;
        error = e;
    }
    if (!options_.dump_path.empty() && !write_dump(options_.dump_path, e)) {
        ok = false;
        error = e;
    }
    return ok;
}

int run_headless(const Options& options) {
    std::string error;
    std::optional<RunPlan> plan = plan_run(options, error);
    // A scores file that is a device or a folder is refused before anything could replace it.
    if (!plan ||
        (!options.scores_path.empty() && !check_regular_or_missing(options.scores_path, error))) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    RunControl control(*plan);
    RunOutputs outputs(options, control.tick_clock(), nullptr);
    // The count is the seed with its bytes exchanged: seed 0x1234 starts from 0x3412. The call
    // below swaps them back, so the recording names the seed even when the default count is used.
    const uint16_t start_count =
        plan->seed ? start_count_for_seed(*plan->seed) : pc::DEFAULT_START_COUNT;
    if (!outputs.open(seed_for_start_count(start_count), error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    control.record_to(outputs.recorder());
    // Only the scores file the command line names: a headless run reads and writes no other.
    std::optional<ScoreKeeper> keeper;
    if (!options.scores_path.empty()) {
        keeper.emplace(options.scores_path, report);
        keeper->record_into(absolute_path(options.record_path));
        // RunControl keeps this pointer for the whole run, so the keeper must not be reset or
        // replaced before the run ends.
        control.keep_scores_with(&*keeper);
    }
    const std::optional<KeptScore> kept =
        outputs.starting_high_score(*plan, keeper ? &*keeper : nullptr);
    HeadlessHost host(control);
    try {
        boot_and_run(host, outputs.sink(), start_count, BootExtras{kept});
    } catch (const std::exception& e) {
        // Returning here skips finish, so the recording gets no stop line and is not renamed over
        // its path, and no screenshot or dump is written.
        report(std::string("the machine stopped on an error: ") + e.what());
        return EXIT_OUTPUT_FAILED;
    } catch (...) {
        report("the machine stopped on an unknown error");
        return EXIT_OUTPUT_FAILED;
    }
    // Given the tick of the latest boundary, the same one that becomes the recording's stop line.
    if (keeper) keeper->at_stop(control.tick());
    if (!outputs.finish(control.tick(), error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    // A score that could not be written fails the run even when every other output succeeded.
    return keeper && !keeper->all_written() ? EXIT_OUTPUT_FAILED : EXIT_OK;
}

int run_sprite_sheet(const Options& options) {
    pc::power_on();
    game::draw_sprite_sheet();
    // The picture is decoded from video memory with fixed register values, so it does not depend
    // on what the CGA's registers hold.
    std::vector<uint8_t> rgb =
        screen_rgb(pc::video_memory(), MODE_4_CONTROL, MODE_4_COLOUR_SELECT, RGBI_COLOURS);
    std::string error;
    if (!write_png(options.sprite_sheet_path, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace host
