/*
 * Turns result codes into status texts, finds members by name whatever their letter case, and
 * converts values between the alternatives of Value. convert picks a conversion by kind and routes
 * through textOf, toNumber, toInteger and toBool. toNumber reads a text through parseLiteral, so a
 * text such as "12" or "True" counts as a number. integerArg gives an omitted argument its
 * fallback.
 */
#include "platform/automation/object.h"

#include <charconv>
#include <cmath>

#include "platform/automation/member_text.h"

namespace automation {

std::string codeText(int code) {
    switch (code) {
        case kOk: return {};
        case kTypeMismatch: return "No coinciden los tipos";
        case kUnknownName: return "Nombre desconocido";
        case kMemberFailed: return "Error en el miembro";
        case kBadArgumentCount: return "N\xFAmero de argumentos no v\xE1lido";
        case kBadSyntax: return "Sintaxis no v\xE1lida";
        case kUnknownProgram: return "Programa desconocido";
        case kNoObject: return "No hay objeto";
        case kWrongThread: return "El objeto pertenece a otro hilo";
        case kBadLocale: return "Configuraci\xF3n regional no admitida";
        case kClassNotRegistered: return "Clase no registrada";
        case kServerFailed: return "No se pudo iniciar el servidor";
        case kDisconnected: return "Se perdi\xF3 la conexi\xF3n con el servidor";
        // An unknown code reads as "Error " and the code as a signed decimal number, so codes with
        // the top bit set print negative.
        default: return "Error " + std::to_string(code);
    }
}

Status failure(int code, std::string_view detail) {
    Status s;
    s.code = code;
    s.text = codeText(code);
    // With a detail, failure(kUnknownName, "Foo") gives the code's text, then ": Foo".
    if (!detail.empty()) s.text += ": " + std::string(detail);
    return s;
}

namespace {
// Member names are ASCII.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // spelt as the object spells it, as nearly every caller does
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}
}  // namespace

const Member* findMember(std::span<const Member> table, std::string_view name) {
    for (const Member& m : table)
        if (sameName(m.name, name)) return &m;
    return nullptr;
}

std::string textOf(const Value& v) {
    switch (v.index()) {
        case 1: return std::get<bool>(v) ? "True" : "False";
        case 2: return std::to_string(std::get<std::int64_t>(v));
        case 3: {
            const double d = std::get<double>(v);
            // Whole values below 1e15 print without a decimal point (5.0 gives "5"); the rest take
            // the shortest to_chars form (0.1 gives "0.1").
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
                return std::to_string(static_cast<std::int64_t>(d));
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        case 4: return std::get<std::string>(v);
        // An object reads as a placeholder and a null one as empty; lists and empty values fall
        // through to empty text.
        case 5: return std::get<ObjectPtr>(v) ? "[objeto]" : "";
        default: return {};
    }
}

bool toNumber(const Value& v, double& out) {
    switch (v.index()) {
        // True counts as -1 and False as 0.
        case 1: out = std::get<bool>(v) ? -1 : 0; return true;
        case 2: out = static_cast<double>(std::get<std::int64_t>(v)); return true;
        case 3: out = std::get<double>(v); return true;
        case 4: {
            // A text is read as a literal, so "3.5" gives 3.5 and "True" gives -1; any other text
            // fails.
            Value n = parseLiteral(std::get<std::string>(v));
            if (n.index() == 2) { out = static_cast<double>(std::get<std::int64_t>(n)); return true; }
            if (n.index() == 3) { out = std::get<double>(n); return true; }
            if (n.index() == 1) { out = std::get<bool>(n) ? -1 : 0; return true; }
            return false;
        }
        default: return false;
    }
}

bool toInteger(const Value& v, std::int64_t& out) {
    if (v.index() == 2) {
        out = std::get<std::int64_t>(v);
        return true;
    }
    double d;
    // Magnitudes above 9.2e18 are refused, so the cast stays inside the int64 range.
    if (!toNumber(v, d) || !std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
    out = static_cast<std::int64_t>(std::nearbyint(d));  // rounds half to even, as conversions do
    return true;
}

bool toBool(const Value& v, bool& out) {
    double d;
    if (!toNumber(v, d)) return false;
    // Any nonzero number is true, so both "2" and -1 give true.
    out = d != 0;
    return true;
}

bool convert(const Value& v, ValueKind kind, Value& out) {
    switch (kind) {
        case ValueKind::Any: out = v; return true;
        // The text is stored even for an object, which still reports a mismatch; a list converts
        // to empty text and succeeds.
        case ValueKind::Text: out = textOf(v); return v.index() != 5;
        case ValueKind::Bool: { bool b; if (!toBool(v, b)) return false; out = b; return true; }
        case ValueKind::Integer: { std::int64_t n; if (!toInteger(v, n)) return false; out = n; return true; }
        case ValueKind::Number: { double d; if (!toNumber(v, d)) return false; out = d; return true; }
    }
    return false;
}

bool integerArg(std::span<const Value> args, std::size_t i, std::int64_t fallback, std::int64_t& out) {
    // Past the end or empty both take the fallback: in MoveDown(5,,1), index 1 with fallback 1
    // gives 1.
    if (i >= args.size() || args[i].index() == 0) {
        out = fallback;
        return true;
    }
    return toInteger(args[i], out);
}

}  // namespace automation
