// formation in a browser: reads the options of the page's URL, then runs the machine until its
// last tick. The game's flow never returns; it hands the thread back to the browser once a frame
// (ASYNCIFY). A restart (interrupt 19h) powers the PC on again, as the real one would boot.
#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "host/options.hpp"
#include "host/run/boot.hpp"
#include "host/run/input_script.hpp"
#include "host/run/run_control.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/web_host.hpp"
#include "pc/pc.hpp"

namespace {

struct PagePlan {
    host::RunPlan run;
    // A URL with a seed or an input script replays a run as the headless runner makes it, so
    // the game starts without the high score kept in the browser.
    bool replay = false;
};

std::optional<PagePlan> read_plan(std::string& error) {
    PagePlan page;
    host::RunPlan& plan = page.run;
    std::string input = host::web::page::option("input");
    if (!input.empty()) {
        std::istringstream in(input);
        std::string line_error;
        std::optional<host::InputScript> script = host::parse_input_script(in, line_error);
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
    page.replay = !input.empty() || !seed.empty();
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
// headless run takes it; else the high score kept in the browser, unless the URL replays a run.
host::BootExtras boot_extras(const PagePlan& plan, bool first_boot) {
    host::BootExtras extras;
    if (first_boot && plan.run.high_score) {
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

    uint16_t start_count = plan->run.seed ? host::start_count_for_seed(*plan->run.seed)
                                          : host::web::page::random_start_count();
    int status = host::EXIT_OK;
    for (bool running = true, first_boot = true; running; first_boot = false) {
        try {
            if (host::boot_and_run(web_host, web_host.speaker(), start_count,
                                   boot_extras(*plan, first_boot)) == host::BootEnd::halt) {
                running = false;
            } else {
                web_host.restarted();
                start_count = host::web::page::random_start_count();
            }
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
