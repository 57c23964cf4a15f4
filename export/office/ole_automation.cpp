/*
 * Emulates an OLE automation layer over the program's own automation objects. Integer handles
 * stand for objects and for variant arrays in one shared table guarded by a mutex. VARIANTs are
 * converted to and from automation values and program values, with text carried as Windows-1252
 * bytes on one side and UTF-16 units on the other. Every call goes through
 * OleAutomation::CallMember: it resolves the handle, finds the member by name, converts the
 * arguments, invokes, and turns the result into a VARIANT whose handles the caller owns. A lost
 * connection is remembered so later calls fail at once, and CallHook observers see each member
 * name before it is invoked.
 */
#include "export/office/ole_automation.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <strings.h>

#include "platform/automation/office.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"

namespace listexport {
namespace {

// Added when reading VT_DATE and subtracted when writing one: OLE date 1.5 is program day 36162.5.
constexpr double kOleDateOffset = 36161;  // runtime day 36161 is OLE date 0 (30 December 1899)

// ---- Handles ---------------------------------------------------------------------------------

struct ObjectEntry {
    automation::ObjectPtr object;
    // Counts the holders of a handle; at zero the entry leaves the table.
    int references = 0;
};

struct SafeArray {
    std::uint16_t vt = VT_VARIANT;
    // Items are addressed as index minus lowerBound.
    std::int32_t lowerBound = 0;
    std::vector<Variant> items;
};

// Handles of objects and arrays share one numbering, so that one can never pass for the other.
struct HandleTables {
    std::mutex mutex;
    std::int32_t next = 0;
    std::map<std::int32_t, ObjectEntry> objects;
    std::map<std::int32_t, SafeArray> arrays;

    // Handles run from 1 to INT32_MAX and then wrap to 1, so 0 is never given; callers read 0 as
    // no object or array. Numbers still in use in either map are skipped.
    std::int32_t newHandle() {
        do {
            next = next == INT32_MAX ? 1 : next + 1;
        } while (objects.count(next) || arrays.count(next));
        return next;
    }
};

HandleTables& tables() {
    static HandleTables t;
    return t;
}

// ---- Windows-1252 and UTF-16 -----------------------------------------------------------------

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F go through the table; every other byte keeps its value as a UTF-16 unit.
char16_t wideOf(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c); }

// The reverse of wideOf: units below 0x80 or in 0xA0–0xFF keep their value, units found in the
// table get their byte, and anything else becomes '?'.
char ansiOf(char16_t w) {
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) return static_cast<char>(w);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == w) return static_cast<char>(0x80 + i);
    return '?';
}

// ---- Program values --------------------------------------------------------------------------

std::string numberText(double d) {
    // Whole values below 1e15 in magnitude print without a fraction, so 3.0 gives "3". Others take
    // to_chars' shortest form, so 2.5 gives "2.5" and 1e20 gives "1e+20".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<std::int64_t>(d));
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string textOf(const core::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return numberText(*d);
    return std::get<std::string>(v);
}

// Whether the whole text reads as a number: an optional sign, digits with at most one decimal
// point, nothing else.
bool readsAsNumber(std::string_view text, double& out) {
    const auto number = core::readNumber(text, core::NumberRule::Bare);
    // out is left untouched when the text is not a number, so callers preset it.
    if (number) out = *number;
    return number.has_value();
}

double realOf(const core::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // Text that is not a number reads as 0, so "12a" gives 0.
    double d = 0;
    readsAsNumber(std::string(core::clip(std::get<std::string>(v))), d);
    return d;
}

bool truthOf(const core::Value& v) {
    // Text is true when non-empty after clipping, so the text "0" is true while the number 0 is
    // false.
    if (const auto* s = std::get_if<std::string>(&v)) return !core::clip(*s).empty();
    return realOf(v) != 0;
}

std::int32_t truncated(double d) {
    if (!std::isfinite(d)) return 0;
    const double t = std::trunc(d);
    // Values at or past 2^31 wrap modulo 2^32 into the signed range, so 4294967295 gives -1.
    // Values below -2^31 stay at INT32_MIN.
    if (t >= 2147483648.0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::fmod(t, 4294967296.0)));
    if (t < -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

// ---- VARIANTs and automation values ----------------------------------------------------------

automation::Value toValue(const Variant& v);

automation::ValueListPtr arrayValue(std::int32_t handle) {
    std::vector<Variant> items;
    {
        // Items are copied under the lock and converted after it is released, because toValue
        // takes this same non-recursive mutex through HeldObject and arrayValue.
        std::lock_guard lock(tables().mutex);
        auto it = tables().arrays.find(handle);
        // An unknown array handle gives a null list.
        if (it == tables().arrays.end()) return nullptr;
        for (const Variant& item : it->second.items) {
            Variant copy = item;  // the handles inside are read, not taken
            items.push_back(std::move(copy));
        }
    }
    auto list = std::make_shared<automation::ValueList>();
    for (const Variant& item : items) list->items.push_back(toValue(item));
    return list;
}

automation::Value toValue(const Variant& v) {
    OleStrings strings;
    switch (v.vt) {
        case VT_I2:
        // VT_I2 is read through lVal, like VT_I4.
        case VT_I4: return std::int64_t(v.lVal);
        case VT_R4: return double(v.fltVal);
        case VT_R8:
        case VT_DATE: return v.dblVal;
        // Currency is an integer scaled by 10000, so 12345 becomes 1.2345.
        case VT_CY: return double(v.cyVal) / 10000.0;
        case VT_BOOL: return v.lVal != 0;
        case VT_BSTR: {
            // Only the copy is handed to FromBstr to be freed; the VARIANT's own text stays in
            // place.
            std::u16string b = v.bstrVal;
            return strings.FromBstr(b, true);
        }
        // No reference is added to the handle; the object is looked up in the table.
        case VT_DISPATCH: return HeldObject(v.lVal);
        case VT_ARRAY | VT_VARIANT: return arrayValue(v.lVal);
        default: return std::monostate{};  // empty, null, an omitted argument
    }
}

// A result: the caller owns the handles it receives.
Variant fromValue(const automation::Value& value) {
    Variant v;
    // The alternatives are chosen by position: 1 bool, 2 integer, 3 real, 4 text, 5 object, 6
    // list. Any other alternative leaves the default Variant.
    switch (value.index()) {
        case 1:
            v.vt = VT_BOOL;
            v.lVal = std::get<bool>(value) ? VARIANT_TRUE : 0;
            break;
        case 2: {
            const std::int64_t n = std::get<std::int64_t>(value);
            // Integers outside 32 bits become reals, so 3000000000 is sent as VT_R8.
            if (n >= INT32_MIN && n <= INT32_MAX) {
                v.vt = VT_I4;
                v.lVal = static_cast<std::int32_t>(n);
            } else {
                v.vt = VT_R8;
                v.dblVal = static_cast<double>(n);
            }
            break;
        }
        case 3:
            v.vt = VT_R8;
            v.dblVal = std::get<double>(value);
            break;
        case 4:
            v.vt = VT_BSTR;
            OleStrings().ToBstr(std::get<std::string>(value), v.bstrVal);
            break;
        case 5:
            v.vt = VT_DISPATCH;
            // A null object gives handle 0. Any other object gets a new handle with one reference,
            // which the caller must give back through VariantClear.
            v.lVal = std::get<automation::ObjectPtr>(value) ? HoldObject(std::get<automation::ObjectPtr>(value)) : 0;
            break;
        case 6: {
            const auto& list = std::get<automation::ValueListPtr>(value);
            const auto n = static_cast<std::int32_t>(list ? list->items.size() : 0);
            OleSafeArrays arrays;
            v.vt = VT_ARRAY | VT_VARIANT;
            // Each list becomes a new zero-based array. Each item is converted, copied in by
            // PutElement, and the converted copy is then cleared, so the array holds the only
            // references to its contents.
            v.lVal = arrays.CreateVector(VT_VARIANT, 0, n);
            for (std::int32_t i = 0; i < n; ++i) {
                Variant item = fromValue(list->items[static_cast<std::size_t>(i)]);
                arrays.PutElement(v.lVal, i, item);
                VariantClear(item);
            }
            break;
        }
        default: break;
    }
    return v;
}

// The value a VARIANT gives a program target, as the table of VariantToValue says.
int variantValue(Variant& v, core::Value& out, bool releaseText, bool* isNull, bool& unchanged) {
    unchanged = false;
    if (isNull) *isNull = false;
    switch (v.vt) {
        // An empty VARIANT reads as empty text, not 0.
        case VT_EMPTY: out = std::string(); return 0;
        // Booleans read as the integers 1 and 0.
        case VT_BOOL: out = std::int64_t(v.lVal != 0 ? 1 : 0); return 0;
        case VT_BSTR: {
            OleStrings strings;
            out = strings.FromBstr(v.bstrVal, releaseText);
            return 0;
        }
        case VT_R8: out = v.dblVal; return 0;
        case VT_R4: out = double(v.fltVal); return 0;
        // OLE date 0 reads as program day 36161.
        case VT_DATE: out = v.dblVal + kOleDateOffset; return 0;
        case VT_CY:
            // Changed in place to a real first.
            v.dblVal = double(v.cyVal) / 10000.0;
            v.vt = VT_R8;
            out = v.dblVal;
            return 0;
        case VT_NULL:
            if (isNull) *isNull = true;
            // VT_NULL and every unlisted type read lVal as an integer; only the null case sets
            // *isNull.
            out = std::int64_t(v.lVal);
            return 0;
        default: out = std::int64_t(v.lVal); return 0;
    }
}

// ---- Call hooks --------------------------------------------------------------------------------
std::atomic<int> hookCount{0};
std::mutex hooksMutex;
std::map<int, std::function<void(std::string_view)>>& hooks() {
    static std::map<int, std::function<void(std::string_view)>> h;
    return h;
}
int nextHook = 1;

void noteCall(std::string_view member) {
    // With no observers registered, a call skips the lock.
    if (hookCount == 0) return;
    std::vector<std::function<void(std::string_view)>> observers;
    {
        std::lock_guard lock(hooksMutex);
        // Observers are copied and then called outside the lock, so an observer may create or
        // destroy a CallHook without deadlocking.
        for (const auto& [id, observer] : hooks()) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(member);
}

}  // namespace

// ---- VariantClear, VariantCopy, handles ------------------------------------------------------

void VariantClear(Variant& v) {
    // A dispatch handle loses one reference, and an array handle is destroyed together with its
    // items.
    if (v.vt == VT_DISPATCH && v.lVal != 0) ReleaseObject(v.lVal);
    if ((v.vt & VT_ARRAY) && v.lVal != 0) OleSafeArrays().Destroy(v.lVal);
    v = Variant{};
}

void VariantCopy(Variant& to, const Variant& from) {
    // Copying onto itself would clear the source before it is read.
    if (&to == &from) return;
    VariantClear(to);
    to = from;
    // Object handles are shared by adding a reference. Arrays are copied deeply: Elements gives
    // plain copies, and PutElement copies each item again with VariantCopy, adding references and
    // rebuilding nested arrays.
    if (from.vt == VT_DISPATCH && from.lVal != 0) AddRefObject(from.lVal);
    if ((from.vt & VT_ARRAY) && from.lVal != 0) {
        OleSafeArrays arrays;
        std::vector<Variant> items;
        std::int32_t lower = 0;
        if (arrays.Elements(from.lVal, items, &lower)) {
            to.lVal = arrays.CreateVector(static_cast<std::uint16_t>(from.vt & ~VT_ARRAY), lower,
                                          static_cast<std::int32_t>(items.size()));
            for (std::size_t i = 0; i < items.size(); ++i)
                arrays.PutElement(to.lVal, lower + static_cast<std::int32_t>(i), items[i]);
        } else {
            // If the source array handle no longer exists, the copy gets handle 0.
            to.lVal = 0;
        }
    }
}

std::int32_t HoldObject(automation::ObjectPtr object) {
    if (!object) return 0;
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    const std::int32_t h = t.newHandle();
    // The new handle starts with the one reference the caller holds.
    t.objects[h] = ObjectEntry{std::move(object), 1};
    return h;
}

automation::ObjectPtr HeldObject(std::int32_t handle) {
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second.object;
}

void AddRefObject(std::int32_t handle) {
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    // Unknown handles are ignored, here and in ReleaseObject.
    if (it != t.objects.end()) ++it->second.references;
}

void ReleaseObject(std::int32_t handle) {
    automation::ObjectPtr last;  // the office's object goes outside the lock
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return;
    // When the count reaches zero the entry leaves the table, and newHandle may hand its number
    // out again.
    if (--it->second.references <= 0) {
        last = std::move(it->second.object);
        t.objects.erase(it);
    }
}

int LiveObjects() {
    // Both counts read the shared table under its lock, so they include handles held by any
    // thread.
    std::lock_guard lock(tables().mutex);
    return static_cast<int>(tables().objects.size());
}

int LiveSafeArrays() {
    std::lock_guard lock(tables().mutex);
    return static_cast<int>(tables().arrays.size());
}

// ---- OleStrings, OleNumbers ------------------------------------------------------------------

int OleStrings::ToBstr(std::string_view text, std::u16string& bstr) const {
    // The text is clipped, then each byte becomes exactly one UTF-16 unit through wideOf.
    const std::string_view t = core::clip(text);
    bstr.clear();
    bstr.reserve(t.size());
    for (char c : t) bstr.push_back(wideOf(static_cast<unsigned char>(c)));
    return 0;
}

std::string OleStrings::FromBstr(std::u16string& bstr, bool free) const {
    std::string out;
    out.reserve(bstr.size());
    // Each unit becomes one byte through ansiOf; when free is set, bstr is passed to FreeBstr once
    // converted.
    for (char16_t w : bstr) out.push_back(ansiOf(w));
    if (free) FreeBstr(bstr);
    return out;
}

std::string OleNumbers::ToHex(std::uint32_t n) const {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // The do-while gives "0" for 0; digits are prepended from the least significant one.
    do {
        s.insert(s.begin(), digits[n & 15]);
        n >>= 4;
    } while (n != 0);
    return s;
}

std::string OleNumbers::ToHexPadded(std::int64_t n, int width) const {
    // Negative codes print their 32-bit two's-complement pattern, so -1 with width 8 gives
    // "FFFFFFFFH" and 255 gives "000000FFH". Width 0 gives the bare digits without the suffix.
    std::string s = ToHex(static_cast<std::uint32_t>(n));
    if (width == 0) return s;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s + "H";
}

// ---- OleSafeArrays ---------------------------------------------------------------------------

std::int32_t OleSafeArrays::CreateVector(std::uint16_t vt, std::int32_t lowerBound, std::int32_t count) const {
    // A negative count creates nothing and gives handle 0; a count of 0 makes an empty array.
    if (count < 0) return 0;
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    const std::int32_t h = t.newHandle();
    SafeArray& a = t.arrays[h];
    a.vt = vt;
    a.lowerBound = lowerBound;
    a.items.resize(static_cast<std::size_t>(count));
    return h;
}

std::int32_t OleSafeArrays::PutElement(std::int32_t array, std::int32_t index, const Variant& v) const {
    Variant copy;
    VariantCopy(copy, v);  // outside the lock: copying an array makes a new one
    Variant old;
    {
        HandleTables& t = tables();
        std::lock_guard lock(t.mutex);
        auto it = t.arrays.find(array);
        if (it == t.arrays.end()) {
            old = std::move(copy);
        } else {
            // Indexes are relative to the lower bound: with lowerBound 1, index 1 is the first
            // item.
            const std::int64_t i = std::int64_t(index) - it->second.lowerBound;
            if (i < 0 || i >= static_cast<std::int64_t>(it->second.items.size())) {
                old = std::move(copy);
                // Setting array to 0 selects DISP_E_BADINDEX below, while an unknown array gets
                // E_INVALIDARG. In both cases the copy already made is cleared.
                array = 0;
            } else {
                // The replaced item is cleared, which releases what it held.
                old = std::move(it->second.items[static_cast<std::size_t>(i)]);
                it->second.items[static_cast<std::size_t>(i)] = std::move(copy);
                VariantClear(old);
                return 0;
            }
        }
    }
    VariantClear(old);
    return array == 0 ? DISP_E_BADINDEX : E_INVALIDARG;
}

std::int32_t OleSafeArrays::Destroy(std::int32_t array) const {
    std::vector<Variant> items;
    {
        HandleTables& t = tables();
        std::lock_guard lock(t.mutex);
        auto it = t.arrays.find(array);
        // An unknown handle gives E_INVALIDARG.
        if (it == t.arrays.end()) return E_INVALIDARG;
        // Items are moved out and cleared after the lock is released, because clearing can release
        // objects or destroy nested arrays, and both take the same lock.
        items = std::move(it->second.items);
        t.arrays.erase(it);
    }
    for (Variant& v : items) VariantClear(v);
    return 0;
}

bool OleSafeArrays::Elements(std::int32_t array, std::vector<Variant>& out, std::int32_t* lowerBound) const {
    HandleTables& t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.arrays.find(array);
    if (it == t.arrays.end()) return false;
    // These are plain copies with no references added, so the caller must not clear them.
    out = it->second.items;
    if (lowerBound) *lowerBound = it->second.lowerBound;
    return true;
}

// ---- OleVariants -----------------------------------------------------------------------------

OleVariants::OleVariants() : STRCL(std::make_unique<OleStrings>()) {}

OleVariants::~OleVariants() {
    // ClearVector releases what the vector holds before VTMATRIX is cleared.
    ClearVector();
    VTMATRIX.clear();
}

void OleVariants::MakeVariant(Variant& v, const core::Value& value, std::uint16_t vt, bool missing) const {
    v = Variant{};
    // An omitted optional argument is marked as VT_ERROR carrying DISP_E_PARAMNOTFOUND, the COM
    // convention for a missing parameter.
    if (missing) {
        v.vt = VT_ERROR;
        v.lVal = DISP_E_PARAMNOTFOUND;
        return;
    }
    v.vt = vt;
    switch (vt) {
        // True is stored as VARIANT_TRUE. Dates subtract kOleDateOffset, so day 36162.5 becomes
        // 1.5. Any unlisted type, integers included, gets a value truncated to 32 bits.
        case VT_BOOL: v.lVal = truthOf(value) ? VARIANT_TRUE : 0; break;
        case VT_BSTR: STRCL->ToBstr(textOf(value), v.bstrVal); break;
        case VT_R8: v.dblVal = realOf(value); break;
        case VT_DATE: v.dblVal = realOf(value) - kOleDateOffset; break;
        case VT_R4: v.fltVal = static_cast<float>(realOf(value)); break;
        default: v.lVal = truncated(realOf(value)); break;
    }
}

void OleVariants::MakeVariantFromValue(Variant& v, const core::Value& value, std::uint16_t vt, bool missing) const {
    v = Variant{};
    if (missing) {
        v.vt = VT_ERROR;
        v.lVal = DISP_E_PARAMNOTFOUND;
        return;
    }
    v.vt = vt;
    // Only booleans and text are handled specially here. Every other type, reals and dates
    // included, is stored as a truncated integer in lVal, so callers build reals with
    // MakeRealVariant.
    if (vt == VT_BOOL) v.lVal = truthOf(value) ? VARIANT_TRUE : 0;
    else if (vt == VT_BSTR) STRCL->ToBstr(textOf(value), v.bstrVal);
    else v.lVal = truncated(realOf(value));
}

void OleVariants::MakeRealVariant(Variant& v, double real) const {
    v = Variant{};
    v.vt = VT_R8;
    v.dblVal = real;
}

int OleVariants::VariantToValue(Variant& v, core::Value& target, bool releaseText, bool* isNull) const {
    bool unchanged = false;
    core::Value out;
    const int s = variantValue(v, out, releaseText, isNull, unchanged);
    if (!unchanged) target = std::move(out);
    return s;
}

int OleVariants::VariantToValue(Variant& v, std::int32_t& target, bool releaseText, bool* isNull) const {
    core::Value out;
    const int s = VariantToValue(v, out, releaseText, isNull);
    // Text is read as a number, so "42" gives 42 and text that is not a number gives 0.
    if (const auto* text = std::get_if<std::string>(&out)) target = truncated(realOf(*text));
    else target = truncated(realOf(out));
    return s;
}

int OleVariants::VariantToValue(Variant& v, std::string& target, bool releaseText, bool* isNull) const {
    core::Value out;
    const int s = VariantToValue(v, out, releaseText, isNull);
    // Numbers become text as numberText prints them, so the real 3.0 becomes "3".
    target = textOf(out);
    return s;
}

void OleVariants::SetArgument(std::vector<Variant>& args, int n, const core::Value& value, std::uint16_t vt,
                              bool missing) const {
    // n is one-based: argument n lives in args[n - 1]. An n below 1 does nothing, and the vector
    // grows to hold n.
    if (n < 1) return;
    if (args.size() < static_cast<std::size_t>(n)) args.resize(static_cast<std::size_t>(n));
    // The slot is cleared first, so any handle it held is released before it is overwritten.
    VariantClear(args[static_cast<std::size_t>(n - 1)]);
    MakeVariant(args[static_cast<std::size_t>(n - 1)], value, vt, missing);
}

void OleVariants::ClearArguments(std::vector<Variant>& args, int n) const {
    // Only the first n slots are cleared; the vector keeps its size.
    for (int i = 0; i < n && i < static_cast<int>(args.size()); ++i) VariantClear(args[static_cast<std::size_t>(i)]);
}

int OleVariants::AddToVector(const core::Value& value, std::uint16_t vt, bool automaticType) {
    Variant v;
    if (automaticType) {
        double r = 0;
        bool number = false;
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            r = static_cast<double>(*i);
            number = true;
        } else if (const auto* d = std::get_if<double>(&value)) {
            r = *d;
            number = true;
        } else {
            number = readsAsNumber(core::clip(std::get<std::string>(value)), r);
        }
        // With automatic typing, whole numbers within 32 bits become VT_I4, other numbers VT_R8,
        // and anything else VT_BSTR. "12" gives 12, "12.5" gives a real, 2147483648 gives a real,
        // and "12a" stays text.
        if (number && std::fmod(r, 1.0) == 0 && r >= -2147483648.0 && r <= 2147483647.0) {
            v.vt = VT_I4;
            v.lVal = static_cast<std::int32_t>(r);
        } else if (number) {
            MakeRealVariant(v, r);
        } else {
            v.vt = VT_BSTR;
            STRCL->ToBstr(textOf(value), v.bstrVal);
        }
    } else if (vt == VT_R4 || vt == VT_R8) {
        // Reals bypass MakeVariantFromValue, which would truncate them.
        MakeRealVariant(v, realOf(value));
    } else {
        MakeVariantFromValue(v, value, vt, false);
    }
    VTVECTOR.push_back(std::move(v));
    // The count after the push is the new item's one-based position.
    return static_cast<int>(VTVECTOR.size());
}

int OleVariants::SplitToVector(std::string_view separator, std::string_view list, bool asText) {
    // The vector is emptied first, so afterwards it holds only this list's pieces.
    ClearVector();
    const std::string_view text = core::clip(list);
    std::vector<std::string_view> pieces;
    if (separator.empty()) {
        // An empty separator keeps the whole clipped list as one piece.
        pieces.push_back(text);
    } else {
        std::size_t from = 0;
        for (;;) {
            // Adjacent or trailing separators give empty pieces: "a;;b;" split on ";" gives "a",
            // "", "b", "".
            const std::size_t at = text.find(separator, from);
            if (at == std::string_view::npos) {
                pieces.push_back(text.substr(from));
                break;
            }
            pieces.push_back(text.substr(from, at - from));
            from = at + separator.size();
        }
    }
    // Pieces are typed automatically unless asText is set, in which case each is sent as VT_BSTR.
    for (std::string_view piece : pieces) AddToVector(std::string(piece), VT_BSTR, !asText);
    return static_cast<int>(VTVECTOR.size());
}

void OleVariants::ClearVector() {
    for (Variant& v : VTVECTOR) VariantClear(v);
    VTVECTOR.clear();
}

// ---- OleAutomation ---------------------------------------------------------------------------

void OleAutomation::Construct() {
    LCID = 0x400;  // the user's default locale
    STRCL = std::make_unique<OleStrings>();
    HEXDECCL = std::make_unique<OleNumbers>();
    VARCL = std::make_unique<OleVariants>();
    SARCL = std::make_unique<OleSafeArrays>();
}

void OleAutomation::Destruct() {
    // The vector is cleared before its owner is destroyed, releasing the handles it holds.
    if (VARCL) VARCL->ClearVector();
    VARCL.reset();
    STRCL.reset();
    HEXDECCL.reset();
    SARCL.reset();
}

void OleAutomation::InitCom(std::uint8_t debug, std::uint8_t oleLevel) {
    // A new session forgets a lost server and the last result.
    LASTHR = 0;
    serverLost_ = false;
    DEBUG = debug;
    // Any non-zero level counts as 1.
    INITOLE = oleLevel != 0 ? 1 : 0;
}

void OleAutomation::KillCom() {}

std::int32_t OleAutomation::CreateObject(std::string_view classId, std::string_view, bool, std::int32_t) {
    // The office is always reached anew through the program's own connection: there is no
    // running object to attach to.
    automation::Status s;
    automation::ObjectPtr object;
    // The class id must match kOfficeClassId in length and, ignoring case, in content; any other
    // id fails as not registered.
    if (classId.size() == automation::kOfficeClassId.size() &&
        strncasecmp(classId.data(), automation::kOfficeClassId.data(), classId.size()) == 0)
        s = automation::officeServiceManager(object);
    else
        s = automation::failure(automation::kClassNotRegistered, classId);
    // The text is stored with its code before CheckResult runs, so ErrorText can show it for this
    // code.
    lastMessage_ = s.text;
    lastMessageCode_ = s.code;
    // A failure gives handle 0; success gives a new handle with one reference for the caller.
    if (CheckResult(s.code, "CoCreateInstance") != 0) return 0;
    return HoldObject(std::move(object));
}

std::uint8_t OleAutomation::CallMember(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args,
                                       int count, Variant* result, std::uint16_t flags) {
    const std::string name(core::clip(member));
    // Once the server is known to be lost, every call fails at once with 254 and LASTHR set to
    // disconnected, without touching the object.
    if (serverLost_) {
        LASTHR = automation::kDisconnected;
        return 254;
    }
    automation::ObjectPtr object = HeldObject(dispatch);
    lastMessage_.clear();
    double number = 0;
    const automation::Member* m = nullptr;
    if (readsAsNumber(name, number)) {
        // A dispatch number: the office's objects have none, so the call finds no member.
        lastMessageCode_ = DISP_E_MEMBERNOTFOUND;
        lastMessage_ = "No existe el miembro n\xFAmero " + name;
        return CheckResult(DISP_E_MEMBERNOTFOUND, "Invoke (" + std::string(member) + ")") == 0 ? 0 : 254;
    }
    // An unknown handle, or handle 0, has no object.
    if (!object) {
        lastMessageCode_ = E_POINTER;
        lastMessage_ = "No hay objeto para " + name;
        CheckResult(E_POINTER, "GetIdsOfNames (" + std::string(member) + ")");
        return 254;
    }
    m = object->find(name);
    if (!m) {
        // officeConnectionLost tells a dropped connection from a name the object lacks; only a
        // dropped connection marks the server lost.
        const int code = automation::officeConnectionLost() ? automation::kDisconnected : automation::kUnknownName;
        lastMessageCode_ = code;
        lastMessage_ = automation::failure(code, name).text;
        CheckResult(code, "GetIdsOfNames (" + std::string(member) + ")");
        serverLost_ = code == automation::kDisconnected;
        return 254;
    }
    // Invoke reads the arguments last to first.
    std::vector<automation::Value> values;
    // A count larger than the arguments vector is limited to its size.
    const int n = std::min<int>(count, static_cast<int>(args.size()));
    // With three arguments, args[2] is pushed first, so values ends with args[0].
    for (int i = n; i >= 1; --i) values.push_back(toValue(args[static_cast<std::size_t>(i - 1)]));
    automation::Invoke how = automation::Invoke::Call;
    automation::Value value;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // One named argument, DISPID_PROPERTYPUT: the value put.
        how = automation::Invoke::Put;
        if (!values.empty()) {
            // args[0] is the value put; what remains is passed as the call's arguments.
            value = values.back();
            values.pop_back();
        }
    } else if (m->kind != automation::MemberKind::Method) {
        how = automation::Invoke::Get;
    }
    // Observers see the clipped name before the invocation, whether or not it then succeeds.
    noteCall(name);
    const automation::Status s = object->invoke(*m, how, values, value);
    lastMessageCode_ = s.code;
    lastMessage_ = s.text;
    if (CheckResult(s.code, "Invoke (" + std::string(member) + ")") != 0) {
        // A failed invocation marks the server lost only for the disconnected code.
        serverLost_ = s.code == automation::kDisconnected;
        return 254;
    }
    if (result) {
        // The result is cleared first, releasing any handle it held; after a put it stays cleared.
        VariantClear(*result);
        if (how != automation::Invoke::Put) *result = fromValue(value);
    }
    return 0;
}

std::uint8_t OleAutomation::PutProperty(std::int32_t dispatch, std::string_view member, const core::Value& value,
                                        std::uint16_t vt, bool release) {
    std::vector<Variant> args(1);
    // Reals are built directly, because MakeVariantFromValue would store them as integers.
    if (vt == VT_R8) VARCL->MakeRealVariant(args[0], realOf(value));
    else VARCL->MakeVariantFromValue(args[0], value, vt, false);
    const std::uint8_t s = CallMember(dispatch, member, args, 1, nullptr, DISPATCH_PROPERTYPUT);
    // With release set, a handle or text held by the argument is freed after the call.
    if (release) VariantClear(args[0]);
    return s;
}

std::uint8_t OleAutomation::GetProperty(std::int32_t dispatch, std::string_view member, std::vector<Variant>& args,
                                        int count, Variant& result) {
    return CallMember(dispatch, member, args, count, &result, DISPATCH_PROPERTYGET);
}

int OleAutomation::CheckResult(std::int32_t code, std::string_view context) {
    LASTHR = code;
    // Non-negative codes are success, following the HRESULT sign convention; every result is
    // stored in LASTHR.
    if (code >= 0) return 0;
    // A message is shown only with DEBUG set; failureText, when not empty, comes before the code's
    // own text.
    if (DEBUG) ShowError(context, failureText.empty() ? ErrorText(code) : failureText + "\n\n" + ErrorText(code));
    return -2;
}

std::string OleAutomation::ErrorText(std::int32_t code) {
    std::string text;
    // The stored message is used only when it belongs to this very code; otherwise the code is
    // shown in hex, for example -1 as "FFFFFFFFH".
    if (code == lastMessageCode_ && !lastMessage_.empty()) text = lastMessage_;
    else text = "Unknown Error! ErrorCode=" + HEXDECCL->ToHexPadded(code, 8);
    // Texts are cut to 256 characters.
    if (text.size() > 256) text.resize(256);
    return text;
}

void OleAutomation::ShowError(std::string_view context, std::string_view text) {
    if (!DEBUG) return;
    ui::message(core::clip(text), core::clip(context), ui::Icon::Warning);
}

CallHook::CallHook(std::function<void(std::string_view member)> observer) {
    std::lock_guard lock(hooksMutex);
    // Ids grow from 1 and are never reused, so each hook's destructor removes only its own
    // observer.
    id_ = nextHook++;
    hooks()[id_] = std::move(observer);
    ++hookCount;
}

CallHook::~CallHook() {
    std::lock_guard lock(hooksMutex);
    // A call that has already copied the observers may still call this one once after it is
    // removed.
    hooks().erase(id_);
    --hookCount;
}

}  // namespace listexport
