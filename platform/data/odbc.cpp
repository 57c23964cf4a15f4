// SQL tables through ODBC (unixODBC): Microsoft SQL Server through FreeTDS or Microsoft's
// driver, or any data source with the same tables, such as the SQLite ODBC driver over our own
// database files.
//
// The connection string is built from the settings file only (sql_value.cpp); the driver is
// never allowed to prompt. The data source's engine decides the dialect: towards SQLite the
// statements are the SQLite driver's own (our collation comes with the tarvo_sqlite extension
// that the data source loads), towards SQL Server keyed walks compare column by column, pages
// are TOP n, rows are told apart by the primary key and pass-through statements go unchanged
// but for a procedure call, which is sent in ODBC's {CALL ...} form. Texts travel as UTF-8.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/numbers.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/column_cursor.h"
#include "platform/data/drivers.h"

namespace data {

namespace {

// Collects what the driver reports about a failed call: `text` joins every diagnostic record's
// message with "; ", while `state` (the five-character SQLSTATE) and `native` (the engine's own
// error number) come from the first record only, since later records usually add detail to the
// same failure.
struct Diagnostics {
    std::string text;
    std::string state;
    int native = 0;
};

// Walks the diagnostic records of `handle` from record 1 upwards until SQLGetDiagRec stops
// succeeding. A handle with no records still yields a message, so callers can always copy `text`
// into an error.
Diagnostics diagnose(SQLSMALLINT type, SQLHANDLE handle) {
    Diagnostics d;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[8] = {0};
        SQLINTEGER native = 0;
        SQLCHAR msg[1024] = {0};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, msg, sizeof msg, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        if (i == 1) {
            d.state = reinterpret_cast<const char*>(state);
            d.native = static_cast<int>(native);
        }
        if (!d.text.empty()) d.text += "; ";
        d.text += reinterpret_cast<const char*>(msg);
    }
    if (d.text.empty()) d.text = "the ODBC driver gave no reason";
    return d;
}

// Compares by upper-casing both sides, so "no such table" matches a driver message such as "No
// such table: X".
bool containsNoCase(std::string_view text, std::string_view what) {
    return core::upper(text).find(core::upper(what)) != std::string::npos;
}

// True for a duplicate-key failure from either engine: SQL Server's native numbers, SQLite's
// message, or any integrity-constraint SQLSTATE (class "23") whose text mentions unique or
// duplicate. run() maps a match to -40, which query() turns into kDuplicateKey.
bool uniqueViolation(const Diagnostics& d) {
    // SQL Server: 2601 (unique index), 2627 (unique or primary key constraint).
    return d.native == 2601 || d.native == 2627 || containsNoCase(d.text, "UNIQUE constraint failed") ||
           (d.state.rfind("23", 0) == 0 && (containsNoCase(d.text, "unique") || containsNoCase(d.text, "duplicate")));
}

// The process's ODBC environment.
SQLHENV environment(std::string& error) {
    // One environment per process, allocated on first use. call_once does not retry after an
    // allocation failure, so env stays null and every later call reports the error.
    static std::once_flag once;
    static SQLHENV env = SQL_NULL_HENV;
    std::call_once(once, [] {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
            env = SQL_NULL_HENV;
            return;
        }
        // The ODBC 3 behaviour must be declared on the environment before any connection handle is
        // allocated from it.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    });
    // `error` is written only on failure; on success the caller's string is left as it was.
    if (env == SQL_NULL_HENV) error = "the ODBC environment cannot be set up";
    return env;
}

// One thread's connection to one data source, shared by the thread's tables on it.
class OdbcConnection {
public:
    // Frees the cached prepared statements first, then rolls back a transaction still open at any
    // depth, so work left uncommitted when the last table releases the connection is undone, not
    // kept.
    ~OdbcConnection() {
        for (auto& [sql, stmt] : statements_) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (dbc_ != SQL_NULL_HDBC) {
            if (depth_ > 0) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
    }

    // Each thread keeps its own map from connection string to connection, so tables of one thread
    // on the same data source share a connection and its transaction, while threads never share
    // one. Entries are weak: once the last table lets go, the connection is destroyed, and the
    // next request finds the expired entry, erases it and connects again. Only an exact match of
    // the connection string reuses a connection.
    static std::shared_ptr<OdbcConnection> forThread(const std::string& connection, std::string& error) {
        thread_local std::map<std::string, std::weak_ptr<OdbcConnection>> connections;
        auto it = connections.find(connection);
        if (it != connections.end()) {
            if (auto c = it->second.lock()) return c;
            connections.erase(it);
        }
        SQLHENV env = environment(error);
        if (env == SQL_NULL_HENV) return nullptr;
        std::shared_ptr<OdbcConnection> c(new OdbcConnection());
        // On any failure below, the handle is freed and nothing is stored in the map, so the next
        // request tries again from the start.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &c->dbc_))) {
            c->dbc_ = SQL_NULL_HDBC;
            error = diagnose(SQL_HANDLE_ENV, env).text;
            return nullptr;
        }
        // Waits at most 15 seconds for the login.
        SQLSetConnectAttr(c->dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        std::string cs = connection;
        SQLCHAR out[2048];
        SQLSMALLINT outLen = 0;
        // Never prompt: a connection that lacks something fails with the driver's reason.
        const SQLRETURN rc = SQLDriverConnect(c->dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                              static_cast<SQLSMALLINT>(cs.size()), out, sizeof out, &outLen,
                                              SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            error = diagnose(SQL_HANDLE_DBC, c->dbc_).text;
            SQLFreeHandle(SQL_HANDLE_DBC, c->dbc_);
            c->dbc_ = SQL_NULL_HDBC;
            return nullptr;
        }
        c->connected_ = true;
        SQLCHAR name[128] = {0};
        SQLSMALLINT nameLen = 0;
        // The engine's name decides the dialect for the connection's whole life: a name containing
        // "SQLite" selects the SQLite dialect, and every other engine is treated as SQL Server.
        SQLGetInfo(c->dbc_, SQL_DBMS_NAME, name, sizeof name, &nameLen);
        c->dbms_ = reinterpret_cast<const char*>(name);
        c->dialect_ = containsNoCase(c->dbms_, "SQLite") ? SqlDialect::Sqlite : SqlDialect::SqlServer;
        connections[connection] = c;
        return c;
    }

    SqlDialect dialect() const { return dialect_; }
    const std::string& dbms() const { return dbms_; }
    std::int64_t changes() const { return changes_; }
    std::int64_t lastRowCount() const { return rowCount_; }
    int depth() const { return depth_; }
    std::vector<std::string>& attached() { return attached_; }

    // Runs `sql` (a cached prepared statement when `cache`); rows go to `onRow`. Returns 0,
    // -40 for a unique violation, or 90; the driver's diagnostics land in `diag`.
    int run(const std::string& sql, const std::vector<SqlValue>& params, const std::function<bool(RowSource&)>& onRow,
            bool cache, Diagnostics& diag);

    // Ends the transaction on the connection, then turns autocommit back on, so statements run
    // outside a transaction commit one by one. changes_ moves on both commit and rollback, so a
    // cursor comparing change stamps sees that the data may differ.
    bool endTransaction(bool commit, Diagnostics& diag) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK);
        if (!SQL_SUCCEEDED(rc)) {
            diag = diagnose(SQL_HANDLE_DBC, dbc_);
            return false;
        }
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        ++changes_;
        return true;
    }

    // Only the outermost level switches autocommit off; inner levels just count. If switching
    // fails, depth_ stays unchanged.
    bool begin(Diagnostics& diag) {
        if (depth_ == 0) {
            const SQLRETURN rc =
                SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
            if (!SQL_SUCCEEDED(rc)) {
                diag = diagnose(SQL_HANDLE_DBC, dbc_);
                return false;
            }
        }
        ++depth_;
        return true;
    }

    // Inner levels only count; the outermost commit ends the transaction. A rollback at any
    // level undoes the whole transaction: the server keeps no inner levels.
    bool commit(Diagnostics& diag) {
        // Example: begin, begin, commit leaves depth_ at 1 and sends nothing to the server; the
        // next commit ends the transaction.
        if (depth_ == 0) {
            diag.text = "no transaction is active";
            return false;
        }
        if (depth_ > 1) {
            --depth_;
            return true;
        }
        if (!endTransaction(true, diag)) return false;
        depth_ = 0;
        return true;
    }

    bool rollback(Diagnostics& diag) {
        if (depth_ == 0) {
            diag.text = "no transaction is active";
            return false;
        }
        // The depth is cleared before the server is asked, so even a failed rollback leaves the
        // connection out of transaction mode.
        depth_ = 0;
        return endTransaction(false, diag);
    }

private:
    OdbcConnection() = default;

    // The statement handle for `sql`: the cached prepared one, one prepared now and cached,
    // or a fresh one to execute directly (`prepared` false); none on failure, with `diag` set.
    SQLHSTMT statementFor(const std::string& sql, bool cache, bool& prepared, Diagnostics& diag);
    // Reads the rows of an executed statement into `onRow` and counts what it changed; 0 or
    // the error of a failed fetch.
    int takeResults(SQLHSTMT stmt, const std::string& sql, const std::function<bool(RowSource&)>& onRow,
                    Diagnostics& diag);

    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::string dbms_;
    SqlDialect dialect_ = SqlDialect::SqlServer;
    std::map<std::string, SQLHSTMT> statements_;
    std::int64_t changes_ = 0;
    std::int64_t rowCount_ = 0;
    int depth_ = 0;
    std::vector<std::string> attached_;
};

// A fetched row, its columns read as text in order (as every driver allows) and kept.
class OdbcRow : public RowSource {
public:
    // The statement handle stays owned by the connection; the row only reads its current row.
    OdbcRow(SQLHSTMT stmt, int columns) : stmt_(stmt), columns_(columns) {}
    void reset() { values_.clear(); }
    int columns() override { return columns_; }
    // Columns are fetched in ascending order and kept, because SQLGetData is read in column order.
    // Asking for column 3 first reads columns 0 to 3, and a later request for column 1 is served
    // from values_. An index at or past the column count yields an empty SqlValue.
    SqlValue column(int i) override {
        while (static_cast<int>(values_.size()) <= i && static_cast<int>(values_.size()) < columns_)
            values_.push_back(read(static_cast<SQLUSMALLINT>(values_.size() + 1)));
        return i < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(i)] : SqlValue{};
    }

private:
    // Reads one column as text in pieces. With SQL_C_CHAR each piece ends in a terminating zero,
    // so a full 1024-byte buffer carries 1023 characters: a 2500-character value arrives as 1023 +
    // 1023 + 454. A SQL NULL becomes monostate. If a call fails, the text gathered so far is
    // returned.
    SqlValue read(SQLUSMALLINT col) {
        std::string out;
        char buf[1024];
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt_, col, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) break;
            if (ind == SQL_NULL_DATA) return std::monostate{};
            if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) {
                out.append(buf, sizeof buf - 1);  // more follows
                if (rc == SQL_SUCCESS) break;
                continue;
            }
            out.append(buf, static_cast<std::size_t>(ind));
            break;
        }
        return out;
    }

    SQLHSTMT stmt_;
    int columns_;
    std::vector<SqlValue> values_;
};

namespace {

// The parameters of one execution, bound by position; the buffers must outlive the execution.
class BoundParameters {
public:
    // All three vectors are sized once, so the addresses handed to the driver stay fixed until
    // execution ends.
    explicit BoundParameters(std::size_t n) : ints_(n), reals_(n), lengths_(n) {}

    // Binds by position, starting at 1, and stops at the first parameter the driver refuses.
    bool bind(SQLHSTMT stmt, const std::vector<SqlValue>& params) {
        for (std::size_t i = 0; i < params.size(); ++i)
            if (!SQL_SUCCEEDED(bindOne(stmt, i, params[i]))) return false;
        return true;
    }

private:
    // Numbers are copied into the object's own slots. Texts and blobs are bound by pointer into
    // the caller's vector, so that vector must live until execution ends. The declared column size
    // is at least 1, so an empty text or blob still declares a size of 1. Any other variant, such
    // as monostate, is sent as a NULL VARCHAR.
    SQLRETURN bindOne(SQLHSTMT stmt, std::size_t i, const SqlValue& v) {
        const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
        if (const auto* x = std::get_if<std::int64_t>(&v)) {
            ints_[i] = *x;
            lengths_[i] = 0;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &ints_[i], 0, &lengths_[i]);
        }
        if (const auto* d = std::get_if<double>(&v)) {
            reals_[i] = *d;
            lengths_[i] = 0;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &reals_[i], 0, &lengths_[i]);
        }
        if (const auto* s = std::get_if<std::string>(&v)) {
            lengths_[i] = static_cast<SQLLEN>(s->size());
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::max<SQLULEN>(s->size(), 1), 0,
                                    const_cast<char*>(s->data()), static_cast<SQLLEN>(s->size()), &lengths_[i]);
        }
        if (const auto* b = std::get_if<Blob>(&v)) {
            lengths_[i] = static_cast<SQLLEN>(b->bytes.size());
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                    std::max<SQLULEN>(b->bytes.size(), 1), 0, const_cast<char*>(b->bytes.data()),
                                    static_cast<SQLLEN>(b->bytes.size()), &lengths_[i]);
        }
        lengths_[i] = SQL_NULL_DATA;
        return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &lengths_[i]);
    }

    std::vector<std::int64_t> ints_;
    std::vector<double> reals_;
    std::vector<SQLLEN> lengths_;
};

}  // namespace

// The cache key is the exact SQL text, so two spellings of one statement get two handles. A
// statement that fails to prepare is freed and not cached, and the next call tries again.
SQLHSTMT OdbcConnection::statementFor(const std::string& sql, bool cache, bool& prepared, Diagnostics& diag) {
    prepared = false;
    if (cache) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            prepared = true;
            return it->second;
        }
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
        diag = diagnose(SQL_HANDLE_DBC, dbc_);
        return SQL_NULL_HSTMT;
    }
    // Only cached statements are prepared; uncached ones run through SQLExecDirect and are freed
    // by run().
    if (cache) {
        std::string text = sql;
        if (!SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())))) {
            diag = diagnose(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return SQL_NULL_HSTMT;
        }
        statements_.emplace(sql, stmt);
        prepared = true;
    }
    return stmt;
}

// A positive row count records the count for lastRowCount() and moves the change stamp. A
// statement with no result columns whose first eight characters do not contain SELECT also moves
// the change stamp. Rows are fetched until none remain, until onRow returns false, or until a
// fetch fails, which returns kFileSystemError. A null onRow still fetches every row.
int OdbcConnection::takeResults(SQLHSTMT stmt, const std::string& sql, const std::function<bool(RowSource&)>& onRow,
                                Diagnostics& diag) {
    SQLLEN count = 0;
    if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count > 0) {
        rowCount_ = count;
        ++changes_;
    }
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt, &cols);
    if (cols <= 0) {
        if (containsNoCase(sql.substr(0, 8), "SELECT") == false) ++changes_;
        return 0;
    }
    OdbcRow row(stmt, cols);
    for (;;) {
        const SQLRETURN f = SQLFetch(stmt);
        if (f == SQL_NO_DATA) return 0;
        if (!SQL_SUCCEEDED(f)) {
            diag = diagnose(SQL_HANDLE_STMT, stmt);
            return core::errc::kFileSystemError;
        }
        row.reset();
        if (onRow && !onRow(row)) return 0;
    }
}

// Executes a statement and reports rows to onRow. rowCount_ is zeroed before the results are read,
// so lastRowCount() describes this statement alone.
int OdbcConnection::run(const std::string& sql, const std::vector<SqlValue>& params,
                        const std::function<bool(RowSource&)>& onRow, bool cache, Diagnostics& diag) {
    bool prepared = false;
    SQLHSTMT stmt = statementFor(sql, cache, prepared, diag);
    if (stmt == SQL_NULL_HSTMT) return core::errc::kFileSystemError;
    BoundParameters bound(params.size());
    if (!bound.bind(stmt, params)) {
        diag = diagnose(SQL_HANDLE_STMT, stmt);
        // Clears the bindings made so far, so a cached handle does not carry them into its next
        // run.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        if (!cache) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return core::errc::kFileSystemError;
    }
    SQLRETURN rc;
    if (prepared) {
        rc = SQLExecute(stmt);
    } else {
        std::string text = sql;
        rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    }
    int result = 0;
    rowCount_ = 0;
    // SQL_NO_DATA from execution, which ODBC 3 returns for a searched UPDATE or DELETE that
    // matched no rows, counts as success.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        diag = diagnose(SQL_HANDLE_STMT, stmt);
        result = uniqueViolation(diag) ? -40 : core::errc::kFileSystemError;
    } else {
        result = takeResults(stmt, sql, onRow, diag);
    }
    // Closing the cursor discards rows that onRow declined to read, and resetting the parameters
    // unbinds buffers that are about to go out of scope. Both are needed before a cached handle is
    // executed again.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    if (!cache) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
}

// A table on an ODBC data source. ColumnCursor builds the SQL; this class supplies the connection,
// the transactions and the engine-specific details.
class OdbcCursor final : public ColumnCursor {
public:
    using ColumnCursor::ColumnCursor;
    ~OdbcCursor() override { close(); }

    int open(OpenMode mode) override;
    int create() override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::string openedName() const override { return target_.database; }
    std::string send(std::string_view option) override;
    int begin() override;
    int commit() override;
    int rollback() override;

protected:
    int run(const std::string& sql, const std::vector<SqlValue>& params,
            const std::function<bool(RowSource&)>& onRow) override {
        return runOn(sql, params, onRow, true);
    }
    std::int64_t lastRowId() override;
    std::int64_t lastChanges() override { return conn_ ? conn_->lastRowCount() : 0; }
    std::int64_t changeStamp() override { return conn_ ? conn_->changes() : 0; }
    using ColumnCursor::fieldParam;
    void fieldParam(const Record& r, int field, SqlValue& out) const override;
    int startStatement(const std::string& statement, const std::vector<std::string>& databases) override;
    std::string homeDatabase() const override { return target_.database; }
    int query(std::string_view statement, const std::vector<SqlValue>& params, std::vector<SqlRow>& rows,
              std::string& error) override;

public:
    // What this table sends to SQL Server, built without a connection.
    std::vector<std::string> serverStatements();

private:
    std::string probeStatement() const;
    int runOn(const std::string& sql, const std::vector<SqlValue>& params,
              const std::function<bool(RowSource&)>& onRow, bool cache);
    int connect();
    int probe();
    bool attachDatabases(const std::vector<std::string>& databases, std::string& error);

    // conn_ is shared with the thread's other tables on the same data source. ownDepth_ counts
    // only the transaction levels this table began on it, so a table cannot commit or roll back a
    // level it did not begin.
    bool open_ = false;
    SqlTarget target_;
    std::shared_ptr<OdbcConnection> conn_;
    int ownDepth_ = 0;
};

// On failure, the driver's text and native number are copied into the table's status as well as
// returned.
int OdbcCursor::runOn(const std::string& sql, const std::vector<SqlValue>& params,
                      const std::function<bool(RowSource&)>& onRow, bool cache) {
    if (!conn_) return fail(core::errc::kFileNotOpen, "the table is not open");
    Diagnostics d;
    const int rc = conn_->run(sql, params, onRow, cache, d);
    if (rc != 0) {
        status_.text = d.text;
        status_.driverCode = d.native;
    }
    return rc;
}

// The target comes from the table's declaration and the settings, and must name an ODBC backend.
// Any other backend fails here, before a connection is attempted.
int OdbcCursor::connect() {
    std::string error;
    if (!sqlTargetFor(decl_, target_, error)) return fail(core::errc::kFileSystemError, error);
    if (target_.backend != SqlBackend::Odbc) return fail(core::errc::kFileSystemError, "the settings name no ODBC driver");
    conn_ = OdbcConnection::forThread(target_.connectionString, error);
    if (!conn_) return fail(core::errc::kFileSystemError, error);
    return 0;
}

// `WHERE 1 = 0` returns no rows, but the engine still has to resolve the table and every selected
// column, so the statement proves that the table exists as declared.
std::string OdbcCursor::probeStatement() const { return "SELECT " + select_ + " FROM " + table_ + " WHERE 1 = 0"; }

// Builds the SQL Server model without a connection and returns, in order, the statements that
// create the table, the probe, and the statement forms the model provides.
std::vector<std::string> OdbcCursor::serverStatements() {
    std::string error;
    if (!buildModel(SqlDialect::SqlServer, serverTableName(decl_), false, error)) return {};
    resetModel();
    std::vector<std::string> out = createStatements("");
    out.push_back(probeStatement());
    for (std::string& s : statementForms()) out.push_back(std::move(s));
    return out;
}

// Runs the probe uncached. Errors are sorted by the SQLSTATEs for a missing table (42S02) or
// column (42S22), by SQL Server's native numbers, and by SQLite's message texts: a missing table
// gives kFileNotFound, a missing column gives kInvalidRecord, and anything else gives
// kFileSystemError.
int OdbcCursor::probe() {
    // The table must exist with the declared columns.
    Diagnostics d;
    const int rc = conn_->run(probeStatement(), {}, nullptr, false, d);
    if (rc == 0) return 0;
    if (d.state == "42S02" || d.native == 208 || containsNoCase(d.text, "no such table"))
        return fail(core::errc::kFileNotFound, d.text, d.native);
    if (d.state == "42S22" || d.native == 207 || containsNoCase(d.text, "no such column"))
        return fail(core::errc::kInvalidRecord, d.text, d.native);
    return fail(core::errc::kFileSystemError, d.text, d.native);
}

int OdbcCursor::open(OpenMode) {
    // Reopening first closes, which rolls back a transaction this table had begun.
    if (open_) close();
    if (const int rc = connect(); rc != 0) return rc;
    std::string error;
    const bool sqlite = conn_->dialect() == SqlDialect::Sqlite;
    // Over SQLite the table is named by its plain name, converted to UTF-8 and quoted; over SQL
    // Server the server-side name is used.
    const std::string ref = sqlite ? quoteIdentifier(core::cp1252ToUtf8(plainTableName(decl_))) : serverTableName(decl_);
    if (!buildModel(conn_->dialect(), ref, sqlite, error)) {
        // On failure the connection is released and open_ stays false, so the table is left fully
        // closed.
        conn_.reset();
        return fail(core::errc::kInvalidRecord, error);
    }
    if (const int rc = probe(); rc != 0) {
        conn_.reset();
        return rc;
    }
    resetModel();
    open_ = true;
    return 0;
}

// Works on a closed table, connecting just for the creation and releasing the connection
// afterwards. Over SQL Server the table is created only when the probe reports it missing; any
// other probe outcome, including a table with wrong columns, creates nothing and returns 0.
int OdbcCursor::create() {
    const bool wasOpen = open_;
    if (!conn_)
        if (const int rc = connect(); rc != 0) return rc;
    std::string error;
    const bool sqlite = conn_->dialect() == SqlDialect::Sqlite;
    const std::string ref = sqlite ? quoteIdentifier(core::cp1252ToUtf8(plainTableName(decl_))) : serverTableName(decl_);
    if (!buildModel(conn_->dialect(), ref, sqlite, error)) return fail(core::errc::kInvalidRecord, error);
    int result = 0;
    if (sqlite || probe() == core::errc::kFileNotFound) {
        Diagnostics d;
        // The create statements run as one transaction, so a failure part-way undoes the ones
        // already run. Inside a transaction already open on the connection, this only adds a
        // level.
        bool ok = conn_->begin(d);
        for (const std::string& sql : createStatements("")) {
            if (!ok) break;
            ok = conn_->run(sql, {}, nullptr, false, d) == 0;
        }
        if (ok) ok = conn_->commit(d);
        else if (conn_->depth() > 0) {
            Diagnostics ignored;
            conn_->rollback(ignored);
        }
        if (!ok) result = fail(core::errc::kFileSystemError, d.text, d.native);
    }
    if (!wasOpen) conn_.reset();
    return result;
}

// Rolls back only when this table began a transaction. The rollback undoes the whole transaction
// on the shared connection, including levels begun by other tables.
void OdbcCursor::close() {
    if (conn_) {
        Diagnostics ignored;
        if (ownDepth_ > 0 && conn_->depth() > 0) conn_->rollback(ignored);
    }
    ownDepth_ = 0;
    conn_.reset();
    open_ = false;
    resetModel();
}

// Options are parsed but never passed to the driver.
std::string OdbcCursor::send(std::string_view option) {
    // "/LOGONSCREEN=FALSE": the driver never prompts anyway.
    return parseOption(option).value;
}

int OdbcCursor::begin() {
    if (!conn_) return fail(core::errc::kFileNotOpen, "the table is not open");
    Diagnostics d;
    if (!conn_->begin(d)) return fail(core::errc::kFileSystemError, d.text, d.native);
    ++ownDepth_;
    return 0;
}

int OdbcCursor::commit() {
    if (!conn_) return fail(core::errc::kFileNotOpen, "the table is not open");
    if (ownDepth_ == 0) return fail(core::errc::kFileSystemError, "no transaction of this table is active");
    Diagnostics d;
    if (!conn_->commit(d)) return fail(core::errc::kFileSystemError, d.text, d.native);
    --ownDepth_;
    return 0;
}

int OdbcCursor::rollback() {
    if (!conn_) return fail(core::errc::kFileNotOpen, "the table is not open");
    if (ownDepth_ == 0) return fail(core::errc::kFileSystemError, "no transaction of this table is active");
    Diagnostics d;
    // The count is cleared before the server is asked, so a failed rollback also leaves this table
    // with no transaction.
    ownDepth_ = 0;
    if (!conn_->rollback(d)) return fail(core::errc::kFileSystemError, d.text, d.native);
    return 0;
}

// Only SQLite reports the last inserted row id; other engines return 0. Returning false from the
// callback stops after the first row, and the statement stays prepared because it is asked for
// often.
std::int64_t OdbcCursor::lastRowId() {
    if (!conn_ || conn_->dialect() != SqlDialect::Sqlite) return 0;
    std::int64_t id = 0;
    Diagnostics d;
    conn_->run("SELECT last_insert_rowid()", {}, [&](RowSource& row) {
        const SqlValue v = row.column(0);
        if (const auto* s = std::get_if<std::string>(&v)) id = core::textToInteger(*s);
        return false;
    }, true, d);
    return id;
}

// Over SQL Server, a datetime field's parameter text is rewritten into the form the server takes
// for a datetime column.
void OdbcCursor::fieldParam(const Record& r, int field, SqlValue& out) const {
    ColumnCursor::fieldParam(r, field, out);
    if (dialect_ == SqlDialect::SqlServer && decl_.layout.field(field).datetime)
        if (auto* s = std::get_if<std::string>(&out)) *s = serverDateTimeText(*s);
}

// Each database is attached at most once per connection. The list lives on the shared connection,
// so other tables of the thread skip databases already attached. A database without a file in the
// folder is skipped silently.
bool OdbcCursor::attachDatabases(const std::vector<std::string>& databases, std::string& error) {
    // Over SQLite the other databases of the folder join the connection under their names.
    if (!conn_ || conn_->dialect() != SqlDialect::Sqlite || target_.folder.empty()) return true;
    for (const std::string& db : databases) {
        auto& done = conn_->attached();
        if (std::find(done.begin(), done.end(), db) != done.end()) continue;
        const std::filesystem::path file = sqliteDatabaseFile(target_.folder, db);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        Diagnostics d;
        if (conn_->run("ATTACH DATABASE " + quoteLiteral(file.string()) + " AS " + quoteIdentifier(db), {}, nullptr,
                       false, d) != 0) {
            error = d.text;
            return false;
        }
        done.push_back(db);
    }
    return true;
}

// Result rows are appended to sqlRows_ as text, one SqlRow per row.
int OdbcCursor::startStatement(const std::string& statement, const std::vector<std::string>& databases) {
    std::string error;
    if (!attachDatabases(databases, error)) return fail(core::errc::kFileSystemError, error);
    // Pass-through statements differ each time: they are not kept prepared.
    return runOn(statement, {}, [&](RowSource& src) {
        SqlRow row;
        const int n = src.columns();
        for (int i = 0; i < n; ++i) row.push_back(valueText(src.column(i)));
        sqlRows_.push_back(std::move(row));
        return true;
    }, false);
}

// Over SQLite the statement is translated, which also collects the databases it names so they can
// be attached first; over SQL Server it goes unchanged. Either way it is converted from
// Windows-1252 to UTF-8. Rows are appended to `rows` as text, the table's status is left
// untouched, and a unique violation becomes kDuplicateKey.
int OdbcCursor::query(std::string_view statement, const std::vector<SqlValue>& params, std::vector<SqlRow>& rows,
                      std::string& error) {
    if (!conn_) {
        error = "the table is not open";
        return core::errc::kFileNotOpen;
    }
    std::vector<std::string> databases;
    std::string sql = conn_->dialect() == SqlDialect::Sqlite ? translateForSqlite(statement, &databases, target_.database)
                                                             : std::string(statement);
    if (!attachDatabases(databases, error)) return core::errc::kFileSystemError;
    Diagnostics d;
    const int rc = conn_->run(core::cp1252ToUtf8(sql), params, [&](RowSource& src) {
        SqlRow row;
        const int n = src.columns();
        for (int i = 0; i < n; ++i) row.push_back(valueText(src.column(i)));
        rows.push_back(std::move(row));
        return true;
    }, false, d);
    if (rc != 0) error = d.text;
    return rc == -40 ? core::errc::kDuplicateKey : rc;
}

}  // namespace

// The cursor connects only when it is opened or a table is created through it.
std::unique_ptr<Cursor> makeOdbcCursor(const TableDecl& decl) { return std::make_unique<OdbcCursor>(decl); }

// Builds the SQL Server statements of a declaration through a cursor that is never opened, so no
// connection or settings lookup is involved.
std::vector<std::string> sqlServerStatements(const TableDecl& decl) {
    OdbcCursor cursor(decl);
    return cursor.serverStatements();
}

}  // namespace data
