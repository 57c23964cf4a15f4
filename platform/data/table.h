// Tables: a declaration shared by all threads, and each thread's own instance of it.
//
// A declaration (TableDecl) names the table (label "TARJETA", prefix "TAR"), its driver, its
// external name, its owner role for SQL tables, its record layout and its keys. A program
// thread works on its own Table made from the declaration: record buffer, driver state and
// database connection are never shared between threads.
//
// Table operations are the runtime's file statements. Each returns the runtime error code it
// also leaves in the thread's error status (core::errorCode()): 0 for success, 35 record not
// found, 33 record not available (end of a walk), 40 duplicate key (core::threadErrors().keyName
// names the key that refused it), 2 file not found, 5 access denied, 37 file not open, 90 a
// driver's own error (core::threadErrors().fileText holds its text).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/layout.h"

namespace data {

enum class DriverKind { Sql, KeyedFile, Text };

enum KeyAttr : unsigned {
    kDuplicates = 0,
    kPrimary = 1u << 0,   // also unique
    kUnique = 1u << 1,
    kNoCase = 1u << 2,    // text components compare with Windows-1252 case folding
    kOptional = 1u << 3,  // OPT: a record whose key value counts as absent is left out of the key
};

struct KeyDecl {
    std::string label;               // "IX_Reloj_Tarjeta"
    std::vector<int> components;     // field numbers, in order, all ascending
    unsigned attributes = kDuplicates;
    std::string description;         // shown in messages; default "PREFIX:LABEL"
    // For OPT keys: a component value that also counts as absent besides blanks (the payroll
    // card keys, whose empty slots hold "00000").
    std::vector<std::string> absentValues;
    bool unique() const { return attributes & (kPrimary | kUnique); }
};

// Where an SQL table lives: the owner roles of the data dictionary. The connection settings
// of each role come from the settings file, never from the program.
enum class OwnerRole { None, Personnel, Settings, ClockLog, General };

struct TableDecl {
    std::string label;         // "TARJETA"
    DriverKind driver = DriverKind::Sql;
    std::string externalName;  // "dbo.TARJETA", "g:\pers\emplea.dat"; empty: see fileName
    OwnerRole owner = OwnerRole::None;
    std::string database;      // the owner string's database name: "Personal", "personal", ...
    RecordLayout layout;
    std::vector<KeyDecl> keys;
    bool createWhenMissing = false;
    // Text files whose name is a process-wide value taken at open time (the clock file).
    std::function<std::string()> fileName;
    // Auto-numbered key (its single LONG/SHORT component gets max+1), -1 when none.
    int autoNumberKey = -1;

    int findKey(std::string_view name) const;  // "TAR:IX_Reloj" or "IX_Reloj"; -1 unknown
    int addKey(KeyDecl key);
};

enum class OpenMode { ReadWrite, ReadOnly };

class Driver;
class Cursor;

// One thread's instance of a table.
class Table {
public:
    explicit Table(const TableDecl& decl);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDecl& decl() const { return decl_; }
    const std::string& label() const { return decl_.label; }
    Record& record() { return record_; }
    const Record& record() const { return record_; }
    bool isOpen() const;
    // The file name the table was opened with (text and keyed files: the resolved host path).
    std::string openedName() const;

    int open(OpenMode mode = OpenMode::ReadWrite);
    int create();
    void close();

    // GET(file, key): reads the row whose key components equal those in the buffer.
    int fetch(int key);
    // SET(key): positions before the first row whose key is not below the buffer's key
    // components (SET(key, key)); `fromStart` positions before the first row of the key.
    // key = -1: file order (physical order / rowid).
    int set(int key, bool fromStart = false);
    // SET back from the end: positions after the last row (PREVIOUS walks backwards).
    int setEnd(int key);
    int next();        // 33 at the end
    int previous();    // 33 at the start
    int add();         // ADD: inserts the buffer
    int put();         // PUT: rewrites the row last read with the buffer
    int remove();      // DELETE: deletes the row last read
    std::int64_t records();

    // The position of the row last read, to fetch it again (REGET) or to resume a walk there.
    std::string position() const;
    int reget(std::string_view position);
    int resetTo(int key, std::string_view position);

    // Transactions on this table's connection (SQL and keyed files).
    int begin();
    int commit();
    int rollback();

    // SEND(file, option): driver options ("/LOGONSCREEN=FALSE", "QUICKSCAN=ON", "Recover=10").
    std::string send(std::string_view option);

    // Pass-through SQL (SQL tables): runs `statement` as written for SQL Server; each result
    // row then arrives by next() in the record's fields in select-list order, as text, NULL
    // as empty text. A failing statement returns 90 with the driver's text.
    int setSql(std::string_view statement);

    // Hooks around writes that reach the driver through this instance, used by file managers
    // for audit stamps: called after any other preparation and before the driver writes.
    std::function<void(Record&)> beforeAdd;
    std::function<void(Record&)> beforePut;

private:
    const TableDecl& decl_;
    Record record_;
    std::unique_ptr<Cursor> cursor_;
};

}  // namespace data
