// formation in a browser: reads the options of the page's URL, then runs the machine until its
// last tick. The game's flow never returns; it hands the thread back to the browser once a frame
// (ASYNCIFY). A restart (interrupt 19h) powers the PC on again, as the real one would boot.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "host/keep/file_access.hpp"
#include "host/options.hpp"
#include "host/run/boot.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/input_script.hpp"
#include "host/run/replay.hpp"
#include "host/run/run_control.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/page_recording.hpp"
#include "host/web/web_host.hpp"
#include "pc/pc.hpp"

namespace {

struct PagePlan {
    host::RunPlan run;
    // A URL with a seed or an input script replays a run as the headless runner makes it, so
    // the game starts without the high score kept in the browser.
    bool replay = false;
    // ?replay=: a recording watched with the window's controls, this many ticks long.
    std::optional<uint64_t> watch_length;
};

// ?replay=URL: the recording the page fetched (or the file dropped onto it), checked as
// --replay checks it. Returns false with `error` set when it cannot be played.
bool read_replay(PagePlan& page, std::string& error) {
    const std::string name = host::shown_text(host::web::page::option("replay_name"));
    if (!host::web::page::option("input").empty()) {
        error = "the URL names both a recording (replay) and an input script (input): give one";
        return false;
    }
    // Parsed where it lies: a copy in a string stream would double a long recording's memory.
    const std::string text = host::web::page::option("replay_text");
    std::string line_error;
    std::optional<host::InputScript> script =
        host::parse_input_script(std::string_view(text), line_error);
    if (!script) {
        error = "the recording " + name + ", " + line_error;
        return false;
    }
    const std::string force = host::web::page::option("force");
    if (script->recording && script->recording->course != host::course_digest_text() &&
        (force.empty() || force == "0")) {
        error = "the recording " + name + " was made by formation " +
                host::shown_text(script->recording->version) + " (course " +
                script->recording->course + "), and this is formation " + host::PROGRAM_VERSION +
                " (course " + host::course_digest_text() +
                "): this page may play it otherwise. Add &force=1 to the URL to replay it anyway";
        return false;
    }
    // It runs to its end and stays there, as the window's; only ?ticks= stops it.
    uint64_t length = script->stop_tick.value_or(0);
    if (!script->stop_tick && !script->events.empty()) length = script->events.back().tick;
    page.watch_length = length;
    page.run.events = std::move(script->events);
    page.run.seed = script->seed;
    page.run.high_score = script->high_score;
    page.replay = true;
    return true;
}

std::optional<PagePlan> read_plan(std::string& error) {
    PagePlan page;
    host::RunPlan& plan = page.run;
    if (!host::web::page::option("replay").empty() && !read_replay(page, error))
        return std::nullopt;
    std::string input = host::web::page::option("input");
    if (!input.empty()) {
        std::string line_error;
        std::optional<host::InputScript> script =
            host::parse_input_script(std::string_view(input), line_error);
        if (!script) {
            error = "the input of the URL, " + line_error;
            return std::nullopt;
        }
        plan.events = std::move(script->events);
        plan.seed = script->seed;
        plan.high_score = script->high_score;
    }
    std::string seed = host::web::page::option("seed");
    if (!seed.empty()) {
        std::optional<uint64_t> value = host::parse_unsigned(seed, 0xFFFF);
        if (!value) {
            error = "the seed of the URL must be a number from 0 to 65535, not \"" + seed + "\"";
            return std::nullopt;
        }
        plan.seed = static_cast<uint16_t>(*value);
    }
    page.replay = page.replay || !input.empty() || !seed.empty();
    std::string ticks = host::web::page::option("ticks");
    if (!ticks.empty()) {
        plan.ticks = host::parse_unsigned(ticks, UINT64_MAX);
        if (!plan.ticks) {
            error = "the ticks of the URL must be a number, not \"" + ticks + "\"";
            return std::nullopt;
        }
    }
    return page;
}

// The boot's extras: on the first boot the high score a recording started from, as the
// headless run takes it (a watched recording at every boot, as each seek back powers on
// again); else the high score kept in the browser, unless the URL replays a run.
host::BootExtras boot_extras(const PagePlan& plan, bool first_boot) {
    host::BootExtras extras;
    if ((first_boot || plan.watch_length) && plan.run.high_score) {
        extras.high_score = plan.run.high_score;
    } else if (!plan.replay) {
        if (std::optional<host::web::page::KeptHighScore> kept = host::web::page::kept_high_score())
            extras.high_score = host::KeptScore{kept->units, kept->initials};
    }
    return extras;
}

}  // namespace

int main() {
    std::string error;
    std::optional<PagePlan> plan = read_plan(error);
    if (!plan) {
        host::web::page::show_error(error);
        return host::EXIT_BAD_USAGE;
    }
    // Outlive main: the page's tests read the machine after it stopped.
    static host::RunControl control(plan->run);
    static host::web::WebHost web_host(control);
    host::web::set_current_host(&web_host);
    static std::optional<host::ReplayPosition> watched;
    if (plan->watch_length) {
        watched.emplace(*plan->watch_length);
        web_host.watch(&*watched);
    }

    uint16_t start_count = plan->run.seed ? host::start_count_for_seed(*plan->run.seed)
                                          : host::web::page::random_start_count();
    int status = host::EXIT_OK;
    for (bool running = true, first_boot = true; running; first_boot = false) {
        try {
            const host::BootExtras extras = boot_extras(*plan, first_boot);
            // Every played run is recorded as the window records it, one recording a boot.
            if (!web_host.watching()) {
                host::InputRecorder& recorder = host::web::page_recorder();
                recorder.open_in_memory(host::seed_for_start_count(start_count));
                if (extras.high_score) recorder.note_high_score(*extras.high_score);
                control.record_to(&recorder);
            }
            if (host::boot_and_run(web_host, web_host.speaker(), start_count, extras) ==
                host::BootEnd::halt) {
                running = false;
            } else if (web_host.watching()) {
                // A recording ends where its run restarted the machine, as the headless run does.
                running = false;
            } else {
                web_host.restarted();
                start_count = host::web::page::random_start_count();
            }
        } catch (const host::SeekBack&) {
            // Powered on again from the same start, and run fast to the target.
            web_host.rewound();
        } catch (const std::exception& e) {
            host::web::page::show_error(std::string("the machine stopped on an error: ") +
                                        e.what());
            running = false;
            status = host::EXIT_OUTPUT_FAILED;
        }
    }
    web_host.draw_now();
    host::web::page::machine_stopped();
    return status;
}
