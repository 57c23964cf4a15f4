// Queues: in-memory tables of rows whose fields are typed and addressed by position.
//
// A queue has one buffer row. `add` appends a copy of the buffer, `get` copies a row into the
// buffer, `put` writes the buffer back over the row last read, `remove` deletes it. Fields are
// numbered from 1 and carry the name their record definition gives them ("SED2:SRL_Sede");
// names are matched without regard to case. A field number past the record reads as 0 (or
// empty text for a text read) and writing it does nothing.
//
// A queue of any length costs about the same memory when every field has a fixed size (no
// text of size 0): past a bound its rows move to a file without a name, of fixed-size records,
// of which only a window is in memory. Reading the rows one after the other reads the file in
// large pieces. Should the disk refuse them later, the rows come back into memory whole (a
// file that can no longer be read back, which only a failing disk does, gives its rows empty
// and sets the thread's error status to kFileSystemError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/value.h"

namespace core {

// A sort key by field position (1-based).
struct QueueSortKey {
    int position = 0;
    bool descending = false;
};

enum class FieldType { Byte, Short, Long, Real, Decimal, String, CString, Date, Time };

struct QueueField {
    std::string name;
    FieldType type = FieldType::Long;
    int size = 0;    // n of a STRING(n) or CSTRING(n) (which holds n-1 characters), digits of a
                     // DECIMAL; a text field of size 0 keeps its text as given
    int places = 0;  // places of a DECIMAL
};
// In the buffer and the rows a field holds: BYTE, SHORT, LONG, DATE and TIME an int64 within
// their range; REAL a double; DECIMAL a double rounded to its places; STRING and CSTRING text.

// Error codes a queue operation reports, the runtime's own.
constexpr int kQueueEntryNotFound = 30;
constexpr int kQueueBadSortKey = 75;

class QueueFile;

class Queue {
public:
    explicit Queue(std::vector<QueueField> fields);
    Queue(const Queue& other);
    Queue& operator=(const Queue& other);
    Queue(Queue&& other) noexcept;
    Queue& operator=(Queue&& other) noexcept;
    ~Queue();

    // The values (rows times fields) a queue keeps in memory before its rows move to a file,
    // where its fields allow it.
    static constexpr std::size_t kValuesInMemory = 32 * 1024;
    // Sets how many rows this queue keeps in memory at most (0 would move its first row); by
    // default as many as make kValuesInMemory values. Takes effect at the next row added.
    void setRowsInMemory(std::size_t rows) { rowsInMemory_ = rows; }
    // Whether the rows are in a file now.
    bool onDisk() const { return file_ != nullptr; }

    const std::vector<QueueField>& fields() const { return fields_; }
    // 1-based position of a field by its name, 0 when the queue has no such field.
    int position(std::string_view name) const;

    // The buffer. Stores follow the field's type: a STRING is cut or blank-padded, a BYTE,
    // SHORT or LONG keeps its low bits, a text stored in a number field is converted.
    void set(int position, const Value& v);
    void set(int position, Value&& v);
    void set(std::string_view name, const Value& v);
    Value value(int position) const;
    // The buffer's field itself, without a copy; valid until the buffer next changes. A field
    // number past the record reads as 0.
    const Value& field(int position) const;
    Value value(std::string_view name) const;
    std::int64_t integer(int position) const;
    double real(int position) const;
    std::string text(int position) const;
    void clearBuffer();

    std::size_t records() const;
    // Field `position` of row `row` (both 1-based) as the row holds it, without reading the row
    // into the buffer; valid until the rows next change, and for a queue on disk until another
    // row is read this way. A row or field past the end reads as 0.
    const Value& rowField(std::size_t row, int position) const;
    // Row `row` (1-based) as it holds it, one value a field; valid as rowField's. Nothing for a
    // row past the end.
    const std::vector<Value>* row(std::size_t row) const;
    // A number that changes whenever the rows change (added, written, removed, freed, sorted);
    // a copy of the queue has its number until either changes. Never 0.
    std::uint64_t rowsVersion() const { return rowsVersion_; }
    // The 1-based position of the row last added, read or written; 0 before any.
    std::size_t pointer() const { return pointer_; }

    // The same, and where a value is stored other than as given (converted, narrowed, cut or
    // padded), the value as given is added to `given` with its field's index (0-based). A
    // caller that lends its rows to the queue takes them back whole with takeRows().
    void append(std::vector<Value> row, std::vector<std::pair<std::size_t, Value>>& given);
    // Hands every row over (moved out), leaving the queue without rows; the buffer stays.
    std::vector<std::vector<Value>> takeRows();

    void add();                         // append the buffer
    // Appends a row given as its fields' values, stored as `set` stores them (missing fields
    // take their empty value, extra ones are dropped); the buffer stays as it was. The row
    // appended becomes the current one.
    void append(std::vector<Value> row);
    // Inserts the buffer at 1-based position (past the end appends); kQueueEntryNotFound and
    // nothing added for position 0.
    int add(std::size_t position);
    int get(std::size_t position);      // 0, or kQueueEntryNotFound
    int put();                          // 0, or kQueueEntryNotFound when no row was read
    // 0, or kQueueEntryNotFound when no row was read. Afterwards no row is current, so that a
    // second put or remove cannot fall on the deleted row's neighbour.
    int remove();
    // Reads the first row whose field equals `v` (converted to the field's type first; texts
    // compared ignoring trailing blanks); 0, or kQueueEntryNotFound, also for a position past
    // the record.
    int getByValue(int position, const Value& v);
    void free();

    // Sorts by a list of keys "+name,-name,name" (at most 16; '+' or no sign ascending, '-'
    // descending). Stable. Numbers sort numerically; texts in Windows-1252 order, ignoring
    // trailing blanks. An unknown name, an empty key or too many keys returns kQueueBadSortKey
    // and leaves the queue unchanged. The row last read stays the current row at its new place.
    int sort(std::string_view keys);
    // Sorts by field positions, with no limit on the number of keys; the same order and
    // stability. A position outside the record, or no key at all, returns kQueueBadSortKey and
    // leaves the queue unchanged. A queue on disk holds the keys of its rows in memory while
    // it sorts.
    int sort(const std::vector<QueueSortKey>& keys);

private:
    Value coerce(int position, Value v) const;
    void fit(int position, Value& v) const;  // coerce in place
    // After a row was added: moves the rows to a file once they pass the bound.
    void keepShort();
    // Takes the rows back from the file into memory: when the disk refused a write (`refused`:
    // the rows then stay in memory), or when they are handed over.
    void leaveDisk(bool refused);

    std::vector<QueueField> fields_;
    std::vector<Value> buffer_;
    std::vector<std::vector<Value>> rows_;  // while in memory
    std::unique_ptr<QueueFile> file_;       // while on disk (then rows_ is empty)
    std::size_t rowsInMemory_;
    bool mayMove_;                          // the fields fit a file, and none failed to open
    // The row last read by row() or rowField() of a queue on disk.
    mutable std::vector<Value> shown_;
    mutable std::size_t shownRow_ = 0;
    mutable std::uint64_t shownVersion_ = 0;
    std::size_t pointer_ = 0;
    std::uint64_t rowsVersion_ = 0;
    void rowsChanged();
};

}  // namespace core
