/*
 * Builds a sorted, ranked list of table positions in a private SQLite database. add() appends each
 * position with its key values to the walk table, in the order the caller walks the rows. The
 * first query calls finish(), which copies them into ord sorted by the keys, each column ascending
 * or descending as given. Ranks there run 1, 2, 3 in that order, so after(), atOrBefore(),
 * rankOf(), locate() and firstValue() step and search the header order by rank. add() belongs
 * before the first query, because finish() drops the table that add() writes.
 */
#include "platform/ui/managers/header_index.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/core/text.h"

namespace ui {

namespace {

constexpr const char* kCollation = "BROWSE_NOCASE";

// Texts compare as the list's keys do: Windows-1252 case folding, trailing blanks ignored.
int collate(void*, int na, const void* a, int nb, const void* b) {
    return core::compareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                             std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)), true);
}

// Integers and doubles bind as numbers, anything else as the string alternative; SQLITE_TRANSIENT
// makes SQLite copy the text, so the string need not outlive the statement.
void bindValue(sqlite3_stmt* s, int i, const core::Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(s, i, *n);
    else if (const auto* d = std::get_if<double>(&v)) sqlite3_bind_double(s, i, *d);
    else {
        const std::string& t = std::get<std::string>(v);
        sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
}

// A NULL column comes back as an empty string, the same value add() stores for a missing key.
core::Value columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: return core::Value{static_cast<std::int64_t>(sqlite3_column_int64(s, i))};
        case SQLITE_FLOAT: return core::Value{sqlite3_column_double(s, i)};
        case SQLITE_NULL: return core::Value{std::string()};
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return core::Value{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)))};
        }
    }
}

// Key columns are named k1, k2, ... in the order of the descending flags; the queries built in
// finish() rely on the first being k1.
std::string keyName(std::size_t i) { return "k" + std::to_string(i + 1); }

}  // namespace

HeaderIndex::HeaderIndex(std::vector<bool> descending) : descending_(std::move(descending)) {
    // An empty name: a private database on disk, deleted when it is closed.
    if (sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot create the header order's index");
    }
    // Double quotes name columns only, as on every connection of the program.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_create_collation_v2(db_, kCollation, SQLITE_UTF8, nullptr, collate, nullptr);
    // The database is scratch data, rebuilt for each index, so it keeps no journal and does not
    // wait for the disk.
    exec("PRAGMA journal_mode=OFF");
    exec("PRAGMA synchronous=OFF");
    std::string typed, names, marks;
    // Every key column carries the list's collation, so the sort in finish() and the comparisons
    // in locate() fold case as the list does.
    for (std::size_t i = 0; i < descending_.size(); ++i) {
        typed += ", " + keyName(i) + " COLLATE " + kCollation;
        names += ", " + keyName(i);
        marks += ", ?";
    }
    exec(("CREATE TABLE walk(seq INTEGER PRIMARY KEY, pos BLOB" + typed + ")").c_str());
    exec(("CREATE TABLE ord(rank INTEGER PRIMARY KEY, pos BLOB" + typed + ")").c_str());
    // One transaction spans every add() until finish() commits it, so the inserts are not each
    // committed on their own.
    exec("BEGIN");
    insert_ = prepare("INSERT INTO walk(pos" + names + ") VALUES (?" + marks + ")");
}

HeaderIndex::~HeaderIndex() {
    for (sqlite3_stmt* s : {insert_, after_, before_, rankOf_, bound_, firstOf_, first_}) sqlite3_finalize(s);
    sqlite3_close(db_);
}

void HeaderIndex::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("header order's index: " + text);
    }
}

sqlite3_stmt* HeaderIndex::prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("header order's index: ") + sqlite3_errmsg(db_));
    return s;
}

void HeaderIndex::add(const std::vector<core::Value>& values, const std::string& position) {
    sqlite3_reset(insert_);
    sqlite3_bind_blob(insert_, 1, position.data(), static_cast<int>(position.size()), SQLITE_TRANSIENT);
    for (std::size_t i = 0; i < descending_.size(); ++i)
        bindValue(insert_, static_cast<int>(i) + 2, i < values.size() ? values[i] : core::Value{std::string()});
    if (sqlite3_step(insert_) != SQLITE_DONE)
        throw std::runtime_error(std::string("header order's index: ") + sqlite3_errmsg(db_));
}

void HeaderIndex::finish() {
    if (finished_) return;
    finished_ = true;
    std::string cols, order;
    for (std::size_t i = 0; i < descending_.size(); ++i) {
        cols += ", " + keyName(i);
        order += keyName(i) + (descending_[i] ? " DESC, " : " ASC, ");
    }
    // The ranks follow the header order; rows that tie keep the order of the walk.
    exec(("INSERT INTO ord(pos" + cols + ") SELECT pos" + cols + " FROM walk ORDER BY " + order + "seq").c_str());
    exec("DROP TABLE walk");
    // ord_pos serves rankOf(); ord_k1 serves the bound and first-rank lookups of locate().
    exec("CREATE INDEX ord_pos ON ord(pos)");
    if (!descending_.empty()) exec("CREATE INDEX ord_k1 ON ord(k1)");
    exec("COMMIT");
    sqlite3_stmt* n = prepare("SELECT count(*) FROM ord");
    if (sqlite3_step(n) == SQLITE_ROW) count_ = sqlite3_column_int64(n, 0);
    sqlite3_finalize(n);
    // after(0) gives rank 1, the first row; atOrBefore(0) finds none, as ranks start at 1.
    after_ = prepare("SELECT rank, pos FROM ord WHERE rank > ? ORDER BY rank LIMIT 1");
    before_ = prepare("SELECT rank, pos FROM ord WHERE rank <= ? ORDER BY rank DESC LIMIT 1");
    rankOf_ = prepare("SELECT rank FROM ord WHERE pos = ?");
    if (!descending_.empty()) {
        // The bound follows the first key's direction: ascending takes the smallest key at or
        // above the value, descending the largest at or below, so either way it is the first key
        // reached in the header order from that value on.
        bound_ = prepare(descending_[0] ? "SELECT max(k1) FROM ord WHERE k1 <= ?" : "SELECT min(k1) FROM ord WHERE k1 >= ?");
        firstOf_ = prepare("SELECT min(rank) FROM ord WHERE k1 = ?");
        first_ = prepare("SELECT k1 FROM ord WHERE rank = ?");
    }
}

namespace {

// Binds the rank, runs one of the two stepping queries and returns the row's rank and position; no
// row gives nullopt.
std::optional<HeaderIndex::Entry> stepOne(sqlite3_stmt* s, std::int64_t rank) {
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, rank);
    if (sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
    HeaderIndex::Entry e;
    e.rank = sqlite3_column_int64(s, 0);
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, 1));
    e.position.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    return e;
}

}  // namespace

std::optional<HeaderIndex::Entry> HeaderIndex::after(std::int64_t rank) {
    finish();
    return stepOne(after_, rank);
}

std::optional<HeaderIndex::Entry> HeaderIndex::atOrBefore(std::int64_t rank) {
    finish();
    return stepOne(before_, rank);
}

// Zero when the position was never added.
std::int64_t HeaderIndex::rankOf(const std::string& position) {
    finish();
    sqlite3_reset(rankOf_);
    sqlite3_bind_blob(rankOf_, 1, position.data(), static_cast<int>(position.size()), SQLITE_TRANSIENT);
    return sqlite3_step(rankOf_) == SQLITE_ROW ? sqlite3_column_int64(rankOf_, 0) : 0;
}

// Finds where a typed value falls in the first key: with ascending keys a, b, b at ranks 1 to 3,
// locate("aa") bounds to "b" and returns its lowest rank, 2. Zero when no key lies past the value,
// or when there are no key columns.
std::int64_t HeaderIndex::locate(const core::Value& value) {
    finish();
    if (!bound_) return 0;
    sqlite3_reset(bound_);
    bindValue(bound_, 1, value);
    if (sqlite3_step(bound_) != SQLITE_ROW || sqlite3_column_type(bound_, 0) == SQLITE_NULL) return 0;
    const core::Value found = columnValue(bound_, 0);
    sqlite3_reset(firstOf_);
    bindValue(firstOf_, 1, found);
    return sqlite3_step(firstOf_) == SQLITE_ROW ? sqlite3_column_int64(firstOf_, 0) : 0;
}

// The first key of the row at that rank; nullopt without key columns or when no row has that rank.
std::optional<core::Value> HeaderIndex::firstValue(std::int64_t rank) {
    finish();
    if (!first_) return std::nullopt;
    sqlite3_reset(first_);
    sqlite3_bind_int64(first_, 1, rank);
    if (sqlite3_step(first_) != SQLITE_ROW) return std::nullopt;
    return columnValue(first_, 0);
}

}  // namespace ui
