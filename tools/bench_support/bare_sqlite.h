// What the benchmarks share: a bare SQLite connection with the program's own functions and
// collation, and statements run or prepared on it, every failure ending the benchmark.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/data/sqlite_connection.h"
#include "platform/data/sqlite_functions.h"

namespace bench {

[[noreturn]] inline void die(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// A connection as the program's drivers make them, every commit synced: WAL with its
// checkpoints on the program's checkpoint thread for the databases, a rollback journal for
// the keyed record files.
inline sqlite3* openBare(const std::filesystem::path& file, bool wal = true) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("cannot open " + file.string());
    data::sqlitefn::registerAll(db);
    sqlite3_busy_timeout(db, data::kLockWaitMs);
    sqlite3_exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    data::checkpointInBackground(db);
    return db;
}

inline void exec(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string text = msg ? msg : "?";
        sqlite3_free(msg);
        die(sql + ": " + text);
    }
}

inline sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        die(sql + ": " + sqlite3_errmsg(db));
    return s;
}

}  // namespace bench
