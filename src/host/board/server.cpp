/*
 * Serves the board's HTTP API and, in the same process, runs verifier threads. A submission is
 * checked, stored as queued and announced through `wakeup`; a worker with its own connection
 * claims and re-plays it, and the GET handlers read the results back from the store. Handlers
 * borrow connections from a pool for the length of one request. At the end the order matters: the
 * HTTP server stops first, then the workers are told to stop, woken and joined.
 */
#include "host/board/server.hpp"

// The library's queue of connections not yet taken is 5 long by default: a burst of players
// submitting at once (or a slow machine) would have the kernel turn the rest away.
#define CPPHTTPLIB_LISTEN_BACKLOG 512
#include <httplib.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "host/board/store.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/input_script.hpp"

namespace host::board {
namespace {

constexpr int BOARD_PAGE_DEFAULT = 20;
// A larger `limit` is answered with an error, not cut down to this.
constexpr int BOARD_PAGE_MAX = 100;

// One database connection for each request under way; they are kept for the next ones.
class StorePool {
  public:
    explicit StorePool(std::string url) : url_(std::move(url)) {}
    // Holds a connection for one handler and hands it back at the end of the scope.
    class Lease {
      public:
        // Remembers how many exceptions were in flight at the start; a different count in the
        // destructor means that the scope is being left by a new one.
        Lease(StorePool& pool, std::unique_ptr<Store> store)
            : pool_(pool), store_(std::move(store)), exceptions_(std::uncaught_exceptions()) {}
        // A connection left by an error may be in any state: it is closed, not kept.
        ~Lease() {
            if (store_ && std::uncaught_exceptions() == exceptions_)
                pool_.give_back(std::move(store_));
        }
        // A moved-from Lease has an empty `store_`, so its destructor gives nothing back.
        Lease(Lease&&) = default;
        Store* operator->() { return store_.get(); }

      private:
        StorePool& pool_;
        std::unique_ptr<Store> store_;
        int exceptions_;
    };
    Lease take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                // The most recently returned connection goes out first.
                std::unique_ptr<Store> store = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(store));
            }
        }
        // Opened after the lock is released, so a slow connection does not hold up requests that
        // could use an idle one.
        return Lease(*this, open_store(url_));
    }

  private:
    void give_back(std::unique_ptr<Store> store) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(store));
    }
    std::string url_;
    // Guards `idle_`, which request threads change at the same time.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Store>> idle_;
};

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
    answer(res, status, {{"error", reason}});
}

// A query parameter as a number within `max`; nothing when absent; false when malformed.
bool number_param(const httplib::Request& req, const char* name, uint64_t max,
                  std::optional<uint64_t>& value, httplib::Response& res) {
    // True with `value` left empty: the caller chooses the default. False means that the error
    // answer is already written and the handler has only to return.
    if (!req.has_param(name)) return true;
    value = parse_unsigned(req.get_param_value(name), max);
    if (value) return true;
    refuse(res, 400,
           std::string("?") + name + "= takes a number up to " + std::to_string(max) + ", not \"" +
               req.get_param_value(name) + "\"");
    return false;
}

// `value` is worked out before the call whether it is wanted or not, which is why callers pass
// value_or(0) and not a bare dereference.
nlohmann::json or_null(bool present, const nlohmann::json& value) {
    return present ? value : nlohmann::json(nullptr);
}

// Score, level and initials are null until the game is verified, so a client does not take the
// zeros of a queued row for a result. A stored game number of 0 means that none was given, and is
// shown as null.
nlohmann::json game_json(const GameRow& row) {
    const bool verified = row.status == "verified";
    return {
        {"id", row.id},
        {"status", row.status},
        {"game", row.game == 0 ? nlohmann::json(nullptr) : nlohmann::json(row.game)},
        {"score", or_null(verified, row.score_points)},
        {"level", or_null(verified, row.level)},
        {"initials", or_null(verified, row.initials)},
        {"reason", or_null(row.status == "refused", row.reason)},
        {"claimed_score", or_null(row.claimed_points.has_value(), row.claimed_points.value_or(0))},
        {"ticks", row.ticks},
        {"attempts", row.attempts},
        {"submitted_ms", row.submitted_ms},
        {"verified_ms", or_null(row.verified_ms.has_value(), row.verified_ms.value_or(0))}};
}

// Without `trust_proxy` the header is ignored, since a client can write anything into it and the
// submission limit counts by this address.
std::string client_address(const httplib::Request& req, bool trust_proxy) {
    if (trust_proxy && req.has_header("X-Forwarded-For")) {
        // The proxy appends the address it saw: the last one is the only one it vouches for.
        std::string forwarded = req.get_header_value("X-Forwarded-For");
        const size_t comma = forwarded.rfind(',');
        std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
        const size_t start = last.find_first_not_of(' ');
        // "a, b" gives "b": the search starts at the first character that is not a space and stops
        // at the next space. Without one, the length is larger than the string and substr cuts it
        // to the end.
        if (start != std::string::npos) return last.substr(start, last.find(' ', start) - start);
    }
    return req.remote_addr;
}

}  // namespace

// Blocks until `stop` is set or listening ends, then returns 0; returns 1 if the database cannot
// be opened or the port cannot be bound.
int serve(const ServeSettings& settings, std::atomic<bool>& stop) {
    StorePool pool(settings.db_url);
    try {
        // The lease ends with this statement, so the connection goes into the pool for the first
        // request.
        pool.take();  // the tables, and a refusal now rather than at the first request
    } catch (const StoreError& e) {
        std::fprintf(stderr, "formation-board: %s\n", e.what());
        return 1;
    }
    const std::string course = course_digest_text();
    Wakeup wakeup;

    httplib::Server server;
    // The library itself turns larger bodies away with 413, and the error handler below supplies
    // the text.
    server.set_payload_max_length(settings.worker.limits.max_recording_bytes);
    server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    server.set_error_handler([&](const httplib::Request&, httplib::Response& res) {
        // A body that is already there was written by refuse() or answer() and says more than the
        // general texts below.
        if (!res.body.empty()) return;
        if (res.status == 413)
            refuse(res, 413,
                   "the recording is more than the " +
                       std::to_string(settings.worker.limits.max_recording_bytes) +
                       " bytes this board takes");
        else if (res.status == 404)
            refuse(res, 404, "no such page: see /api/games and /api/board");
        else
            refuse(res, res.status, "the request failed");
    });
    // Any exception that leaves a handler ends here, not only StoreError. The details go to
    // standard error and the client gets a general text.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& error) {
                what = error.what();
            } catch (...) {
            }
            std::fprintf(stderr, "formation-board: %s\n", what.c_str());
            refuse(res, 503, "the board's database failed; try again later");
        });

    // Browsers ask with OPTIONS before some requests from another site's page; these headers tell
    // them which methods and headers are allowed.
    server.Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.status = 204;
    });

    // The parameters and the recording are checked before a connection is taken, so a malformed
    // submission costs the database nothing.
    server.Post("/api/games", [&](const httplib::Request& req, httplib::Response& res) {
        std::optional<uint64_t> game, claimed;
        if (!number_param(req, "game", 255, game, res)) return;
        if (!number_param(req, "score", UINT32_MAX, claimed, res)) return;
        // 0 is what the row holds when no game was named, so it cannot also be a number the client
        // gives.
        if (game && *game == 0) return refuse(res, 400, "?game= counts from 1");
        IntakeResult taken = take_in(req.body, settings.worker.limits, course);
        if (!taken.intake) return refuse(res, taken.refusal->http_status, taken.refusal->reason);
        NewGame row;
        // Stored as received, because the re-play's child parses the text again for itself.
        row.recording = req.body;
        row.game = static_cast<int>(game.value_or(0));
        if (claimed) row.claimed_points = static_cast<uint32_t>(*claimed);
        row.address = client_address(req, settings.trust_proxy);
        row.submitted_ms = now_ms();
        row.course = taken.intake->course;
        row.ticks = taken.intake->stop_tick;
        row.copy_key = copy_key(req.body, row.game);
        auto store = pool.take();
        const Added added = store->add_game(row, settings.worker.limits.submissions_per_minute);
        if (added.kind == Added::copy) {
            return answer(res, 409,
                          {{"error", "this recording's game was sent already, as game " +
                                         std::to_string(added.id)},
                           {"id", added.id}});
        }
        if (added.kind == Added::too_many) {
            // add_game counts over 60 seconds, so after this wait the earlier games have left the
            // window.
            res.set_header("Retry-After", "60");
            return refuse(res, 429,
                          "this address sent " +
                              std::to_string(settings.worker.limits.submissions_per_minute) +
                              " games in the last minute, as many as the board takes: try again "
                              "in a minute");
        }
        // Only after add_game has returned, so that a woken worker can find the row. The 202 says
        // that the game was accepted, not yet that it was verified.
        wakeup.notify();
        answer(res, 202, {{"id", added.id}, {"status", "queued"}});
    });

    // At most 18 digits match, so std::stoll cannot overflow: a signed 64-bit number holds every
    // 18-digit value.
    server.Get(R"(/api/games/(\d{1,18}))",
               [&](const httplib::Request& req, httplib::Response& res) {
                   auto store = pool.take();
                   std::optional<GameRow> row = store->game(std::stoll(req.matches[1]));
                   if (!row) return refuse(res, 404, "no game " + std::string(req.matches[1]));
                   answer(res, 200, game_json(*row));
               });

    server.Get(R"(/api/games/(\d{1,18})/recording)", [&](const httplib::Request& req,
                                                         httplib::Response& res) {
        auto store = pool.take();
        // Served whatever the game's status, so queued and refused recordings can be fetched too.
        std::optional<std::string> body = store->recording(std::stoll(req.matches[1]));
        if (!body) return refuse(res, 404, "no game " + std::string(req.matches[1]));
        res.set_header("Content-Disposition",
                       "inline; filename=\"game-" + std::string(req.matches[1]) + ".txt\"");
        res.set_content(*body, "text/plain; charset=us-ascii");
    });

    server.Get("/api/board", [&](const httplib::Request& req, httplib::Response& res) {
        std::optional<uint64_t> level, offset, limit;
        if (!number_param(req, "level", 5, level, res)) return;
        if (!number_param(req, "offset", 1000000, offset, res)) return;
        if (!number_param(req, "limit", BOARD_PAGE_MAX, limit, res)) return;
        // number_param lets both an absent level and 0 through; neither names a board.
        if (!level || *level == 0)
            return refuse(res, 400, "the board is by level: give ?level=1..5");
        const int page = static_cast<int>(limit.value_or(BOARD_PAGE_DEFAULT));
        const int from = static_cast<int>(offset.value_or(0));
        auto store = pool.take();
        nlohmann::json entries = nlohmann::json::array();
        // Ranks go on from the offset: with offset 20 the first entry has rank 21. Equal scores
        // still get different ranks, by their order in the list.
        int rank = from;
        for (const GameRow& row : store->board(static_cast<int>(*level), from, page)) {
            entries.push_back({{"rank", ++rank},
                               {"id", row.id},
                               {"score", row.score_points},
                               {"initials", row.initials},
                               {"level", row.level},
                               {"ticks", row.ticks},
                               {"verified_ms", row.verified_ms.value_or(0)}});
        }
        answer(res, 200,
               {{"level", *level}, {"offset", from}, {"limit", page}, {"entries", entries}});
    });

    // Port 0 lets the system choose, and the chosen number is kept for the message below. Binding
    // comes before any thread is started, so a failure can simply return.
    const int port = settings.port == 0
                         ? server.bind_to_any_port(settings.host)
                         : (server.bind_to_port(settings.host, settings.port) ? settings.port : -1);
    if (port < 0) {
        std::fprintf(stderr, "formation-board: cannot listen on %s:%d\n", settings.host.c_str(),
                     settings.port);
        return 1;
    }

    // Separate from `stop`, so that the workers are told to end only after the HTTP server has
    // finished.
    std::atomic<bool> workers_stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < settings.workers; ++i) {
        workers.emplace_back([&] {
            try {
                // Not taken from the pool, as a worker keeps its connection for as long as it
                // runs.
                std::unique_ptr<Store> store = open_store(settings.db_url);
                work(*store, settings.worker, workers_stop, false, &wakeup);
            } catch (const StoreError& e) {
                std::fprintf(stderr, "formation-board: a verifier stopped: %s\n", e.what());
            }
        });
    }
    // The signal handler can do no more than set the flag; this thread looks at it every 50 ms and
    // makes the call that ends listen_after_bind.
    std::thread watcher([&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.stop();
    });
    std::printf("formation-board: listening on http://%s:%d (course %s)\n", settings.host.c_str(),
                port, course.c_str());
    // Output to a pipe or a file is buffered, and whoever started the server may be waiting to
    // read the port.
    std::fflush(stdout);
    server.listen_after_bind();
    // Listening can also end without a signal; the watcher would then loop for good and the join
    // below would not return.
    stop = true;
    watcher.join();
    // Set before the notify, so that a worker it wakes finds the flag already up.
    workers_stop = true;
    wakeup.notify();
    // The threads use locals of this function by reference, so they must end before it returns.
    for (std::thread& t : workers) t.join();
    return 0;
}

}  // namespace host::board
