// The part of the drivers over SQL engines that does not depend on the engine: keyed reads,
// walks by key position page by page, writes by row identity, telling which key refused a
// duplicate, and pass-through statements. The SQLite driver, the keyed-file driver (whose
// store is SQLite too) and the ODBC driver derive from it and supply the statements' parts
// and their execution.
//
// PUT and DELETE are checked writes: each runs in a transaction of its own (a level of the
// caller's when one is open) that holds the row, reads it again and writes only when it is
// still the row this instance read; a row that another connection changed or deleted meanwhile
// is refused (89, 35), so nothing is overwritten unseen.
//
// A walk never loads a table: each page is one statement "rows after this key position, in
// key order, at most n", with the position taken from the last row handed out, so a walk
// survives rows added and deleted around it. A page is read again whenever this connection
// has written since it was read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/data/driver.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sql_value.h"
#include "platform/data/stored_text.h"

namespace data {

// One result row while it is being read.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int columns() = 0;
    virtual SqlValue column(int i) = 0;
    // What column i holds when it can be read without making a value: Text with its UTF-8
    // text in place (valid until the next column is read), Integer with its number; Other for
    // every other value, and for sources that only hand over whole values (then `column`).
    enum class Plain { Other, Text, Integer };
    virtual Plain plainColumn(int i, std::string_view& text, std::int64_t& integer) {
        (void)i;
        (void)text;
        (void)integer;
        return Plain::Other;
    }
    // Column i's bytes in place when it holds a blob (valid until the next column is read);
    // false for any other value, and for sources that only hand over whole values.
    virtual bool blobColumn(int i, std::string_view& bytes) {
        (void)i;
        (void)bytes;
        return false;
    }
};

class SqlCursorBase : public Cursor, protected SqlSession {
public:
    using Cursor::Cursor;

    int fetch(int key, Record& r) override;
    int set(int key, SetFrom from, const Record& r) override;
    int next(Record& r) override;
    int previous(Record& r) override;
    int add(Record& r) override;
    int put(Record& r) override;
    int remove() override;
    std::int64_t records() override;
    std::string position() const override;
    int reget(std::string_view position, Record& r) override;
    int resetTo(int key, std::string_view position, Record& r) override;
    int setSql(std::string_view statement, Record& r) override;
    std::size_t bytes() const override;

    // Every form of statement the walks, reads and writes of this table send, as built from
    // the model (with '?' for the values): for checking them against the engine's syntax.
    std::vector<std::string> statementForms();

protected:
    // What run() returns for a statement refused by a unique index.
    static constexpr int kUniqueViolation = -40;

    struct KeySql {
        std::vector<std::string> terms;  // the components' expressions, in key order
        std::string present;             // OPT keys: the condition of rows in the key
        bool unique = false;
    };

    // ---- The model, set by the driver when it opens.
    SqlDialect dialect_ = SqlDialect::Sqlite;
    std::string table_;                 // the table as statements name it
    std::string select_;                // what loadRow() reads; with rowid identity "..., rowid"
    std::vector<KeySql> keys_;
    bool rowIdentity_ = true;           // rows are told apart by rowid (SQLite)
    std::vector<int> identityFields_;   // otherwise by these columns (the primary key)
    std::vector<std::string> identityTerms_;
    std::string insertSql_;             // INSERT with rowParams()
    std::string updateSql_;             // UPDATE with rowParams(), then the identity
    std::string deleteSql_;             // DELETE by the identity
    int pageSize_ = 32;
    // Texts the store holds in another code page (keyed files): rows are kept as stored, and
    // converted where they meet a record (reads, key values, writes). Empty for SQL tables,
    // whose drivers convert by column.
    StoredText storedText_;

    // Clears the walk and the statements built from the model (on open and close).
    void resetModel();
    // For a driver whose rows are the record's bytes as stored: makes the row at `position`
    // with those `bytes` the row last read and the buffer, without reading it.
    int adoptRecord(std::string_view position, std::string_view bytes, Record& r);

    // ---- The engine's part.
    // Runs `sql`; each result row goes to `onRow` until it returns false. Returns 0,
    // kUniqueViolation, or another code with the engine's text in status_.
    virtual int run(const std::string& sql, const std::vector<SqlValue>& params,
                    const std::function<bool(RowSource&)>& onRow) = 0;
    // Fills a record from a row read with select_; returns the row's rowid (0 without). A driver
    // whose store may hold a record shorter than its layout leaves the stored length in
    // loadedBytes_.
    virtual std::int64_t loadRow(RowSource& row, Record& r) = 0;
    std::size_t loadedBytes_ = static_cast<std::size_t>(-1);
    // The values of key `key`'s components in `r`, appended to `out`, as the terms compare.
    virtual void keyParams(int key, const Record& r, std::vector<SqlValue>& out) = 0;
    // The values insertSql_ and updateSql_ store, written over `out` from its start (it ends
    // with them): a vector that holds the values of an earlier row makes each text in the room
    // it had there.
    virtual void rowParams(const Record& r, std::vector<SqlValue>& out) = 0;
    // Every field value a statement binds goes through here (key values, stored values, the
    // values that identify a row): its column's value in the form the engine reads the same
    // whatever its session's settings, stored in `out` as columnValueInto does.
    virtual void fieldParam(const Record& r, int field, SqlValue& out) const { columnValueInto(r, field, out); }
    SqlValue fieldParam(const Record& r, int field) const {
        SqlValue v;
        fieldParam(r, field, v);
        return v;
    }
    // Whether no two rows ever have equal values of key `key`'s terms (no NULL either): a walk
    // along it then finds the rows past a position by those values alone, in one statement.
    virtual bool keyValuesDistinct(int key) const {
        (void)key;
        return false;
    }
    // Whether begin() holds the write lock of the table's database until the transaction ends
    // (SQLite's BEGIN IMMEDIATE); otherwise a write's check holds the row itself.
    virtual bool beginHoldsWrites() const { return false; }
    virtual std::int64_t lastRowId() = 0;
    // Rows the last statement changed.
    virtual std::int64_t lastChanges() = 0;
    // Moves whenever the connection writes; a buffered page older than it is read again.
    virtual std::int64_t changeStamp() = 0;
    // Pass-through: starts `statement` (already in the driver's dialect); rows then come from
    // nextStreamRow(). The default runs it to the end into the buffer.
    virtual int startStatement(const std::string& statement, const std::vector<std::string>& databases);
    virtual int nextStreamRow(SqlRow& row);
    // Pass-through: the next streamed row straight into `r`, as deliverSqlRow() would leave it
    // (cleared, each column's text in its result field). The default reads it with
    // nextStreamRow(); a driver that can hand its columns over in place overrides it, so that a
    // row costs no copies beyond the record's own.
    virtual int nextStreamRecord(Record& r);
    virtual void endStatement() {}
    // The database that is the connection's main one, for pass-through names (none: all are
    // attached under their names).
    virtual std::string homeDatabase() const { return {}; }

    std::vector<SqlRow> sqlRows_;  // a pass-through result read ahead

    // For nextStreamRecord(): `r` as each pass-through row starts, and column `column`'s text
    // (Windows-1252, empty for NULL) stored in the field it lands in; columns past the last
    // result field land nowhere (resultColumns() says how many land).
    void clearForRow(Record& r) const;
    std::size_t resultColumns() const { return resultFields_.size(); }
    void setResultText(Record& r, std::size_t column, std::string_view text) const {
        if (column < resultFields_.size()) r.setText(resultFields_[column], text);
    }

private:
    struct Row {
        std::vector<char> bytes;
        std::int64_t rowid = 0;
        std::size_t stored = kWhole;  // the bytes the store holds for it (kWhole: a whole record)
        // The row this instance added last: its bytes are made from addedValues_ when
        // something first needs them (settleCurrent), which a run of inserts never does.
        bool added = false;
    };
    static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
    enum class Cond { None, After, AtValues, AtRow };
    struct Query {
        std::string sql;
        std::vector<int> plan;  // parameter i takes term value plan[i]
        // When not empty: run when `sql` gave less than a page, for the rows past the
        // position's leading key value.
        std::string rest;
        std::vector<int> restPlan;
    };

    const Query& walkQuery(int key, bool forward, Cond cond, int size);
    std::string fetchStatement(int key);
    std::string countStatement() const;
    std::string readAtStatement() const;
    // Whether another row than the one identified (`other`) has the key's values.
    std::string duplicateStatement(int key, bool other) const;
    std::vector<std::string> orderTerms(int key) const;
    std::vector<SqlValue> termValues(int key, const Row& row, bool withIdentity);
    void identityParams(const Row& row, std::vector<SqlValue>& out) const;
    std::string identityCondition() const;
    int readPage(bool forward, Record& r);
    int readOne(const std::string& sql, const std::vector<SqlValue>& params, Row& row);
    // Reads the row that a position names.
    int readAt(std::string_view position, Row& row);
    int duplicateKey(const Record& r, const Row* self);
    // The row as a read gives it back once a record is stored, from `values`, the record's
    // values as rowParams gave them to the write: what a later check compares with.
    void storedForm(std::vector<SqlValue> values, Row& row);
    // Makes the bytes of current_ when it is the row added last.
    void settleCurrent();
    // The values the row added last was written with, and the vector the next add fills.
    std::vector<SqlValue> addedValues_;
    std::vector<SqlValue> spareValues_;
    // Inside the write's transaction: holds the row last read against other writers and reads
    // it again. 0 while it is the row this instance read, 35 when it is gone, 89 when it is
    // another.
    int heldUnchanged();
    // Runs `write` as a held write of the row last read: begin, check, write, end.
    int heldWrite(const std::function<int()>& write);
    int step(bool forward, Record& r);
    void deliverSqlRow(const SqlRow& row, Record& r);
    bool decodePosition(std::string_view position, Row& row) const;
    // A stored row into the record as the program reads it.
    void deliver(const std::vector<char>& stored, Record& r) const;
    // The record whose key `key`'s values a lookup binds: `r` itself, or its values as stored.
    const Record& keyProbe(int key, const Record& r);
    Record probe_{&decl_.layout};    // key values as stored
    Record written_{&decl_.layout};  // a row as it is written

    // The walk.
    int walkKey_ = -1;
    SetFrom from_ = SetFrom::Start;
    Row start_;            // the buffer's values at SET (AtValues) or the row of RESET (AtRow)
    bool atRow_ = false;   // the walk starts at start_'s row itself
    bool hasAnchor_ = false;
    Row anchor_;           // the row last handed out by the walk
    std::deque<Row> page_;
    // Buffers of rows handed out or left unread, kept (up to the longest page) for the rows of
    // the next page: a walk allocates none per row once it runs.
    std::vector<std::vector<char>> spareBytes_;
    void keepBytes(std::vector<char>&& bytes);
    bool pageForward_ = true;
    std::int64_t pageStamp_ = -1;
    // Pages read one after another along a walk grow: the page is pageSize_ << pageGrowth_.
    static constexpr int kMostPageGrowth = 3;
    int pageGrowth_ = 0;
    bool lastPageFull_ = false;
    bool walkSet_ = false;

    bool hasCurrent_ = false;
    Row current_;          // the row last read or added: what put and remove act on

    bool sqlMode_ = false;
    std::size_t sqlNext_ = 0;
    bool streaming_ = false;

    std::map<std::tuple<int, bool, int, int>, Query> queries_;
    std::vector<std::string> fetchSql_;
    std::vector<char> blank_;  // a cleared record, where each row read starts
    std::vector<int> resultFields_;  // where pass-through columns land
    Record scratch_{&decl_.layout};
};

}  // namespace data
