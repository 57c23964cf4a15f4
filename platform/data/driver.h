// The drivers behind a Table.
//
// A Cursor is one table instance's driver state: its open file or database connection, the
// position of its walk and the row last read. Table checks what is common to every driver
// (open, read-only, write hooks, the thread's error status) and hands the rest to its
// Cursor. Each operation returns a runtime error code (table.h); for a failure the cursor
// leaves the driver's own words in `status()`, and for a duplicate the number of the key that
// refused the row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/ranked_index.h"
#include "platform/data/table.h"

namespace data {

// What a failed operation leaves behind, beyond its code.
struct CursorStatus {
    std::string text;   // the driver's own message (code 90, and any other code with a cause)
    int driverCode = 0; // the driver's own error number, 0 when none
    int key = -1;       // the key that refused a duplicate (code 40), -1 when unknown
    void clear() { text.clear(); driverCode = 0; key = -1; }
};

// How SET positions a walk.
enum class SetFrom {
    Start,   // before the first row of the key (PREVIOUS: after the last)
    Values,  // at the buffer's key values: NEXT reads the first row not below them,
             // PREVIOUS the last row not above them
    End,     // after the last row (NEXT finds nothing)
};

class Cursor {
public:
    explicit Cursor(const TableDecl& decl) : decl_(decl) {}
    virtual ~Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const TableDecl& decl() const { return decl_; }
    const CursorStatus& status() const { return status_; }
    void clearStatus() { status_.clear(); }

    virtual int open(OpenMode mode) = 0;
    virtual int create() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::string openedName() const = 0;

    // Reads into `r`. key -1 is file order.
    virtual int fetch(int key, Record& r) = 0;
    virtual int set(int key, SetFrom from, const Record& r) = 0;
    virtual int next(Record& r) = 0;
    virtual int previous(Record& r) = 0;

    virtual int add(Record& r) = 0;
    virtual int put(Record& r) = 0;
    virtual int remove() = 0;
    virtual std::int64_t records() = 0;

    // How many bytes the store holds for the row last read: the layout's size, or fewer for a
    // record that a damaged or foreign file holds shorter (the rest of the buffer is cleared);
    // 0 when no row has been read.
    virtual std::size_t bytes() const { return decl_.layout.size(); }

    // The row last read or added; empty when there is none.
    virtual std::string position() const = 0;
    virtual int reget(std::string_view position, Record& r) = 0;
    // Makes the row at `position`, whose stored bytes the caller already read from this
    // driver's store, the row last read, as reget() would. A driver that cannot take the
    // bytes as they are reads the row again.
    virtual int adopt(std::string_view position, std::string_view, Record& r) { return reget(position, r); }
    // Positions the walk along `key` at the row at `position`: NEXT and PREVIOUS both read
    // that row first. The buffer `r` is left as it is; 35 when the row is gone.
    virtual int resetTo(int key, std::string_view position, Record& r) = 0;

    virtual int begin() = 0;
    virtual int commit() = 0;
    virtual int rollback() = 0;

    // Driver options; returns the option's value after the call ("" for one it ignores).
    virtual std::string send(std::string_view option) = 0;
    // A driver option as the program sends it ("recover=30"): its name and value in upper
    // case, blanks before the name and after the value dropped.
    struct Option {
        std::string name;
        std::string value;
    };
    static Option parseOption(std::string_view option);
    // Pass-through SQL; 80 for drivers without it.
    virtual int setSql(std::string_view statement, Record& r) = 0;
    // Every row of the file in file order, ranked by `columns`, built inside the driver's own
    // store; null for a driver that cannot (the caller walks the rows itself).
    virtual std::unique_ptr<RankedIndex> sortIndex(const std::vector<SortColumn>&) { return nullptr; }

protected:
    int fail(int code, std::string text = {}, int driverCode = 0) {
        status_.text = std::move(text);
        status_.driverCode = driverCode;
        return code;
    }

    const TableDecl& decl_;
    CursorStatus status_;
};

// The cursor that serves `decl`: the text and keyed-file drivers by the declaration, the
// SQL tables by the database settings (section "Database", entry "Driver": sqlite or odbc).
std::unique_ptr<Cursor> makeCursor(const TableDecl& decl);

// Whether a record's value of key `key` counts as absent (OPT keys): every component blank
// (a text of blanks, a number 0) or one of the key's declared absent values.
bool keyValueAbsent(const TableDecl& decl, int key, const Record& r);

}  // namespace data
