/*
 * Parses member texts: a chain of names joined by dots, each with an optional argument list in
 * parentheses, with an optional "= value" at the end. It also splits argument lists and turns each
 * literal into a Value. Quoted texts write an inner quote twice, and unquote reads them back.
 * quoted and appendQuoted write that same form. parseMemberText keeps each argument list as raw
 * text, and parseArguments later splits it by commas and passes each unquoted piece to
 * parseLiteral.
 */
#include "platform/automation/member_text.h"

#include <array>
#include <cctype>
#include <charconv>

namespace automation {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Names are ASCII letters, digits and underscores: one table look-up for each character.
constexpr auto kNameChars = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return t;
}();
bool isNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }

// Only spaces and tabs count as blanks here, not line breaks.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// From the opening quote at `i`, the position of the quote that ends the text, or npos. Inside
// a quoted text a quote is written twice; a single one ends the text.
std::size_t closingQuote(std::string_view s, std::size_t i) {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != '"') continue;
        if (j + 1 < s.size() && s[j + 1] == '"') {
            ++j;
            continue;
        }
        return j;
    }
    return std::string_view::npos;
}

// The text between the quotes at `open` and `close`, each doubled quote read as one.
std::string unquote(std::string_view s, std::size_t open, std::size_t close) {
    std::string out;
    out.reserve(close - open - 1);
    for (std::size_t j = open + 1; j < close; ++j) {
        out += s[j];
        if (s[j] == '"') ++j;  // the second of a doubled quote
    }
    return out;
}

// From the opening parenthesis at `open`, the matching closing one, skipping quoted texts and
// counting nested parentheses outside them; npos when there is none.
std::size_t matchingParen(std::string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t q = closingQuote(s, i);
            if (q == std::string_view::npos) return q;
            i = q;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i;
        }
    }
    return std::string_view::npos;
}

// Accepts an optional sign, digits with at most one point, and an exponent that must follow a
// digit and have something after its own sign, so "1e" fails. Without a point or exponent the text
// becomes an int64 when it fits, so "42" gives an integer. Otherwise it becomes a double: "1e5"
// gives 100000.0, and a 20-digit number that overflows int64 also falls through to double.
bool parseNumber(std::string_view t, Value& out) {
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    bool digits = false, point = false, exponent = false;
    for (std::size_t j = i; j < t.size(); ++j) {
        const char c = t[j];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
            if (j + 1 < t.size() && (t[j + 1] == '+' || t[j + 1] == '-')) ++j;
            if (j + 1 >= t.size()) return false;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    // from_chars does not accept a leading '+', so reading starts after it. A '-' is read by
    // from_chars itself.
    const char* b = t.data() + (t[0] == '+' ? 1 : 0);
    if (!point && !exponent) {
        std::int64_t n = 0;
        auto r = std::from_chars(b, t.data() + t.size(), n);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
            out = n;
            return true;
        }
    }
    double d = 0;
    auto r = std::from_chars(b, t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = d;
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// The order decides the type. Blank gives empty. A text wholly in quotes is unquoted. True or
// False, in any case, gives a bool. Then comes a number. Anything else stays as the trimmed text,
// quotes included. For "a" b the closing quote is at 2, not at the end, so the result is that text
// as it is.
Value parseLiteral(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::monostate{};
    if (t.size() >= 2 && t.front() == '"' && closingQuote(t, 0) == t.size() - 1) return unquote(t, 0, t.size() - 1);
    if (equalsNoCase(t, "True")) return true;
    if (equalsNoCase(t, "False")) return false;
    Value v;
    if (parseNumber(t, v)) return v;
    return std::string(t);
}

// For Range("A1").Value = 5 it gives the segments Range, with arguments "A1" kept in quotes, and
// Value. It sets assigns, with assigned "5". Blanks are allowed around dots and before "(".
// Positions in errors are 1-based.
bool parseMemberText(std::string_view text, MemberText& out, std::string& error) {
    out.segments.clear();  // keeps its room for the next text
    out.assigns = false;
    out.assigned = {};
    std::size_t i = skipBlanks(text, 0);
    for (;;) {
        const std::size_t start = i;
        while (i < text.size() && isNameChar(text[i])) ++i;
        if (i == start) {
            error = "se esperaba un nombre en la posici\xF3n " + std::to_string(start + 1);
            return false;
        }
        MemberSegment seg;
        seg.name = text.substr(start, i - start);
        i = skipBlanks(text, i);
        if (i < text.size() && text[i] == '(') {
            seg.hasArguments = true;
            const std::size_t close = matchingParen(text, i);
            if (close == std::string_view::npos) {
                error = "falta el par\xE9ntesis de cierre de " + std::string(seg.name);
                return false;
            }
            seg.arguments = text.substr(i + 1, close - i - 1);
            i = skipBlanks(text, close + 1);
        }
        out.segments.push_back(seg);
        if (i >= text.size()) return true;
        if (text[i] == '.') {
            i = skipBlanks(text, i + 1);
            continue;
        }
        if (text[i] == '=') {
            out.assigns = true;
            // Everything after the first "=" is the value, other "=" signs included.
            out.assigned = trim(text.substr(i + 1));
            return true;
        }
        error = "texto inesperado en la posici\xF3n " + std::to_string(i + 1);
        return false;
    }
}

// Quoted arguments stay texts even when they look like numbers, so "5" in quotes gives the text 5.
// An unquoted argument ends at the next comma, and parentheses are not counted. An empty piece
// gives an empty Value, so "1,,2" gives 1, empty, 2, and "1," gives 1 and empty.
bool parseArguments(std::string_view arguments, int /*maxArgs*/, std::vector<Value>& out, std::string& error) {
    out.clear();
    if (trim(arguments).empty()) return true;
    std::size_t i = 0;
    const std::string_view s = arguments;
    for (;;) {
        i = skipBlanks(s, i);
        std::size_t end;
        if (i < s.size() && s[i] == '"') {
            const std::size_t q = closingQuote(s, i);
            if (q == std::string_view::npos) {
                error = "comillas sin cerrar en los argumentos";
                return false;
            }
            out.emplace_back(unquote(s, i, q));
            end = skipBlanks(s, q + 1);
            if (end < s.size() && s[end] != ',') {
                error = "texto inesperado tras un argumento entre comillas";
                return false;
            }
        } else {
            end = s.find(',', i);
            if (end == std::string_view::npos) end = s.size();
            out.push_back(parseLiteral(s.substr(i, end - i)));
        }
        if (end >= s.size()) return true;
        i = end + 1;
    }
}

// Reserves room for the two outer quotes. Each doubled inner quote grows the string beyond that.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

// The inverse of unquote: a"b is written as a""b inside quotes.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
}

}  // namespace automation
