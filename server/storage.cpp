/*
 * Picks the storage by the target's prefix: sqlite:/srv/scores.db opens the file /srv/scores.db, a
 * PostgreSQL target is passed on whole, and another form is refused with a message.
 */
#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

namespace {

constexpr std::string_view SQLITE_PREFIX = "sqlite:";

} // namespace

std::unique_ptr<Storage> openStorage(const std::string& target, std::string& error) {
    if (target.starts_with(SQLITE_PREFIX))
        return openSqliteStorage(target.substr(SQLITE_PREFIX.size()), error);
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return openPostgresStorage(target, error);
    error = "--db needs sqlite:FILE or postgresql://..., not " + target;
    return nullptr;
}
