/*
 * Reads and writes SQL tables kept in SQLite databases through the calling thread's shared
 * connection. SqliteEngine wraps that connection for a cursor base: run() and query() execute a
 * whole statement through runSqlite, while startStatement() or stream() open a statement that is
 * then read one row at a time, each read stepping one row ahead. Transactions a table begins are
 * counted in ownDepth_, so releaseConnection() rolls back only levels this table left open.
 * SqliteTableCursor resolves a table's folder and database, attaches the database file as a
 * schema, checks that the table and its declared columns exist, and on a writable open rebuilds
 * indexes whose stored SQL differs from the declared one. Text is Windows-1252 on the program's
 * side and UTF-8 on SQLite's.
 */
#include "platform/data/sqlite_cursor.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/drivers.h"

namespace data {

namespace {

// Text whose bytes read the same in UTF-8 and in Windows-1252.
bool isPlainAscii(std::string_view text) {
    // Any byte of 0x80 or above ends the check; an empty text counts as plain.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// ---- SqliteEngine ----------------------------------------------------------------------------

template <typename Base>
SqliteEngine<Base>::~SqliteEngine() {
    // Only the open stream is finalized here; levels this table began are rolled back by
    // releaseConnection(), which SqliteTableCursor's close() calls.
    endStatement();
}

template <typename Base>
void SqliteEngine<Base>::releaseConnection() {
    // The stream goes first so that no statement of this table is still running when its levels
    // are rolled back.
    endStatement();
    if (conn_) {
        // Levels this table began and never ended do not outlive it.
        std::string ignored;
        // Bounded by both counts: with ownDepth_ 2 and a connection depth of 3, two rollbacks run
        // and the outer level, begun by another table, stays; if the connection's depth reaches
        // zero first, the loop stops there.
        while (ownDepth_ > 0 && conn_->depth() > 0) {
            conn_->rollback(ignored);
            --ownDepth_;
        }
    }
    // Cleared even when the connection's depth ran out before ownDepth_ did.
    ownDepth_ = 0;
    conn_.reset();
}

template <typename Base>
int SqliteEngine<Base>::run(const std::string& sql, const std::vector<SqlValue>& params,
                            const std::function<bool(RowSource&)>& onRow) {
    if (!conn_) return this->fail(core::errc::kFileNotOpen, "the table is not open");
    std::string error;
    int code = 0;
    // The statement is cached by its text (runSqlite's default).
    const int rc = runSqlite(*conn_, sql, params, onRow, error, code);
    // The code is passed on as runSqlite gives it (-40, 5 or 90), unlike query(), which maps -40
    // to kDuplicateKey; the engine's text and extended code go to status_.
    if (rc != 0) {
        this->status_.text = error;
        this->status_.driverCode = code;
    }
    return rc;
}

template <typename Base>
std::int64_t SqliteEngine<Base>::lastRowId() {
    // Per connection, so this is the last insert made by any table sharing the thread's
    // connection; zero without a connection.
    return conn_ ? sqlite3_last_insert_rowid(conn_->db()) : 0;
}

template <typename Base>
std::int64_t SqliteEngine<Base>::lastChanges() {
    return conn_ ? sqlite3_changes64(conn_->db()) : 0;
}

template <typename Base>
std::int64_t SqliteEngine<Base>::changeStamp() {
    // Zero without a connection; the value also moves on rollbacks, so a stale buffer is detected
    // after either.
    return conn_ ? conn_->changes() : 0;
}

template <typename Base>
int SqliteEngine<Base>::begin() {
    if (!conn_) return this->fail(core::errc::kFileNotOpen, "the table is not open");
    std::string error;
    if (!conn_->begin(error)) return this->fail(core::errc::kFileSystemError, error);
    // Counted only after the connection's begin succeeded, so a failed begin leaves nothing for
    // releaseConnection() to undo.
    ++ownDepth_;
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::commit() {
    if (!conn_) return this->fail(core::errc::kFileNotOpen, "the table is not open");
    // A table may end only levels it began itself, not those of other tables on the shared
    // connection.
    if (ownDepth_ == 0) return this->fail(core::errc::kFileSystemError, "no transaction of this table is active");
    std::string error;
    if (!conn_->commit(error)) return this->fail(core::errc::kFileSystemError, error);
    --ownDepth_;
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::rollback() {
    if (!conn_) return this->fail(core::errc::kFileNotOpen, "the table is not open");
    if (ownDepth_ == 0) return this->fail(core::errc::kFileSystemError, "no transaction of this table is active");
    std::string error;
    // Counted down before the call: the level is dropped from ownDepth_ even if the rollback
    // fails, so releaseConnection() does not try it again.
    --ownDepth_;
    if (!conn_->rollback(error)) return this->fail(core::errc::kFileSystemError, error);
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::openStream(const std::string& statement, const std::vector<SqlValue>& params,
                                   std::string& error, int& code) {
    // The result is read row by row as the program asks for it; the statement has its own
    // handle because it stays open between reads.
    if (sqlite3_prepare_v2(conn_->db(), statement.c_str(), static_cast<int>(statement.size()), &stream_, nullptr) !=
        SQLITE_OK) {
        // sqlite3_finalize accepts a null handle, so this is right whether or not prepare left one
        // behind.
        error = conn_->errorText();
        code = sqlite3_extended_errcode(conn_->db());
        sqlite3_finalize(stream_);
        stream_ = nullptr;
        return core::errc::kFileSystemError;
    }
    // Text holding only whitespace or comments prepares to a null handle; that is success with
    // nothing to read.
    if (!stream_) return 0;  // an empty statement
    // Parameters are bound by position from 1, copied (not in place), so `params` need not outlive
    // the statement.
    for (std::size_t i = 0; i < params.size(); ++i) bindValue(stream_, static_cast<int>(i) + 1, params[i]);
    // The first step runs while opening, so that a statement's failure (a refused insert) is
    // reported here; a row found waits as pending for the first read.
    const int rc = sqlite3_step(stream_);
    if (rc == SQLITE_ROW) {
        pending_ = true;
        return 0;
    }
    if (rc == SQLITE_DONE) {
        endStatement();
        return 0;
    }
    error = conn_->errorText();
    code = sqlite3_extended_errcode(conn_->db());
    endStatement();
    // Only unique and primary key refusals are told apart; every other failure is
    // kFileSystemError.
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) return core::errc::kDuplicateKey;
    return core::errc::kFileSystemError;
}

template <typename Base>
int SqliteEngine<Base>::startStatement(const std::string& statement, const std::vector<std::string>& databases) {
    // Any earlier stream is ended even when the table turns out not to be open.
    endStatement();
    if (!conn_) return this->fail(core::errc::kFileNotOpen, "the table is not open");
    std::string error;
    // The schemas the statement names are attached before it is prepared, since a statement naming
    // an unattached schema fails to prepare.
    if (!attachDatabases(databases, error)) return this->fail(core::errc::kFileSystemError, error);
    int code = 0;
    const int rc = openStream(statement, {}, error, code);
    // A duplicate key records its text in status_ and returns without going through fail().
    if (rc == core::errc::kDuplicateKey) {
        this->status_.text = error;
        return rc;
    }
    if (rc != 0) return this->fail(rc, error, code);
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::stream(std::string_view statement, const std::vector<SqlValue>& params,
                               std::vector<SqlRow>&, std::string& error) {
    // Rows are not collected into the vector here; they are read afterwards through
    // nextStreamRow() or nextStreamRecord().
    endStatement();
    std::string sql;
    if (const int rc = sqliteText(statement, sql, error); rc != 0) return rc;
    int code = 0;
    // Failures come back only through `error` and the return value; status_ is left as it was.
    return openStream(sql, params, error, code);
}

template <typename Base>
int SqliteEngine<Base>::sqliteText(std::string_view statement, std::string& sql, std::string& error) {
    if (!conn_) {
        error = "the table is not open";
        return core::errc::kFileNotOpen;
    }
    std::vector<std::string> databases;
    // The program's statement is rewritten for SQLite, collecting the databases it names, then
    // converted from Windows-1252 to UTF-8.
    sql = core::cp1252ToUtf8(translateForSqlite(statement, &databases));
    if (!attachDatabases(databases, error)) return core::errc::kFileSystemError;
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::reachStreamRow() {
    // No open statement (read past its end, or never started) reads as no record.
    if (!stream_) return core::errc::kRecordNotAvailable;
    if (streamError_) {
        // The step ahead failed: its error is the answer to this read.
        const std::string text = std::move(streamErrorText_);
        const int code = streamErrorCode_;
        endStatement();
        return this->fail(core::errc::kFileSystemError, text, code);
    }
    // A row not already stepped to is fetched here; DONE ends the statement and reads as no
    // record.
    if (!pending_) {
        const int rc = sqlite3_step(stream_);
        if (rc == SQLITE_DONE) {
            endStatement();
            return core::errc::kRecordNotAvailable;
        }
        if (rc != SQLITE_ROW) {
            const std::string text = conn_->errorText();
            const int code = sqlite3_extended_errcode(conn_->db());
            endStatement();
            return this->fail(core::errc::kFileSystemError, text, code);
        }
    }
    // The row is now current: its columns stay readable until the next step.
    pending_ = false;
    return 0;
}

template <typename Base>
void SqliteEngine<Base>::stepAhead() {
    // One row ahead: a result read to its last row (a total, a count) ends its statement now,
    // not at a next read that may never come. An unfinished statement keeps its snapshot of the
    // database, and a write of this connection after another connection wrote would then fail
    // as "database is locked".
    const int rc = sqlite3_step(stream_);
    // An error is kept, not reported, so the row just read is still returned; the next
    // reachStreamRow() reports it.
    if (rc == SQLITE_ROW) pending_ = true;
    else if (rc == SQLITE_DONE) endStatement();
    else {
        streamError_ = true;
        streamErrorText_ = conn_->errorText();
        streamErrorCode_ = sqlite3_extended_errcode(conn_->db());
    }
}

template <typename Base>
int SqliteEngine<Base>::nextStreamRow(SqlRow& row) {
    if (const int rc = reachStreamRow(); rc != 0) return rc;
    // The row is cleared first, then filled with every column as valueText() gives it.
    row.clear();
    const int n = sqlite3_column_count(stream_);
    for (int i = 0; i < n; ++i) row.push_back(valueText(columnAsValue(stream_, i)));
    // Stepping comes after the columns are copied, because a step replaces the memory SQLite holds
    // them in.
    stepAhead();
    return 0;
}

template <typename Base>
int SqliteEngine<Base>::nextStreamRecord(Record& r) {
    if (const int rc = reachStreamRow(); rc != 0) return rc;
    this->clearForRow(r);
    // Each column is read where SQLite holds it (before the step ahead moves on): plain text,
    // which is the same in UTF-8 and Windows-1252, and whole numbers go into their fields
    // without a value or a string made for them; anything else as valueText() gives it.
    const std::size_t n = std::min(static_cast<std::size_t>(sqlite3_column_count(stream_)), this->resultColumns());
    for (std::size_t i = 0; i < n; ++i) {
        const int column = static_cast<int>(i);
        switch (sqlite3_column_type(stream_, column)) {
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stream_, column));
            // A null text pointer is read as an empty text.
            const std::string_view text(p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(stream_, column)) : 0);
            // Plain ASCII goes in as SQLite holds it; anything else is converted to Windows-1252
            // first.
            if (isPlainAscii(text)) this->setResultText(r, i, text);
            else this->setResultText(r, i, core::utf8ToCp1252(text));
            break;
        }
        case SQLITE_INTEGER: {
            // 24 characters hold any 64-bit integer in decimal: at most 19 digits and a sign.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stream_, column)).ptr;
            this->setResultText(r, i, std::string_view(digits, static_cast<std::size_t>(end - digits)));
            break;
        }
        default: {
            // Reals, blobs and nulls; a value with no text is set as an empty view, so NULL and
            // empty text reach the record alike.
            const std::optional<std::string> text = valueText(columnAsValue(stream_, column));
            this->setResultText(r, i, text ? std::string_view(*text) : std::string_view());
            break;
        }
        }
    }
    stepAhead();
    return 0;
}

template <typename Base>
void SqliteEngine<Base>::endStatement() {
    // Finalizing lets go of the statement's snapshot of the database.
    if (stream_) sqlite3_finalize(stream_);
    stream_ = nullptr;
    pending_ = false;
    // The saved error text is not cleared; the flag alone decides whether it is reported.
    streamError_ = false;
}

template <typename Base>
int SqliteEngine<Base>::query(std::string_view statement, const std::vector<SqlValue>& params,
                              std::vector<SqlRow>& rows, std::string& error) {
    std::string sql;
    if (const int rc = sqliteText(statement, sql, error); rc != 0) return rc;
    int code = 0;
    // The whole result is gathered into `rows`, appended to what it holds; the statement is not
    // cached, as its translated text may change from run to run.
    const int rc = runSqlite(*conn_, sql, params, [&](RowSource& src) {
        SqlRow row;
        const int n = src.columns();
        for (int i = 0; i < n; ++i) row.push_back(valueText(src.column(i)));
        rows.push_back(std::move(row));
        return true;
    }, error, code, false);
    // Only -40 is mapped; 5 and 90 are returned as runSqlite gives them.
    if (rc == -40) return core::errc::kDuplicateKey;
    return rc;
}

template <typename Base>
std::string SqliteEngine<Base>::recoverAfter(std::string_view seconds) {
    // Text that is not a number gives 0 and changes nothing.
    const long s = std::strtol(std::string(seconds).c_str(), nullptr, 10);
    if (s > 0) {
        // The timeout is only ever raised: "30" makes it at least 30000 ms, and a smaller value
        // leaves a larger one in place.
        busyMs_ = std::max(busyMs_, static_cast<int>(s * 1000));
        if (conn_) conn_->setBusyTimeout(busyMs_);
    }
    // Reported in whole seconds, rounded down: 2500 ms gives "2".
    return std::to_string(busyMs_ / 1000);
}

// Both cursor bases get their code here, since the template's members are defined only in this
// file.
template class SqliteEngine<ColumnCursor>;
template class SqliteEngine<SqlCursorBase>;

// ---- SQL tables ------------------------------------------------------------------------------

SqliteTableCursor::~SqliteTableCursor() { close(); }

// The main database is in memory (no file in the options) and the table's database is attached to
// it as a schema; tables in one folder share one connection per thread.
int SqliteTableCursor::connect(std::string& schema) {
    std::string error;
    if (!sqlTargetFor(decl_, target_, error)) return fail(core::errc::kFileSystemError, error);
    std::error_code ec;
    if (!std::filesystem::is_directory(target_.folder, ec))
        return fail(core::errc::kPathNotFound, "the database folder " + target_.folder.string() + " does not exist");
    // Zero means recoverAfter() has not set a timeout; one it raised is kept across reopenings.
    if (busyMs_ == 0) busyMs_ = target_.busyTimeoutMs;
    SqliteConnection::Options options;
    options.busyTimeoutMs = busyMs_;
    conn_ = SqliteConnection::forThread("sql:" + target_.folder.string(), options, error);
    if (!conn_) return fail(core::errc::kFileSystemError, error);
    schema = schemaName(target_.database);
    file_ = sqliteDatabaseFile(target_.folder, target_.database);
    // On failure the connection is dropped, so conn_ is null after every failed connect.
    if (!conn_->attach(schema, file_, true, error)) {
        conn_.reset();
        return fail(core::errc::kFileSystemError, error);
    }
    return 0;
}

int SqliteTableCursor::open(OpenMode mode) {
    // Reopening always closes first, releasing this table's levels and stream.
    if (open_) close();
    std::string schema;
    // Write access is checked before anything is attached: a database this workstation may
    // only read is attached read-only and its journal left alone, never switched first.
    if (mode == OpenMode::ReadWrite) {
        std::string error;
        if (!sqlTargetFor(decl_, target_, error)) return fail(core::errc::kFileSystemError, error);
        std::error_code ec;
        const std::filesystem::path file = sqliteDatabaseFile(target_.folder, target_.database);
        // Only an existing file is checked here; a missing folder is left to connect(), which
        // reports it.
        if (std::filesystem::is_directory(target_.folder, ec) && std::filesystem::exists(file, ec) &&
            !sqliteFileWritable(file))
            return fail(core::errc::kAccessDenied, "no write access to " + file.string());
    }
    if (const int rc = connect(schema); rc != 0) return rc;
    // connect() can still attach read-only (a folder that cannot be written, or a schema another
    // table attached read-only on the same connection); a writable open then fails.
    if (mode == OpenMode::ReadWrite && conn_->attachedReadOnly(schema)) {
        releaseConnection();
        return fail(core::errc::kAccessDenied, "no write access to " + file_.string());
    }
    const std::string plain = plainTableName(decl_);
    std::string error;
    int code = 0;
    bool exists = false;
    // Table names compare without case; the callback returns false to stop at the first row.
    const int rc = runSqlite(*conn_,
                             "SELECT 1 FROM " + quoteIdentifier(schema) +
                                 ".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                             {core::cp1252ToUtf8(plain)}, [&](RowSource&) {
                                 exists = true;
                                 return false;
                             },
                             error, code);
    if (rc != 0) {
        releaseConnection();
        return fail(core::errc::kFileSystemError, error, code);
    }
    if (!exists) {
        releaseConnection();
        return fail(core::errc::kFileNotFound, "table " + plain + " does not exist in database " + target_.database);
    }
    if (!buildModel(SqlDialect::Sqlite, quoteIdentifier(schema) + "." + quoteIdentifier(core::cp1252ToUtf8(plain)), true,
                    error)) {
        releaseConnection();
        return fail(core::errc::kInvalidRecord, error);
    }
    // The declared columns must all be there.
    if (!conn_->prepare("SELECT " + select_ + " FROM " + table_ + " LIMIT 0", error)) {
        releaseConnection();
        return fail(core::errc::kInvalidRecord, error);
    }
    // Only writable opens touch indexes.
    if (mode == OpenMode::ReadWrite && !conn_->attachedReadOnly(schema)) bringIndexesUpToDate(schema);
    resetModel();
    open_ = true;
    return 0;
}

void SqliteTableCursor::bringIndexesUpToDate(const std::string& schema) {
    // Once per table and database file in a process: a database made by an earlier build (the
    // demo's, an office's) gets the indexes this build declares, so that its keys are served
    // in the order they now compare in. The walks name their collation themselves and are right
    // either way; the indexes keep them quick and keep unique keys unique as they compare.
    static std::mutex mutex;
    // Shared by every thread and keyed by file path and table name; the mutex guards only this set
    // and is not held during the rebuild.
    static std::set<std::string> done;
    const std::string plain = core::cp1252ToUtf8(plainTableName(decl_));
    const std::string id = file_.string() + '\n' + plain;
    {
        std::lock_guard lock(mutex);
        if (done.count(id)) return;
    }
    std::map<std::string, std::string> stored;
    std::string error;
    int code = 0;
    const std::string prefix = quoteIdentifier(schema) + ".";
    // When the stored indexes cannot be read, nothing is marked done and a later open tries again.
    if (runSqlite(*conn_, "SELECT name, sql FROM " + prefix + "sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE",
                  {plain}, [&](RowSource& row) {
                      const SqlValue name = row.column(0);
                      const SqlValue sql = row.column(1);
                      if (const auto* n = std::get_if<std::string>(&name))
                          stored[*n] = std::holds_alternative<std::string>(sql) ? std::get<std::string>(sql) : std::string();
                      return true;
                  },
                  error, code) != 0)
        return;
    bool whole = true;
    for (IndexSql& ix : indexStatements()) {
        const auto it = stored.find(ix.name);
        // Compared as exact strings: any difference in the stored text counts as a changed index.
        if (it != stored.end() && it->second == ix.sql) continue;
        // Each index in a transaction of its own: an index the stored rows refuse (a unique key
        // over two texts that now compare equal) is left as it was, and no row is touched.
        std::string sql = ix.sql;
        // The schema is put after the first "INDEX ": with schema s, "CREATE INDEX ix ON t(a)"
        // becomes "CREATE INDEX s.ix ON t(a)".
        sql.insert(sql.find("INDEX ") + 6, prefix);
        // A failed begin returns without marking done.
        if (!conn_->begin(error)) return;
        // The old index is dropped only when one of that name is stored.
        bool ok = it == stored.end() || conn_->exec("DROP INDEX " + prefix + quoteIdentifier(ix.name), error);
        if (ok) ok = conn_->exec(sql, error);
        std::string ignored;
        // The rollback also undoes the drop, so the old index stays; the table is then retried at
        // its next writable open in this process.
        if (!ok || !conn_->commit(error)) {
            conn_->rollback(ignored);
            whole = false;
        }
    }
    std::lock_guard lock(mutex);
    if (whole) done.insert(id);
}

int SqliteTableCursor::create() {
    std::string schema;
    // A table that was not open gets a connection for this call only and lets it go again at the
    // end.
    const bool wasOpen = open_;
    if (!conn_)
        if (const int rc = connect(schema); rc != 0) return rc;
    // Set here as well because connect() fills it only when it runs.
    schema = schemaName(target_.database);
    std::string error;
    const std::string plain = plainTableName(decl_);
    if (!buildModel(SqlDialect::Sqlite, quoteIdentifier(schema) + "." + quoteIdentifier(core::cp1252ToUtf8(plain)), true,
                    error))
        return fail(core::errc::kInvalidRecord, error);
    // All create statements share one transaction: any that fails undoes the others.
    if (!conn_->begin(error)) return fail(core::errc::kFileSystemError, error);
    for (const std::string& sql : createStatements(quoteIdentifier(schema) + ".")) {
        if (!conn_->exec(sql, error)) {
            std::string ignored;
            conn_->rollback(ignored);
            if (!wasOpen) releaseConnection();
            return fail(core::errc::kFileSystemError, error);
        }
    }
    if (!conn_->commit(error)) return fail(core::errc::kFileSystemError, error);
    if (!wasOpen) releaseConnection();
    return 0;
}

void SqliteTableCursor::close() {
    // The model is reset after the connection is let go, so a closed cursor keeps none of the
    // table's columns.
    releaseConnection();
    open_ = false;
    resetModel();
}

bool SqliteTableCursor::attachDatabases(const std::vector<std::string>& databases, std::string& error) {
    for (const std::string& db : databases) {
        // Schemas already attached on the shared connection are skipped.
        if (conn_->attached(db)) continue;
        const std::filesystem::path file = sqliteDatabaseFile(target_.folder, db);
        // A name that is no database of ours is left to the statement to report.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        if (!conn_->attach(db, file, true, error)) return false;
    }
    return true;
}

std::string SqliteTableCursor::send(std::string_view option) {
    const Option o = parseOption(option);
    // Both names raise the busy timeout and answer with it in seconds; any other option answers
    // with its own value.
    if (o.name == "RECOVER" || o.name == "BUSYTIMEOUT") return recoverAfter(o.value);
    return o.value;
}

std::unique_ptr<Cursor> makeSqliteTableCursor(const TableDecl& decl) {
    // The cursor is returned without being opened; open() or create() must come next.
    return std::make_unique<SqliteTableCursor>(decl);
}

}  // namespace data
