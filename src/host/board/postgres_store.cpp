// The board's rows in PostgreSQL, for more than one machine: several board processes and
// verifiers share one database, and each queued game goes to one worker through
// SELECT ... FOR UPDATE SKIP LOCKED, so workers never wait on each other's jobs.
#include <libpq-fe.h>

#include <optional>
#include <utility>

#include "host/board/store.hpp"

namespace host::board {
namespace {

// Run at each connection; IF NOT EXISTS leaves an existing table as it is, so a column added here
// does not reach a database that already has the table. Recordings have a table of their own, so
// that listing games does not touch their bodies. A null `lease_until_ms` marks a game that is
// unclaimed or finished.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS games (
  id BIGSERIAL PRIMARY KEY,
  status TEXT NOT NULL DEFAULT 'queued',
  game INTEGER NOT NULL,
  claimed_points BIGINT,
  score_points BIGINT NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 0,
  initials TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL,
  submitted_ms BIGINT NOT NULL,
  verified_ms BIGINT,
  course TEXT NOT NULL,
  ticks BIGINT NOT NULL,
  lease_until_ms BIGINT,
  attempts INTEGER NOT NULL DEFAULT 0,
  copy_key TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS recordings (
  game_id BIGINT PRIMARY KEY REFERENCES games(id),
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS games_board ON games (status, level, score_points DESC, id);
CREATE INDEX IF NOT EXISTS games_queue ON games (status, id);
CREATE INDEX IF NOT EXISTS games_address ON games (address, submitted_ms);
CREATE INDEX IF NOT EXISTS games_copy ON games (copy_key);
)";

// Any key for the lock that keeps two processes from creating the tables at once.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_lock(7206131)";
// The lock belongs to the session, not to a transaction, so it has to be released by hand;
// otherwise other processes would wait at their start for as long as this connection lives.
constexpr const char* SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(7206131)";

// read_game reads these by position: a change of order or a new column has to be made in both
// places.
constexpr const char* GAME_COLUMNS =
    "id, status, game, claimed_points, score_points, level, initials, reason, submitted_ms, "
    "verified_ms, ticks, attempts";

// Owns one libpq result. Copying is deleted and a move leaves the source empty or holding the
// other result, so each PGresult is cleared once.
class Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    // The swap gives the old result to `other`, whose destructor clears it.
    Result& operator=(Result&& other) noexcept {
        std::swap(result_, other.result_);
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    int rows() const { return PQntuples(result_); }
    bool null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    // A SQL NULL comes out as an empty string here, so a nullable column needs null() asked first.
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column),
                           static_cast<size_t>(PQgetlength(result_, row, column)));
    }
    // std::stoll throws on an empty string, which is what a SQL NULL would give it.
    int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }

  private:
    PGresult* result_;
};

// The column numbers follow GAME_COLUMNS. The two nullable columns, 3 and 9, are tested before
// they are converted, and their fields stay unset when null.
GameRow read_game(const Result& r, int row) {
    GameRow game;
    game.id = r.integer(row, 0);
    game.status = r.text(row, 1);
    game.game = static_cast<int>(r.integer(row, 2));
    if (!r.null(row, 3)) game.claimed_points = static_cast<uint32_t>(r.integer(row, 3));
    game.score_points = static_cast<uint32_t>(r.integer(row, 4));
    game.level = static_cast<int>(r.integer(row, 5));
    game.initials = r.text(row, 6);
    game.reason = r.text(row, 7);
    game.submitted_ms = r.integer(row, 8);
    if (!r.null(row, 9)) game.verified_ms = r.integer(row, 9);
    game.ticks = static_cast<uint64_t>(r.integer(row, 10));
    game.attempts = static_cast<int>(r.integer(row, 11));
    return game;
}

// Expects id, game, claimed_points, attempts in that order, as both claim_job and job() select
// them. The recording is left for the caller to fill in.
Job read_job(const Result& r, int row) {
    Job job;
    job.id = r.integer(row, 0);
    job.game = static_cast<int>(r.integer(row, 1));
    if (!r.null(row, 2)) job.claimed_points = static_cast<uint32_t>(r.integer(row, 2));
    job.attempts = static_cast<int>(r.integer(row, 3));
    return job;
}

// Text parameters; std::nullopt is SQL NULL.
using Param = std::optional<std::string>;

// One object is one connection, to be used by one thread at a time. Apart from the schema and the
// rollback after an error, statements go through run(), which turns failures into StoreError.
class PostgresStore : public Store {
  public:
    explicit PostgresStore(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the connection that the message belongs to.
            const std::string message = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw StoreError("cannot connect to the database: " + message);
        }
        run("SET client_min_messages = warning");  // not a notice for each table already there
        run(SCHEMA_LOCK);
        try {
            // Several statements at once go through the simple protocol, without parameters.
            Result schema{PQexec(conn_, SCHEMA)};
            if (PQresultStatus(schema.get()) != PGRES_COMMAND_OK)
                throw StoreError(std::string("postgresql: ") + PQerrorMessage(conn_));
        } catch (...) {
            run(SCHEMA_UNLOCK);
            throw;
        }
        run(SCHEMA_UNLOCK);
    }
    ~PostgresStore() override { PQfinish(conn_); }

    // Counts, checks for a copy and inserts in one transaction. Each way out ends that
    // transaction, which also releases the address's lock.
    Added add_game(const NewGame& game, int per_minute) override {
        run("BEGIN");
        try {
            // One address's submissions are counted and inserted under its own lock, so that
            // servers taking its requests in parallel cannot both let one more through.
            run("SELECT pg_advisory_xact_lock(hashtext($1))", {game.address});
            // Counts this address's games of the last 60000 ms, whatever became of them. With
            // `per_minute` 5 and a submission at 100000, five rows later than 40000 make this one
            // too many.
            Result count =
                run("SELECT count(*) FROM games WHERE address = $1 AND submitted_ms > $2",
                    {game.address, std::to_string(game.submitted_ms - 60000)});
            if (count.integer(0, 0) >= per_minute) {
                run("ROLLBACK");
                return {Added::too_many};
            }
            // The copy key is checked under the address's lock, so a copy resent at once from
            // the same address is caught; one from elsewhere at the same instant may slip by.
            Result copy = run("SELECT id FROM games WHERE copy_key = $1 AND status <> 'refused'",
                              {game.copy_key});
            // A queued or verified game blocks its copy and its id is returned; a refused one does
            // not, so that recording may be sent again.
            if (copy.rows() > 0) {
                run("ROLLBACK");
                return {Added::copy, copy.integer(0, 0)};
            }
            // Stays empty when the player claimed no score, and then goes in as NULL rather than
            // 0.
            Param claimed;
            if (game.claimed_points) claimed = std::to_string(*game.claimed_points);
            // The columns not named take their defaults: status 'queued', no lease, no attempts,
            // which is the state claim_job looks for.
            Result inserted = run(
                "INSERT INTO games (game, claimed_points, address, submitted_ms, course, ticks, "
                "copy_key) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                {std::to_string(game.game), claimed, game.address,
                 std::to_string(game.submitted_ms), game.course, std::to_string(game.ticks),
                 game.copy_key});
            const int64_t id = inserted.integer(0, 0);
            // In the same transaction as the game's row, so no worker can claim a game before its
            // recording is there.
            run("INSERT INTO recordings (game_id, body) VALUES ($1, $2)",
                {std::to_string(id), game.recording});
            run("COMMIT");
            return {Added::queued, id};
        } catch (...) {
            // Sent directly rather than through run(), which could throw in its turn and replace
            // the error being passed on.
            PQclear(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

    std::optional<GameRow> game(int64_t id) override {
        Result r = run(std::string("SELECT ") + GAME_COLUMNS + " FROM games WHERE id = $1",
                       {std::to_string(id)});
        if (r.rows() == 0) return std::nullopt;
        return read_game(r, 0);
    }

    std::optional<std::string> recording(int64_t id) override {
        Result r = run("SELECT body FROM recordings WHERE game_id = $1", {std::to_string(id)});
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }

    // Equal scores are ordered by id, lower first, which also keeps the order fixed from one page
    // to the next.
    std::vector<GameRow> board(int level, int offset, int limit) override {
        Result r = run(std::string("SELECT ") + GAME_COLUMNS +
                           " FROM games WHERE status = 'verified' AND level = $1 ORDER BY "
                           "score_points DESC, id LIMIT $2 OFFSET $3",
                       {std::to_string(level), std::to_string(limit), std::to_string(offset)});
        std::vector<GameRow> rows;
        for (int i = 0; i < r.rows(); ++i) rows.push_back(read_game(r, i));
        return rows;
    }

    // Takes the lowest queued id without a live lease, in a single statement. The status stays
    // 'queued', so a job whose worker died comes free by itself: claimed at 1000 with a lease of
    // 60000, it is held until 61000 and can be taken from 61001 on. The count of attempts returned
    // includes this claim, so a first claim gives 1.
    std::optional<Job> claim_job(int64_t now, int64_t lease_ms) override {
        Result r =
            run("WITH picked AS (SELECT id FROM games WHERE status = 'queued' AND "
                "(lease_until_ms IS NULL OR lease_until_ms < $1) ORDER BY id LIMIT 1 "
                "FOR UPDATE SKIP LOCKED) "
                "UPDATE games g SET lease_until_ms = $2, attempts = g.attempts + 1 FROM picked "
                "WHERE g.id = picked.id RETURNING g.id, g.game, g.claimed_points, g.attempts",
                {std::to_string(now), std::to_string(now + lease_ms)});
        if (r.rows() == 0) return std::nullopt;
        Job job = read_job(r, 0);
        std::optional<std::string> body = recording(job.id);
        if (!body) throw StoreError("game " + std::to_string(job.id) + " has no recording");
        job.recording = std::move(*body);
        return job;
    }

    // The new status takes the game out of claim_job's sight. The row is found by id alone,
    // without asking for a lease, so reverify can write a new verdict for a finished game this way
    // too.
    void finish_job(int64_t id, const Verdict& verdict, int64_t now) override {
        run("UPDATE games SET status = $1, score_points = $2, level = $3, initials = $4, "
            "reason = $5, verified_ms = $6, lease_until_ms = NULL WHERE id = $7",
            {std::string(verdict.verified ? "verified" : "refused"),
             std::to_string(verdict.score_points), std::to_string(verdict.level), verdict.initials,
             verdict.reason, std::to_string(now), std::to_string(id)});
    }

    // Includes the jobs that a worker holds at the moment, since a claim does not change the
    // status.
    int64_t queued() override {
        return run("SELECT count(*) FROM games WHERE status = 'queued'").integer(0, 0);
    }

    // Refused games are listed along with the verified ones, as a new build may judge either
    // differently.
    std::vector<int64_t> replayed_games() override {
        Result r = run("SELECT id FROM games WHERE status <> 'queued' ORDER BY id");
        std::vector<int64_t> ids;
        for (int i = 0; i < r.rows(); ++i) ids.push_back(r.integer(i, 0));
        return ids;
    }

    // Reads a job without claiming it: no lease is set and the attempts are not raised. A missing
    // recording gives nothing here, where claim_job throws.
    std::optional<Job> job(int64_t id) override {
        Result r = run("SELECT id, game, claimed_points, attempts FROM games WHERE id = $1",
                       {std::to_string(id)});
        if (r.rows() == 0) return std::nullopt;
        Job job = read_job(r, 0);
        std::optional<std::string> body = recording(job.id);
        if (!body) return std::nullopt;
        job.recording = std::move(*body);
        return job;
    }

  private:
    Result run(const std::string& sql, const std::vector<Param>& params = {}) {
        // A connection the server dropped (a restart, a failover) is made again, so that a
        // long-lived worker or pooled connection recovers by itself. Only a statement outside a
        // transaction is sent again: inside one, the transaction is lost and the caller fails.
        if (PQstatus(conn_) == CONNECTION_BAD) PQreset(conn_);
        // Read before the statement is sent, because a connection that drops no longer tells
        // whether a transaction was open.
        const bool alone = PQtransactionStatus(conn_) == PQTRANS_IDLE;
        std::optional<Result> result = execute(sql, params);
        // A statement that fails on a working connection is an SQL error and would fail again, so
        // it is not repeated. BEGIN is itself sent while idle, so it may be.
        if (!result && alone && PQstatus(conn_) == CONNECTION_BAD) {
            PQreset(conn_);
            result = execute(sql, params);
        }
        if (!result) throw StoreError(std::string("postgresql: ") + PQerrorMessage(conn_));
        return std::move(*result);
    }

    // Returns nothing on failure and leaves the message in the connection, where run() picks it
    // up.
    std::optional<Result> execute(const std::string& sql, const std::vector<Param>& params) {
        std::vector<const char*> values;
        // These pointers borrow from `params`, which must stay alive until the call below is done.
        // A null pointer is how libpq takes a SQL NULL.
        for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
        // The server infers the parameter types, and the final 0 asks for results as text, which
        // Result::integer depends on.
        Result result{PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0)};
        // Two statuses count as success: one for statements that return no rows, one for those
        // that can, even when the set is empty.
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return std::nullopt;
        return result;
    }

    // Owned, and closed by the destructor.
    PGconn* conn_;
};

}  // namespace

// The constructor connects and creates the tables, so a database that cannot be reached shows here
// as a StoreError.
std::unique_ptr<Store> open_postgres_store(const std::string& url) {
    return std::make_unique<PostgresStore>(url);
}

}  // namespace host::board
