/*
 * Keeps a queue's rows as fixed-size records in an unnamed file, with one window of consecutive
 * records in memory. open() turns the fields into columns at fixed offsets within a record, and
 * encode() and decode() convert between a row's values and those bytes. Every read and write goes
 * through record(), which moves the window one block at a time and writes the old block out first
 * when it is dirty. Rows map to slots directly until an insert, erase or reorder calls
 * makeOrdered(). After that, order_ maps each row to its slot, and erased slots wait in free_ for
 * reuse.
 */
#include "platform/core/queue_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/core/invariant.h"
#include "platform/core/nameless_file.h"
#include "platform/core/numbers.h"
#include "platform/core/queue.h"

namespace core {

namespace {

// About this much of the file is in memory at a time: enough for a walk from the first row to
// the last to read the file in large pieces.
constexpr std::size_t kWindowBytes = 64 * 1024;

}  // namespace

// Only text sizes are checked, because every other type gets a fixed column in open(): an int64 or
// a double, whatever its size says.
bool QueueFile::fits(const std::vector<QueueField>& fields) {
    if (fields.empty()) return false;
    for (const QueueField& f : fields)
        if ((f.type == FieldType::String || f.type == FieldType::CString) && f.size <= 0) return false;
    return true;
}

std::unique_ptr<QueueFile> QueueFile::open(const std::vector<QueueField>& fields) {
    if (!fits(fields)) return nullptr;
    std::vector<Column> columns;
    std::size_t size = 0;
    for (const QueueField& f : fields) {
        Column c;
        // Columns are packed back to back with no padding. A String field of size 10, a field that
        // falls to the default case, then a CString of size 5 give offsets 0, 10 and 18 and a
        // 22-byte record.
        c.offset = size;
        switch (f.type) {
        case FieldType::String:
            c.kind = Column::Text;
            c.width = static_cast<std::size_t>(f.size);
            break;
        case FieldType::CString:
            // Holds size - 1 characters and never a NUL: the rest of its room is NULs.
            c.kind = Column::CText;
            c.width = static_cast<std::size_t>(f.size) - 1;
            break;
        case FieldType::Real:
        case FieldType::Decimal:
            c.kind = Column::Real;
            c.width = sizeof(double);
            break;
        default:
            c.kind = Column::Integer;
            c.width = sizeof(std::int64_t);
            break;
        }
        size += c.width;
        columns.push_back(c);
    }
    // This happens only when every field is a CString of size 1, whose width is 0. The constructor
    // divides by the record size, so a zero size cannot go on.
    if (size == 0) return nullptr;
    const int fd = openNamelessFile("queue");
    if (fd < 0) return nullptr;
    return std::unique_ptr<QueueFile>(new QueueFile(fd, std::move(columns), size));
}

// The window holds as many whole records as fit in kWindowBytes, but at least one. A 100-byte
// record gives 655 records in 65,500 bytes; a 100,000-byte record gives one.
QueueFile::QueueFile(int fd, std::vector<Column> columns, std::size_t recordSize)
    : fd_(fd),
      columns_(std::move(columns)),
      recordSize_(recordSize),
      windowRecords_(std::max<std::size_t>(1, kWindowBytes / recordSize)),
      window_(windowRecords_ * recordSize) {}

QueueFile::~QueueFile() { ::close(fd_); }

// The copy's window starts empty, so everything must be on disk first. flush() makes the file hold
// every slot up to written_, and those bytes are copied in 1 MiB pieces at the same offsets. free_
// is copied too, so the row-to-slot list stays valid in the copy.
std::unique_ptr<QueueFile> QueueFile::clone() {
    if (!flush()) return nullptr;
    const int fd = openNamelessFile("queue");
    if (fd < 0) return nullptr;
    std::unique_ptr<QueueFile> copy(new QueueFile(fd, columns_, recordSize_));
    const std::uint64_t bytes = static_cast<std::uint64_t>(written_) * recordSize_;
    std::vector<char> piece(1024 * 1024);
    for (std::uint64_t at = 0; at < bytes; at += piece.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes - at));
        if (!readAt(fd_, piece.data(), n, at) || !writeAt(fd, piece.data(), n, at)) return nullptr;
    }
    copy->slots_ = slots_;
    copy->written_ = written_;
    copy->ordered_ = ordered_;
    copy->order_ = order_;
    copy->free_ = free_;
    return copy;
}

// Writes the whole window back at its first slot's offset, including records that did not change.
// written_ grows when the window reached past the file's end, as after new records were added.
bool QueueFile::flush() {
    if (!dirty_) return true;
    if (!writeAt(fd_, window_.data(), windowCount_ * recordSize_,
                 static_cast<std::uint64_t>(windowFirst_) * recordSize_))
        return false;
    written_ = std::max(written_, windowFirst_ + windowCount_);
    dirty_ = false;
    return true;
}

char* QueueFile::record(std::size_t slot) {
    CORE_INVARIANT(slot <= slots_, "a record is one in use or the next new one");
    // Windows are aligned to blocks of windowRecords_ slots: with 655 records a window, slot 1000
    // lies in the block that starts at slot 655.
    const std::size_t first = slot / windowRecords_ * windowRecords_;
    if (windowCount_ == 0 || first != windowFirst_) {
        // The old block is written out before its room is reused. If that fails, the window stays
        // as it was and the caller gets null.
        if (!flush()) return nullptr;
        // The block's records the file holds; those past them are new ones.
        const std::size_t inFile = written_ > first ? std::min(windowRecords_, written_ - first) : 0;
        if (inFile > 0 &&
            !readAt(fd_, window_.data(), inFile * recordSize_, static_cast<std::uint64_t>(first) * recordSize_)) {
            windowCount_ = 0;
            return nullptr;
        }
        windowFirst_ = first;
        // A block the file holds nothing of still counts one record, zeroed below, so windowCount_
        // 0 keeps meaning that no block is loaded.
        windowCount_ = std::max<std::size_t>(inFile, 1);
        if (inFile == 0) std::memset(window_.data(), 0, recordSize_);
    }
    const std::size_t index = slot - windowFirst_;
    // A slot past the loaded records is a new one: the records up to it are zeroed and counted.
    // With 45 records of block 655 in the file, slot 700 gives index 45, and the window grows to
    // 46.
    if (index >= windowCount_) {
        std::memset(window_.data() + windowCount_ * recordSize_, 0, (index + 1 - windowCount_) * recordSize_);
        windowCount_ = index + 1;
    }
    return window_.data() + index * recordSize_;
}

void QueueFile::encode(const std::vector<Value>& values, char* to) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        char* at = to + c.offset;
        const Value& v = values[i];
        switch (c.kind) {
        case Column::Integer: {
            const auto* held = std::get_if<std::int64_t>(&v);
            const std::int64_t n = held ? *held : integerOf(v, NumberRule::Whole);
            std::memcpy(at, &n, sizeof n);
            break;
        }
        case Column::Real: {
            const auto* held = std::get_if<double>(&v);
            const double d = held ? *held : realOf(v, NumberRule::Whole);
            std::memcpy(at, &d, sizeof d);
            break;
        }
        case Column::Text:
        case Column::CText: {
            // The queue fits every text to its field first: a STRING fills its room, a
            // CSTRING has no NUL and leaves the rest of its room to NULs.
            const auto* text = std::get_if<std::string>(&v);
            // Text longer than the column is cut to its width, and a value that is not a string is
            // written as all padding. With width 5, "ab" becomes "ab" plus three spaces in a Text
            // column and "ab" plus three NULs in a CText one.
            const std::size_t n = text ? std::min(text->size(), c.width) : 0;
            if (n > 0) std::memcpy(at, text->data(), n);
            std::memset(at + n, c.kind == Column::Text ? ' ' : '\0', c.width - n);
            break;
        }
        }
    }
}

Value QueueFile::decodeField(const char* from, std::size_t column) const {
    const Column& c = columns_[column];
    const char* at = from + c.offset;
    switch (c.kind) {
    case Column::Integer: {
        std::int64_t n;
        std::memcpy(&n, at, sizeof n);
        return n;
    }
    case Column::Real: {
        double d;
        std::memcpy(&d, at, sizeof d);
        return d;
    }
    case Column::Text:
        // A Text column comes back at its full width, padding included; a CText one stops at its
        // first NUL or at its width.
        return std::string(at, c.width);
    case Column::CText:
        return std::string(at, ::strnlen(at, c.width));
    }
    return std::int64_t{0};
}

void QueueFile::decode(const char* from, std::vector<Value>& out) const {
    out.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const char* at = from + c.offset;
        // Text is assigned into the value already there, so that reading row after row into
        // the same buffer reuses its strings' room.
        if (c.kind == Column::Text || c.kind == Column::CText) {
            const std::size_t n = c.kind == Column::Text ? c.width : ::strnlen(at, c.width);
            if (auto* s = std::get_if<std::string>(&out[i])) s->assign(at, n);
            else out[i] = std::string(at, n);
        } else {
            out[i] = decodeField(from, i);
        }
    }
}

bool QueueFile::read(std::size_t row, std::vector<Value>& out) {
    const char* at = record(slotOf(row));
    if (!at) return false;
    decode(at, out);
    return true;
}

bool QueueFile::readField(std::size_t row, std::size_t column, Value& out) {
    const char* at = record(slotOf(row));
    if (!at) return false;
    out = decodeField(at, column);
    return true;
}

bool QueueFile::write(std::size_t row, const std::vector<Value>& values) {
    char* at = record(slotOf(row));
    if (!at) return false;
    encode(values, at);
    dirty_ = true;
    return true;
}

// The last slot freed is reused first. free_ and slots_ change only after the record is in the
// window, so a failed store leaves both as they were.
bool QueueFile::store(const std::vector<Value>& values, std::size_t& slot) {
    const bool reuse = !free_.empty();
    slot = reuse ? free_.back() : slots_;
    char* at = record(slot);
    if (!at) return false;
    encode(values, at);
    dirty_ = true;
    if (reuse) free_.pop_back();
    else ++slots_;
    return true;
}

bool QueueFile::append(const std::vector<Value>& values) {
    std::size_t slot = 0;
    if (!store(values, slot)) return false;
    // free_ fills only in erase(), after makeOrdered(), so an unordered queue always stores at
    // slots_, which is also the new row's number.
    if (ordered_) order_.push_back(slot);
    return true;
}

bool QueueFile::insert(std::size_t row, const std::vector<Value>& values) {
    // Adding at or past the end needs no order list, so an unordered queue stays unordered.
    if (row >= size()) return append(values);
    makeOrdered();
    std::size_t slot = 0;
    if (!store(values, slot)) return false;
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(row), slot);
    return true;
}

void QueueFile::erase(std::size_t row) {
    // The record stays in the file; only its slot is listed as free, for store() to overwrite. row
    // must name an existing row.
    makeOrdered();
    free_.push_back(order_[row]);
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
}

void QueueFile::reorder(const std::vector<std::size_t>& order) {
    CORE_INVARIANT(order.size() == size(), "a new order names every row once");
    makeOrdered();
    std::vector<std::size_t> slots(order.size());
    // The list is built in a separate vector because order_ is read while it is made. With order_
    // {4, 2, 7} and order {2, 0, 1}, the rows become slots {7, 4, 2}.
    for (std::size_t i = 0; i < order.size(); ++i) slots[i] = order_[order[i]];
    order_ = std::move(slots);
}

void QueueFile::makeOrdered() {
    if (ordered_) return;
    // This holds only while unordered, when row n is slot n and free_ is empty, so the identity
    // list over every slot is the row order.
    order_.resize(slots_);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    ordered_ = true;
}

bool QueueFile::readAll(std::vector<std::vector<Value>>& rows) {
    rows.clear();
    rows.reserve(size());
    // Where the window cannot be written out it stays where it is: its records are read from
    // it, every other one from the file, which holds them all.
    const bool stuck = !flush();
    std::vector<char> one(recordSize_);
    bool whole = true;
    for (std::size_t row = 0; row < size(); ++row) {
        const std::size_t slot = slotOf(row);
        const char* at = nullptr;
        // When stuck, record() would retry the failing flush on each block change. So the window
        // is read in place and every other slot straight from the file.
        if (stuck) {
            if (slot >= windowFirst_ && slot < windowFirst_ + windowCount_) {
                at = window_.data() + (slot - windowFirst_) * recordSize_;
            } else if (readAt(fd_, one.data(), recordSize_, static_cast<std::uint64_t>(slot) * recordSize_)) {
                at = one.data();
            }
        } else {
            at = record(slot);
        }
        // A row that could not be read still takes its place as a zeroed record: numbers 0, an
        // empty CText and a Text of NULs at its width. The result becomes false.
        if (!at) {
            whole = false;
            std::memset(one.data(), 0, recordSize_);
            at = one.data();
        }
        decode(at, rows.emplace_back());
    }
    return whole;
}

}  // namespace core
