/*
 * Converts between record fields and SQL values, reads and writes date and time text, and works
 * out where a table's SQL data lives. columnFields picks the fields that map to columns, and
 * columnValueInto turns each field into a SqlValue: UTF-8 text, ISO date or time text, a number,
 * or null. setColumnValue and setColumnText go the other way, turning text back into Windows-1252
 * and dates back into their stored numbers. A date-and-time field holds 8 bytes: the date as a
 * little-endian 32-bit number, then the time. readDatabaseSettings and sqlTargetFor read the
 * [Database] section and a role's section of the application ini, and give either a SQLite folder
 * or an ODBC connection string.
 */
#include "platform/data/sql_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"

namespace data {

namespace {

// Reads exactly `n` decimal digits at `pos` as a number, or returns -1 if the text is too short or
// any of them is not a digit.
int digitsAt(std::string_view t, std::size_t pos, std::size_t n) {
    if (pos + n > t.size()) return -1;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return -1;
        v = v * 10 + (t[i] - '0');
    }
    return v;
}

// `v` (0 <= v < 10^width) as `width` decimal digits at `out`. Every row written formats its
// datetimes: the general formatter would cost more than the rest of the row's values together.
void digits(char* out, int v, int width) {
    // Fills from the right and pads with zeros: v=7 with width 2 gives "07".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

constexpr std::size_t kIsoDateSize = 10;  // "yyyy-mm-dd"
constexpr std::size_t kIsoTimeSize = 12;  // "hh:mm:ss.fff"

// "yyyy-mm-dd" at `out`, for a date above 0 (its year is never below zero).
void writeIsoDate(char* out, core::Date d) {
    const core::CivilDate c = core::civilFromDate(d);
    // The remainders keep each part within the range its width can show.
    digits(out, c.year % 10000, 4);
    out[4] = '-';
    digits(out + 5, c.month % 100, 2);
    out[7] = '-';
    digits(out + 8, c.day % 100, 2);
}

// "hh:mm:ss.fff" at `out`.
void writeIsoTime(char* out, core::Time t) {
    // Hundredths since midnight plus one; the column keeps milliseconds.
    const std::int64_t h = t > 0 ? t - 1 : 0;
    // Units are hundredths, so an hour is 360000 and a minute 6000; for example h=4953025 gives
    // 13, 45, 30 and 25 hundredths, written "13:45:30.250".
    digits(out, static_cast<int>(h / 360000 % 100), 2);
    out[2] = ':';
    digits(out + 3, static_cast<int>(h / 6000 % 60), 2);
    out[5] = ':';
    digits(out + 6, static_cast<int>(h / 100 % 60), 2);
    out[8] = '.';
    // Hundredths times ten give milliseconds, so the last digit is always 0.
    digits(out + 9, static_cast<int>(h % 100) * 10, 3);
}

constexpr std::size_t kDateTimeSize = kIsoDateSize + 1 + kIsoTimeSize;

// "yyyy-mm-dd hh:mm:ss.fff" at `out`; a time without a date lies on 1900-01-01.
void writeDateTime(char* out, core::Date date, core::Time time) {
    // Date 0 or below is no date.
    if (date > 0) writeIsoDate(out, date);
    else std::memcpy(out, "1900-01-01", kIsoDateSize);
    out[kIsoDateSize] = ' ';
    writeIsoTime(out + kIsoDateSize + 1, time);
}

// A time "hh:mm[:ss[.fff]]" at `t`; 0 when midnight.
bool parseTime(std::string_view t, core::Time& time) {
    const int hh = digitsAt(t, 0, 2);
    const int mi = digitsAt(t, 3, 2);
    // digitsAt at position 3 succeeds only when the text has at least 5 characters, so t[2] is in
    // range here; hours up to 24 accept "24:00".
    if (hh < 0 || mi < 0 || t[2] != ':' || hh > 24 || mi > 59) return false;
    int ss = 0, hundredths = 0;
    // "hh:mm" alone leaves seconds and hundredths at 0.
    if (t.size() >= 8 && t[5] == ':') {
        ss = digitsAt(t, 6, 2);
        if (ss < 0 || ss > 59) return false;
        if (t.size() > 9 && (t[8] == '.' || t[8] == ',')) {
            // Fractions of a second: the first two digits are hundredths.
            int scale = 10;
            // Only two digits count: ".257" gives 25 hundredths, ".5" gives 50.
            for (std::size_t i = 9; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
                if (scale >= 1) hundredths += (t[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    const std::int64_t h = static_cast<std::int64_t>(hh) * 360000 + mi * 6000 + ss * 100 + hundredths;
    // Midnight stays 0, and any other time gets the plus one that writeIsoTime takes off again:
    // 00:00:00.01 is stored as 2.
    time = h == 0 ? 0 : static_cast<core::Time>(h + 1);
    return true;
}

std::string lowerText(std::string_view s) { return core::lower(s); }

bool plainAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::optional<std::string> dateTimeText(core::Date date, core::Time time) {
    // A field with neither date nor time is SQL NULL rather than a text.
    if (date <= 0 && time <= 0) return std::nullopt;
    char buf[kDateTimeSize];
    writeDateTime(buf, date, time);
    return std::string(buf, sizeof buf);
}

std::string serverDateTimeText(std::string_view text) {
    std::string out(text);
    // Turns "yyyy-mm-dd hh:mm:ss.fff" into "yyyy-mm-ddThh:mm:ss.fff"; other texts pass unchanged.
    if (out.size() > 10 && out[10] == ' ') out[10] = 'T';
    return out;
}

bool parseDateTime(std::string_view text, core::Date& date, core::Time& time) {
    // Reset first, so a text that fails leaves both at 0.
    date = 0;
    time = 0;
    const std::string_view t = core::clip(core::trimLeft(text));
    const int y = digitsAt(t, 0, 4);
    const int m = digitsAt(t, 5, 2);
    const int d = digitsAt(t, 8, 2);
    // The checks short-circuit: reaching t[4] and t[7] means digitsAt at 8 succeeded, so the text
    // has at least 10 characters.
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31 || t[4] != '-' || t[7] != '-') return false;
    // 1900-01-01 is the day writeDateTime gives a time without a date, so it reads back as date 0
    // and the round trip keeps "no date".
    if (!(y == 1900 && m == 1 && d == 1)) date = core::makeDate(m, d, y);
    // Anything past the date must start with a space or 'T' followed by a valid time at position
    // 11.
    if (t.size() > 10) {
        if (t[10] != ' ' && t[10] != 'T') return false;
        if (!parseTime(t.substr(11), time)) return false;
    }
    return true;
}

std::optional<std::string> valueText(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        // Whole values below 10^15 print without a fraction (42.0 gives "42"); others take
        // to_chars' shortest form, as 0.5 gives "0.5".
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(*d));
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    // Text leaves in Windows-1252 and blobs as their raw bytes; null and any other alternative
    // give std::nullopt.
    if (const auto* s = std::get_if<std::string>(&v)) return core::utf8ToCp1252(*s);
    if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
    return std::nullopt;
}

std::vector<int> columnFields(const RecordLayout& layout) {
    std::vector<int> out;
    for (int i = 1; i <= static_cast<int>(layout.fieldCount()); ++i) {
        const FieldDecl& f = layout.field(i);
        // Field numbers start at 1; only fields with a column name count, and Group fields never
        // do.
        if (!f.column.empty() && f.kind != FieldKind::Group) out.push_back(i);
    }
    return out;
}

namespace {

// `text` as the text `out` holds, in its room.
void setText(SqlValue& out, std::string_view text) {
    // Assigning into a string `out` already holds keeps its buffer for the next row.
    if (auto* s = std::get_if<std::string>(&out)) s->assign(text);
    else out.emplace<std::string>(text);
}

}  // namespace

void columnValueInto(const Record& r, int field, SqlValue& out) {
    const FieldDecl& f = r.layout().field(field);
    if (f.datetime) {
        const std::span<const char> b = r.fieldBytes(field);
        core::Date d = 0;
        core::Time t = 0;
        // Bytes 0 to 3 are the date and 4 to 7 the time, both little-endian; a field shorter than
        // 8 bytes leaves both 0 and so reads as null.
        if (b.size() >= 8) {
            for (int i = 3; i >= 0; --i) d = static_cast<core::Date>((static_cast<std::uint32_t>(d) << 8) | static_cast<unsigned char>(b[i]));
            for (int i = 7; i >= 4; --i) t = static_cast<core::Time>((static_cast<std::uint32_t>(t) << 8) | static_cast<unsigned char>(b[i]));
        }
        if (d <= 0 && t <= 0) {
            out = std::monostate{};
            return;
        }
        char buf[kDateTimeSize];
        writeDateTime(buf, d, t);
        setText(out, std::string_view(buf, sizeof buf));
        return;
    }
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::CString:
    // A Group field is read as a String, not as a zero-ended CString.
    case FieldKind::Group: {
        const std::span<const char> b = r.fieldBytes(field);
        const std::string_view t = core::clip(f.kind == FieldKind::CString ? core::readCString(b) : core::readString(b));
        // Plain ASCII reads the same in both code pages.
        if (plainAscii(t)) setText(out, t);
        else out = core::cp1252ToUtf8(t);
        return;
    }
    case FieldKind::Date: {
        const std::int64_t d = r.integer(field);
        if (d <= 0) {
            out = std::monostate{};
            return;
        }
        char buf[kIsoDateSize];
        writeIsoDate(buf, static_cast<core::Date>(d));
        setText(out, std::string_view(buf, sizeof buf));
        return;
    }
    case FieldKind::Time: {
        const std::int64_t t = r.integer(field);
        if (t <= 0) {
            out = std::monostate{};
            return;
        }
        char buf[kIsoTimeSize];
        writeIsoTime(buf, static_cast<core::Time>(t));
        setText(out, std::string_view(buf, sizeof buf));
        return;
    }
    // Decimal fields come out as double, every other kind as a 64-bit integer.
    case FieldKind::Decimal: out = r.real(field); return;
    default: out = r.integer(field); return;
    }
}

SqlValue columnValue(const Record& r, int field) {
    SqlValue v;
    columnValueInto(r, field, v);
    return v;
}

namespace {

void storeDateTime(std::span<char> b, core::Date d, core::Time t) {
    // The time half is written only when the field has room for all 8 bytes.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<std::uint32_t>(d) >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4 && b.size() >= 8; ++i) b[4 + i] = static_cast<char>((static_cast<std::uint32_t>(t) >> (8 * i)) & 0xFF);
}

}  // namespace

void setColumnText(Record& r, int field, std::string_view s) {
    const FieldDecl& f = r.layout().field(field);
    std::span<char> b = r.fieldBytes(field);
    // A field with no bytes takes no value at all.
    if (b.empty()) return;
    core::Date d = 0;
    core::Time t = 0;
    if (f.datetime) {
        // A text that does not parse leaves d and t at 0, which stores the empty moment that reads
        // back as null.
        parseDateTime(s, d, t);
        storeDateTime(b, d, t);
        return;
    }
    if (f.kind == FieldKind::Date) {
        parseDateTime(s, d, t);
        // A Date field keeps only the date number; any time in the text is dropped.
        r.setInteger(field, d);
        return;
    }
    if (f.kind == FieldKind::Time) {
        // "hh:mm:ss" alone, or a whole datetime text.
        if (!parseDateTime(s, d, t)) parseTime(core::trimLeft(s), t);
        r.setInteger(field, t);
        return;
    }
    // Plain ASCII reads the same in both code pages.
    if (plainAscii(s)) r.setText(field, s);
    else r.setText(field, core::utf8ToCp1252(s));
}

void setColumnInteger(Record& r, int field, std::int64_t v) {
    std::span<char> b = r.fieldBytes(field);
    if (b.empty()) return;
    // A date-and-time column holds a text; a number there is no moment.
    if (r.layout().field(field).datetime) {
        // Zero date and zero time make the empty moment, read back as null.
        storeDateTime(b, 0, 0);
        return;
    }
    r.setInteger(field, v);
}

void setColumnValue(Record& r, int field, const SqlValue& v) {
    // Text takes the parsing path, so dates, times and code-page conversion apply only to string
    // values.
    if (const auto* s = std::get_if<std::string>(&v)) {
        setColumnText(r, field, *s);
        return;
    }
    const FieldDecl& f = r.layout().field(field);
    std::span<char> b = r.fieldBytes(field);
    if (b.empty()) return;
    // Any non-text value, null included, clears a date-and-time field.
    if (f.datetime) {
        storeDateTime(b, 0, 0);
        return;
    }
    // Null becomes empty text in text fields and 0 in every other kind.
    if (std::holds_alternative<std::monostate>(v)) {
        if (f.kind == FieldKind::String || f.kind == FieldKind::CString || f.kind == FieldKind::Group)
            r.setText(field, {});
        else
            r.setInteger(field, 0);
        return;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) setColumnInteger(r, field, *i);
    else if (const auto* x = std::get_if<double>(&v)) r.setReal(field, *x);
    else if (const auto* bl = std::get_if<Blob>(&v)) r.setText(field, bl->bytes);
}

// ---- Settings -------------------------------------------------------------------------------

std::filesystem::path sqliteDatabaseFile(const std::filesystem::path& folder, std::string_view name) {
    // Database names are Windows-1252 text; the host file name is UTF-8.
    return folder / (core::cp1252ToUtf8(lowerText(name)) + ".sqlite");
}

// Lower case, as sqliteDatabaseFile also uses for the file name.
std::string schemaName(std::string_view name) { return lowerText(name); }

std::string plainTableName(const TableDecl& decl) {
    std::string_view n = decl.externalName;
    // With no external name the table's label serves as its name.
    if (n.empty()) return decl.label;
    // The last dot outside quotes separates the owner.
    std::size_t cut = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < n.size(); ++i) {
        // Only double quotes hide a dot: owner."a.b" gives a.b, while [a.b] is cut at its dot,
        // since brackets do not count as quotes.
        if (n[i] == '"') quoted = !quoted;
        else if (n[i] == '.' && !quoted) cut = i;
    }
    if (cut != std::string_view::npos) n = n.substr(cut + 1);
    std::string out;
    for (char c : n)
        if (c != '"' && c != '[' && c != ']') out += c;
    return out;
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // An embedded double quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string quoteServerIdentifier(std::string_view name) {
    std::string out = "[";
    for (char c : name) {
        // An embedded ']' is doubled: a]b becomes [a]]b].
        if (c == ']') out += ']';
        out += c;
    }
    out += ']';
    return out;
}

std::string serverTableName(const TableDecl& decl) {
    std::string_view n = decl.externalName;
    std::string owner;
    std::size_t cut = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n[i] == '"') quoted = !quoted;
        else if (n[i] == '.' && !quoted) cut = i;
    }
    // The owner is everything before the last unquoted dot, quote marks removed: dbo.Horas gives
    // owner dbo and [dbo].[Horas].
    if (cut != std::string_view::npos)
        for (char c : n.substr(0, cut))
            if (c != '"' && c != '[' && c != ']') owner += c;
    // Both parts go from Windows-1252 to UTF-8 before bracketing; with no dot the result is the
    // bare bracketed name.
    const std::string name = quoteServerIdentifier(core::cp1252ToUtf8(plainTableName(decl)));
    return owner.empty() ? name : quoteServerIdentifier(core::cp1252ToUtf8(owner)) + "." + name;
}

std::string quoteLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // An embedded single quote is doubled: it's becomes 'it''s'.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

namespace {

const char* roleSection(OwnerRole role) {
    switch (role) {
    case OwnerRole::Personnel: return "Database.Personnel";
    case OwnerRole::Settings: return "Database.Settings";
    case OwnerRole::ClockLog: return "Database.ClockLog";
    case OwnerRole::General: return "Database.General";
    case OwnerRole::None: break;
    }
    // OwnerRole::None has no section, and callers read nullptr as "no role".
    return nullptr;
}

std::filesystem::path hostFolder(const std::string& configured, std::string& error) {
    // An empty path is the failure value; callers test for it and read `error`.
    if (configured.empty()) return {};
    // A path starting with '/' is used as it stands; any other goes through resolvePath.
    if (configured.front() == '/') return std::filesystem::path(configured);
    const core::ResolvedPath p = core::resolvePath(configured);
    if (!p.ok()) {
        error = "Tarvo.INI [Database] Folder=" + configured + ": " + p.error;
        return {};
    }
    return p.path;
}

}  // namespace

bool readDatabaseSettings(const core::Settings& ini, DatabaseSettings& settings, std::string& error) {
    settings = DatabaseSettings{};
    // A missing or empty Driver= means sqlite; the value is compared in lower case.
    const std::string driver = core::lower(core::clip(core::trimLeft(ini.fetch("Database", "Driver", "sqlite"))));
    if (driver == "sqlite" || driver.empty()) settings.backend = SqlBackend::Sqlite;
    else if (driver == "odbc") settings.backend = SqlBackend::Odbc;
    else {
        error = "Tarvo.INI [Database] Driver=" + driver + " is neither sqlite nor odbc";
        return false;
    }
    settings.folder = std::string(core::clip(ini.fetch("Database", "Folder")));
    // The busy timeout defaults to kLockWaitMs when the key is missing.
    settings.busyTimeoutMs = static_cast<int>(ini.fetchNumber("Database", "BusyTimeout", kLockWaitMs));
    settings.odbcDriver = ini.fetch("Database", "OdbcDriver");
    settings.server = ini.fetch("Database", "Server");
    settings.options = ini.fetch("Database", "Options");
    return true;
}

bool sqlTargetFor(const TableDecl& decl, SqlTarget& target, std::string& error) {
    const core::Settings& ini = core::appIni();
    target = SqlTarget{};
    DatabaseSettings database;
    if (!readDatabaseSettings(ini, database, error)) return false;
    target.backend = database.backend;
    target.busyTimeoutMs = database.busyTimeoutMs;

    const char* section = roleSection(decl.owner);
    std::string roleDatabase;
    if (section) roleDatabase = std::string(core::clip(ini.fetch(section, "Database")));
    // The table's own database wins over the one its role's section names.
    target.database = !decl.database.empty() ? decl.database : roleDatabase;
    if (target.database.empty()) {
        error = section ? std::string("Tarvo.INI [") + section + "] Database= names no database for table " + decl.label
                        : "table " + decl.label + " has no owner database";
        return false;
    }

    const std::string& folder = database.folder;
    if (target.backend == SqlBackend::Sqlite) {
        if (folder.empty()) {
            error = "Tarvo.INI [Database] Folder= names no folder for the SQLite databases";
            return false;
        }
        target.folder = hostFolder(folder, error);
        // When hostFolder fails it has already written `error`, and the empty folder makes this
        // false.
        return !target.folder.empty();
    }

    // ODBC: the server and driver from [Database] (a role may name its own), the credentials
    // only from the role's section; nothing is asked of the operator.
    if (!section) {
        // Credentials live only in a role's section, so a table without a role cannot connect by
        // ODBC.
        error = "table " + decl.label + " has no owner role, so Tarvo.INI names no credentials for it";
        return false;
    }
    auto entry = [&](const char* name, const std::string& common) {
        // A key in the role's section overrides the same key in [Database].
        if (ini.has(section, name)) return ini.fetch(section, name);
        return common;
    };
    const std::string odbcDriver = entry("OdbcDriver", database.odbcDriver);
    if (odbcDriver.empty()) {
        error = std::string("Tarvo.INI [Database] OdbcDriver= names no ODBC driver");
        return false;
    }
    // User= and Password= are never taken from [Database].
    if (!ini.has(section, "User") || !ini.has(section, "Password")) {
        error = std::string("Tarvo.INI [") + section + "] needs User= and Password= for table " + decl.label;
        return false;
    }
    std::string dbName = target.database;
    // With Folder= set, DATABASE= gets the SQLite file's path instead of the database name.
    if (!folder.empty()) {
        // File-based ODBC data sources (SQLite) name the database by its file.
        const std::filesystem::path f = hostFolder(folder, error);
        if (f.empty()) return false;
        target.folder = f;
        dbName = sqliteDatabaseFile(f, target.database).string();
    }
    auto attr = [](std::string_view v) {
        // Values with a separator go in braces, as ODBC connection strings allow.
        if (v.find_first_of(";{}=") == std::string_view::npos) return std::string(v);
        std::string out = "{";
        for (char c : v) {
            if (c == '}') out += '}';
            out += c;
        }
        return out + "}";
    };
    std::string cs = "DRIVER=" + attr(odbcDriver) + ";";
    const std::string server = entry("Server", database.server);
    if (!server.empty()) cs += "SERVER=" + attr(server) + ";";
    cs += "DATABASE=" + attr(core::cp1252ToUtf8(dbName)) + ";";
    cs += "UID=" + attr(core::cp1252ToUtf8(ini.fetch(section, "User"))) + ";";
    cs += "PWD=" + attr(core::cp1252ToUtf8(ini.fetch(section, "Password"))) + ";";
    const std::string options = entry("Options", database.options);
    // Options= is added at the end exactly as written.
    if (!options.empty()) cs += options;
    target.connectionString = cs;
    return true;
}

}  // namespace data
