// Values on their way between a record and a database, and the settings that say which
// database a SQL table lives in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/settings.h"
#include "platform/data/table.h"

namespace data {

// Raw bytes, kept apart from text so that drivers bind them as a blob.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

// A parameter or column value: NULL, integer, real, UTF-8 text or bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A result row as the program sees it: Windows-1252 texts, std::nullopt for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

// ---- Datetime columns ------------------------------------------------------------------------
// A datetime column holds "yyyy-mm-dd hh:mm:ss.fff". The date 0 with the time 0 is NULL; a
// time without a date lies on 1900-01-01, the base date of the server's datetime, which reads
// back as date 0. Midnight reads back as time 0.
std::optional<std::string> dateTimeText(core::Date date, core::Time time);
// A datetime text as SQL Server reads it whatever the session's language and date format:
// ISO 8601, "yyyy-mm-ddThh:mm:ss.fff". "yyyy-mm-dd hh:mm:ss" would be read by the session's
// date format (year-day-month in a Spanish session).
std::string serverDateTimeText(std::string_view text);
// Reads "yyyy-mm-dd[ hh:mm[:ss[.fff]]]" (also with 'T' between the parts); false when the
// text is no date.
bool parseDateTime(std::string_view text, core::Date& date, core::Time& time);

// ---- Columns of a record ---------------------------------------------------------------------

// The field's value as its column holds it: texts without trailing blanks and in UTF-8,
// numbers as numbers, a datetime as its text (NULL when empty), DATE as "yyyy-mm-dd" and TIME
// as "hh:mm:ss.fff" (NULL when 0).
SqlValue columnValue(const Record& r, int field);
// The same value stored in `out`; a text goes into the room of the text `out` holds, so that
// values made row after row in one place need no new storage.
void columnValueInto(const Record& r, int field, SqlValue& out);
// Stores a column's value into the field: NULL clears it, texts arrive as UTF-8.
void setColumnValue(Record& r, int field, const SqlValue& v);
// Stores a column's UTF-8 text into the field, as setColumnValue does a text value.
void setColumnText(Record& r, int field, std::string_view text);
// Stores a column's integer into the field, as setColumnValue does an integer value.
void setColumnInteger(Record& r, int field, std::int64_t v);

// A value as pass-through text: Windows-1252, numbers in plain form, NULL as std::nullopt.
std::optional<std::string> valueText(const SqlValue& v);

// The fields that have a column, in field order.
std::vector<int> columnFields(const RecordLayout& layout);

// ---- Where a SQL table lives ----------------------------------------------------------------
//
// The settings file (".\Tarvo.INI", core::appIni()) says it; nothing is compiled in:
//
//   [Database]
//   Driver=sqlite                 sqlite (the default) or odbc
//   Folder=/srv/tarvo/db          SQLite: the folder of the database files, one per database
//                                 ("personal.sqlite"); a Windows path goes through the drive map
//   BusyTimeout=10000             milliseconds a writer waits for another (default kLockWaitMs)
//   OdbcDriver=ODBC Driver 18 for SQL Server    ODBC: the driver's name in odbcinst.ini
//   Server=sqlhost                ODBC: the server
//   Options=Encrypt=no;           ODBC: more connection attributes, appended as written
//
//   [Database.Personnel]  [Database.Settings]  [Database.ClockLog]  [Database.General]
//   Database=Contable             the owner's database when the table names none (the
//                                 general database's name)
//   User=sa                       ODBC: required, with Password, for every owner role used
//   Password=...
//   Server=, OdbcDriver=, Options=   ODBC: a role's own, instead of [Database]'s
//
// With ODBC and a Folder, the data source is file-based (the SQLite ODBC driver): the database
// is named by its file in that folder.

enum class SqlBackend { Sqlite, Odbc };

// How long, in milliseconds, a writer waits for another's lock before it reports the record
// or table as locked: the keyed record files always, the SQL tables unless [Database]
// BusyTimeout says otherwise.
inline constexpr int kLockWaitMs = 10000;

// The [Database] section as the drivers take it, read in one place (readDatabaseSettings).
struct DatabaseSettings {
    SqlBackend backend = SqlBackend::Sqlite;
    std::string folder;                 // Folder= as written: a host path or a Windows path
    int busyTimeoutMs = kLockWaitMs;
    std::string odbcDriver;             // ODBC; a role's section may name its own
    std::string server;
    std::string options;
};

// Reads the [Database] section of `ini`. An unknown Driver= is an error that names the value.
bool readDatabaseSettings(const core::Settings& ini, DatabaseSettings& settings, std::string& error);

struct SqlTarget {
    SqlBackend backend = SqlBackend::Sqlite;
    std::string database;               // the owner's database name ("Personal")
    std::filesystem::path folder;       // SQLite: the folder of the database files
    std::string connectionString;       // ODBC
    int busyTimeoutMs = kLockWaitMs;
};

// Reads the settings file's database sections (core::appIni()) for `decl`. On failure
// returns false with a message that names the missing entry or the wrong value.
bool sqlTargetFor(const TableDecl& decl, SqlTarget& target, std::string& error);

// The SQLite file of database `name` in `folder`: its name in lower case plus ".sqlite",
// so that "Personal" and "personal" are one database.
std::filesystem::path sqliteDatabaseFile(const std::filesystem::path& folder, std::string_view name);

// The schema name under which database `name` is attached ("personal").
std::string schemaName(std::string_view name);

// The table's name without owner and quotes: `dbo."SEDE_RELOJ_EMP"` gives SEDE_RELOJ_EMP,
// an empty external name the label.
std::string plainTableName(const TableDecl& decl);

// SQL identifier quoting: "name" with inner quotes doubled.
std::string quoteIdentifier(std::string_view name);
// SQL Server's identifier quoting: [name] with inner closing brackets doubled. Brackets name an
// object whatever the session's QUOTED_IDENTIFIER setting, which would read "name" as a text.
std::string quoteServerIdentifier(std::string_view name);
// The table as SQL Server statements name it: `dbo."SEDE_RELOJ_EMP"` gives
// [dbo].[SEDE_RELOJ_EMP] (UTF-8), an empty external name the label.
std::string serverTableName(const TableDecl& decl);
// A SQL text literal: 'text' with inner quotes doubled.
std::string quoteLiteral(std::string_view text);

}  // namespace data
