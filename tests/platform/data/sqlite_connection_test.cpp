// The program's SQLite connections on real database files: how they keep their journals, and
// the WAL copied back into the database by the checkpoint thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/data/sql_cursor.h"
#include "platform/data/sqlite_connection.h"
#include "tests/support/temp_folder.h"

namespace data {
namespace {

namespace fs = std::filesystem;

SqlValue pragma(SqliteConnection& c, const std::string& name) {
    std::string error;
    int code = 0;
    SqlValue value;
    EXPECT_EQ(runSqlite(c, "PRAGMA " + name, {}, [&](RowSource& row) {
        value = row.column(0);
        return false;
    }, error, code), 0) << error;
    return value;
}

std::shared_ptr<SqliteConnection> connect(const fs::path& file, bool wal) {
    SqliteConnection::Options options;
    options.file = file;
    options.create = true;
    options.wal = wal;
    std::string error;
    auto c = SqliteConnection::forThread("test:" + file.string(), options, error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST(SqliteConnection, EveryCommitIsSyncedInEveryJournalMode) {
    testsupport::TempFolder dir("sqlite-connection");
    auto wal = connect(dir.path() / "wal.sqlite", true);
    auto rollback = connect(dir.path() / "keyed.dat", false);
    ASSERT_TRUE(wal && rollback);
    std::string error;
    ASSERT_TRUE(wal->attach("Other", dir.path() / "other.sqlite", true, error)) << error;

    struct Case {
        SqliteConnection* conn;
        std::string schema;
        std::string journal;
    };
    const Case cases[] = {{wal.get(), "main", "wal"}, {wal.get(), "Other", "wal"}, {rollback.get(), "main", "delete"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema + " " + c.journal);
        EXPECT_EQ(pragma(*c.conn, c.schema + ".journal_mode"), SqlValue(c.journal));
        EXPECT_EQ(pragma(*c.conn, c.schema + ".synchronous"), SqlValue(std::int64_t{2})) << "FULL";
    }
}

TEST(SqliteConnection, TheWalIsCopiedBackWhileTheWriterStaysOpen) {
    testsupport::TempFolder dir("sqlite-connection");
    const fs::path file = dir.path() / "w.sqlite";
    auto c = connect(file, true);
    ASSERT_TRUE(c);
    std::string error;
    ASSERT_TRUE(c->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB)", error)) << error;

    // Rows of nearly a page each, written without a pause, three times what starts a
    // checkpoint; nobody asks for one and the connection stays open.
    constexpr int kRowsPerCommit = 40;
    constexpr int kRows = 3 * kCheckpointFrames;
    const std::string insert = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kRowsPerCommit) + ") INSERT INTO t (data) SELECT zeroblob(4000) FROM n";
    for (int row = 0; row < kRows; row += kRowsPerCommit) {
        ASSERT_TRUE(c->begin(error)) << error;
        ASSERT_TRUE(c->exec(insert, error)) << error;
        ASSERT_TRUE(c->commit(error)) << error;
    }

    // In WAL mode only a checkpoint writes the database file itself. All but the pages of the
    // last commits (fewer than start a checkpoint) reach it.
    const auto enough = static_cast<std::uintmax_t>(kRows - kCheckpointFrames) * 4096;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::file_size(file) < enough && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(fs::file_size(file), enough);
    std::string error2;
    int code = 0;
    std::int64_t rows = -1;
    runSqlite(*c, "SELECT count(*) FROM t", {}, [&](RowSource& r) {
        rows = std::get<std::int64_t>(r.column(0));
        return false;
    }, error2, code);
    EXPECT_EQ(rows, kRows);
}

}  // namespace
}  // namespace data
