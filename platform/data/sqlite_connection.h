// SQLite connections, one per program thread and database set, shared by the thread's tables.
//
// Sharing the thread's connection keeps a transaction that one table begins around writes of
// the thread's other tables in the same database (as the server's connection does), and
// keeps a thread from waiting on a lock that it holds itself through a second connection.
//
// A connection that its last table lets go on a thread of a succession (a window's thread,
// core/thread_role.h) while it is idle (no transaction, no statement running, nothing
// attached read-only) is kept by the process for the next such thread that asks for the same
// database set, with its page cache, its attachments and its prepared statements: a window
// opened on a new thread then reads what the previous one left warm. Other threads open and
// close their own. One thread at a time uses a connection. A kept connection is closed instead of handed out
// when any of its files was removed or replaced on disk, or can no longer be written as it
// could; the process closes the kept ones before it forks (a child never uses its parent's
// connections) and when it exits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class SqliteConnection {
public:
    struct Options {
        std::filesystem::path file;  // empty: an in-memory main database (SQL tables attach theirs)
        bool create = false;         // create the file when missing
        bool wal = true;             // journal mode of the main file
        int busyTimeoutMs = kLockWaitMs;
    };

    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The calling thread's connection known as `key`, opened with `options` when the thread
    // has none (or taken from the connections the process keeps idle). On failure returns
    // null with SQLite's text in `error`.
    static std::shared_ptr<SqliteConnection> forThread(const std::string& key, const Options& options,
                                                       std::string& error);

    // Closes every connection the process keeps idle; the next thread opens its own anew.
    static void closeIdle();
    // How many connections the process keeps idle now.
    static int idleCount();

    sqlite3* db() const { return db_; }

    // A prepared statement, cached by its text; null with the error text on failure. Every
    // use must end with done() (StatementUse does it) so that the cache can hand it out again.
    sqlite3_stmt* prepare(const std::string& sql, std::string& error);
    bool exec(const std::string& sql, std::string& error);
    std::string errorText() const;

    // Attaches database file `file` as `schema` unless attached already; new files are made
    // in WAL mode. A file this process may not write (or in a folder it may not write) is
    // attached read-only without touching its journal: its journal mode is left as it is, and
    // a WAL file that has no writer (no "-wal" beside it) in a folder where the shared-memory
    // file cannot be made is read as the unchanging file it is.
    bool attach(const std::string& schema, const std::filesystem::path& file, bool wal, std::string& error);
    bool attachedReadOnly(const std::string& schema) const;
    bool attached(const std::string& schema) const;

    // Nested transactions as savepoints: the outermost begin starts the transaction, its
    // commit ends it.
    int depth() const { return depth_; }
    bool begin(std::string& error);
    bool commit(std::string& error);
    bool rollback(std::string& error);

    // Moves with every row changed through this connection and every rollback: a walk's
    // buffered page is stale once this moves.
    std::int64_t changes() const;
    void setBusyTimeout(int ms);

private:
    friend class IdleConnections;
    SqliteConnection() = default;

    // A file the connection has open, as it was when opened: the same path must still name
    // the same file, as writable as it was, for the connection to be handed out again.
    struct OpenFile {
        std::filesystem::path path;
        std::uint64_t device = 0, inode = 0;
        bool writable = false;
    };
    void remember(const std::filesystem::path& file);
    bool filesUnchanged() const;
    bool idle() const;

    std::string key_;
    bool wal_ = true;
    long pid_ = 0;  // the process that opened it
    std::vector<OpenFile> files_;
    sqlite3* db_ = nullptr;
    int depth_ = 0;
    std::int64_t rollbacks_ = 0;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::vector<std::string> attached_;
    std::vector<std::string> readOnly_;
};

// Whether this process may write database file `file`: the file (when it exists) and its
// folder, where the journal lies, are writable.
bool sqliteFileWritable(const std::filesystem::path& file);

// How the program keeps its WAL databases, on its own connections and on any other that
// writes the same files (the benchmarks' bare connections must keep them alike):
//
//   - every commit is synced (PRAGMA synchronous=FULL): a commit that was reported survives
//     a power loss, not only a crash of the process;
//   - the WAL is copied back into the database by a checkpoint thread of the process once it
//     holds kCheckpointFrames pages, never by the commit that filled it. SQLite's automatic
//     checkpoint runs inside the commit that crosses its limit and makes that one commit
//     write and sync a thousand pages of the database besides its own.
//
// Hands the checkpoints of every WAL database of connection `db` (its main database and any
// attached one, also later) to that thread. Every connection that SqliteConnection opens does.
void checkpointInBackground(sqlite3* db);

// The WAL size, in pages, at which a commit asks the checkpoint thread to copy it back, and
// the size at which the committing connection copies it back itself. The WAL starts over only
// when a checkpoint has copied all of it before the next write begins; a writer that commits
// without a pause can keep the thread from ever catching up, and the WAL would grow without end.
inline constexpr int kCheckpointFrames = 1000;
inline constexpr int kCheckpointFramesInCommit = 8 * kCheckpointFrames;

// Binds `v` to parameter `index` (1-based). SQLite copies a text or a blob unless `inPlace`:
// then it reads the value where it lies, which must stay there unchanged until the statement
// is reset (a statement that is bound and run to its end while the caller holds the values).
int bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v, bool inPlace = false);
// Column `i` of the current row.
SqlValue columnAsValue(sqlite3_stmt* stmt, int i);

// Resets a cached statement when it goes out of scope. Its bindings are left as they are (they
// may name values that are gone): every run binds all of its statement's parameters anew, or
// clears them first when it binds fewer.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : stmt_(s) {}
    ~StatementUse();
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

}  // namespace data

namespace data {

class RowSource;

// Runs `sql` on `conn` with `params`; each row goes to `onRow` (may be empty) until it returns
// false. Returns 0; -40 for a row refused by a unique index or primary key; 5 for a database
// that cannot be written; 90 for any other failure. The engine's text and code land in
// `error` and `code`.
// A statement run with `cache` false is prepared for this run only (statements whose text
// changes from run to run).
int runSqlite(SqliteConnection& conn, const std::string& sql, const std::vector<SqlValue>& params,
              const std::function<bool(RowSource&)>& onRow, std::string& error, int& code, bool cache = true);

}  // namespace data
