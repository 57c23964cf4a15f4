// Tables: a declaration shared by all threads, and each thread's own instance of it.
//
// A declaration (TableDecl) names the table (label "TARJETA", prefix "TAR"), its driver, its
// external name, its owner role for SQL tables, its record layout and its keys. A program
// thread works on its own Table made from the declaration: record buffer, driver state and
// database connection are never shared between threads.
//
// Table operations are the runtime's file statements. Each returns the runtime error code it
// also leaves in the thread's error status (core::errorCode()); the driver's own words, when it
// has any, are in core::threadErrors().fileText. The codes the drivers use:
//
//    0  success
//    2  file not found: the table, keyed file or text file does not exist (create it)
//    3  path not found: its folder is missing, or its drive has no mapping
//    5  access denied: no write access (open read/write, or a write on a read-only open)
//   33  record not available: a walk ran off its end, or PUT/DELETE with no row read
//   35  record not found: no row has the key's values, or the row at a position is gone
//   37  file not open
//   40  creates duplicate key: core::threadErrors().keyName names the key that refused it
//   47  invalid record declaration: the table's columns or the file's record size differ
//       from the declaration
//   52  file already open
//   80  not supported by the driver (a key on a text file, a transaction on a text file)
//   89  record changed: PUT or DELETE found the stored row other than this instance read it
//       (another window, thread or workstation changed it since); nothing was written, and
//       REGET of position() shows the row as it is stored now
//   90  the driver's own error (SQL error, a missing database setting, a failed statement)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/layout.h"
#include "platform/data/ranked_index.h"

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

// An index of an SQL table on a computed value that pass-through statements join on, such as a
// full employee number made of two columns. The runtime's own walks never use it; SQLite gets
// it with the table (SQL Server indexes an expression only through a computed column, which is
// the database administrator's choice).
struct ExpressionIndexDecl {
    std::string label;       // "IX_EMPLEADOS_NUMERO"
    std::string expression;  // "EMP_Servicio * 1000 + EMP_Legajo"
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
    std::vector<ExpressionIndexDecl> expressionIndexes;
    bool createWhenMissing = false;
    // Text files whose name is a process-wide value taken at open time (the clock file).
    std::function<std::string()> fileName;
    // Auto-numbered key (its single LONG/SHORT component gets max+1), -1 when none.
    int autoNumberKey = -1;

    int findKey(std::string_view name) const;  // "TAR:IX_Reloj" or "IX_Reloj"; -1 unknown
    // Adds a key (after the driver and the layout are set); the keys of a SQL table compare
    // their texts without regard to case, as the organisation's server does.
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

    // Opening an open table is error 52. A missing table or file is 2 (3 when its folder or
    // drive is missing): the caller creates it when the declaration allows.
    int open(OpenMode mode = OpenMode::ReadWrite);
    // Creates the table (its keys with it) or the file; one that exists is left as it is.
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
    // PUT: rewrites the row last read with the buffer; DELETE: deletes it. Both go through only
    // while the stored row is still the one this instance read (or wrote): otherwise 89 (35
    // when it is gone) and nothing changes, whatever the driver.
    int put();
    int remove();
    // The number of rows; 0 with the error set when it cannot be counted.
    std::int64_t records();

    // BYTES(file): how many bytes the store holds for the row last read, the record's size
    // unless the stored record is shorter (a damaged or foreign file); 0 before any read.
    std::size_t bytes() const;

    // The position of the row last read, to fetch it again (REGET) or to resume a walk there.
    std::string position() const;
    // Moves with every call that reaches the driver (reads, walks, writes, SQL): a reader that
    // finds it where it left it knows that nobody used this instance in between.
    std::uint64_t serial() const { return serial_; }
    int reget(std::string_view position);
    // REGET without the read: the row at `position` as its stored bytes `record` (handed over
    // by this table's sort index) becomes the buffer and the row last read.
    int adopt(std::string_view position, std::string_view record);
    int resetTo(int key, std::string_view position);

    // Transactions on this table's connection (SQL and keyed files). A commit that fails
    // leaves no transaction open: what the engine kept of it is rolled back.
    int begin();
    int commit();
    int rollback();

    // SEND(file, option): driver options ("/LOGONSCREEN=FALSE", "QUICKSCAN=ON", "Recover=10").
    std::string send(std::string_view option);

    // Pass-through SQL (SQL tables): runs `statement` as written for SQL Server; each result
    // row then arrives by next() in the record's fields in select-list order, as text, NULL
    // as empty text. A failing statement returns 90 with the driver's text.
    int setSql(std::string_view statement);

    // Every row of the open table in file order ranked by `columns`, built by the driver inside
    // its own store without reading the rows into the program; null when the driver cannot or
    // the table is not open.
    std::unique_ptr<RankedIndex> sortIndex(const std::vector<SortColumn>& columns);

    // Hooks around writes that reach the driver through this instance, used by file managers
    // for audit stamps: called after any other preparation and before the driver writes.
    std::function<void(Record&)> beforeAdd;
    std::function<void(Record&)> beforePut;

private:
    // Leaves `rc` and the driver's words in the thread's error status and returns it.
    int finish(int rc);

    const TableDecl& decl_;
    Record record_;
    std::unique_ptr<Cursor> cursor_;
    OpenMode mode_ = OpenMode::ReadWrite;
    std::uint64_t serial_ = 0;
};

}  // namespace data
