#pragma once
// The board's HTTP side, a small JSON API:
//   POST /api/games[?game=N][&score=POINTS]  a recording; 202 {"id"} once queued, 4xx {"error"}
//   GET  /api/games/ID                        {"status", "score", "level", "initials", "reason"}
//   GET  /api/games/ID/recording              the recording, to watch the entry
//   GET  /api/board?level=N[&offset=K][&limit=M]  verified games, best first, paged
#include <atomic>
#include <string>

#include "host/board/worker.hpp"

namespace host::board {

struct ServeSettings {
    std::string db_url;
    std::string host = "127.0.0.1";
    int port = 8080;           // 0: any free port, printed when listening
    int workers = 2;           // verifier threads in this process
    bool trust_proxy = false;  // take the client's address from X-Forwarded-For
    WorkerSettings worker;
};

// Serves until `stop` is set (from a signal); returns the exit status.
int serve(const ServeSettings& settings, std::atomic<bool>& stop);

}  // namespace host::board
