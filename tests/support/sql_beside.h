// Running SQL on one of the program's SQLite files from a connection of the test's own, as
// another workstation or a repair tool would, with the key functions and the collation the
// file's indexes use.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/data/sqlite_functions.h"

namespace testsupport {

// Runs `sql` on `file`; empty when it ran, else SQLite's error text.
inline std::string sqlBeside(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return text;
    }
    sqlite3_busy_timeout(db, 10000);
    data::sqlitefn::registerAll(db);
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    std::string text = rc == SQLITE_OK ? std::string() : msg ? std::string(msg) : std::string("failed");
    sqlite3_free(msg);
    sqlite3_close(db);
    return text;
}

}  // namespace testsupport
