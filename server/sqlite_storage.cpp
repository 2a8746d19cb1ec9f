/*
 * Keeps runs and their board entries in an SQLite file. A first connection creates the tables and
 * goes into the pool; after that a call borrows a connection through a Lease, or opens another,
 * and hands it back on leaving. A run and its entries are written in one transaction, so both
 * appear or neither does, while ranks and boards are worked out by SQL when asked for. The storage
 * is given out only once open() has succeeded, because the other calls need the tables.
 */
#include "server/sqlite_storage.h"
#include "server/connection_pool.h"

#include <sqlite3.h>

namespace {

// How long a connection waits for another's write (of this process or
// another) before it reports the database busy.
constexpr int BUSY_WAIT_MS = 30000;

// UNIQUE on digest is what the insert's conflict clause relies on to spot a repeated recording,
// and the entries key allows a run one entry per board and day. IF NOT EXISTS lets this run at
// each start against a filled file.
constexpr const char* SCHEMA = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS runs (
    id INTEGER PRIMARY KEY,
    digest BLOB NOT NULL UNIQUE,
    initials TEXT NOT NULL,
    submitted INTEGER NOT NULL,
    games TEXT NOT NULL,
    recording BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS entries (
    run_id INTEGER NOT NULL REFERENCES runs (id),
    board TEXT NOT NULL,
    day TEXT NOT NULL,
    score INTEGER NOT NULL,
    level INTEGER NOT NULL,
    rows INTEGER NOT NULL,
    start_level INTEGER NOT NULL,
    PRIMARY KEY (board, day, run_id)
);
CREATE INDEX IF NOT EXISTS entries_by_score ON entries (board, day, score DESC, run_id);
CREATE INDEX IF NOT EXISTS entries_by_level ON entries (board, day, start_level, score DESC, run_id);
)";

// One prepared statement, finalised however the call that made it ends.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        // A failed prepare leaves statement_ null, so callers check ok() before they bind or step;
        // finalising null does nothing.
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    bool ok() const { return statement_ != nullptr; }
    void bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    void bind(int at, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the bind.
        sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bindBlob(int at, const std::string& bytes) {
        sqlite3_bind_blob(statement_, at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(statement_); }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) {
        // Reads by length, so zero bytes inside a recording survive. SQLite gives a null pointer
        // for a zero-length blob too, which becomes an empty string.
        const void* data = sqlite3_column_blob(statement_, column);
        int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

class SqliteStorage : public Storage {
  public:
    explicit SqliteStorage(std::string path) : path_(std::move(path)) {}
    ~SqliteStorage() override { pool_.closeAll(sqlite3_close); }

    bool open(std::string& error) {
        sqlite3* db = connect(error);
        if (!db)
            return false;
        if (!run(db, SCHEMA)) {
            error = sqlite3_errmsg(db);
            sqlite3_close(db);
            return false;
        }
        pool_.give(db);
        return true;
    }

    StoreResult store(const NewRun& newRun, int64_t& id, std::string& error) override {
        Lease lease(*this);
        sqlite3* db = lease.db;
        if (!db) {
            error = "the database cannot be opened";
            return StoreResult::Failed;
        }
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
        // under the busy timeout, and not halfway through the inserts.
        if (!run(db, "BEGIN IMMEDIATE")) {
            error = sqlite3_errmsg(db);
            return StoreResult::Failed;
        }
        StoreResult result = insert(db, newRun, id, error);
        // Whatever was not committed is rolled back, a duplicate included, so that the connection
        // does not go back with a transaction open. The commit's message is fetched before
        // ROLLBACK, which would replace it.
        if (result != StoreResult::Stored || !run(db, "COMMIT")) {
            if (result == StoreResult::Stored) {
                error = sqlite3_errmsg(db);
                result = StoreResult::Failed;
            }
            run(db, "ROLLBACK");
        }
        return result;
    }

    bool rankOf(const BoardEntry& entry, int64_t id, int64_t& rank) override {
        Lease lease(*this);
        if (!lease.db)
            return false;
        // Counts the entries ahead and adds one. With 900 (run 4), 700 (run 2) and 700 (run 9) on
        // a board, run 9 has two ahead, one by score and one by lower id, and gets rank 3.
        Statement count(lease.db, "SELECT COUNT(*) FROM entries WHERE board = ?1 AND day = ?2 "
                                  "AND (score > ?3 OR (score = ?3 AND run_id < ?4))");
        if (!count.ok())
            return false;
        count.bind(1, entry.board);
        count.bind(2, entry.day);
        count.bind(3, entry.score);
        count.bind(4, id);
        if (count.step() != SQLITE_ROW)
            return false;
        rank = count.integer(0) + 1;
        return true;
    }

    bool board(const BoardQuery& query, std::vector<BoardRow>& rows) override {
        Lease lease(*this);
        if (!lease.db)
            return false;
        Statement select(lease.db,
                         "SELECT e.run_id, r.initials, e.score, e.level, e.rows, e.start_level, "
                         "r.submitted FROM entries e JOIN runs r ON r.id = e.run_id "
                         "WHERE e.board = ?1 AND e.day = ?2 AND (?3 < 0 OR e.start_level = ?3) "
                         "ORDER BY e.score DESC, e.run_id LIMIT ?4");
        if (!select.ok())
            return false;
        select.bind(1, query.board);
        select.bind(2, query.day);
        // No start level becomes -1, which makes the ?3 < 0 test true for each row and so switches
        // the filter off.
        select.bind(3, query.startLevel.value_or(-1));
        select.bind(4, query.limit);
        int status;
        // The rank is the place in this result, starting at 1 for an empty vector, so under a
        // start level filter it counts filtered rows only. A failure midway returns false with the
        // rows read so far left in the vector.
        while ((status = select.step()) == SQLITE_ROW)
            rows.push_back({static_cast<int64_t>(rows.size()) + 1, select.integer(0),
                            select.text(1), select.integer(2), select.integer(3), select.integer(4),
                            select.integer(5), select.integer(6)});
        return status == SQLITE_DONE;
    }

    std::optional<std::string> recording(int64_t id, std::string& error) override {
        Lease lease(*this);
        if (!lease.db) {
            error = "the database cannot be opened";
            return std::nullopt;
        }
        Statement select(lease.db, "SELECT recording FROM runs WHERE id = ?1");
        if (!select.ok()) {
            error = sqlite3_errmsg(lease.db);
            return std::nullopt;
        }
        select.bind(1, id);
        int status = select.step();
        if (status == SQLITE_ROW)
            return select.text(0);
        // No such run leaves error untouched, which is how a caller tells it from a database
        // failure.
        if (status != SQLITE_DONE)
            error = sqlite3_errmsg(lease.db);
        return std::nullopt;
    }

  private:
    // A connection of the pool for one call, made when none is idle.
    struct Lease {
        // An open failure leaves db null and drops its message, so callers test db first. They
        // declare their statements after the Lease, which finalises them before the connection
        // goes back.
        explicit Lease(SqliteStorage& owner) : owner(owner), db(owner.pool_.take()) {
            if (!db) {
                std::string ignored;
                db = owner.connect(ignored);
            }
        }
        ~Lease() {
            if (!db)
                return;
            owner.pool_.give(db);
        }
        SqliteStorage& owner;
        sqlite3* db = nullptr;
    };

    sqlite3* connect(std::string& error) {
        sqlite3* db = nullptr;
        // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use one at
        // the same time; a Lease holds it for a single call.
        if (sqlite3_open_v2(path_.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still yield a handle: it holds the message, copied before the
            // close, and has to be closed.
            error = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, BUSY_WAIT_MS);
        // In WAL mode a commit is on disk when synchronous is FULL.
        run(db, "PRAGMA synchronous = FULL");
        return db;
    }

    StoreResult insert(sqlite3* db, const NewRun& newRun, int64_t& id, std::string& error) {
        Statement insertRun(db, "INSERT INTO runs (digest, initials, submitted, games, recording) "
                                "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (digest) DO NOTHING");
        if (!insertRun.ok()) {
            error = sqlite3_errmsg(db);
            return StoreResult::Failed;
        }
        insertRun.bindBlob(1, newRun.digest);
        insertRun.bind(2, newRun.initials);
        insertRun.bind(3, newRun.submitted);
        insertRun.bind(4, newRun.games);
        insertRun.bindBlob(5, newRun.recording);
        if (insertRun.step() != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            return StoreResult::Failed;
        }
        // DO NOTHING still ends in SQLITE_DONE; zero changed rows is the sign that the digest was
        // already there.
        if (sqlite3_changes(db) == 0)
            return StoreResult::Duplicate;
        // Must be read before the loop: entries has rowids too, so its inserts would move the last
        // insert rowid off the run.
        id = sqlite3_last_insert_rowid(db);
        for (const BoardEntry& entry : newRun.entries) {
            Statement insertEntry(db, "INSERT INTO entries (run_id, board, day, score, level, "
                                      "rows, start_level) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            if (!insertEntry.ok()) {
                error = sqlite3_errmsg(db);
                return StoreResult::Failed;
            }
            insertEntry.bind(1, id);
            insertEntry.bind(2, entry.board);
            insertEntry.bind(3, entry.day);
            insertEntry.bind(4, entry.score);
            insertEntry.bind(5, entry.level);
            insertEntry.bind(6, entry.rows);
            insertEntry.bind(7, entry.startLevel);
            if (insertEntry.step() != SQLITE_DONE) {
                error = sqlite3_errmsg(db);
                return StoreResult::Failed;
            }
        }
        return StoreResult::Stored;
    }

    std::string path_;
    ConnectionPool<sqlite3> pool_;
};

} // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, std::string& error) {
    auto storage = std::make_unique<SqliteStorage>(path);
    if (!storage->open(error))
        return nullptr;
    return storage;
}
