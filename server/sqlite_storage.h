// The runs in one SQLite file (WAL, each submission one transaction that is
// on disk before the answer). Several connections are kept for the request
// threads; a server of another process on the same file waits its turn.
#pragma once

#include "server/storage.h"

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, std::string& error);
