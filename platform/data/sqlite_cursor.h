// The cursors whose engine is SQLite: SQL tables in the database files of the settings'
// folder, and the keyed record files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/column_cursor.h"
#include "platform/data/sqlite_connection.h"

namespace data {

// What both SQLite cursors do with their connection: run statements, transactions, stream a
// pass-through result, serve a registered procedure's queries.
template <typename Base>
class SqliteEngine : public Base {
public:
    using Base::Base;
    ~SqliteEngine() override;

    int begin() override;
    int commit() override;
    int rollback() override;

protected:
    int run(const std::string& sql, const std::vector<SqlValue>& params,
            const std::function<bool(RowSource&)>& onRow) override;
    // BEGIN IMMEDIATE: the outermost level takes the write lock at once.
    bool beginHoldsWrites() const override { return true; }
    std::int64_t lastRowId() override;
    std::int64_t lastChanges() override;
    std::int64_t changeStamp() override;
    int startStatement(const std::string& statement, const std::vector<std::string>& databases) override;
    int nextStreamRow(SqlRow& row) override;
    int nextStreamRecord(Record& r) override;
    void endStatement() override;
    int query(std::string_view statement, const std::vector<SqlValue>& params, std::vector<SqlRow>& rows,
              std::string& error) override;
    int stream(std::string_view statement, const std::vector<SqlValue>& params, std::vector<SqlRow>& rows,
               std::string& error) override;
    // Attaches the databases a statement names, where the driver knows them.
    virtual bool attachDatabases(const std::vector<std::string>&, std::string&) { return true; }
    void releaseConnection();
    // Lock recovery ("RECOVER=seconds"): waits at least that long for another writer before
    // giving up, from now on; answers the wait in whole seconds.
    std::string recoverAfter(std::string_view seconds);

    std::shared_ptr<SqliteConnection> conn_;
    int ownDepth_ = 0;  // transactions this table began and has not ended
    int busyMs_ = 0;    // how long a statement waits for another writer

private:
    // The SQL text of a pass-through `statement` in SQLite's dialect (UTF-8), with the databases it
    // names attached; 0 or the failure's code, with its text in `error`.
    int sqliteText(std::string_view statement, std::string& sql, std::string& error);
    // Prepares `statement` (in SQLite's dialect, UTF-8) with `params` as the streamed result and
    // steps to its first row; 0 or the failure's code, with its text in `error`.
    int openStream(const std::string& statement, const std::vector<SqlValue>& params, std::string& error, int& code);

    // Stands the stream on the row to hand out next: 0, kRecordNotAvailable past its last
    // row, or the failure (told as fail() tells it).
    int reachStreamRow();
    // Steps past the row just handed out (see nextStreamRow).
    void stepAhead();

    sqlite3_stmt* stream_ = nullptr;
    bool pending_ = false;  // stream_ stands on a row not handed out yet
    bool streamError_ = false;  // the step ahead failed: the next read reports it
    std::string streamErrorText_;
    int streamErrorCode_ = 0;
};

class SqliteTableCursor final : public SqliteEngine<ColumnCursor> {
public:
    using SqliteEngine::SqliteEngine;
    ~SqliteTableCursor() override;

    int open(OpenMode mode) override;
    int create() override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::string openedName() const override { return file_.string(); }
    std::string send(std::string_view option) override;

protected:
    bool attachDatabases(const std::vector<std::string>& databases, std::string& error) override;

private:
    int connect(std::string& schema);
    // Makes the table's indexes those this build declares, where a database file made by an
    // earlier build holds others.
    void bringIndexesUpToDate(const std::string& schema);

    bool open_ = false;
    SqlTarget target_;
    std::filesystem::path file_;
};

}  // namespace data
