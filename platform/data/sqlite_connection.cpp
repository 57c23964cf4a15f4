#include "platform/data/sqlite_connection.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/errors.h"
#include "platform/core/invariant.h"
#include "platform/core/thread_role.h"
#include "platform/data/sql_cursor.h"
#include "platform/data/sqlite_functions.h"

namespace data {

namespace {

// The thread's connections by key. A connection lives as long as one of the thread's tables
// uses it; the entry then expires.
thread_local std::map<std::string, std::weak_ptr<SqliteConnection>> tConnections;

// The process's checkpoint thread. A commit that leaves a database's WAL at kCheckpointFrames
// pages or more asks for a checkpoint of that file; the thread runs it on a connection of its
// own as a PASSIVE checkpoint, which waits for no lock and holds none that a writer or reader
// waits for: writers go on appending to the WAL meanwhile, and frames that a reader's
// snapshot still needs are left for the next checkpoint. Once a checkpoint has copied every
// frame, the next writer starts the WAL over from its beginning.
//
// A checkpoint that fails (the file was removed, another checkpoint was running) loses
// nothing: the frames stay in the WAL, where readers find them, and the next commit asks again.
class Checkpointer {
public:
    // Never destroyed: a thread still committing while the process exits may still ask.
    static Checkpointer& instance() {
        static Checkpointer* const c = new Checkpointer();
        return *c;
    }

    void request(std::string file) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(queue_.begin(), queue_.end(), file) != queue_.end()) return;
        queue_.push_back(std::move(file));
        if (!started_) {
            std::thread(&Checkpointer::run, this).detach();
            started_ = true;
        }
        wake_.notify_one();
    }

private:
    Checkpointer() = default;

    [[noreturn]] void run() {
        for (;;) {
            std::string file;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                file = std::move(queue_.front());
                queue_.pop_front();
            }
            checkpoint(file);
        }
    }

    // A connection per checkpoint rather than one kept per file: a kept one would hold on to
    // a file that was removed and made anew under the same name.
    static void checkpoint(const std::string& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;  // files waiting for a checkpoint, each once
    bool started_ = false;
};

int onWalCommit(void*, sqlite3* db, const char* schema, int frames) {
    if (frames >= kCheckpointFramesInCommit) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= kCheckpointFrames) {
        const char* file = sqlite3_db_filename(db, schema);
        if (file && *file) Checkpointer::instance().request(file);
    }
    return SQLITE_OK;
}

}  // namespace

void checkpointInBackground(sqlite3* db) { sqlite3_wal_hook(db, onWalCommit, nullptr); }

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close_v2(db_);
}

// ---- The connections the process keeps idle ---------------------------------------------------

class IdleConnections {
public:
    // Never destroyed: a thread may still let a connection go while the process exits.
    static IdleConnections& instance() {
        static IdleConnections* const pool = [] {
            auto* p = new IdleConnections();
            pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild);
            std::atexit(&atExit);
            return p;
        }();
        return *pool;
    }

    // An idle connection known as `key` whose files are as they were; null when none is kept.
    std::unique_ptr<SqliteConnection> take(const std::string& key, bool wal) {
        for (;;) {
            std::unique_ptr<SqliteConnection> found;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                    if ((*it)->key_ == key && (*it)->wal_ == wal) {
                        found = std::move(*it);
                        idle_.erase(it);
                        break;
                    }
                }
            }
            if (!found) return nullptr;
            if (found->filesUnchanged()) return found;
            // A file was removed or replaced: this connection still reads the old one.
        }
    }

    // Keeps `c`, which nobody uses any more, for the next thread, or closes it.
    void keep(SqliteConnection* c) {
        std::unique_ptr<SqliteConnection> own(c);  // closed after the lock is let go, if not kept
        std::unique_ptr<SqliteConnection> oldest;
        // Only a thread of a succession hands its connections on; a connection a child
        // inherited from its parent is the parent's and is never kept.
        if (!core::successionThread() || own->pid_ != static_cast<long>(::getpid()) || !own->idle()) return;
        // Statements whose texts vary would otherwise pile up over the process's life.
        if (own->statements_.size() > kMostStatements) {
            for (auto& [sql, stmt] : own->statements_) sqlite3_finalize(stmt);
            own->statements_.clear();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        idle_.push_front(std::move(own));
        if (idle_.size() > kMostIdle) {
            oldest = std::move(idle_.back());
            idle_.pop_back();
        }
    }

    void closeAll() {
        std::deque<std::unique_ptr<SqliteConnection>> all;
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(idle_);
        // `all` goes after the lock: the closes run unlocked.
    }

    int count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(idle_.size());
    }

private:
    IdleConnections() = default;

    // Closed before a fork, so that the child finds the files as the parent's own threads
    // leave them (a closed WAL database has no "-wal" beside it) and inherits no connection
    // to close or use. The lock is held across the fork: the child's copy is never left
    // locked by a thread that does not exist there.
    static void beforeFork() {
        IdleConnections& p = instance();
        p.mutex_.lock();
        p.idle_.clear();
    }
    static void afterForkInParent() { instance().mutex_.unlock(); }
    static void afterForkInChild() { instance().mutex_.unlock(); }

    // A clean exit closes them as the threads' own ends would have.
    static void atExit() {
        IdleConnections& p = instance();
        std::deque<std::unique_ptr<SqliteConnection>> all;
        std::lock_guard<std::mutex> lock(p.mutex_);
        p.closed_ = true;
        all.swap(p.idle_);
    }

    static constexpr std::size_t kMostIdle = 8;
    static constexpr std::size_t kMostStatements = 256;

    std::mutex mutex_;
    std::deque<std::unique_ptr<SqliteConnection>> idle_;  // the most recently kept first
    bool closed_ = false;                                 // the process is exiting
};

void SqliteConnection::closeIdle() { IdleConnections::instance().closeAll(); }

int SqliteConnection::idleCount() { return IdleConnections::instance().count(); }

void SqliteConnection::remember(const std::filesystem::path& file) {
    // A file that cannot be looked at now is remembered as no file: the connection is then
    // never handed out again.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) st = {};
    files_.push_back({file, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      sqliteFileWritable(file)});
}

bool SqliteConnection::filesUnchanged() const {
    for (const OpenFile& f : files_) {
        struct stat st {};
        if (::stat(f.path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != f.device ||
            static_cast<std::uint64_t>(st.st_ino) != f.inode || sqliteFileWritable(f.path) != f.writable)
            return false;
    }
    return true;
}

bool SqliteConnection::idle() const {
    if (!db_ || depth_ != 0 || !readOnly_.empty() || !sqlite3_get_autocommit(db_)) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
        if (sqlite3_stmt_busy(s)) return false;
    return true;
}

std::shared_ptr<SqliteConnection> SqliteConnection::forThread(const std::string& key, const Options& options,
                                                              std::string& error) {
    auto it = tConnections.find(key);
    if (it != tConnections.end()) {
        if (auto c = it->second.lock()) return c;
        tConnections.erase(it);
    }
    auto release = [](SqliteConnection* c) { IdleConnections::instance().keep(c); };
    if (std::unique_ptr<SqliteConnection> kept =
            core::successionThread() ? IdleConnections::instance().take(key, options.wal) : nullptr) {
        kept->setBusyTimeout(options.busyTimeoutMs);
        std::shared_ptr<SqliteConnection> c(kept.release(), release);
        tConnections[key] = c;
        return c;
    }
    std::unique_ptr<SqliteConnection> c(new SqliteConnection());
    c->key_ = key;
    c->wal_ = options.wal;
    c->pid_ = static_cast<long>(::getpid());
    // URI names let a database be attached read-only.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (options.create || options.file.empty()) flags |= SQLITE_OPEN_CREATE;
    const std::string name = options.file.empty() ? std::string(":memory:") : options.file.string();
    const int rc = sqlite3_open_v2(name.c_str(), &c->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = c->db_ ? sqlite3_errmsg(c->db_) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(c->db_, 1);
    sqlite3_busy_timeout(c->db_, options.busyTimeoutMs);
    if (sqlitefn::registerAll(c->db_) != SQLITE_OK) {
        error = c->errorText();
        return nullptr;
    }
    checkpointInBackground(c->db_);
    if (!options.file.empty()) {
        if (!c->exec(options.wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", error)) return nullptr;
        // Every commit reaches the disk before it is reported: a crash of the process or of
        // the machine keeps what was committed.
        if (!c->exec("PRAGMA synchronous=FULL", error)) return nullptr;
        c->remember(options.file);
    }
    std::shared_ptr<SqliteConnection> shared(c.release(), release);
    tConnections[key] = shared;
    return shared;
}

sqlite3_stmt* SqliteConnection::prepare(const std::string& sql, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        // Handed out again only once its last use has ended: a statement still stepping
        // would be reset under the walk that uses it.
        CORE_INVARIANT(!sqlite3_stmt_busy(it->second), "a cached statement is handed out once its last use is done");
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = errorText();
        if (stmt) sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

bool SqliteConnection::exec(const std::string& sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : errorText();
        sqlite3_free(msg);
        return false;
    }
    return true;
}

std::string SqliteConnection::errorText() const { return db_ ? sqlite3_errmsg(db_) : std::string("no database"); }

bool SqliteConnection::attached(const std::string& schema) const {
    return std::find(attached_.begin(), attached_.end(), schema) != attached_.end();
}

bool SqliteConnection::attachedReadOnly(const std::string& schema) const {
    return std::find(readOnly_.begin(), readOnly_.end(), schema) != readOnly_.end();
}

namespace {

// A file name as an SQLite URI: the characters that a URI gives a meaning of its own are
// escaped.
std::string fileUri(const std::filesystem::path& file) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "file:";
    for (const unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

bool sqliteFileWritable(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::access(folder.c_str(), W_OK) != 0) return false;
    return !std::filesystem::exists(file, ec) || ::access(file.c_str(), W_OK) == 0;
}

bool SqliteConnection::attach(const std::string& schema, const std::filesystem::path& file, bool wal,
                              std::string& error) {
    if (attached(schema)) return true;
    // Cached statements are compiled against the schemas they saw; attaching recompiles them
    // on their next use, which SQLite does by itself.
    if (!sqliteFileWritable(file)) {
        // Read-only, and the journal is left as it is. A WAL file needs its shared-memory file
        // to be read; where that cannot be made and no writer is at work (no "-wal" file), the
        // file is read as it stands.
        std::error_code ec;
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        const bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
        const bool writerAtWork = std::filesystem::exists(file.string() + "-wal", ec);
        std::string uri = fileUri(file) + "?mode=ro";
        if (!folderWritable && !writerAtWork) uri += "&immutable=1";
        if (!exec("ATTACH DATABASE " + quoteLiteral(uri) + " AS " + quoteIdentifier(schema), error)) return false;
        attached_.push_back(schema);
        readOnly_.push_back(schema);
        return true;
    }
    std::string sql = "ATTACH DATABASE " + quoteLiteral(file.string()) + " AS " + quoteIdentifier(schema);
    if (!exec(sql, error)) return false;
    remember(file);
    if (wal && !exec("PRAGMA " + quoteIdentifier(schema) + ".journal_mode=WAL", error)) return false;
    exec("PRAGMA " + quoteIdentifier(schema) + ".synchronous=FULL", error);
    attached_.push_back(schema);
    return true;
}

bool SqliteConnection::begin(std::string& error) {
    // The outermost transaction takes the write lock at once: a deferred one that reads first
    // and writes later cannot wait for another writer (SQLite refuses the upgrade at once to
    // avoid a deadlock) and would fail with "database is locked" despite the busy timeout.
    const std::string statement =
        depth_ == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT tarvo_" + std::to_string(depth_ + 1);
    if (!exec(statement, error)) return false;
    ++depth_;
    return true;
}

bool SqliteConnection::commit(std::string& error) {
    if (depth_ == 0) {
        error = "no transaction is active";
        return false;
    }
    const std::string statement = depth_ == 1 ? std::string("COMMIT") : "RELEASE tarvo_" + std::to_string(depth_);
    if (!exec(statement, error)) return false;
    --depth_;
    return true;
}

bool SqliteConnection::rollback(std::string& error) {
    if (depth_ == 0) {
        error = "no transaction is active";
        return false;
    }
    ++rollbacks_;
    bool ok;
    if (depth_ == 1) {
        ok = exec("ROLLBACK", error);
    } else {
        const std::string name = "tarvo_" + std::to_string(depth_);
        ok = exec("ROLLBACK TO " + name, error);
        std::string ignored;
        exec("RELEASE " + name, ignored);
    }
    --depth_;
    return ok;
}

std::int64_t SqliteConnection::changes() const { return sqlite3_total_changes64(db_) + rollbacks_; }

void SqliteConnection::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

int bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v, bool inPlace) {
    const auto keep = inPlace ? SQLITE_STATIC : SQLITE_TRANSIENT;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return sqlite3_bind_int64(stmt, index, *i);
    if (const auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(stmt, index, *d);
    if (const auto* s = std::get_if<std::string>(&v))
        return sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), keep);
    if (const auto* b = std::get_if<Blob>(&v))
        return sqlite3_bind_blob(stmt, index, b->bytes.data(), static_cast<int>(b->bytes.size()), keep);
    return sqlite3_bind_null(stmt, index);
}

SqlValue columnAsValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Blob{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))};
    }
    default: return std::monostate{};
    }
}

StatementUse::~StatementUse() {
    if (stmt_) sqlite3_reset(stmt_);
}

}  // namespace data

namespace data {

namespace {

class StatementRow : public RowSource {
public:
    explicit StatementRow(sqlite3_stmt* s) : stmt_(s) {}
    int columns() override { return sqlite3_column_count(stmt_); }
    SqlValue column(int i) override { return columnAsValue(stmt_, i); }
    Plain plainColumn(int i, std::string_view& text, std::int64_t& integer) override {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            text = std::string_view(p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)) : 0);
            return Plain::Text;
        }
        case SQLITE_INTEGER: integer = static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)); return Plain::Integer;
        default: return Plain::Other;
        }
    }
    bool blobColumn(int i, std::string_view& bytes) override {
        if (sqlite3_column_type(stmt_, i) != SQLITE_BLOB) return false;
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        bytes = std::string_view(p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)) : 0);
        return true;
    }

private:
    sqlite3_stmt* stmt_;
};

}  // namespace

int runSqlite(SqliteConnection& conn, const std::string& sql, const std::vector<SqlValue>& params,
              const std::function<bool(RowSource&)>& onRow, std::string& error, int& code, bool cache) {
    sqlite3_stmt* own = nullptr;
    if (!cache && sqlite3_prepare_v2(conn.db(), sql.c_str(), static_cast<int>(sql.size()), &own, nullptr) != SQLITE_OK) {
        error = conn.errorText();
        code = sqlite3_extended_errcode(conn.db());
        sqlite3_finalize(own);
        return core::errc::kFileSystemError;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> ownGuard(own, sqlite3_finalize);
    sqlite3_stmt* stmt = cache ? conn.prepare(sql, error) : own;
    if (!stmt) {
        if (!cache) return 0;  // an empty statement
        code = sqlite3_extended_errcode(conn.db());
        return core::errc::kFileSystemError;
    }
    StatementUse use(cache ? stmt : nullptr);
    // A cached statement still holds its last run's bindings: parameters this run leaves
    // unbound are cleared, so that they are NULL as in a statement never run. The values are
    // read where they lie, as `params` outlives every step of the run; each row written
    // would otherwise copy its texts once more.
    if (static_cast<int>(params.size()) < sqlite3_bind_parameter_count(stmt)) sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < params.size(); ++i) bindValue(stmt, static_cast<int>(i) + 1, params[i], true);
    StatementRow row(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (onRow && !onRow(row)) return 0;
            continue;
        }
        if (rc == SQLITE_DONE) return 0;
        error = conn.errorText();
        code = sqlite3_extended_errcode(conn.db());
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) return -40;
        if ((code & 0xFF) == SQLITE_READONLY) return core::errc::kAccessDenied;
        return core::errc::kFileSystemError;
    }
}

}  // namespace data
