/*
 * Implements Queue: one buffer row, plus rows held in rows_ or, once a queue whose fields fit a
 * QueueFile passes rowsInMemory_, in that file. Every store goes through fit(), which narrows
 * numbers, rounds decimals, and cuts or pads texts; append() skips fit() where keepsAsIs() shows
 * nothing would change. Each change of the rows ends in rowsChanged(), which checks the invariants
 * and draws a new version; that version also retires row()'s cached copy. When a file call fails,
 * leaveDisk() pulls the rows back into memory and most operations carry on there.
 */
#include "platform/core/queue.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "platform/core/errors.h"
#include "platform/core/invariant.h"
#include "platform/core/numbers.h"
#include "platform/core/queue_file.h"
#include "platform/core/text.h"

namespace core {

namespace {

// The cap applies only to the text form of sort(); the positional form has none.
constexpr std::size_t kMaxSortKeys = 16;

// A number as plain text: integers in decimal, reals in the shortest form that reads back
// the same, without an exponent or trailing zeros.
std::string numberText(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    const double d = std::get<double>(v);
    // Zero (also -0.0), infinities and NaN all give "0", so no "-0" or "inf" reaches a text.
    if (d == 0 || !std::isfinite(d)) return "0";
    char buffer[400];
    // Fixed notation of the shortest form that reads back the same: 1e20 gives
    // "100000000000000000000", 0.1 stays "0.1"; the 400 bytes cover both the 309 integer digits of
    // the largest double and the 326 characters of the smallest.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buffer, end);
}

std::int64_t asInteger(const Value& v) { return integerOf(v, NumberRule::Whole); }

double asReal(const Value& v) { return realOf(v, NumberRule::Whole); }

std::string asText(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return numberText(v);
}

// Orders two values: texts as Windows-1252 text ignoring trailing blanks, numbers by value
// (a NaN before every number, so that the order stays a strict weak one).
int compareValues(const Value& a, const Value& b) {
    const auto* ta = std::get_if<std::string>(&a);
    const auto* tb = std::get_if<std::string>(&b);
    if (ta && tb) return compareText(*ta, *tb);
    // A text against a number compares both as text, so 10 against "9" sorts first, since "1"
    // comes before "9".
    if (ta || tb) return compareText(asText(a), asText(b));
    const auto* ia = std::get_if<std::int64_t>(&a);
    const auto* ib = std::get_if<std::int64_t>(&b);
    // Two integers compare exactly, without passing through double, which would merge values
    // beyond 2^53.
    if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    const double x = asReal(a);
    const double y = asReal(b);
    // With only x a NaN this gives 0 - 1 = -1, so the NaN sorts first; two NaNs compare equal.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(y) - std::isnan(x);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Whether `v` stored into field `f` stays exactly as it is; the common case of a list's rows,
// which then need no conversion at all.
bool keepsAsIs(const QueueField& f, const Value& v) {
    switch (f.type) {
    case FieldType::Byte:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time: {
        const auto* i = std::get_if<std::int64_t>(&v);
        if (!i) return false;
        // A value survives the round trip through the narrow type only when it is in range: 300 as
        // a Byte would become 44, so it is not kept. Date and Time use Long's 32-bit range.
        if (f.type == FieldType::Byte) return *i == static_cast<std::int64_t>(static_cast<std::uint8_t>(*i));
        if (f.type == FieldType::Short) return *i == static_cast<std::int64_t>(static_cast<std::int16_t>(*i));
        return *i == static_cast<std::int64_t>(static_cast<std::int32_t>(*i));
    }
    case FieldType::Real:
        return std::holds_alternative<double>(v);
    case FieldType::Decimal:
        return false;  // whether rounding to its places changes it is for the store to see
    case FieldType::String: {
        const auto* s = std::get_if<std::string>(&v);
        // A sized STRING keeps its text only at exactly its size; a sized CSTRING needs room for
        // its terminator, so at most size-1 bytes and no NUL inside.
        return s && (f.size <= 0 || s->size() == static_cast<std::size_t>(f.size));
    }
    case FieldType::CString: {
        const auto* s = std::get_if<std::string>(&v);
        return s && s->find('\0') == std::string::npos &&
               (f.size <= 0 || s->size() < static_cast<std::size_t>(f.size));
    }
    }
    return false;
}

Value defaultValue(const QueueField& f) {
    switch (f.type) {
    case FieldType::String:
        // A sized STRING starts as that many blanks, the same text fit() pads an empty one to.
        return f.size > 0 ? padTo({}, static_cast<std::size_t>(f.size)) : std::string();
    case FieldType::CString:
        return std::string();
    case FieldType::Real:
    case FieldType::Decimal:
        return 0.0;
    default:
        return std::int64_t{0};
    }
}

}  // namespace

// The budget of values is divided by the field count: 8 fields give 4096 rows; the max with 1
// avoids dividing by zero. clearBuffer() runs before rowsChanged(), whose invariant wants one
// buffer value per field.
Queue::Queue(std::vector<QueueField> fields)
    : fields_(std::move(fields)),
      rowsInMemory_(kValuesInMemory / std::max<std::size_t>(1, fields_.size())),
      mayMove_(QueueFile::fits(fields_)) {
    clearBuffer();
    rowsChanged();
}

Queue::Queue(const Queue& other)
    : fields_(other.fields_),
      buffer_(other.buffer_),
      rows_(other.rows_),
      rowsInMemory_(other.rowsInMemory_),
      mayMove_(other.mayMove_),
      pointer_(other.pointer_),
      rowsVersion_(other.rowsVersion_) {
    // A copy with a file gets its own clone, so the two queues never share one file.
    if (other.file_) {
        file_ = other.file_->clone();
        // No second file to be had: the copy keeps its rows in memory.
        if (!file_ && !other.file_->readAll(rows_)) setError(errc::kFileSystemError, "queue file unreadable");
    }
}

Queue& Queue::operator=(const Queue& other) {
    // The copy is built first and then moved in, so a copy that throws leaves this queue as it
    // was.
    if (this != &other) *this = Queue(other);
    return *this;
}

Queue::Queue(Queue&& other) noexcept = default;
Queue& Queue::operator=(Queue&& other) noexcept = default;
Queue::~Queue() = default;

std::size_t Queue::records() const { return file_ ? file_->size() : rows_.size(); }

void Queue::keepShort() {
    // Moves the rows only once: it returns when they are already on disk, when the fields cannot
    // go to a file, after an earlier failure, or while the rows are within the bound.
    if (file_ || !mayMove_ || rows_.size() <= rowsInMemory_) return;
    std::unique_ptr<QueueFile> file = QueueFile::open(fields_);
    bool written = file != nullptr;
    // Every row is written before any is dropped, so a failure halfway leaves rows_ whole and the
    // partial file is simply discarded.
    for (std::size_t i = 0; written && i < rows_.size(); ++i) written = file->append(rows_[i]);
    if (!written) {
        // No file, or no room in it: the rows stay in memory, and no further row tries again.
        mayMove_ = false;
        return;
    }
    file_ = std::move(file);
    rows_.clear();
    rows_.shrink_to_fit();
}

void Queue::leaveDisk(bool refused) {
    std::vector<std::vector<Value>> rows;
    // A failed read still drops the file; the error status is the only trace of it.
    if (!file_->readAll(rows)) setError(errc::kFileSystemError, "queue file unreadable");
    file_.reset();
    rows_ = std::move(rows);
    // A disk that refused the rows once is not asked again.
    if (refused) mayMove_ = false;
}

void Queue::rowsChanged() {
    // Every row is added from the buffer or fitted to the fields, and the current row is one
    // of the rows or none: what add(), put() and row() rely on.
    CORE_INVARIANT(buffer_.size() == fields_.size(), "the buffer holds one value for each field");
    CORE_INVARIANT(pointer_ <= records(), "the current row is one of the rows, or none");
    CORE_INVARIANT(!file_ || rows_.empty(), "the rows are in memory or on disk, never both");
    // Drawn from one count for every queue, so that no two states of any queues share one.
    static std::atomic<std::uint64_t> versions{0};
    // The increment comes before the store, so every version is above 0.
    rowsVersion_ = ++versions;
}

int Queue::position(std::string_view name) const {
    // Both names are upper-cased, so "name" finds "NAME"; the first match wins, and 0 means none
    // because positions start at 1.
    const std::string wanted = upper(name);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (upper(fields_[i].name) == wanted) return static_cast<int>(i) + 1;
    }
    return 0;
}

Value Queue::coerce(int position, Value v) const {
    fit(position, v);
    return v;
}

void Queue::fit(int position, Value& v) const {
    // Expects a position of 1..fields_.size(); every caller checks it or derives it from a loop
    // index first.
    const QueueField& f = fields_[static_cast<std::size_t>(position) - 1];
    switch (f.type) {
    case FieldType::Byte:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time: {
        if (auto* held = std::get_if<std::int64_t>(&v)) {
            // Already a whole number: narrowed where it lies.
            if (f.type == FieldType::Byte) *held = toByte(*held);
            else if (f.type == FieldType::Short) *held = toShort(*held);
            else *held = toLong(*held);
            return;
        }
        std::int64_t i;
        if (const auto* d = std::get_if<double>(&v)) {
            i = toLong(*d);  // keeps the low bits of the integer part; narrowed further below
        } else {
            i = asInteger(v);
        }
        if (f.type == FieldType::Byte) v = std::int64_t{toByte(i)};
        else if (f.type == FieldType::Short) v = std::int64_t{toShort(i)};
        else v = std::int64_t{toLong(i)};
        return;
    }
    case FieldType::Real:
        v = asReal(v);
        return;
    case FieldType::Decimal: {
        // A text goes to the Decimal from its digits, not through a double; either way the field
        // ends up holding the rounded double.
        const Decimal d = std::holds_alternative<std::string>(v)
                              ? Decimal::fromText(std::get<std::string>(v), f.places)
                              : Decimal::fromDouble(asReal(v), f.places);
        v = d.toDouble();
        return;
    }
    case FieldType::String: {
        // Cut or blank-padded in place.
        if (!std::holds_alternative<std::string>(v)) v = numberText(v);
        std::string& s = std::get<std::string>(v);
        // resize pads with blanks or cuts: "abc" becomes "abc  " in STRING(5) and "ab" in
        // STRING(2).
        if (f.size > 0) s.resize(static_cast<std::size_t>(f.size), ' ');
        return;
    }
    case FieldType::CString: {
        if (!std::holds_alternative<std::string>(v)) v = numberText(v);
        std::string& s = std::get<std::string>(v);
        // The text ends at its first NUL, and a CSTRING(n) keeps at most n-1 characters: "abcdef"
        // in CSTRING(4) is "abc".
        s.resize(std::min(s.find('\0'), s.size()));
        if (f.size > 0) s.resize(std::min(s.size(), static_cast<std::size_t>(f.size) - 1));
        return;
    }
    }
}

std::vector<std::vector<Value>> Queue::takeRows() {
    // Rows on disk are read back first so every row can be handed over; the file goes whether or
    // not the read succeeded.
    if (file_) leaveDisk(false);
    std::vector<std::vector<Value>> rows = std::move(rows_);
    rows_.clear();
    // No row remains, so the pointer returns to 0, as the invariant in rowsChanged() requires.
    pointer_ = 0;
    rowsChanged();
    return rows;
}

void Queue::set(int position, const Value& v) {
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return;
    buffer_[static_cast<std::size_t>(position) - 1] = coerce(position, v);
}

void Queue::set(int position, Value&& v) {
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return;
    // Moves v into coerce, which fits it in place, so a long text is not copied.
    buffer_[static_cast<std::size_t>(position) - 1] = coerce(position, std::move(v));
}

void Queue::set(std::string_view name, const Value& v) { set(position(name), v); }

Value Queue::value(int position) const {
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return std::int64_t{0};
    return buffer_[static_cast<std::size_t>(position) - 1];
}

const Value& Queue::field(int position) const {
    // A static zero gives out-of-range positions a reference that outlives the call.
    static const Value zero = std::int64_t{0};
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return zero;
    return buffer_[static_cast<std::size_t>(position) - 1];
}

Value Queue::value(std::string_view name) const { return value(position(name)); }

const Value& Queue::rowField(std::size_t row, int position) const {
    static const Value zero = std::int64_t{0};
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return zero;
    const std::vector<Value>* held = this->row(row);
    return held ? (*held)[static_cast<std::size_t>(position) - 1] : zero;
}

const std::vector<Value>* Queue::row(std::size_t row) const {
    if (row < 1 || row > records()) return nullptr;
    if (!file_) return &rows_[row - 1];
    // The cached copy is reused only for the same row at an unchanged version; any change of the
    // rows draws a new version and forces a fresh read.
    if (shownRow_ != row || shownVersion_ != rowsVersion_) {
        // Cleared first, so a failed read leaves no cache that claims a row.
        shownRow_ = 0;
        if (!file_->read(row - 1, shown_)) {
            // The window could not move (a full disk): the rows come back into memory, which
            // changes none of them.
            const_cast<Queue*>(this)->leaveDisk(true);
            return &rows_[row - 1];
        }
        shownRow_ = row;
        shownVersion_ = rowsVersion_;
    }
    return &shown_;
}

std::int64_t Queue::integer(int position) const { return asInteger(value(position)); }

double Queue::real(int position) const { return asReal(value(position)); }

std::string Queue::text(int position) const {
    // Out of range gives empty text, not the "0" that asText would make of value()'s zero.
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return {};
    return asText(value(position));
}

void Queue::clearBuffer() {
    buffer_.clear();
    buffer_.reserve(fields_.size());
    for (const QueueField& f : fields_) buffer_.push_back(defaultValue(f));
}

void Queue::add() {
    // A refused append brings the rows back into memory, and the next line then appends the row
    // there, so it is not lost.
    if (file_ && !file_->append(buffer_)) leaveDisk(true);
    if (!file_) rows_.push_back(buffer_);
    // The new row, being last, becomes the current one.
    pointer_ = records();
    keepShort();
    rowsChanged();
}

void Queue::append(std::vector<Value> row) {
    std::vector<std::pair<std::size_t, Value>> unused;
    append(std::move(row), unused);
}

void Queue::append(std::vector<Value> row, std::vector<std::pair<std::size_t, Value>>& given) {
    const std::size_t n = std::min(row.size(), fields_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (keepsAsIs(fields_[i], row[i])) continue;
        // The given value is saved before fit() changes it in place, and is dropped again when
        // fit() left it equal.
        given.emplace_back(i, row[i]);
        fit(static_cast<int>(i) + 1, row[i]);
        if (row[i] == given.back().second) given.pop_back();  // a decimal already at its places
    }
    // A short row is padded with each missing field's default; a long one is cut.
    row.resize(fields_.size());
    for (std::size_t i = n; i < row.size(); ++i) row[i] = defaultValue(fields_[i]);
    if (file_ && !file_->append(row)) leaveDisk(true);
    if (!file_) rows_.push_back(std::move(row));
    pointer_ = records();
    keepShort();
    rowsChanged();
}

int Queue::add(std::size_t position) {
    // Position 0 is the only failure; any position past the end falls back to appending.
    if (position == 0) return kQueueEntryNotFound;
    if (position > records()) {
        add();
        return 0;
    }
    if (file_ && !file_->insert(position - 1, buffer_)) leaveDisk(true);
    if (!file_) rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position - 1), buffer_);
    // The inserted row becomes current; the rows from that place on move down by one.
    pointer_ = position;
    keepShort();
    rowsChanged();
    return 0;
}

int Queue::get(std::size_t position) {
    if (position == 0 || position > records()) return kQueueEntryNotFound;
    if (file_) {
        // A failed read returns the rows to memory, and the copy then comes from rows_, so get
        // still succeeds.
        if (!file_->read(position - 1, buffer_)) leaveDisk(true);
    }
    if (!file_) buffer_ = rows_[position - 1];
    pointer_ = position;
    // The rows are unchanged, so no new version is drawn.
    return 0;
}

int Queue::put() {
    // The pointer is 0 after remove(), free() or takeRows(), and before any row is read; each of
    // these cases reports not found.
    if (pointer_ == 0 || pointer_ > records()) return kQueueEntryNotFound;
    if (file_ && !file_->write(pointer_ - 1, buffer_)) leaveDisk(true);
    if (!file_) rows_[pointer_ - 1] = buffer_;
    rowsChanged();
    return 0;
}

int Queue::remove() {
    if (pointer_ == 0 || pointer_ > records()) return kQueueEntryNotFound;
    if (file_) file_->erase(pointer_ - 1);
    else rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pointer_ - 1));
    // The row is gone: a further put or remove must not fall on its neighbour.
    pointer_ = 0;
    rowsChanged();
    return 0;
}

int Queue::getByValue(int position, const Value& v) {
    if (position < 1 || static_cast<std::size_t>(position) > fields_.size()) return kQueueEntryNotFound;
    // The sought value is fitted to the field first, so 5.7 looks for 5 in a LONG and "ab" looks
    // for "ab   " in a STRING(5).
    const Value wanted = coerce(position, v);
    const std::size_t column = static_cast<std::size_t>(position) - 1;
    if (file_) {
        Value held;
        // A queue on disk reads only the one column of each row, not the whole row.
        for (std::size_t r = 0; r < file_->size(); ++r) {
            if (!file_->readField(r, column, held)) {
                // After a read failure the search starts over from the first row in memory below,
                // rereading the rows already compared.
                leaveDisk(true);
                break;
            }
            if (compareValues(held, wanted) == 0) return get(r + 1);
        }
        if (file_) return kQueueEntryNotFound;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (compareValues(rows_[r][column], wanted) == 0) return get(r + 1);
    }
    return kQueueEntryNotFound;
}

void Queue::free() {
    file_.reset();
    // Freeing lets a queue try the disk again, clearing a refusal left by an earlier failure; the
    // buffer is kept.
    mayMove_ = QueueFile::fits(fields_);
    shown_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    pointer_ = 0;
    rowsChanged();
}

int Queue::sort(std::string_view keys) {
    std::vector<QueueSortKey> parsed;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = keys.find(',', start);
        // Each comma-separated item is trimmed, may start with '+' or '-', and names a field:
        // "-Name" sorts by Name descending.
        std::string_view item = keys.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        item = clip(trimLeft(item));
        bool descending = false;
        if (!item.empty() && (item.front() == '+' || item.front() == '-')) {
            descending = item.front() == '-';
            item = trimLeft(item.substr(1));
        }
        const int pos = item.empty() ? 0 : position(item);
        // An empty item, as in "a,,b" or after a trailing comma, fails like an unknown name,
        // before anything changes.
        if (pos == 0) return kQueueBadSortKey;
        parsed.push_back({pos, descending});
        // Checked after the push, so 16 keys pass and a 17th fails.
        if (parsed.size() > kMaxSortKeys) return kQueueBadSortKey;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return sort(parsed);
}

int Queue::sort(const std::vector<QueueSortKey>& keys) {
    if (keys.empty()) return kQueueBadSortKey;
    for (const QueueSortKey& k : keys)
        if (k.position < 1 || static_cast<std::size_t>(k.position) > fields_.size()) return kQueueBadSortKey;

    // A queue on disk sorts by its rows' keys alone, read into memory: key i of a row is
    // the row's field keys[i].
    std::vector<std::vector<Value>> keyRows;
    // A failed read clears keyRows and brings the rows back; the loop's file_ test then ends the
    // loop, and the comparator reads rows_ instead.
    if (file_) {
        keyRows.resize(file_->size());
        for (std::size_t r = 0; file_ && r < keyRows.size(); ++r) {
            keyRows[r].resize(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (!file_->readField(r, static_cast<std::size_t>(keys[i].position) - 1, keyRows[r][i])) {
                    leaveDisk(true);
                    keyRows.clear();
                    break;
                }
            }
        }
    }
    std::vector<std::size_t> order(records());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than rows, so a file can be reordered in one pass and the current
    // row can be followed to its new place.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const QueueSortKey& k = keys[i];
            const std::size_t column = static_cast<std::size_t>(k.position) - 1;
            const int c = file_ ? compareValues(keyRows[a][i], keyRows[b][i])
                                : compareValues(rows_[a][column], rows_[b][column]);
            // The first key that differs decides; rows equal on every key compare false, and
            // stable_sort keeps their earlier order.
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    if (file_) {
        std::size_t newPointer = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] + 1 == pointer_) newPointer = i + 1;
        file_->reorder(order);
        pointer_ = newPointer;
        rowsChanged();
        return 0;
    }

    std::vector<std::vector<Value>> sorted;
    sorted.reserve(rows_.size());
    std::size_t newPointer = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The row last read keeps being the current one at its new place.
        if (order[i] + 1 == pointer_) newPointer = i + 1;
        // Rows are moved, not copied, into their new order, and rows_ is then replaced whole.
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    // With no current row (0), no order[i] + 1 matches, so the pointer stays 0.
    pointer_ = newPointer;
    rowsChanged();
    return 0;
}

}  // namespace core
