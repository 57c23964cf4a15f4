#include "platform/data/sql_dialect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>

#include "platform/core/text.h"

namespace data {

namespace {

bool identChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0x80;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The extent of a quoted part starting at `i` ('text', "name" or [name]); returns the index
// after it.
std::size_t skipQuoted(std::string_view s, std::size_t i) {
    const char open = s[i];
    const char close = open == '[' ? ']' : open;
    std::size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            // A doubled quote stands for itself.
            if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

std::string unquoteName(std::string_view n) {
    if (n.size() >= 2 && ((n.front() == '"' && n.back() == '"') || (n.front() == '[' && n.back() == ']')))
        return std::string(n.substr(1, n.size() - 2));
    return std::string(n);
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Splits an argument list at the commas outside quotes and parentheses.
std::vector<std::string> splitArguments(std::string_view s) {
    std::vector<std::string> out;
    if (trim(s).empty()) return out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '[') {
            i = skipQuoted(s, i);
            continue;
        }
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == ',' && depth == 0) {
            out.push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    out.push_back(trim(s.substr(start)));
    for (std::string& a : out) {
        if (a.size() >= 2 && a.front() == '\'' && a.back() == '\'') {
            std::string t;
            for (std::size_t i = 1; i + 1 < a.size(); ++i) {
                t += a[i];
                if (a[i] == '\'' && a[i + 1] == '\'') ++i;
            }
            a = t;
        }
    }
    return out;
}

// ---- comparisons of a column with a computed number ----
//
// SQLite gives a comparison between a column and an expression the column's affinity, and an
// index on an arithmetic expression (which has none) then cannot serve it. SQL Server has no
// such rule, and the program's statements join on computed numbers, as in
// "ON (emp_servicio * 1000 + emp_legajo) = srl_legajo". Such a comparison is written twice,
// the second time with the column as "+column": the same values compared without affinity.
// The planner then uses an index on the expression or an index on the column, whichever
// serves the join order, and the result is the same.

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool isKeyword(std::string_view word, std::initializer_list<std::string_view> keywords) {
    for (std::string_view k : keywords)
        if (equalsNoCase(word, k)) return true;
    return false;
}

// The word that ends just before `end` (after skipping blanks back), and where it starts.
std::string_view wordBefore(std::string_view s, std::size_t end, std::size_t* start) {
    std::size_t e = end;
    while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    std::size_t b = e;
    while (b > 0 && identChar(s[b - 1])) --b;
    *start = b;
    return s.substr(b, e - b);
}

// What may stand right before a comparison that is a whole condition: the start, an opening
// parenthesis or one of the words that begin a condition.
bool opensCondition(std::string_view s, std::size_t at) {
    std::size_t e = at;
    while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    if (e == 0 || s[e - 1] == '(') return true;
    std::size_t b = 0;
    const std::string_view w = wordBefore(s, e, &b);
    return (b == 0 || !identChar(s[b - 1])) && isKeyword(w, {"ON", "AND", "OR", "WHERE", "NOT", "WHEN", "HAVING"});
}

// What may stand right after a comparison that is a whole condition: the end, a closing
// parenthesis or a word that is not COLLATE.
bool closesCondition(std::string_view s, std::size_t at) {
    std::size_t b = at;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    if (b == s.size() || s[b] == ')') return true;
    if (!isWordStart(s[b])) return false;
    std::size_t e = b;
    while (e < s.size() && identChar(s[e])) ++e;
    return !equalsNoCase(s.substr(b, e - b), "COLLATE");
}

// A parenthesised arithmetic expression over names and numbers: at least one name and one
// operator, nothing quoted, no function call.
bool isArithmetic(std::string_view inner) {
    bool name = false;
    bool op = false;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '+' || c == '-' || c == '*' || c == '/') op = true;
        else if (c == '(' && i > 0 && identChar(inner[i - 1])) return false;
        else if (isWordStart(c) && (i == 0 || !identChar(inner[i - 1]))) name = true;
        else if (!(identChar(c) || c == '.' || c == '(' || c == ')' || std::isspace(static_cast<unsigned char>(c))))
            return false;
    }
    return name && op;
}

// A plain column name, possibly qualified, starting at `b`; returns its end or npos.
std::size_t columnNameEnd(std::string_view s, std::size_t b) {
    if (b >= s.size() || !isWordStart(s[b])) return std::string_view::npos;
    std::size_t e = b;
    while (e < s.size() && (identChar(s[e]) || (s[e] == '.' && e + 1 < s.size() && isWordStart(s[e + 1])))) ++e;
    if (e < s.size() && s[e] == '(') return std::string_view::npos;
    if (isKeyword(s.substr(b, e - b), {"NULL", "NOT", "SELECT", "CASE", "EXISTS"})) return std::string_view::npos;
    return e;
}

// The parenthesis matching the one at `open` (forwards), or npos; quotes end the search.
std::size_t matchingClose(std::string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == '\'' || s[i] == '"' || s[i] == '[') return std::string_view::npos;
        if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

std::size_t matchingOpen(std::string_view s, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (s[i] == '\'' || s[i] == '"' || s[i] == ']') return std::string_view::npos;
        if (s[i] == ')') ++depth;
        else if (s[i] == '(' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

std::string pairComputedComparisons(std::string_view s) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '[') {
            i = skipQuoted(s, i) - 1;
            continue;
        }
        if (c != '=' || (i > 0 && std::strchr("<>!=", s[i - 1])) || (i + 1 < s.size() && s[i + 1] == '=')) continue;
        std::size_t l = i;
        while (l > copied && std::isspace(static_cast<unsigned char>(s[l - 1]))) --l;
        std::size_t r = i + 1;
        while (r < s.size() && std::isspace(static_cast<unsigned char>(s[r]))) ++r;
        if (l == copied || r == s.size()) continue;
        std::size_t from = 0, to = 0;
        std::string_view expression, column;
        if (s[l - 1] == ')') {
            // (expression) = column
            const std::size_t open = matchingOpen(s, l - 1);
            const std::size_t end = columnNameEnd(s, r);
            if (open == std::string_view::npos || open < copied || end == std::string_view::npos) continue;
            from = open;
            to = end;
            expression = s.substr(open, l - open);
            column = s.substr(r, end - r);
        } else if (s[r] == '(') {
            // column = (expression)
            std::size_t start = 0;
            const std::string_view name = wordBefore(s, l, &start);
            while (start > copied && s[start - 1] == '.' && start >= 2 && identChar(s[start - 2]))
                wordBefore(s, start - 1, &start);
            const std::size_t close = matchingClose(s, r);
            if (name.empty() || start < copied || close == std::string_view::npos ||
                columnNameEnd(s, start) != l)
                continue;
            from = start;
            to = close + 1;
            expression = s.substr(r, to - r);
            column = s.substr(start, l - start);
        } else {
            continue;
        }
        if (!isArithmetic(expression.substr(1, expression.size() - 2)) || !opensCondition(s, from) ||
            !closesCondition(s, to))
            continue;
        out.append(s.substr(copied, from - copied));
        out += '(';
        out.append(s.substr(from, to - from));
        out += " AND ";
        out.append(expression);
        out += " = +";
        out.append(column);
        out += ')';
        copied = to;
        i = to - 1;
    }
    out.append(s.substr(copied));
    return out;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, Procedure> procedures;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string upperKey(std::string_view name) { return core::upper(trim(name)); }

}  // namespace

std::string translateForSqlite(std::string_view s, std::vector<std::string>* databases, std::string_view home) {
    const std::string homeSchema = core::lower(home);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'') {
            const std::size_t j = skipQuoted(s, i);
            out.append(s.substr(i, j - i));
            i = j;
            continue;
        }
        // A name, plain or quoted, possibly the first part of db..table or db.dbo.table.
        std::size_t j = i;
        if (c == '"' || c == '[') j = skipQuoted(s, i);
        else if (identChar(c) && !(out.size() && identChar(out.back())))
            while (j < s.size() && identChar(s[j])) ++j;
        if (j == i) {
            out += c;
            ++i;
            continue;
        }
        const std::string_view name = s.substr(i, j - i);
        // ISNULL( with any blanks before the parenthesis.
        std::size_t k = j;
        while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
        if (c != '"' && c != '[' && equalsNoCase(name, "ISNULL") && k < s.size() && s[k] == '(') {
            out += "IFNULL";
            i = j;
            continue;
        }
        std::size_t skipOwner = 0;
        if (j + 1 < s.size() && s[j] == '.' && s[j + 1] == '.') {
            skipOwner = 2;
        } else if (j < s.size() && s[j] == '.') {
            // db.dbo.table: the owner between two dots is dropped.
            std::size_t m = j + 1;
            std::size_t e = m;
            if (m < s.size() && (s[m] == '"' || s[m] == '[')) e = skipQuoted(s, m);
            else
                while (e < s.size() && identChar(s[e])) ++e;
            if (e > m && e < s.size() && s[e] == '.' && equalsNoCase(unquoteName(s.substr(m, e - m)), "dbo"))
                skipOwner = e + 1 - j;
        }
        // dbo.table: the default owner alone is dropped.
        if (skipOwner == 0 && c != '"' && c != '[' && equalsNoCase(name, "dbo") && j + 1 < s.size() && s[j] == '.' &&
            (identChar(s[j + 1]) || s[j + 1] == '"' || s[j + 1] == '[') && !(out.size() && out.back() == '.')) {
            i = j + 1;
            continue;
        }
        if (skipOwner > 0 && j + skipOwner < s.size() &&
            (identChar(s[j + skipOwner]) || s[j + skipOwner] == '"' || s[j + skipOwner] == '[')) {
            const std::string db = core::lower(unquoteName(name));
            if (!homeSchema.empty() && db == homeSchema) {
                out += "main.";
            } else {
                if (databases && std::find(databases->begin(), databases->end(), db) == databases->end())
                    databases->push_back(db);
                out.append(name);
                out += '.';
            }
            i = j + skipOwner;
            continue;
        }
        out.append(name);
        i = j;
    }
    return pairComputedComparisons(out);
}

std::optional<ProcedureCall> parseProcedureCall(std::string_view statement) {
    std::string s = trim(statement);
    if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = trim(std::string_view(s).substr(1, s.size() - 2));
    // "? = CALL" forms return a value we do not use.
    std::size_t p = 0;
    auto word = [&](std::string_view w) {
        if (s.size() - p < w.size() || !equalsNoCase(std::string_view(s).substr(p, w.size()), w)) return false;
        if (p + w.size() < s.size() && identChar(s[p + w.size()])) return false;
        p += w.size();
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
        return true;
    };
    const bool exec = !word("CALL") && (word("EXEC") || word("EXECUTE"));
    if (!exec && p == 0) return std::nullopt;
    // The procedure's name: [db..]name or [db.owner.]name.
    std::size_t e = p;
    while (e < s.size() && (identChar(s[e]) || s[e] == '.' || s[e] == '"' || s[e] == '[' || s[e] == ']')) ++e;
    const std::string full = s.substr(p, e - p);
    if (full.empty()) return std::nullopt;
    ProcedureCall call;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = full.find('.', start);
        parts.push_back(unquoteName(full.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // db..name and db.owner.name name a database; owner.name only an owner.
    call.name = parts.back();
    if (parts.size() >= 3) call.database = parts.front();
    if (call.name.empty()) return std::nullopt;
    std::string rest = trim(std::string_view(s).substr(e));
    if (!rest.empty() && rest.front() == '(') {
        if (rest.back() != ')') return std::nullopt;
        rest = rest.substr(1, rest.size() - 2);
    } else if (!exec && !rest.empty()) {
        return std::nullopt;
    }
    call.arguments = splitArguments(rest);
    return call;
}

std::string translateForSqlServer(std::string_view statement) {
    const std::string s = trim(statement);
    if (!s.empty() && s.front() == '{') return s;
    if (auto call = parseProcedureCall(s); call && s.size() >= 4 && equalsNoCase(std::string_view(s).substr(0, 4), "CALL"))
        return "{" + s + "}";
    return std::string(statement);
}

void registerProcedure(std::string_view name, Procedure procedure) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.procedures[upperKey(name)] = std::move(procedure);
}

void unregisterProcedure(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.procedures.erase(upperKey(name));
}

Procedure findProcedure(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.procedures.find(upperKey(name));
    return it == r.procedures.end() ? Procedure{} : it->second;
}

}  // namespace data
