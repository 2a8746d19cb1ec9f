// The runs in PostgreSQL, so that several kaplix-scores processes, on one
// machine or several, keep one leaderboard. Each submission is one
// transaction, committed before the answer; the same bytes are stored once
// however many servers take them at once.
#pragma once

#include "server/storage.h"

std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, std::string& error);
