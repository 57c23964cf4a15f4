// The program's SQLite connections on real database files: how they keep their journals, the
// WAL copied back into the database by the checkpoint thread, and the idle connections one
// window thread hands on to the next.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/thread_role.h"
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

// A cached statement keeps no value of an earlier run: a run that binds fewer values than the
// statement has parameters reads NULL for the others, whatever the run before bound there.
TEST(SqliteConnection, AStatementRunAgainReadsOnlyTheValuesOfItsOwnRun) {
    testsupport::TempFolder dir("sqlite-connection");
    auto c = connect(dir.path() / "values.sqlite", true);
    ASSERT_TRUE(c);
    const std::string sql = "SELECT ?1, ?2, ?3";
    struct Case {
        std::vector<SqlValue> values;
        std::vector<SqlValue> read;
    };
    const Case cases[] = {
        {{std::string("uno, a text past the short-string size"), std::int64_t{2}, Blob{"tres"}},
         {std::string("uno, a text past the short-string size"), std::int64_t{2}, Blob{"tres"}}},
        {{std::string("cuatro")}, {std::string("cuatro"), std::monostate{}, std::monostate{}}},
        {{std::string("cinco"), 6.5, std::string("seis")}, {std::string("cinco"), 6.5, std::string("seis")}},
        {{}, {std::monostate{}, std::monostate{}, std::monostate{}}},
    };
    for (const Case& k : cases) {
        // Each run's values live only as long as the run.
        auto values = std::make_unique<std::vector<SqlValue>>(k.values);
        std::vector<SqlValue> read;
        std::string error;
        int code = 0;
        EXPECT_EQ(runSqlite(*c, sql, *values, [&](RowSource& row) {
            for (int i = 0; i < row.columns(); ++i) read.push_back(row.column(i));
            return true;
        }, error, code), 0) << error;
        values.reset();
        EXPECT_EQ(read, k.read) << "run of " << k.values.size() << " values";
    }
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

// ---- Idle connections handed on ----------------------------------------------------------------

// Runs `work` on a new thread of a succession, as the window runtime runs a window's procedure.
template <typename Work>
void onWindowThread(Work work) {
    std::thread([&work] {
        core::markSuccessionThread();
        work();
    }).join();
}

class IdleConnections : public ::testing::Test {
protected:
    void SetUp() override { SqliteConnection::closeIdle(); }
    void TearDown() override { SqliteConnection::closeIdle(); }

    // The connection of a database set whose tables attach `db`, as SQL tables do.
    std::shared_ptr<SqliteConnection> connection() {
        std::string error;
        auto c = SqliteConnection::forThread("idle-test:" + dir_.path().string(), {}, error);
        EXPECT_TRUE(c) << error;
        if (c) {
            EXPECT_TRUE(c->attach("Db", db_, true, error)) << error;
        }
        return c;
    }

    // Makes the database anew (a file of the same name, another file) holding `text`.
    void makeDatabase(const std::string& text) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_.string() + suffix, ec);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, ("PRAGMA journal_mode=WAL; CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('" +
                                     text + "')").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }

    static std::string read(SqliteConnection& c) {
        std::string error, text;
        int code = 0;
        EXPECT_EQ(runSqlite(c, "SELECT x FROM Db.t", {}, [&](RowSource& row) {
            text = std::get<std::string>(row.column(0));
            return false;
        }, error, code), 0) << error;
        return text;
    }

    testsupport::TempFolder dir_{"idle-connections"};
    fs::path db_ = dir_.path() / "idle.sqlite";
};

TEST_F(IdleConnections, TheNextWindowThreadTakesOverTheConnectionWithItsAttachmentsAndStatements) {
    makeDatabase("uno");
    sqlite3* first = nullptr;
    onWindowThread([&] {
        auto c = connection();
        ASSERT_TRUE(c);
        first = c->db();
        EXPECT_EQ(read(*c), "uno");
    });
    EXPECT_EQ(SqliteConnection::idleCount(), 1);
    onWindowThread([&] {
        std::string error;
        auto c = SqliteConnection::forThread("idle-test:" + dir_.path().string(), {}, error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->db(), first);
        EXPECT_TRUE(c->attached("Db"));
        EXPECT_EQ(read(*c), "uno");
        EXPECT_EQ(SqliteConnection::idleCount(), 0) << "one thread at a time uses it";
    });
    // A thread of no succession (this one) neither takes it nor keeps its own.
    auto mine = connection();
    ASSERT_TRUE(mine);
    EXPECT_NE(mine->db(), first);
    mine.reset();
    EXPECT_EQ(SqliteConnection::idleCount(), 1);
}

TEST_F(IdleConnections, AConnectionIsNotHandedOnOnceItsFileWasReplacedOrRemoved) {
    for (const bool recreated : {true, false}) {
        SCOPED_TRACE(recreated ? "replaced" : "removed");
        makeDatabase("vieja");
        onWindowThread([&] {
            auto c = connection();
            ASSERT_TRUE(c);
            EXPECT_EQ(read(*c), "vieja");
        });
        ASSERT_EQ(SqliteConnection::idleCount(), 1);
        if (recreated) {
            makeDatabase("nueva");
        } else {
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_.string() + suffix, ec);
        }
        onWindowThread([&] {
            std::string error;
            auto c = SqliteConnection::forThread("idle-test:" + dir_.path().string(), {}, error);
            ASSERT_TRUE(c) << error;
            EXPECT_FALSE(c->attached("Db")) << "a new connection";
            if (recreated) {
                ASSERT_TRUE(c->attach("Db", db_, true, error)) << error;
                EXPECT_EQ(read(*c), "nueva");
            }
        });
        SqliteConnection::closeIdle();
    }
}

TEST_F(IdleConnections, AConnectionLeftInATransactionOrAStatementIsClosedNotKept) {
    makeDatabase("uno");
    struct Case {
        const char* what;
        std::function<void(SqliteConnection&)> leave;
    };
    const Case cases[] = {
        {"a transaction", [](SqliteConnection& c) {
             std::string error;
             ASSERT_TRUE(c.begin(error)) << error;
             ASSERT_TRUE(c.exec("INSERT INTO Db.t VALUES ('perdida')", error)) << error;
         }},
        {"a statement", [](SqliteConnection& c) {
             std::string error;
             sqlite3_stmt* s = c.prepare("SELECT x FROM Db.t", error);
             ASSERT_TRUE(s) << error;
             ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        onWindowThread([&] {
            auto c = connection();
            ASSERT_TRUE(c);
            k.leave(*c);
        });
        EXPECT_EQ(SqliteConnection::idleCount(), 0);
    }
    // What the transaction wrote went with it.
    onWindowThread([&] {
        auto c = connection();
        ASSERT_TRUE(c);
        std::string error;
        int code = 0, rows = 0;
        EXPECT_EQ(runSqlite(*c, "SELECT x FROM Db.t", {}, [&](RowSource&) { return ++rows, true; }, error, code), 0);
        EXPECT_EQ(rows, 1);
    });
}

// A child process never uses (nor closes) a connection of its parent: the kept ones are closed
// before the fork, and both go on with connections of their own.
TEST_F(IdleConnections, AForkedChildOpensItsOwnConnection) {
    makeDatabase("uno");
    onWindowThread([&] { ASSERT_TRUE(connection()); });
    ASSERT_EQ(SqliteConnection::idleCount(), 1);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        int failed = SqliteConnection::idleCount() == 0 ? 0 : 1;
        std::thread([&] {
            core::markSuccessionThread();
            auto c = connection();
            std::string error, text;
            int code = 0;
            if (!c || runSqlite(*c, "SELECT x FROM Db.t", {}, [&](RowSource& row) {
                    text = std::get<std::string>(row.column(0));
                    return false;
                }, error, code) != 0 || text != "uno")
                failed |= 2;
        }).join();
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child found its parent's connections; 2: it could not read";
    EXPECT_EQ(SqliteConnection::idleCount(), 0);
    onWindowThread([&] {
        auto c = connection();
        ASSERT_TRUE(c);
        EXPECT_EQ(read(*c), "uno");
    });
}

}  // namespace
}  // namespace data
