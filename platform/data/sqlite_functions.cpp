#include "platform/data/sqlite_functions.h"

#ifdef TARVO_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/codepage.h"
#include "platform/core/text.h"

namespace data::sqlitefn {

namespace {

// A whole number written in an absent value ("00000"), when it is one.
std::optional<std::int64_t> wholeNumber(std::string_view t) {
    t = core::clip(core::trimLeft(t));
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

int collateNoCase(void*, int na, const void* a, int nb, const void* b) {
    return compareNoCase(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                         std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

std::vector<std::string> splitOn(std::string_view s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

std::string fromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

std::span<const char> argBytes(sqlite3_value* v) {
    const void* p = sqlite3_value_blob(v);
    const int n = sqlite3_value_bytes(v);
    if (!p || n <= 0) return {};
    return {static_cast<const char*>(p), static_cast<std::size_t>(n)};
}

std::string_view argText(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    if (!p || n <= 0) return {};
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)};
}

void setResult(sqlite3_context* ctx, const KeyValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) sqlite3_result_int64(ctx, *i);
    else if (const auto* d = std::get_if<double>(&v)) sqlite3_result_double(ctx, *d);
    else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_result_blob(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

// Key descriptions parsed once, found again by their text. SQLite keeps a function's auxdata
// over the rows of one statement's walk, but not for a function in an index's expression while
// rows are inserted or updated, where every row would parse them again. A file has few keys, so
// the list stays short; it starts again should a thread ever meet more than it holds.
template <class Parsed>
class ParsedKeys {
public:
    // What `first` and `second` describe, parsed by `parse` the first time they are met;
    // nullptr when it cannot be parsed. What it points to lasts until the next call.
    template <class Parse>
    const Parsed* find(std::string_view first, std::string_view second, Parse parse) {
        for (const Entry& e : entries_)
            if (e.first == first && e.second == second) return &e.parsed;
        Parsed parsed;
        if (!parse(first, second, parsed)) return nullptr;
        if (entries_.size() >= kMost) entries_.clear();
        return &entries_.emplace_back(Entry{std::string(first), std::string(second), std::move(parsed)}).parsed;
    }

private:
    struct Entry {
        std::string first, second;
        Parsed parsed;
    };
    static constexpr std::size_t kMost = 64;
    std::vector<Entry> entries_;
};

// tarvo_key(data, component).
void keyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    thread_local ParsedKeys<Component> parsed;
    const Component* c = parsed.find(argText(argv[1]), {}, [](std::string_view text, std::string_view, Component& out) {
        return parseComponent(text, out);
    });
    if (!c) {
        sqlite3_result_error(ctx, "tarvo_key: malformed component", -1);
        return;
    }
    setResult(ctx, componentValue(argBytes(argv[0]), *c));
}

struct PresentSpec {
    std::vector<Component> components;
    std::vector<std::string> absent;
};

bool parsePresent(std::string_view specs, std::string_view absent, PresentSpec& out) {
    for (const std::string& s : splitOn(specs, ';')) {
        Component c;
        if (!parseComponent(s, c)) return false;
        out.components.push_back(c);
    }
    for (const std::string& h : splitOn(absent, ',')) out.absent.push_back(fromHex(h));
    return !out.components.empty();
}

int present(std::span<const char> data, const PresentSpec& p) {
    for (const Component& c : p.components)
        if (!componentAbsent(data, c, p.absent)) return 1;
    return 0;
}

// tarvo_present(data, specs, absent).
void presentFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    thread_local ParsedKeys<PresentSpec> parsed;
    const PresentSpec* p = parsed.find(argText(argv[1]), argText(argv[2]), parsePresent);
    if (!p) {
        sqlite3_result_error(ctx, "tarvo_present: malformed key", -1);
        return;
    }
    sqlite3_result_int(ctx, present(argBytes(argv[0]), *p));
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    // SQLite calls this for every comparison of an index search and a sort, mostly on plain
    // texts (dates, hours, codes): those are compared in one pass, letter by letter without
    // regard to case and the shorter blank-padded, as compareText() does. From the first byte
    // that is no plain letter on, the rest of both texts is compared in Windows-1252; what came
    // before it was equal, and reads the same in UTF-8 and in Windows-1252.
    if (a == b) return 0;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if ((x | y) >= 0x80) {
            a.remove_prefix(std::min(i, a.size()));
            b.remove_prefix(std::min(i, b.size()));
            return core::compareText(core::utf8ToCp1252(a), core::utf8ToCp1252(b), true);
        }
        const unsigned char ux = x >= 'a' && x <= 'z' ? static_cast<unsigned char>(x - 0x20) : x;
        const unsigned char uy = y >= 'a' && y <= 'z' ? static_cast<unsigned char>(y - 0x20) : y;
        if (ux != uy) return ux < uy ? -1 : 1;
    }
    return 0;
}

bool parseComponent(std::string_view spec, Component& c) {
    const std::vector<std::string> parts = splitOn(spec, ':');
    if (parts.size() < 3 || parts[0].size() != 1) return false;
    c = Component{};
    c.kind = parts[0][0];
    auto num = [](const std::string& s, std::size_t& out) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    if (!num(parts[1], c.offset) || !num(parts[2], c.size)) return false;
    if (parts.size() > 3) {
        if (parts[3] == "N") c.noCase = true;
        else {
            std::size_t places = 0;
            if (!num(parts[3], places)) return false;
            c.places = static_cast<int>(places);
        }
    }
    return std::string_view("SCBHLD").find(c.kind) != std::string_view::npos;
}

std::string componentSpec(const Component& c) {
    std::string s(1, c.kind);
    s += ':' + std::to_string(c.offset) + ':' + std::to_string(c.size);
    if (c.kind == 'D') s += ':' + std::to_string(c.places);
    else if (c.noCase && (c.kind == 'S' || c.kind == 'C')) s += ":N";
    return s;
}

KeyValue componentValue(std::span<const char> record, const Component& c) {
    if (c.offset >= record.size()) {
        if (c.kind == 'S' || c.kind == 'C') return std::string(c.size, ' ');
        return std::int64_t{0};
    }
    const std::span<const char> b = record.subspan(c.offset, std::min(c.size, record.size() - c.offset));
    auto le = [&](std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n && i < b.size(); ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])) << (8 * i);
        return v;
    };
    switch (c.kind) {
    case 'B': return static_cast<std::int64_t>(le(1));
    case 'H': return static_cast<std::int64_t>(static_cast<std::int16_t>(le(2)));
    case 'L': return static_cast<std::int64_t>(static_cast<std::int32_t>(le(4)));
    case 'D': {
        if (b.empty()) return 0.0;
        const bool negative = (static_cast<unsigned char>(b[0]) >> 4) != 0;
        double v = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const unsigned char x = static_cast<unsigned char>(b[i]);
            if (i > 0) v = v * 10 + ((x >> 4) > 9 ? 0 : (x >> 4));
            v = v * 10 + ((x & 0x0F) > 9 ? 0 : (x & 0x0F));
        }
        for (int i = 0; i < c.places; ++i) v /= 10;
        return negative ? -v : v;
    }
    default: {
        std::string s(b.data(), b.size());
        if (c.kind == 'C') {
            // A CSTRING compares as its text up to the zero, blank-padded.
            const std::size_t z = s.find('\0');
            if (z != std::string::npos) std::fill(s.begin() + static_cast<std::ptrdiff_t>(z), s.end(), ' ');
        }
        s.resize(c.size, ' ');
        if (c.noCase)
            for (char& ch : s) ch = core::upperChar(ch);
        return s;
    }
    }
}

bool componentAbsent(std::span<const char> record, const Component& c, const std::vector<std::string>& absent) {
    const KeyValue v = componentValue(record, c);
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        if (*i == 0) return true;
        for (const std::string& a : absent)
            if (wholeNumber(a) == *i) return true;
        return false;
    }
    if (const auto* d = std::get_if<double>(&v)) return *d == 0;
    const std::string& s = std::get<std::string>(v);
    if (core::clip(s).empty()) return true;
    for (const std::string& a : absent)
        if (core::compareText(s, a, c.noCase) == 0) return true;
    return false;
}

std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const unsigned char x = static_cast<unsigned char>(ch);
        out += kDigits[x >> 4];
        out += kDigits[x & 0x0F];
    }
    return out;
}

int registerAll(sqlite3* db) {
    // An unknown name in double quotes is an error naming it, never the text of the name: a
    // column missing from a damaged or mismatched database must not read as its own name.
    int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_create_collation(db, kNoCaseCollation, SQLITE_UTF8, nullptr, collateNoCase);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_create_function(db, "tarvo_key", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                 nullptr, keyFunction, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_create_function(db, "tarvo_present", 3,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   presentFunction, nullptr, nullptr);
}

}  // namespace data::sqlitefn
