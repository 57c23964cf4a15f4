// What our SQLite databases need besides SQLite itself: the TARVO_NOCASE collation (text
// compared with Windows-1252 case folding; SQLite's own NOCASE folds ASCII only), and the two
// functions over a fixed-length record blob with which a keyed file indexes its keys:
//
//   tarvo_key(data, 'spec')               one key component of the record
//   tarvo_present(data, 'specs', 'absent') 1 when an OPT key's value counts as present
//
// A component spec is "kind:offset:size[:flags]": kind S (STRING), C (CSTRING), B (BYTE),
// H (SHORT), L (LONG, DATE, TIME), D (DECIMAL, flags = places); flag N folds case. Specs of a
// key are joined by ';'; the absent values are hex texts joined by ','.
//
// The same source is built into the program and into a loadable SQLite extension
// (tarvo_sqlite), which another process's SQLite (an ODBC driver) loads to read our schema.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace data::sqlitefn {

constexpr const char* kNoCaseCollation = "TARVO_NOCASE";

// Registers the collation and the functions on `db`, and makes it refuse a double-quoted name
// that names nothing instead of reading it as a text (SQLite's legacy quoting); returns an
// SQLite result code.
int registerAll(sqlite3* db);

// Compares two UTF-8 texts as the collation does.
int compareNoCase(std::string_view a, std::string_view b);

struct Component {
    char kind = 'S';
    std::size_t offset = 0;
    std::size_t size = 0;
    int places = 0;
    bool noCase = false;
};

// Parses one spec; false when it is malformed.
bool parseComponent(std::string_view spec, Component& c);
std::string componentSpec(const Component& c);

// A component's value in a record's bytes: bytes (texts, folded for NOCASE) or a number.
using KeyValue = std::variant<std::int64_t, double, std::string>;
KeyValue componentValue(std::span<const char> record, const Component& c);

// Whether one component's value counts as absent: blank or zero, or one of `absent`.
bool componentAbsent(std::span<const char> record, const Component& c,
                     const std::vector<std::string>& absent);

std::string toHex(std::string_view bytes);

}  // namespace data::sqlitefn
