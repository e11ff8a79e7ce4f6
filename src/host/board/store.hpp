#pragma once
// The board's rows: the games submitted, their recordings, and the queue of re-plays, in SQLite
// (one machine) or PostgreSQL (several board processes and verifiers sharing one database).
// One Store is one connection: a thread keeps its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/board/submission.hpp"

namespace host::board {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NewGame {
    std::string recording;
    int game = 0;  // 1-based; 0: the last game a player played
    std::optional<uint32_t> claimed_points;
    std::string address;
    int64_t submitted_ms = 0;
    std::string course;
    uint64_t ticks = 0;
    std::string copy_key;  // the same recording and game sent again has the same key
};

// What became of a submission: queued as `id`; refused for the address's rate; or the same
// recording and game as `id`, which is queued or verified already.
struct Added {
    enum Kind { queued, too_many, copy } kind;
    int64_t id = 0;
};

struct GameRow {
    int64_t id = 0;
    std::string status;  // queued, verified or refused
    int game = 0;
    std::optional<uint32_t> claimed_points;
    uint32_t score_points = 0;
    int level = 0;
    std::string initials;
    std::string reason;
    int64_t submitted_ms = 0;
    std::optional<int64_t> verified_ms;
    uint64_t ticks = 0;
    int attempts = 0;
};

struct Job {
    int64_t id = 0;
    int game = 0;
    std::optional<uint32_t> claimed_points;
    std::string recording;
    int attempts = 0;  // counting this one
};

class Store {
  public:
    virtual ~Store() = default;
    // Queues a game unless `address` has sent `per_minute` in the minute before, or the same
    // copy key is queued or verified; the checks and the insert are one transaction, so that
    // parallel servers cannot both let one more through.
    virtual Added add_game(const NewGame& game, int per_minute) = 0;
    virtual std::optional<GameRow> game(int64_t id) = 0;
    virtual std::optional<std::string> recording(int64_t id) = 0;
    // Verified games at `level`, best first (earlier submissions first on a tie).
    virtual std::vector<GameRow> board(int level, int offset, int limit) = 0;
    // Takes the oldest queued game nobody holds, or whose holder's lease ran out (a worker that
    // died mid-job), and holds it until `now_ms + lease_ms`.
    virtual std::optional<Job> claim_job(int64_t now_ms, int64_t lease_ms) = 0;
    virtual void finish_job(int64_t id, const Verdict& verdict, int64_t now_ms) = 0;
    virtual int64_t queued() = 0;
    // Every game that was re-played, for reverify, and one of them as a job.
    virtual std::vector<int64_t> replayed_games() = 0;
    virtual std::optional<Job> job(int64_t id) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates the tables when missing.
std::unique_ptr<Store> open_store(const std::string& url);
std::unique_ptr<Store> open_sqlite_store(const std::string& path);
std::unique_ptr<Store> open_postgres_store(const std::string& url);

int64_t now_ms();

// The copy key of a recording sent for game `game`: a digest of its bytes and the game asked for.
std::string copy_key(std::string_view recording,
                     int game);  // wall time, for the rows and the leases

}  // namespace host::board
