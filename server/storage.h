// Where the runs are kept: a small interface with one implementation for
// SQLite (sqlite_storage.cpp) and one for PostgreSQL (postgres_storage.cpp).
// Every value from a submission reaches the database as a bound parameter.
// A run is committed before store() returns Stored, so an answered
// submission survives the server being killed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One board a run is on: all time (day empty) or one day's challenge.
struct BoardEntry {
    std::string board; // "all" or "daily"
    std::string day;   // YYYY-MM-DD for "daily"
    int64_t score = 0;
    int64_t level = 0;
    int64_t rows = 0;
    int64_t startLevel = 0;
};

struct NewRun {
    std::string digest; // SHA-256 of the recording's bytes: the same bytes are stored once
    std::string initials;
    int64_t submitted = 0; // Unix seconds
    std::string recording;
    std::string games; // the verifier's games, as JSON
    std::vector<BoardEntry> entries;
};

struct BoardQuery {
    std::string board = "all";
    std::string day;
    std::optional<int64_t> startLevel;
    int64_t limit = 0;
};

struct BoardRow {
    int64_t rank = 0;
    int64_t id = 0;
    std::string initials;
    int64_t score = 0;
    int64_t level = 0;
    int64_t rows = 0;
    int64_t startLevel = 0;
    int64_t submitted = 0;
};

enum class StoreResult { Stored, Duplicate, Failed };

class Storage {
  public:
    virtual ~Storage() = default;
    // id is the new run's; error says why when Failed.
    virtual StoreResult store(const NewRun& run, int64_t& id, std::string& error) = 0;
    // The place of an entry on its board: 1 + the entries above it (a higher
    // score, or the same score stored earlier). False if the database failed.
    virtual bool rankOf(const BoardEntry& entry, int64_t id, int64_t& rank) = 0;
    // Best first; false if the database failed.
    virtual bool board(const BoardQuery& query, std::vector<BoardRow>& rows) = 0;
    // The stored bytes; nullopt for no such run, error set if the database failed.
    virtual std::optional<std::string> recording(int64_t id, std::string& error) = 0;
};

// "sqlite:FILE" or "postgresql://...": nullptr with the reason in error.
std::unique_ptr<Storage> openStorage(const std::string& target, std::string& error);
