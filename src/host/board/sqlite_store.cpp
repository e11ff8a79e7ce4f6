// The board's rows in one SQLite file: for one machine, where the server's worker threads and
// any `formation-board verify` processes share the file. WAL lets readers go on while one
// writes; a write waits up to the busy timeout for another.
#include <sqlite3.h>

#include "host/board/store.hpp"

namespace host::board {
namespace {

// Run each time a store is opened, so every statement is IF NOT EXISTS. A game stays 'queued'
// until finish_job sets 'verified' or 'refused'; lease_until_ms is NULL while nobody has claimed
// it. The indexes follow the queries: games_board holds status and level, then the score order
// board() asks for, games_queue gives claim_job the oldest queued id, and the other two serve the
// checks in add_game.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS games (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  status TEXT NOT NULL DEFAULT 'queued',
  game INTEGER NOT NULL,
  claimed_points INTEGER,
  score_points INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 0,
  initials TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL,
  submitted_ms INTEGER NOT NULL,
  verified_ms INTEGER,
  course TEXT NOT NULL,
  ticks INTEGER NOT NULL,
  lease_until_ms INTEGER,
  attempts INTEGER NOT NULL DEFAULT 0,
  copy_key TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS recordings (
  game_id INTEGER PRIMARY KEY REFERENCES games(id),
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS games_board ON games (status, level, score_points DESC, id);
CREATE INDEX IF NOT EXISTS games_queue ON games (status, id);
CREATE INDEX IF NOT EXISTS games_address ON games (address, submitted_ms);
CREATE INDEX IF NOT EXISTS games_copy ON games (copy_key);
)";

// The order is fixed by read_game, which reads these columns by position: a new one goes at the
// end, with its read added there.
constexpr const char* GAME_COLUMNS =
    "id, status, game, claimed_points, score_points, level, initials, reason, submitted_ms, "
    "verified_ms, ticks, attempts";

// One prepared statement, finalized when it leaves scope, also when a later step throws. Not
// copyable, since two owners would finalize the same handle twice. Parameters count from 1 in
// bind, columns from 0 in the readers.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the status
        // string in finish_job may die before step() runs.
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::optional<int64_t> value) {
        if (value) return bind(index, *value);
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // True while a row is ready to read; false once the statement has run to its end, which is
    // also the normal result of an INSERT or UPDATE. A lock still held after the busy timeout ends
    // up in the throw.
    bool step() {
        const int result = sqlite3_step(stmt_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    bool null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) {
        // The text is fetched before its length, because fetching may convert the value and change
        // its size. SQL NULL gives a null pointer, returned as an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

GameRow read_game(Statement& s) {
    GameRow row;
    row.id = s.integer(0);
    row.status = s.text(1);
    row.game = static_cast<int>(s.integer(2));
    // NULL means no score was claimed, which must stay distinct from a claim of 0 points.
    if (!s.null(3)) row.claimed_points = static_cast<uint32_t>(s.integer(3));
    row.score_points = static_cast<uint32_t>(s.integer(4));
    row.level = static_cast<int>(s.integer(5));
    row.initials = s.text(6);
    row.reason = s.text(7);
    row.submitted_ms = s.integer(8);
    if (!s.null(9)) row.verified_ms = s.integer(9);
    row.ticks = static_cast<uint64_t>(s.integer(10));
    row.attempts = static_cast<int>(s.integer(11));
    return row;
}

class SqliteStore : public Store {
  public:
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed; it is null only when SQLite could not allocate one. The message is copied
            // first, as closing frees it.
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the database " + path + ": " + message);
        }
        // In milliseconds, so 30 seconds; set before the schema runs, since another process may be
        // writing at that moment.
        sqlite3_busy_timeout(db_, 30000);
        exec("PRAGMA journal_mode=WAL");
        // Under WAL this syncs at checkpoints and not at each commit: a power cut may lose the
        // last commits but does not corrupt the file.
        exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection, so it has to be made on each open for the
        // REFERENCES in the schema to be enforced.
        exec("PRAGMA foreign_keys=ON");
        exec(SCHEMA);
    }
    ~SqliteStore() override { sqlite3_close(db_); }

    // Both early returns leave the transaction uncommitted, so it rolls back with nothing written.
    // Only inserted rows count towards the rate, so a resent copy uses up none of it.
    Added add_game(const NewGame& game, int per_minute) override {
        Transaction t(*this);
        Statement count(db_, "SELECT count(*) FROM games WHERE address = ? AND submitted_ms > ?");
        // A sliding minute: for a submission at 100000 the rows later than 40000 count, and one at
        // exactly 40000 does not.
        count.bind(1, game.address).bind(2, game.submitted_ms - 60000);
        count.step();
        if (count.integer(0) >= per_minute) return {Added::too_many};
        // Refused games are left out, so the same recording may be sent again after a refusal.
        Statement copy(db_, "SELECT id FROM games WHERE copy_key = ? AND status <> 'refused'");
        copy.bind(1, game.copy_key);
        if (copy.step()) return {Added::copy, copy.integer(0)};
        Statement insert(db_,
                         "INSERT INTO games (game, claimed_points, address, submitted_ms, course, "
                         "ticks, copy_key) VALUES (?, ?, ?, ?, ?, ?, ?)");
        std::optional<int64_t> claimed;
        if (game.claimed_points) claimed = *game.claimed_points;
        insert.bind(1, int64_t{game.game})
            .bind(2, claimed)
            .bind(3, game.address)
            .bind(4, game.submitted_ms)
            .bind(5, game.course)
            .bind(6, static_cast<int64_t>(game.ticks))
            .bind(7, game.copy_key);
        insert.step();
        // The last row id is kept per connection, so inserts by other processes cannot change it.
        // The games row has to come first because the recording refers to it.
        const int64_t id = sqlite3_last_insert_rowid(db_);
        Statement body(db_, "INSERT INTO recordings (game_id, body) VALUES (?, ?)");
        body.bind(1, id).bind(2, game.recording);
        body.step();
        t.commit();
        return {Added::queued, id};
    }

    std::optional<GameRow> game(int64_t id) override {
        Statement s(db_,
                    (std::string("SELECT ") + GAME_COLUMNS + " FROM games WHERE id = ?").c_str());
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return read_game(s);
    }

    std::optional<std::string> recording(int64_t id) override {
        Statement s(db_, "SELECT body FROM recordings WHERE game_id = ?");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    // For example, limit 20 with offset 40 gives places 41 to 60. Ties go to the lower id, which
    // also keeps the order fixed from page to page. The limit is bound before the offset, the
    // reverse of the parameters.
    std::vector<GameRow> board(int level, int offset, int limit) override {
        Statement s(db_, (std::string("SELECT ") + GAME_COLUMNS +
                          " FROM games WHERE status = 'verified' AND level = ? ORDER BY "
                          "score_points DESC, id LIMIT ? OFFSET ?")
                             .c_str());
        s.bind(1, int64_t{level}).bind(2, int64_t{limit}).bind(3, int64_t{offset});
        std::vector<GameRow> rows;
        while (s.step()) rows.push_back(read_game(s));
        return rows;
    }

    std::optional<Job> claim_job(int64_t now, int64_t lease_ms) override {
        // BEGIN IMMEDIATE takes the write lock first, so two workers never take one job.
        Transaction t(*this);
        // A lease that ends exactly at `now` still holds. Claimed at 1000000 with a lease of
        // 60000, a job can be taken again from 1060001 on.
        Statement pick(db_,
                       "SELECT g.id, g.game, g.claimed_points, g.attempts, r.body FROM games g "
                       "JOIN recordings r ON r.game_id = g.id WHERE g.status = 'queued' AND "
                       "(g.lease_until_ms IS NULL OR g.lease_until_ms < ?) ORDER BY g.id LIMIT 1");
        pick.bind(1, now);
        if (!pick.step()) return std::nullopt;
        Job job;
        job.id = pick.integer(0);
        job.game = static_cast<int>(pick.integer(1));
        if (!pick.null(2)) job.claimed_points = static_cast<uint32_t>(pick.integer(2));
        // The stored count is of earlier claims, so the first claim gives 1; the update below
        // stores the new count, and it survives a worker that dies.
        job.attempts = static_cast<int>(pick.integer(3)) + 1;
        job.recording = pick.text(4);
        Statement hold(db_, "UPDATE games SET lease_until_ms = ?, attempts = ? WHERE id = ?");
        hold.bind(1, now + lease_ms).bind(2, int64_t{job.attempts}).bind(3, job.id);
        hold.step();
        t.commit();
        return job;
    }

    // Leaving 'queued' is what takes the game out of claim_job's reach. verified_ms is set for a
    // refusal too, and running this again on the same id overwrites the earlier verdict.
    void finish_job(int64_t id, const Verdict& verdict, int64_t now) override {
        Statement s(db_,
                    "UPDATE games SET status = ?, score_points = ?, level = ?, initials = ?, "
                    "reason = ?, verified_ms = ?, lease_until_ms = NULL WHERE id = ?");
        s.bind(1, std::string(verdict.verified ? "verified" : "refused"))
            .bind(2, int64_t{verdict.score_points})
            .bind(3, int64_t{verdict.level})
            .bind(4, verdict.initials)
            .bind(5, verdict.reason)
            .bind(6, now)
            .bind(7, id);
        s.step();
    }

    // Counts the games held under a lease as well as those waiting, since both have the status
    // 'queued'.
    int64_t queued() override {
        Statement s(db_, "SELECT count(*) FROM games WHERE status = 'queued'");
        s.step();
        return s.integer(0);
    }

    std::vector<int64_t> replayed_games() override {
        Statement s(db_, "SELECT id FROM games WHERE status <> 'queued' ORDER BY id");
        std::vector<int64_t> ids;
        while (s.step()) ids.push_back(s.integer(0));
        return ids;
    }

    // Reads a job whatever its status, taking no lease and leaving attempts as stored, unlike
    // claim_job.
    std::optional<Job> job(int64_t id) override {
        Statement s(db_,
                    "SELECT g.id, g.game, g.claimed_points, g.attempts, r.body FROM games g JOIN "
                    "recordings r ON r.game_id = g.id WHERE g.id = ?");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        Job job;
        job.id = s.integer(0);
        job.game = static_cast<int>(s.integer(1));
        if (!s.null(2)) job.claimed_points = static_cast<uint32_t>(s.integer(2));
        job.attempts = static_cast<int>(s.integer(3));
        job.recording = s.text(4);
        return job;
    }

  private:
    // Rolls back on scope exit unless commit() succeeded. It is declared before the statements
    // that use it, so they are finalized before the rollback runs.
    class Transaction {
      public:
        explicit Transaction(SqliteStore& store) : store_(store) { store_.exec("BEGIN IMMEDIATE"); }
        ~Transaction() {
            // The result is ignored, because a destructor that runs while an exception unwinds
            // must not throw another.
            if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void commit() {
            store_.exec("COMMIT");
            // Set only after COMMIT went through: if that throws, the destructor still rolls back.
            done_ = true;
        }

      private:
        SqliteStore& store_;
        bool done_ = false;
    };

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied and then released with sqlite3_free
            // before the throw.
            const std::string text = message ? message : "error";
            sqlite3_free(message);
            throw StoreError("sqlite: " + text);
        }
    }

    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> open_sqlite_store(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace host::board
