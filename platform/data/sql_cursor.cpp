/*
 * Reads and writes a table's rows through SQL statements for a cursor: walks in key order, fetches
 * by key value, rereads by position, and adds, changes or deletes the current row. set() or
 * resetTo() set a walk up; next() and previous() then hand out rows from page_, a batch read by
 * readPage(). Each batch comes from a statement that walkQuery() builds and caches, anchored on
 * the last row delivered. Rows are kept as raw record bytes; current_ is the row last delivered,
 * which position(), put() and remove() work from. put() and remove() first check that this row is
 * unchanged inside a transaction. setSql() switches to pass-through mode, where step() hands out
 * text rows from sqlRows_ and then from a stream.
 */
#include "platform/data/sql_cursor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/core/numbers.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/sqlite_functions.h"

namespace data {

namespace {

// `sep` goes between parts and `suffix` after each part, the last included: {"a", "b"} with ", "
// and " DESC" gives "a DESC, b DESC". An empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep, std::string_view suffix = {}) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
        out += suffix;
    }
    return out;
}

// Fails on an odd length or on any pair that is not two hex digits; on failure `out` holds the
// bytes decoded up to that point.
bool fromHex(std::string_view hex, std::vector<char>& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

}  // namespace

// Drops every cached statement and all walk and pass-through state. blank_ is rebuilt as the bytes
// of a freshly constructed record of the layout, and every read starts from those bytes.
void SqlCursorBase::resetModel() {
    queries_.clear();
    fetchSql_.assign(decl_.keys.size(), std::string());
    page_.clear();
    walkSet_ = false;
    hasAnchor_ = false;
    atRow_ = false;
    hasCurrent_ = false;
    sqlMode_ = false;
    streaming_ = false;
    sqlRows_.clear();
    Record blank(&decl_.layout);
    blank_.assign(blank.bytes().begin(), blank.bytes().end());
    // Pass-through columns land in the fields that have columns, else in the plain fields.
    resultFields_ = columnFields(decl_.layout);
    // With no field mapped to a column, result columns go, in field order, to the fields that are
    // not groups, lie inside no group and overlay no other field.
    if (resultFields_.empty()) {
        for (int i = 1; i <= static_cast<int>(decl_.layout.fieldCount()); ++i) {
            const FieldDecl& f = decl_.layout.field(i);
            if (f.kind != FieldKind::Group && f.group == 0 && f.overlays == 0) resultFields_.push_back(i);
        }
    }
}

// ---- Statements ------------------------------------------------------------------------------

std::vector<std::string> SqlCursorBase::orderTerms(int key) const {
    // The key's terms, followed by a tiebreak that makes the order total: rowid, or the identity
    // terms whose fields are not already key components. Key -1 orders by identity alone. Example:
    // key (name) with identity field id gives name, id.
    std::vector<std::string> terms;
    if (key >= 0) terms = keys_[key].terms;
    if (rowIdentity_) {
        terms.push_back("rowid");
    } else {
        for (std::size_t i = 0; i < identityFields_.size(); ++i) {
            const bool inKey = key >= 0 && std::find(decl_.keys[key].components.begin(), decl_.keys[key].components.end(),
                                                     identityFields_[i]) != decl_.keys[key].components.end();
            if (!inKey) terms.push_back(identityTerms_[i]);
        }
    }
    return terms;
}

// Values come in the same order as the terms from orderTerms(), so walkQuery()'s plan indexes line
// up: the key's parameters first, then rowid or the identity fields not in the key. The row's
// bytes are first copied into scratch_, cut to the shorter of the two sizes.
std::vector<SqlValue> SqlCursorBase::termValues(int key, const Row& row, bool withIdentity) {
    std::vector<SqlValue> out;
    std::memcpy(scratch_.bytes().data(), row.bytes.data(), std::min(row.bytes.size(), scratch_.bytes().size()));
    if (key >= 0) keyParams(key, scratch_, out);
    if (!withIdentity) return out;
    if (rowIdentity_) {
        out.emplace_back(row.rowid);
    } else {
        for (int f : identityFields_) {
            const bool inKey = key >= 0 && std::find(decl_.keys[key].components.begin(), decl_.keys[key].components.end(),
                                                     f) != decl_.keys[key].components.end();
            if (!inKey) out.push_back(fieldParam(scratch_, f));
        }
    }
    return out;
}

// Fills a record of its own rather than scratch_, so the method stays const and scratch_ keeps its
// contents.
void SqlCursorBase::identityParams(const Row& row, std::vector<SqlValue>& out) const {
    if (rowIdentity_) {
        out.emplace_back(row.rowid);
        return;
    }
    Record r(&decl_.layout);
    std::memcpy(r.bytes().data(), row.bytes.data(), std::min(row.bytes.size(), r.bytes().size()));
    for (int f : identityFields_) out.push_back(fieldParam(r, f));
}

// Identity terms a and b give "a = ? AND b = ?".
std::string SqlCursorBase::identityCondition() const {
    if (rowIdentity_) return "rowid = ?";
    return join(identityTerms_, " AND ", " = ?");
}

// Statements are cached per key, direction, condition and page size, so each grown page size adds
// entries. None reads from the start of the order, After takes rows strictly past the anchor, and
// AtRow and AtValues include the row equal to the values given. For each ? in order, plan says
// which term value binds to it.
const SqlCursorBase::Query& SqlCursorBase::walkQuery(int key, bool forward, Cond cond, int size) {
    const auto id = std::make_tuple(key, forward, static_cast<int>(cond), size);
    auto it = queries_.find(id);
    if (it != queries_.end()) return it->second;

    Query q;
    const std::vector<std::string> all = orderTerms(key);
    std::string where;
    // The key's own `present` condition, when set, limits every walk on that key.
    if (key >= 0 && !keys_[key].present.empty()) where = keys_[key].present;
    // AtValues compares the key's terms only, since start values carry no identity; a key whose
    // values never repeat needs no tiebreak either.
    if (cond != Cond::None) {
        // The row's identity tells rows apart only where the key's values may repeat.
        const std::vector<std::string> terms =
            cond == Cond::AtValues || (key >= 0 && keyValuesDistinct(key)) ? keys_[key].terms : all;
        const bool strict = cond == Cond::After;
        // Forward After gives ">", backward AtRow or AtValues gives "<=".
        const std::string op = std::string(forward ? ">" : "<") + (strict ? "" : "=");
        std::string cmp;
        std::string restCmp;
        if (dialect_ == SqlDialect::Sqlite) {
            // Row values: one range on the index.
            if (terms.size() == 1) {
                // One term: "name > ?" with plan {0}.
                cmp = terms[0] + " " + op + " ?";
                for (std::size_t i = 0; i < terms.size(); ++i) q.plan.push_back(static_cast<int>(i));
            } else {
                // Two statements that each seek on the index: the rows that share the
                // position's leading value, by the row value of the other terms, then the rows
                // past that value. A row value over all terms makes the planner scan when the
                // leading term is an expression or a collation, and a bound on the leading term
                // beside it makes every page read again all the rows sharing that value: a walk
                // along one employee's ledger rows grew with the square of their number.
                const std::vector<std::string> others(terms.begin() + 1, terms.end());
                const std::vector<std::string> marks(others.size(), "?");
                // Example: terms (dept, name, id), forward After: "dept = ? AND (name, id) > (?,
                // ?)" with plan {0, 1, 2}. The rest statement is "dept > ?" with restPlan {0}.
                cmp = terms[0] + " = ? AND ";
                cmp += others.size() == 1 ? others[0] + " " + op + " ?"
                                          : "(" + join(others, ", ") + ") " + op + " (" + join(marks, ", ") + ")";
                for (std::size_t i = 0; i < terms.size(); ++i) q.plan.push_back(static_cast<int>(i));
                restCmp = terms[0] + (forward ? " > ?" : " < ?");
                q.restPlan.push_back(0);
            }
        } else {
            // (t1 > ?) OR (t1 = ? AND t2 > ?) OR ..., and for >= the row of all equal.
            const std::string sop = forward ? ">" : "<";
            // Terms (a, b) forward After give "(a > ?) OR (a = ? AND b > ?)" with plan {0, 0, 1}.
            // AtRow adds "(a = ? AND b = ?)" and plan entries {0, 1}.
            std::vector<std::string> clauses;
            for (std::size_t i = 0; i < terms.size(); ++i) {
                std::string c = "(";
                for (std::size_t j = 0; j < i; ++j) {
                    c += terms[j] + " = ? AND ";
                    q.plan.push_back(static_cast<int>(j));
                }
                c += terms[i] + " " + sop + " ?)";
                q.plan.push_back(static_cast<int>(i));
                clauses.push_back(c);
            }
            if (!strict) {
                std::string c = "(";
                for (std::size_t j = 0; j < terms.size(); ++j) {
                    if (j) c += " AND ";
                    c += terms[j] + " = ?";
                    q.plan.push_back(static_cast<int>(j));
                }
                clauses.push_back(c + ")");
            }
            cmp = join(clauses, " OR ");
        }
        // The rest statement keeps the present condition, the same full order and the same row
        // limit.
        if (!restCmp.empty()) {
            const std::string rest = where.empty() ? restCmp : where + " AND (" + restCmp + ")";
            q.rest = "SELECT " + select_ + " FROM " + table_ + " WHERE " + rest + " ORDER BY " +
                     join(all, ", ", forward ? "" : " DESC") + " LIMIT " + std::to_string(size);
        }
        where = where.empty() ? cmp : where + " AND (" + cmp + ")";
    }
    q.sql = "SELECT ";
    // SQL Server gets TOP and SQLite gets LIMIT; any other dialect gets no row limit in the
    // statement.
    if (dialect_ == SqlDialect::SqlServer) q.sql += "TOP " + std::to_string(size) + " ";
    q.sql += select_ + " FROM " + table_;
    if (!where.empty()) q.sql += " WHERE " + where;
    // A backward walk sorts every term descending, the tiebreak included.
    q.sql += " ORDER BY " + join(all, ", ", forward ? "" : " DESC");
    if (dialect_ == SqlDialect::Sqlite) q.sql += " LIMIT " + std::to_string(size);
    return queries_.emplace(id, std::move(q)).first->second;
}

// Returning false from the row callback stops after the first row. loadedBytes_, as loadRow() left
// it, is moved into row.stored and reset to kWhole. No row gives kRecordNotFound; a statement
// error is returned as it is.
int SqlCursorBase::readOne(const std::string& sql, const std::vector<SqlValue>& params, Row& row) {
    bool found = false;
    const int rc = run(sql, params, [&](RowSource& src) {
        std::memcpy(scratch_.bytes().data(), blank_.data(), blank_.size());
        row.rowid = loadRow(src, scratch_);
        row.stored = std::exchange(loadedBytes_, kWhole);
        row.bytes.assign(scratch_.bytes().begin(), scratch_.bytes().end());
        found = true;
        return false;
    });
    if (rc != 0) return rc;
    return found ? 0 : core::errc::kRecordNotFound;
}

// ---- Reading ---------------------------------------------------------------------------------

int SqlCursorBase::fetch(int key, Record& r) {
    // Only keys 0 to keys_.size()-1 are accepted; the identity order has no keyed read.
    if (key < 0 || key >= static_cast<int>(keys_.size()))
        return fail(core::errc::kNotSupported, "a keyed read needs one of the table's keys");
    // An optional key whose value in `r` is absent finds nothing, and no statement runs.
    if ((decl_.keys[key].attributes & kOptional) && keyValueAbsent(decl_, key, r))
        return core::errc::kRecordNotFound;
    // Built once per key. Parameters come from keyProbe(), which converts the record when the
    // table stores its text differently. The row found becomes current_, and the walk state is
    // left as it was.
    std::string& sql = fetchSql_[key];
    if (sql.empty()) sql = fetchStatement(key);
    std::vector<SqlValue> params;
    keyParams(key, keyProbe(key, r), params);
    Row row;
    const int rc = readOne(sql, params, row);
    if (rc != 0) return rc;
    deliver(row.bytes, r);
    current_ = std::move(row);
    hasCurrent_ = true;
    return 0;
}

// Equality on every key term after the key's present condition: present empty and terms a, b give
// "WHERE a = ? AND b = ?".
std::string SqlCursorBase::fetchStatement(int key) {
    std::string where = keys_[key].present;
    for (const std::string& t : keys_[key].terms) where += (where.empty() ? "" : " AND ") + t + " = ?";
    std::string sql = "SELECT ";
    if (dialect_ == SqlDialect::SqlServer) sql += "TOP 1 ";
    sql += select_ + " FROM " + table_ + " WHERE " + where;
    // Rows with equal values come in their identity order, which the index serves. A key
    // whose values never repeat has at most one such row: an ORDER BY would only cost (over
    // an index of expressions SQLite sorts the one row in a temporary table).
    if (!keyValuesDistinct(key)) sql += " ORDER BY " + join(orderTerms(key), ", ");
    if (dialect_ == SqlDialect::Sqlite) sql += " LIMIT 1";
    return sql;
}

// Only records the walk; no statement runs until next() or previous(). Key -1 walks in identity
// order. The start values go through keyProbe(), so they are held in stored form.
int SqlCursorBase::set(int key, SetFrom from, const Record& r) {
    if (key < -1 || key >= static_cast<int>(keys_.size()))
        return fail(core::errc::kNotSupported, "no such key");
    endStatement();
    sqlMode_ = false;
    streaming_ = false;
    walkKey_ = key;
    // The identity order has no start values, so a start from values becomes a start from the
    // beginning.
    from_ = key < 0 && from == SetFrom::Values ? SetFrom::Start : from;
    const Record& probe = keyProbe(key, r);
    start_.bytes.assign(probe.bytes().begin(), probe.bytes().end());
    start_.rowid = 0;
    atRow_ = false;
    hasAnchor_ = false;
    page_.clear();
    walkSet_ = true;
    return 0;
}

// In pass-through mode only forward reads work: buffered rows first, then the stream, which ends
// at its first nonzero result.
int SqlCursorBase::step(bool forward, Record& r) {
    if (sqlMode_) {
        if (!forward) return core::errc::kRecordNotAvailable;
        if (sqlNext_ < sqlRows_.size()) {
            deliverSqlRow(sqlRows_[sqlNext_++], r);
            return 0;
        }
        if (streaming_) {
            const int rc = nextStreamRecord(r);
            if (rc != 0) streaming_ = false;
            return rc;
        }
        return core::errc::kRecordNotAvailable;
    }
    if (!walkSet_) return core::errc::kRecordNotAvailable;
    // A row is taken from page_ only when the page was read in the same direction and
    // changeStamp() has not moved since. Otherwise readPage() runs a new statement anchored on the
    // last row delivered.
    if (!page_.empty() && pageForward_ == forward && pageStamp_ == changeStamp()) {
        Row row = std::move(page_.front());
        page_.pop_front();
        deliver(row.bytes, r);
        // The anchor is a copy of the delivered row, so the next page starts right after it.
        anchor_ = row;
        hasAnchor_ = true;
        std::swap(current_, row);
        hasCurrent_ = true;
        // The bytes of the row current until now hold a row of the next page.
        keepBytes(std::move(row.bytes));
        return 0;
    }
    return readPage(forward, r);
}

// Keeps at most pageSize_ << kMostPageGrowth spare buffers, the size of the largest page, for
// readPage() to refill; any more are dropped.
void SqlCursorBase::keepBytes(std::vector<char>&& bytes) {
    if (spareBytes_.size() < (static_cast<std::size_t>(pageSize_) << kMostPageGrowth)) spareBytes_.push_back(std::move(bytes));
}

// The page's buffers go to the spare list before the page is cleared, so the next load can reuse
// them.
int SqlCursorBase::readPage(bool forward, Record& r) {
    for (Row& row : page_) keepBytes(std::move(row.bytes));
    page_.clear();
    Cond cond = Cond::None;
    std::vector<SqlValue> values;
    // The condition follows what the walk knows. After the anchor once a row has been delivered;
    // nothing when starting from End going forward; AtRow after resetTo(); AtValues from start
    // values. Otherwise the read starts at the start of the order, and a backward walk from End
    // reaches the last rows first through the descending order.
    if (hasAnchor_) {
        cond = Cond::After;
        values = termValues(walkKey_, anchor_, true);
    } else if (from_ == SetFrom::End && forward) {
        return core::errc::kRecordNotAvailable;
    } else if (atRow_) {
        cond = Cond::AtRow;
        values = termValues(walkKey_, start_, true);
    } else if (from_ == SetFrom::Values && walkKey_ >= 0) {
        cond = Cond::AtValues;
        values = termValues(walkKey_, start_, false);
    }
    // A walk that has read its pages to the end reads longer ones as it goes on (up to eight
    // times the first): a long walk runs fewer statements, a list of one page no more rows.
    const bool goingOn = cond == Cond::After && forward == pageForward_ && pageStamp_ == changeStamp() && lastPageFull_;
    // Example with pageSize_ 10: the first page reads 10 rows, then while full pages keep
    // following forward 20, 40, up to 10 << kMostPageGrowth. A change of direction, a moved stamp
    // or a short page returns to 10.
    pageGrowth_ = goingOn ? std::min(pageGrowth_ + 1, kMostPageGrowth) : 0;
    const int size = pageSize_ << pageGrowth_;
    const Query& q = walkQuery(walkKey_, forward, cond, size);
    std::vector<SqlValue> params;
    params.reserve(q.plan.size());
    for (int i : q.plan) params.push_back(values[static_cast<std::size_t>(i)]);
    // The stamp is taken before the statement runs, so a change made during the read leaves the
    // page stale for step().
    const std::int64_t stamp = changeStamp();
    auto load = [&](RowSource& src) {
        std::memcpy(scratch_.bytes().data(), blank_.data(), blank_.size());
        Row row;
        // A spare buffer keeps its capacity, so the assign below usually needs no new allocation.
        if (!spareBytes_.empty()) {
            row.bytes = std::move(spareBytes_.back());
            spareBytes_.pop_back();
        }
        row.rowid = loadRow(src, scratch_);
        row.stored = std::exchange(loadedBytes_, kWhole);
        row.bytes.assign(scratch_.bytes().begin(), scratch_.bytes().end());
        page_.push_back(std::move(row));
        return true;
    };
    int rc = run(q.sql, params, load);
    // Runs only when the first statement fell short of a page; its rows are appended after the
    // first statement's rows.
    if (rc == 0 && !q.rest.empty() && static_cast<int>(page_.size()) < size) {
        std::vector<SqlValue> restParams;
        for (int i : q.restPlan) restParams.push_back(values[static_cast<std::size_t>(i)]);
        rc = run(q.rest, restParams, load);
    }
    // A failed statement drops the partial page and leaves the direction, stamp and fullness of
    // the last page as they were.
    if (rc != 0) {
        page_.clear();
        return rc;
    }
    pageForward_ = forward;
    pageStamp_ = stamp;
    lastPageFull_ = static_cast<int>(page_.size()) >= size;
    if (page_.empty()) return core::errc::kRecordNotAvailable;
    // The new page now matches the direction and the stamp, so step() delivers its first row.
    return step(forward, r);
}

// How many of the current row's bytes the store holds, capped at the record size; 0 with no
// current row.
std::size_t SqlCursorBase::bytes() const {
    if (!hasCurrent_) return 0;
    return std::min(current_.stored, blank_.size());
}

int SqlCursorBase::next(Record& r) { return step(true, r); }
int SqlCursorBase::previous(Record& r) { return step(false, r); }

std::string SqlCursorBase::countStatement() const { return "SELECT COUNT(*) FROM " + table_; }

// COUNT(*) is read whether it comes as an integer, text or floating value. -1 means the statement
// failed or the value was of none of those kinds.
std::int64_t SqlCursorBase::records() {
    std::int64_t n = -1;
    const int rc = run(countStatement(), {}, [&](RowSource& src) {
        const SqlValue v = src.column(0);
        if (const auto* i = std::get_if<std::int64_t>(&v)) n = *i;
        else if (const auto* s = std::get_if<std::string>(&v)) n = core::textToInteger(*s);
        else if (const auto* d = std::get_if<double>(&v)) n = static_cast<std::int64_t>(*d);
        return false;
    });
    return rc == 0 ? n : -1;
}

// ---- Positions -------------------------------------------------------------------------------

std::string SqlCursorBase::position() const {
    // The rowid as decimal text, or the row's record bytes in hex when rows are told apart by
    // their values. Empty with no current row.
    if (!hasCurrent_) return {};
    if (rowIdentity_) return std::to_string(current_.rowid);
    return sqlitefn::toHex(std::string_view(current_.bytes.data(), current_.bytes.size()));
}

// A rowid position must be a complete decimal integer, and it gets blank bytes. A byte position
// must decode to exactly the record's size.
bool SqlCursorBase::decodePosition(std::string_view position, Row& row) const {
    if (rowIdentity_) {
        std::int64_t id = 0;
        auto r = std::from_chars(position.data(), position.data() + position.size(), id);
        if (position.empty() || r.ec != std::errc() || r.ptr != position.data() + position.size()) return false;
        row.rowid = id;
        row.bytes = blank_;
        return true;
    }
    return fromHex(position, row.bytes) && row.bytes.size() == blank_.size();
}

// Without stored-text conversion the bytes are copied as they are, cut to the shorter size;
// otherwise storedText_ converts them into the program's form.
void SqlCursorBase::deliver(const std::vector<char>& stored, Record& r) const {
    if (storedText_.empty()) std::memcpy(r.bytes().data(), stored.data(), std::min(stored.size(), r.bytes().size()));
    else storedText_.read(stored, r.bytes());
}

// Returns `r` itself, or probe_, which the next call overwrites. Case is folded only for a valid
// key marked kNoCase.
const Record& SqlCursorBase::keyProbe(int key, const Record& r) {
    if (storedText_.empty()) return r;
    const bool noCase = key >= 0 && key < static_cast<int>(decl_.keys.size()) && (decl_.keys[key].attributes & kNoCase);
    storedText_.convert(r.bytes(), probe_.bytes(), noCase);
    return probe_;
}

std::string SqlCursorBase::readAtStatement() const {
    std::string sql = "SELECT ";
    if (dialect_ == SqlDialect::SqlServer) sql += "TOP 1 ";
    return sql + select_ + " FROM " + table_ + " WHERE " + identityCondition();
}

// The identity parameters come from the decoded position, so a bad position fails before any
// statement runs.
int SqlCursorBase::readAt(std::string_view position, Row& row) {
    Row at;
    if (!decodePosition(position, at)) return fail(core::errc::kRecordNotFound, "not a position of this table");
    std::vector<SqlValue> params;
    identityParams(at, params);
    return readOne(readAtStatement(), params, row);
}

// Makes the reread row current without touching the walk.
int SqlCursorBase::reget(std::string_view position, Record& r) {
    Row row;
    if (const int rc = readAt(position, row); rc != 0) return rc;
    deliver(row.bytes, r);
    current_ = std::move(row);
    hasCurrent_ = true;
    return 0;
}

// Takes a row's bytes handed over with its position, with no statement. Bytes past the record size
// are dropped. A shorter copy leaves the rest as decoded from the position, which is blank for
// rowid positions. `stored` keeps the length handed over.
int SqlCursorBase::adoptRecord(std::string_view position, std::string_view bytes, Record& r) {
    Row row;
    if (!decodePosition(position, row)) return fail(core::errc::kRecordNotFound, "not a position of this table");
    std::copy_n(bytes.data(), std::min(bytes.size(), row.bytes.size()), row.bytes.data());
    row.stored = bytes.size();
    deliver(row.bytes, r);
    current_ = std::move(row);
    hasCurrent_ = true;
    return 0;
}

// The row at `position` is read first, so a bad position leaves the walk as it was. The walk then
// restarts on `key` with that row included, through AtRow.
int SqlCursorBase::resetTo(int key, std::string_view position, Record& r) {
    if (key < -1 || key >= static_cast<int>(keys_.size())) return fail(core::errc::kNotSupported, "no such key");
    Record probe(&decl_.layout);
    std::memcpy(probe.bytes().data(), r.bytes().data(), r.bytes().size());
    Row row;
    if (const int rc = readAt(position, row); rc != 0) return rc;
    set(key, SetFrom::Start, probe);
    start_ = std::move(row);
    atRow_ = true;
    return 0;
}

// ---- Writing ---------------------------------------------------------------------------------

std::string SqlCursorBase::duplicateStatement(int k, bool other) const {
    // Asks whether any row holds the key's values. With `other`, rows with the given identity are
    // left out, so a row being rewritten does not match itself. With rowids, for example: "WHERE a
    // = ? AND rowid <> ?".
    std::string where = keys_[k].present;
    for (const std::string& t : keys_[k].terms) where += (where.empty() ? "" : " AND ") + t + " = ?";
    if (other) where += rowIdentity_ ? " AND rowid <> ?" : " AND NOT (" + identityCondition() + ")";
    std::string sql = "SELECT ";
    if (dialect_ == SqlDialect::SqlServer) sql += "TOP 1 ";
    sql += "1 FROM " + table_ + " WHERE " + where;
    if (dialect_ == SqlDialect::Sqlite) sql += " LIMIT 1";
    return sql;
}

// Lists every statement the cursor can run at the base page size, and builds and caches the walk
// statements as it goes. A key -1 walk has no AtValues form, and only unique keys have duplicate
// checks.
std::vector<std::string> SqlCursorBase::statementForms() {
    std::vector<std::string> out;
    const int keys = static_cast<int>(keys_.size());
    for (int k = 0; k < keys; ++k) out.push_back(fetchStatement(k));
    for (int k = -1; k < keys; ++k)
        for (bool forward : {true, false})
            for (Cond cond : {Cond::None, Cond::After, Cond::AtValues, Cond::AtRow}) {
                if (k < 0 && cond == Cond::AtValues) continue;
                const Query& q = walkQuery(k, forward, cond, pageSize_);
                out.push_back(q.sql);
                if (!q.rest.empty()) out.push_back(q.rest);
            }
    out.push_back(countStatement());
    out.push_back(readAtStatement());
    for (int k = 0; k < keys; ++k)
        if (keys_[k].unique)
            for (bool other : {false, true}) out.push_back(duplicateStatement(k, other));
    for (const std::string* s : {&insertSql_, &updateSql_, &deleteSql_})
        if (!s->empty()) out.push_back(*s);
    return out;
}

// Returns the first unique key whose values another row already holds, or -1. A statement that
// fails counts as no match.
int SqlCursorBase::duplicateKey(const Record& r, const Row* self) {
    for (int k = 0; k < static_cast<int>(keys_.size()); ++k) {
        if (!keys_[k].unique) continue;
        if ((decl_.keys[k].attributes & kOptional) && keyValueAbsent(decl_, k, r)) continue;
        std::vector<SqlValue> params;
        keyParams(k, r, params);
        if (self) identityParams(*self, params);
        bool found = false;
        if (run(duplicateStatement(k, self != nullptr), params, [&](RowSource&) {
                found = true;
                return false;
            }) == 0 && found)
            return k;
    }
    return -1;
}

// params starts from the vector kept by the last add, so its capacity is reused. On a unique
// violation, the failed insert's status text is kept while duplicateKey() runs more statements,
// and the clashing key goes into status_.key.
int SqlCursorBase::add(Record& r) {
    if (insertSql_.empty()) return fail(core::errc::kNotSupported, "this table takes no rows");
    const Record* row = &r;
    if (!storedText_.empty()) {
        storedText_.convert(r.bytes(), written_.bytes());
        row = &written_;
    }
    std::vector<SqlValue> params = std::move(spareValues_);
    rowParams(*row, params);
    const int rc = run(insertSql_, params, nullptr);
    if (rc != 0) {
        spareValues_ = std::move(params);
        if (rc != kUniqueViolation) return rc;
        const std::string text = status_.text;
        status_.key = duplicateKey(*row, nullptr);
        status_.text = text;
        return core::errc::kDuplicateKey;
    }
    // current_ gets no bytes yet: the values bound for the insert stay in addedValues_ until
    // settleCurrent() turns them into stored bytes. Rowid rows take their position from
    // lastRowId(), so they can wait.
    current_.rowid = rowIdentity_ ? lastRowId() : 0;
    current_.stored = kWhole;  // a record is written whole
    current_.bytes.clear();
    current_.added = true;
    // The previous addedValues_ vector becomes the spare one for the next add.
    spareValues_ = std::exchange(addedValues_, std::move(params));
    hasCurrent_ = true;
    // A row told apart by its values has its position in its bytes.
    if (!rowIdentity_) settleCurrent();
    return 0;
}

// Acts only on a row just added and not yet settled; it is a no-op otherwise.
void SqlCursorBase::settleCurrent() {
    if (current_.added) storedForm(std::move(addedValues_), current_);
}

namespace {

// The values of a row as they were bound, read back as a statement's result would be.
class BoundRow : public RowSource {
public:
    // Holds a reference: the bound values must outlive the source, and the texts and bytes it
    // hands out point into them.
    explicit BoundRow(const std::vector<SqlValue>& values) : values_(values) {}
    int columns() override { return static_cast<int>(values_.size()); }
    SqlValue column(int i) override {
        return i >= 0 && i < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(i)] : SqlValue{};
    }
    // Texts, numbers and bytes are read where they are bound, as a statement's row is read in place.
    Plain plainColumn(int i, std::string_view& text, std::int64_t& integer) override {
        if (i < 0 || i >= static_cast<int>(values_.size())) return Plain::Other;
        const SqlValue& v = values_[static_cast<std::size_t>(i)];
        if (const auto* s = std::get_if<std::string>(&v)) {
            text = *s;
            return Plain::Text;
        }
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            integer = *n;
            return Plain::Integer;
        }
        return Plain::Other;
    }
    bool blobColumn(int i, std::string_view& bytes) override {
        if (i < 0 || i >= static_cast<int>(values_.size())) return false;
        const auto* b = std::get_if<Blob>(&values_[static_cast<std::size_t>(i)]);
        if (!b) return false;
        bytes = b->bytes;
        return true;
    }

private:
    const std::vector<SqlValue>& values_;
};

}  // namespace

// The rowid is appended after the row's values, so the source has one column more than the values
// bound. Afterwards row.added is cleared, so settleCurrent() will not convert the row again.
void SqlCursorBase::storedForm(std::vector<SqlValue> values, Row& row) {
    // What the engine keeps of a record (a text's blanks past its end, the bytes after a
    // CSTRING's terminator, fields without a column) is what a read gives back: the record
    // goes through the values it is stored as, so that a row just written compares equal to
    // itself read again.
    values.emplace_back(row.rowid);
    BoundRow source(values);
    std::memcpy(scratch_.bytes().data(), blank_.data(), blank_.size());
    loadRow(source, scratch_);
    loadedBytes_ = kWhole;
    row.stored = kWhole;  // a record is written whole
    row.bytes.assign(scratch_.bytes().begin(), scratch_.bytes().end());
    row.added = false;
}

// Rereads the current row by its identity and compares its bytes with current_'s. A missing row or
// any difference refuses the write. put() and remove() settle current_ first, so an added row is
// compared in its stored form.
int SqlCursorBase::heldUnchanged() {
    std::vector<SqlValue> params;
    identityParams(current_, params);
    const bool server = dialect_ == SqlDialect::SqlServer;
    if (!beginHoldsWrites() && !server && rowIdentity_) {
        // An engine whose transaction takes no lock before its first write (SQLite through
        // ODBC) gets it from a write that changes nothing.
        const int rc = run("UPDATE " + table_ + " SET rowid = rowid WHERE rowid = ?", params, nullptr);
        if (rc != 0) return rc;
        // A no-op update that changes no row means the row is gone.
        if (lastChanges() == 0) return fail(core::errc::kRecordNotFound, "the row was deleted by another user");
    }
    std::string sql = "SELECT ";
    if (server) sql += "TOP 1 ";
    sql += select_ + " FROM " + table_;
    // The server keeps the row's update lock until the transaction ends.
    if (server) sql += " WITH (UPDLOCK, ROWLOCK)";
    sql += " WHERE " + identityCondition();
    Row stored;
    const int rc = readOne(sql, params, stored);
    if (rc == core::errc::kRecordNotFound) return fail(rc, "the row was deleted by another user");
    if (rc != 0) return rc;
    if (stored.bytes != current_.bytes)
        return fail(core::errc::kRecordChanged, "the row was changed by another user after it was read");
    return 0;
}

// The check and the write run inside one begin and commit; a failed begin returns before anything
// is checked.
int SqlCursorBase::heldWrite(const std::function<int()>& write) {
    if (const int rc = begin(); rc != 0) return rc;
    int rc = heldUnchanged();
    if (rc == 0) rc = write();
    // Nothing of a refused write needs undoing (the check writes nothing, a failed statement
    // neither): the level ends with a commit, which also leaves a caller's transaction whole.
    const CursorStatus kept = status_;
    // When the commit fails, the transaction is rolled back. If the write had succeeded, the
    // caller gets kFileSystemError with the commit's status; otherwise the write's own error and
    // status are kept.
    if (commit() != 0) {
        const CursorStatus failed = status_;
        rollback();
        status_ = rc == 0 ? failed : kept;
        return rc == 0 ? core::errc::kFileSystemError : rc;
    }
    return rc;
}

// Refused when there is no current row or no update statement. With stored text, written_ starts
// from the row as it was read, and only what the program changed is written over it.
int SqlCursorBase::put(Record& r) {
    if (!hasCurrent_) return core::errc::kRecordNotAvailable;
    if (updateSql_.empty()) return fail(core::errc::kNotSupported, "rows of this table cannot be told apart");
    settleCurrent();
    // The row as it was read, with what the program changed: a text it left alone keeps the
    // bytes the file holds.
    const Record* row = &r;
    if (!storedText_.empty()) {
        std::memcpy(written_.bytes().data(), current_.bytes.data(), std::min(current_.bytes.size(), written_.bytes().size()));
        storedText_.write(r.bytes(), written_.bytes());
        row = &written_;
    }
    return heldWrite([&] {
        std::vector<SqlValue> params;
        rowParams(*row, params);
        // The row's own value count, so the identity parameters can be cut off before storedForm()
        // rebuilds current_ from exactly what was written.
        const std::size_t rowValues = params.size();
        identityParams(current_, params);
        const int rc = run(updateSql_, params, nullptr);
        if (rc == kUniqueViolation) {
            const std::string text = status_.text;
            status_.key = duplicateKey(*row, &current_);
            status_.text = text;
            return core::errc::kDuplicateKey;
        }
        if (rc != 0) return rc;
        // Zero changed rows means the row went away between the check and the write.
        if (lastChanges() == 0) return fail(core::errc::kRecordNotFound, "the row was deleted by another user");
        params.resize(rowValues);
        storedForm(std::move(params), current_);
        return 0;
    });
}

// Refused when there is no current row or no delete statement; the check and the delete run
// together through heldWrite().
int SqlCursorBase::remove() {
    if (!hasCurrent_) return core::errc::kRecordNotAvailable;
    if (deleteSql_.empty()) return fail(core::errc::kNotSupported, "rows of this table cannot be told apart");
    settleCurrent();
    const int rc = heldWrite([&] {
        std::vector<SqlValue> params;
        identityParams(current_, params);
        const int rc = run(deleteSql_, params, nullptr);
        if (rc != 0) return rc;
        if (lastChanges() == 0) return fail(core::errc::kRecordNotFound, "the row was deleted by another user");
        return 0;
    });
    // A row changed by another stays the row last read: REGET shows it as it is now.
    if (rc == 0 || rc == core::errc::kRecordNotFound) hasCurrent_ = false;
    return rc;
}

// ---- Pass-through ----------------------------------------------------------------------------

int SqlCursorBase::startStatement(const std::string& statement, const std::vector<std::string>&) {
    // Reads every result row at once, each column as text, into sqlRows_.
    return run(statement, {}, [&](RowSource& src) {
        SqlRow row;
        const int n = src.columns();
        for (int i = 0; i < n; ++i) row.push_back(valueText(src.column(i)));
        sqlRows_.push_back(std::move(row));
        return true;
    });
}

// Gives no stream rows, so step() ends the stream at its first call.
int SqlCursorBase::nextStreamRow(SqlRow&) { return core::errc::kRecordNotAvailable; }

int SqlCursorBase::nextStreamRecord(Record& r) {
    SqlRow row;
    const int rc = nextStreamRow(row);
    if (rc == 0) deliverSqlRow(row, r);
    return rc;
}

// The cleared copy is used only when the record has the same size and the same layout object as
// this table's.
void SqlCursorBase::clearForRow(Record& r) const {
    // A pass-through table's record is wide (dozens of text columns) and a statement fills a
    // few of them: the cleared record is copied in whole rather than cleared field by field.
    if (!blank_.empty() && r.bytes().size() == blank_.size() && &r.layout() == &decl_.layout)
        std::memcpy(r.bytes().data(), blank_.data(), blank_.size());
    else
        r.clear();
}

// Column i goes to result field i; a null column is written as empty text.
void SqlCursorBase::deliverSqlRow(const SqlRow& row, Record& r) {
    clearForRow(r);
    for (std::size_t i = 0; i < row.size(); ++i) setResultText(r, i, row[i] ? std::string_view(*row[i]) : std::string_view());
}

// Ends any running statement and walk before the pass-through statement runs. Text that is not a
// procedure call is translated for the dialect, converted from Windows-1252 to UTF-8 and run. Its
// rows are buffered, and then streaming_ lets step() ask for more.
int SqlCursorBase::setSql(std::string_view statement, Record&) {
    endStatement();
    sqlRows_.clear();
    sqlNext_ = 0;
    streaming_ = false;
    sqlMode_ = true;
    walkSet_ = false;
    page_.clear();
    // The program builds statements in fixed-size buffers: trailing blanks are no part of them.
    const std::string text(core::clip(statement));
    int rc = 0;
    if (dialect_ == SqlDialect::Sqlite) {
        // In SQLite a procedure call runs a registered procedure that fills sqlRows_. An unknown
        // name or a failing procedure turns pass-through mode off and returns the error.
        if (auto call = parseProcedureCall(text)) {
            Procedure proc = findProcedure(call->name);
            if (!proc) {
                sqlMode_ = false;
                return fail(core::errc::kFileSystemError, "procedure " + call->name + " is not known");
            }
            std::string error;
            rc = proc(*this, call->arguments, sqlRows_, error);
            if (rc != 0) {
                endStatement();
                sqlMode_ = false;
                sqlRows_.clear();
                return fail(rc, error);
            }
            // After the rows the procedure gave, those of a statement it left streaming.
            streaming_ = true;
            return 0;
        }
        std::vector<std::string> databases;
        const std::string translated = translateForSqlite(text, &databases, homeDatabase());
        rc = startStatement(core::cp1252ToUtf8(translated), databases);
    } else {
        rc = startStatement(core::cp1252ToUtf8(translateForSqlServer(text)), {});
    }
    // A unique violation from the pass-through statement is reported as a duplicate key.
    if (rc == kUniqueViolation) rc = core::errc::kDuplicateKey;
    if (rc != 0) {
        sqlMode_ = false;
        sqlRows_.clear();
        return rc;
    }
    streaming_ = true;
    return 0;
}

}  // namespace data
