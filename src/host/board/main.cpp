// formation-board: a high-score board that re-plays every submitted game with the game's own
// code before it counts.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "host/board/replayer.hpp"
#include "host/board/server.hpp"
#include "host/board/store.hpp"
#include "host/board/worker.hpp"

namespace {

// Set by the signal handler, and by serve() once its listen loop has ended; the loops of the
// worker threads read it.
std::atomic<bool> stop_requested{false};

// Stores to the flag and nothing more, since little else is allowed inside a signal handler; the
// threads notice the flag at their next check.
extern "C" void on_stop_signal(int) {
    stop_requested = true;
}

void catch_stop_signals() {
    struct sigaction action {};
    // The flags stay zero, without SA_RESTART, so a blocking call that is interrupted returns
    // EINTR; replay_in_child repeats its poll and waitpid for that reason.
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A client that hangs up, or a re-play child that dies, must not end the server.
    signal(SIGPIPE, SIG_IGN);
}

// Splits at the last colon, so an IPv6 address in brackets keeps its own colons: "[::1]:8080"
// gives host "::1" and port 8080. On false, `host` may already have been overwritten.
bool split_listen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // At most five digits reach std::stoi, so it cannot overflow; 99999 gets through here and
    // fails the range check below. Port 0 is accepted and means any free port.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port <= 65535;
}

// Re-plays every game that was re-played before, with this build, and writes the new verdicts:
// after an upgrade, the board shows what this build makes of each recording.
int reverify(const std::string& db_url, const host::board::WorkerSettings& settings, int workers) {
    using namespace host::board;
    // The ids are listed once, before the threads start, so games that are replayed for the first
    // time during the run are not included.
    std::vector<int64_t> ids;
    try {
        ids = open_store(db_url)->replayed_games();
    } catch (const StoreError& e) {
        std::fprintf(stderr, "formation-board: %s\n", e.what());
        return 1;
    }
    // The threads share this index; each `next++` hands out a different position, so no two of
    // them re-play the same game.
    std::atomic<size_t> next{0};
    std::atomic<int> same{0}, changed{0}, failed{0};
    std::mutex print;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            try {
                // Each thread has its own store, because a database connection cannot serve two
                // threads at once.
                std::unique_ptr<Store> store = open_store(db_url);
                for (size_t i = next++; i < ids.size() && !stop_requested; i = next++) {
                    std::optional<GameRow> before = store->game(ids[i]);
                    std::optional<Job> job = store->job(ids[i]);
                    // A game whose row or recording is not found is skipped and counted neither as
                    // the same nor as changed.
                    if (!before || !job) continue;
                    // The stored count comes from earlier claims of the queued job; this run
                    // starts without them.
                    job->attempts = 0;
                    const Verdict verdict = verify_job(*job, settings);
                    const bool was_verified = before->status == "verified";
                    // A game refused both times counts as kept even if the reason differs. One
                    // verified both times must also agree in score, level and initials: verified
                    // with 5000 before and 5200 now is a change.
                    const bool kept =
                        was_verified == verdict.verified &&
                        (!verdict.verified ||
                         (before->score_points == verdict.score_points &&
                          before->level == verdict.level && before->initials == verdict.initials));
                    // Written for kept games too, so the stored time of verification moves to this
                    // run.
                    store->finish_job(ids[i], verdict, now_ms());
                    (kept ? same : changed)++;
                    if (!kept) {
                        std::lock_guard lock(print);
                        std::printf("game %lld: was %s %u, now %s %u%s%s\n",
                                    static_cast<long long>(ids[i]), before->status.c_str(),
                                    before->score_points, verdict.verified ? "verified" : "refused",
                                    verdict.score_points, verdict.verified ? "" : ": ",
                                    verdict.reason.c_str());
                    }
                }
            } catch (const StoreError& e) {
                // A store error ends this thread only; the others go on taking ids from the shared
                // index.
                failed++;
                std::fprintf(stderr, "formation-board: %s\n", e.what());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // The total is what was actually compared, which is less than the number of ids after a stop
    // or a store error.
    std::printf("re-played %d games: %d as before, %d changed\n", same + changed, same.load(),
                changed.load());
    // A run that was stopped has not covered every game, so it reports failure like a store error
    // does.
    return failed > 0 || stop_requested ? 1 : 0;
}

}  // namespace

// Declares the subcommands, parses, then branches. The `check` child leaves first, as it needs no
// database; `serve` and `reverify` return from their own functions, and what remains after them is
// `verify`.
int main(int argc, char** argv) {
    using namespace host::board;
    CLI::App app{
        "formation-board: a high-score board that re-plays every submitted game with "
        "the game's own code before it counts"};
    // Exactly one subcommand must be given, which is why the code at the end can take `verify` for
    // granted.
    app.require_subcommand(1);

    std::string db_url, listen = "127.0.0.1:8080";
    int workers = 2;
    bool trust_proxy = false, until_empty = false;
    double lease_seconds = 60;
    WorkerSettings worker;
    // The re-play's child is this same executable, so a recording is judged by the build that is
    // running.
    worker.program = own_program();
    // A reference: the options below write straight into `worker`, which is later handed on whole.
    Limits& limits = worker.limits;

    auto add_db = [&](CLI::App* command) {
        command->add_option("--db", db_url, "sqlite:PATH or postgresql://...")->required();
    };
    auto add_verify_options = [&](CLI::App* command) {
        command->add_option("--workers", workers, "verifiers in this process")
            ->check(CLI::Range(0, 256));
        command
            ->add_option("--verify-seconds", limits.verify_seconds,
                         "wall time one re-play may take")
            ->check(CLI::Range(0.1, 3600.0));
        command
            ->add_option("--lease-seconds", lease_seconds,
                         "how long a job stays with its worker before another may take it; "
                         "more than --verify-seconds")
            ->check(CLI::Range(1.0, 86400.0));
    };

    CLI::App* serve_command = app.add_subcommand("serve", "serve the board's API");
    add_db(serve_command);
    serve_command->add_option("--listen", listen, "ADDRESS:PORT (port 0: any free port)");
    add_verify_options(serve_command);
    serve_command->add_option("--max-bytes", limits.max_recording_bytes,
                              "the largest recording taken");
    serve_command->add_option("--max-ticks", limits.max_ticks, "the longest recording taken");
    serve_command
        ->add_option("--per-minute", limits.submissions_per_minute,
                     "submissions taken from one address a minute")
        ->check(CLI::Range(1, 1000000));
    serve_command->add_flag("--trust-proxy", trust_proxy,
                            "behind a reverse proxy: the client's address from X-Forwarded-For");

    CLI::App* verify_command =
        app.add_subcommand("verify", "re-play queued games, taking them from the database");
    add_db(verify_command);
    add_verify_options(verify_command);
    verify_command->add_flag("--until-empty", until_empty, "stop once the queue is empty");

    CLI::App* reverify_command = app.add_subcommand(
        "reverify", "re-play every game on the board again with this build (after an upgrade)");
    add_db(reverify_command);
    add_verify_options(reverify_command);

    CLI::App* check_command = app.add_subcommand("check", "");  // the re-play's child
    // An empty group name keeps the subcommand out of the help text.
    check_command->group("");
    long cpu_seconds = 0;
    check_command->add_option("--cpu-seconds", cpu_seconds)->check(CLI::Range(0L, 100000L));

    CLI11_PARSE(app, argc, argv);
    // Returns before catch_stop_signals, so SIGTERM and SIGINT still end a child in the default
    // way.
    if (check_command->parsed()) return run_check(cpu_seconds);

    // A lease that ran out during a re-play would let another worker claim the same game. Equal
    // values are refused as well: 60 and 60 fail, 60 and 59 pass.
    if (lease_seconds <= limits.verify_seconds) {
        std::fprintf(stderr,
                     "formation-board: --lease-seconds must be more than --verify-seconds\n");
        return 2;
    }
    worker.lease_ms = static_cast<int64_t>(lease_seconds * 1000);
    catch_stop_signals();

    if (serve_command->parsed()) {
        ServeSettings settings;
        settings.db_url = db_url;
        if (!split_listen(listen, settings.host, settings.port)) {
            std::fprintf(stderr, "formation-board: --listen takes ADDRESS:PORT, not \"%s\"\n",
                         listen.c_str());
            return 2;
        }
        settings.workers = workers;
        settings.trust_proxy = trust_proxy;
        settings.worker = worker;
        return serve(settings, stop_requested);
    }
    // `--workers 0` is meaningful for `serve`, which can leave the verifying to other processes;
    // here it is raised to one, or nothing would be done.
    if (reverify_command->parsed()) return reverify(db_url, worker, std::max(workers, 1));

    try {
        open_store(db_url);  // the tables, and one refusal now rather than one a worker
    } catch (const StoreError& e) {
        std::fprintf(stderr, "formation-board: %s\n", e.what());
        return 1;
    }
    std::vector<std::thread> threads;
    std::atomic<bool> failed{false};
    for (int w = 0; w < std::max(workers, 1); ++w) {
        threads.emplace_back([&] {
            try {
                std::unique_ptr<Store> store = open_store(db_url);
                // No Wakeup is passed, as nothing in this process adds games to the queue.
                work(*store, worker, stop_requested, until_empty, nullptr);
            } catch (const StoreError& e) {
                failed = true;
                std::fprintf(stderr, "formation-board: %s\n", e.what());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Unlike reverify, a stop by signal is a normal end here: the jobs left are still queued for
    // the next worker.
    return failed ? 1 : 0;
}
