/*
 * Keeps runs and their board entries in PostgreSQL through libpq. Each storage call makes a Lease,
 * which takes an idle connection from the pool or opens a new one, and runs its SQL through
 * execute, which returns an owning Result. When the call ends, the Lease gives the connection back
 * if it is outside a transaction and closes it otherwise; after a failed statement the call closes
 * it through broken. open must succeed before other calls, since it makes the tables. The pool is
 * the state shared between threads, and a leased connection belongs to one call alone.
 */
#include "server/postgres_storage.h"
#include "server/connection_pool.h"

#include <libpq-fe.h>

namespace {

// Held while the tables are made, so that servers started together do not
// make them twice over.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_lock(7151)";
constexpr const char* SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(7151)";
// The digest's UNIQUE constraint is what makes a second copy of a run a conflict in store. Both
// indexes end in score DESC, run_id, the order in which board reads its rows.
constexpr const char* SCHEMA = R"(
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS runs (
    id BIGSERIAL PRIMARY KEY,
    digest BYTEA NOT NULL UNIQUE,
    initials TEXT NOT NULL,
    submitted BIGINT NOT NULL,
    games TEXT NOT NULL,
    recording BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS entries (
    run_id BIGINT NOT NULL REFERENCES runs (id),
    board TEXT NOT NULL,
    day TEXT NOT NULL,
    score BIGINT NOT NULL,
    level BIGINT NOT NULL,
    rows BIGINT NOT NULL,
    start_level BIGINT NOT NULL,
    PRIMARY KEY (board, day, run_id)
);
CREATE INDEX IF NOT EXISTS entries_by_score ON entries (board, day, score DESC, run_id);
CREATE INDEX IF NOT EXISTS entries_by_level ON entries (board, day, start_level, score DESC, run_id);
)";

// A parameter: text, or bytes sent as they are.
struct Param {
    std::string value;
    bool binary = false;
};
Param text(int64_t n) {
    return {std::to_string(n), false};
}
Param text(const std::string& s) {
    return {s, false};
}
Param bytes(const std::string& s) {
    return {s, true};
}

// Owns a PGresult and clears it once, hence no copying. A null result is allowed: libpq reports it
// as a fatal error, so ok() is false.
class Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        ExecStatusType status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(result_); }
    // Built with the explicit length, because binary values may contain zero bytes.
    std::string value(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column),
                           static_cast<size_t>(PQgetlength(result_, row, column)));
    }
    // Needs a result in text format; stoll throws on an empty value or one that is not a number.
    int64_t number(int row, int column) const { return std::stoll(value(row, column)); }

  private:
    PGresult* result_;
};

// Runs a single statement, as PQexecParams takes no more than one. The values point into params,
// which must live until the call returns. No parameter types are given, so the server infers them
// from the SQL.
Result execute(PGconn* db, const char* sql, const std::vector<Param>& params = {},
               bool binaryResult = false) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& param : params) {
        values.push_back(param.value.c_str());
        // libpq uses the length for binary parameters and ignores it for text ones, which end at
        // their zero byte.
        lengths.push_back(static_cast<int>(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    return Result(PQexecParams(db, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), binaryResult ? 1 : 0));
}

class PostgresStorage : public Storage {
  public:
    explicit PostgresStorage(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    // No Lease may be alive here: closeAll reaches only the connections lying idle in the pool.
    ~PostgresStorage() override { pool_.closeAll(PQfinish); }

    bool open(std::string& error) {
        PGconn* db = connect(error);
        if (!db)
            return false;
        bool made = execute(db, SCHEMA_LOCK).ok();
        // PQexec, unlike execute, accepts several statements in one string.
        made = made && Result(PQexec(db, SCHEMA)).ok();
        // Copied before the unlock, because the next command replaces the connection's error
        // message.
        if (!made)
            error = PQerrorMessage(db);
        // The lock belongs to the session, and this connection lives on in the pool: left locked,
        // it would keep other servers waiting in open.
        execute(db, SCHEMA_UNLOCK);
        if (!made) {
            PQfinish(db);
            return false;
        }
        pool_.give(db);
        return true;
    }

    // Inserts the run and its entries in one transaction, so a run is never seen without its
    // boards. A failure on the way closes the connection, which makes the server roll back.
    StoreResult store(const NewRun& run, int64_t& id, std::string& error) override {
        Lease lease(*this);
        PGconn* db = lease.db;
        if (!db) {
            error = "the database cannot be reached";
            return StoreResult::Failed;
        }
        if (!execute(db, "BEGIN").ok())
            return failed(lease, error);
        Result inserted =
            execute(db,
                    "INSERT INTO runs (digest, initials, submitted, games, recording) "
                    "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (digest) DO NOTHING "
                    "RETURNING id",
                    {bytes(run.digest), text(run.initials), text(run.submitted), text(run.games),
                     bytes(run.recording)});
        if (!inserted.ok())
            return failed(lease, error);
        // ON CONFLICT DO NOTHING returns no row when the digest is already there. The rollback
        // leaves the connection idle, so the Lease can give it back; id stays unset.
        if (inserted.rows() == 0) {
            execute(db, "ROLLBACK");
            return StoreResult::Duplicate;
        }
        id = inserted.number(0, 0);
        for (const BoardEntry& entry : run.entries)
            if (!execute(db,
                         "INSERT INTO entries (run_id, board, day, score, level, rows, "
                         "start_level) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                         {text(id), text(entry.board), text(entry.day), text(entry.score),
                          text(entry.level), text(entry.rows), text(entry.startLevel)})
                     .ok())
                return failed(lease, error);
        if (!execute(db, "COMMIT").ok())
            return failed(lease, error);
        return StoreResult::Stored;
    }

    bool rankOf(const BoardEntry& entry, int64_t id, int64_t& rank) override {
        Lease lease(*this);
        if (!lease.db)
            return false;
        // Counts the entries ahead, with ties going to the lower run id as in board. Among 900
        // (run 3), 700 (run 5) and 700 (run 9), run 9 has two ahead and ranks 3.
        Result count = execute(lease.db,
                               "SELECT COUNT(*) FROM entries WHERE board = $1 AND day = $2 AND "
                               "(score > $3 OR (score = $3 AND run_id < $4))",
                               {text(entry.board), text(entry.day), text(entry.score), text(id)});
        if (!count.ok() || count.rows() != 1)
            return lease.broken();
        rank = count.number(0, 0) + 1;
        return true;
    }

    bool board(const BoardQuery& query, std::vector<BoardRow>& rows) override {
        Lease lease(*this);
        if (!lease.db)
            return false;
        // A start level of -1 stands for no filter, which the test $3 < 0 lets through. The casts
        // give the parameter its type where it is compared with a bare constant.
        Result select = execute(
            lease.db,
            "SELECT e.run_id, r.initials, e.score, e.level, e.rows, e.start_level, r.submitted "
            "FROM entries e JOIN runs r ON r.id = e.run_id WHERE e.board = $1 AND e.day = $2 "
            "AND ($3::BIGINT < 0 OR e.start_level = $3::BIGINT) ORDER BY e.score DESC, e.run_id "
            "LIMIT $4",
            {text(query.board), text(query.day), text(query.startLevel.value_or(-1)),
             text(query.limit)});
        if (!select.ok())
            return lease.broken();
        // Ranks count from 1 within the selected rows, so under a start level filter they are
        // places among that level's runs. Rows are appended to whatever the caller's vector holds.
        for (int row = 0; row < select.rows(); row++)
            rows.push_back({row + 1, select.number(row, 0), select.value(row, 1),
                            select.number(row, 2), select.number(row, 3), select.number(row, 4),
                            select.number(row, 5), select.number(row, 6)});
        return true;
    }

    std::optional<std::string> recording(int64_t id, std::string& error) override {
        Lease lease(*this);
        if (!lease.db) {
            error = "the database cannot be reached";
            return std::nullopt;
        }
        // The id goes as text; the bytes come back as they are.
        Result select =
            execute(lease.db, "SELECT recording FROM runs WHERE id = $1", {text(id)}, true);
        if (!select.ok()) {
            error = PQerrorMessage(lease.db);
            lease.broken();
            return std::nullopt;
        }
        // An unknown id returns nullopt with error untouched, which tells it apart from a failure.
        if (select.rows() == 0)
            return std::nullopt;
        return select.value(0, 0);
    }

  private:
    // A connection of the pool for one call; one that failed is dropped
    // rather than handed to the next call in an unknown state.
    struct Lease {
        // db can still be null afterwards, when connecting fails, so each call checks it before
        // use.
        explicit Lease(PostgresStorage& owner) : owner(owner), db(owner.pool_.take()) {
            if (db && PQstatus(db) != CONNECTION_OK) {
                PQfinish(db);
                db = nullptr;
            }
            if (!db) {
                std::string ignored;
                db = owner.connect(ignored);
            }
        }
        ~Lease() {
            if (!db)
                return;
            // A connection still inside a transaction, or one that has gone bad, is not idle and
            // is closed here.
            if (PQtransactionStatus(db) != PQTRANS_IDLE) {
                PQfinish(db);
                return;
            }
            owner.pool_.give(db);
        }
        // Clears db so that the destructor does not close it again. Always returns false, so that
        // callers can return its result directly.
        bool broken() {
            PQfinish(db);
            db = nullptr;
            return false;
        }
        PostgresStorage& owner;
        PGconn* db = nullptr;
    };

    StoreResult failed(Lease& lease, std::string& error) {
        // The message belongs to the connection and must be copied before broken closes it.
        error = PQerrorMessage(lease.db);
        lease.broken();
        return StoreResult::Failed;
    }

    PGconn* connect(std::string& error) {
        PGconn* db = PQconnectdb(conninfo_.c_str());
        if (PQstatus(db) != CONNECTION_OK) {
            error = db ? PQerrorMessage(db) : "out of memory";
            // libpq wants PQfinish even after a failed connect; on null it does nothing.
            PQfinish(db);
            return nullptr;
        }
        return db;
    }

    std::string conninfo_;
    ConnectionPool<PGconn> pool_;
};

} // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, std::string& error) {
    auto storage = std::make_unique<PostgresStorage>(conninfo);
    if (!storage->open(error))
        return nullptr;
    return storage;
}
