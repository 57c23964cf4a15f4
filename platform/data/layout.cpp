/*
 * Lays out records of fixed-width fields and reads and writes their values in a byte buffer.
 * RecordLayout gives each declared field an offset from a running cursor, except fields laid over
 * another field, which share its bytes. Groups take their size from the members declared inside
 * them. It also keeps a sorted case-folded label index for lookup and the byte image of a cleared
 * record. Record holds a buffer of the layout's size and converts each field between its stored
 * form (little-endian integers, packed decimal, blank-padded or zero-terminated text) and
 * integers, reals, decimals and text. A Record made after the layout is complete clears by copying
 * that image.
 */
#include "platform/data/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/core/text.h"

namespace data {

namespace {

// Labels are indexed and looked up by this lowercased copy, so place, addAt and find agree and
// "Name" and "NAME" find the same field.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = core::lowerChar(c);
    return out;
}

// Used to scale by a field's or value's places: places 2 gives 100, so a DECIMAL holding scaled
// 12345 reads as integer 123.
std::int64_t pow10(int n) {
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Little-endian loads and stores: the record's numbers keep the byte order of the files that
// other systems wrote, whatever the host's.
template <typename T>
T loadLe(const char* p) {
    using U = std::make_unsigned_t<T>;
    // Bytes are or-ed in from the lowest address up and then cast to T, so 0x34 0x12 reads as
    // 0x1234 and FF FF as a Short reads as -1.
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<T>(v);
}

template <typename T>
void storeLe(char* p, T value) {
    using U = std::make_unsigned_t<T>;
    // The value is taken as unsigned first, so shifting a negative one is well defined: -1 as
    // int16 writes FF FF.
    U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Packed decimal: the high nibble of the first byte holds the sign (0 positive, anything else
// negative; we write 0xF), then 2*size-1 digit nibbles, most significant first.
std::int64_t loadPacked(std::span<const char> b) {
    if (b.empty()) return 0;
    // Example: {0x01, 0x23} reads digits 1, 2, 3 as 123, and {0xF0, 0x05} as -5. A nibble above 9
    // counts as digit 0.
    const bool negative = (static_cast<unsigned char>(b[0]) >> 4) != 0;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(b[i]);
        // The first byte's high nibble is the sign, so only its low nibble is a digit.
        if (i > 0) {
            const int hi = byte >> 4;
            v = v * 10 + (hi > 9 ? 0 : hi);
        }
        const int lo = byte & 0x0F;
        v = v * 10 + (lo > 9 ? 0 : lo);
    }
    return negative ? -v : v;
}

void storePacked(std::span<char> b, std::int64_t scaled) {
    if (b.empty()) return;
    const bool negative = scaled < 0;
    // Work on the magnitude as unsigned so that the lowest 64-bit value has one too.
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::fill(b.begin(), b.end(), 0);
    // Digits that do not fit are dropped from the top: the stored value keeps its low digits.
    for (std::size_t i = b.size(); i-- > 0;) {
        unsigned char byte = static_cast<unsigned char>(m % 10);
        m /= 10;
        if (i > 0) {
            byte |= static_cast<unsigned char>((m % 10) << 4);
            m /= 10;
        }
        b[i] = static_cast<char>(byte);
    }
    // The sign is set only if some stored digit is non-zero. So -1000 in one byte (digit 0) is
    // stored as positive zero, and there is never a negative zero.
    bool zero = (b[0] & 0x0F) == 0;
    for (std::size_t i = 1; i < b.size(); ++i) zero = zero && b[i] == 0;
    if (negative && !zero) b[0] = static_cast<char>(static_cast<unsigned char>(b[0]) | 0xF0);
}

// A real as the runtime shows it in a text: no exponent for ordinary magnitudes, no trailing
// zeros ("1.5", "2", "-0.25").
std::string realText(double v) {
    // NaN and infinities have no text of their own here and show as zero.
    if (std::isnan(v) || std::isinf(v)) return "0";
    // A whole value below 1e18 prints through int64, so 2.0 gives "2" and not a fixed-point form.
    if (v == std::trunc(v) && std::fabs(v) < 1e18) return std::to_string(static_cast<std::int64_t>(v));
    char buf[64];
    // Fixed notation never gives an exponent. The loop below drops trailing zeros after a dot and
    // then a bare dot.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// The number of decimals a numeric text carries, to keep them when it becomes a DECIMAL.
int placesIn(std::string_view text) {
    const std::string_view t = core::clip(core::trimLeft(text));
    const std::size_t dot = t.find('.');
    if (dot == std::string_view::npos) return 0;
    int n = 0;
    // Counts the digits after the first dot up to the first non-digit, capped at 18: "12.50" gives
    // 2, "7" gives 0.
    for (std::size_t i = dot + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++n;
    return std::min(n, 18);
}

FieldDecl makeField(std::string label, FieldKind kind, std::string column) {
    FieldDecl f;
    f.label = std::move(label);
    f.kind = kind;
    f.column = std::move(column);
    return f;
}

}  // namespace

// ---- RecordLayout ------------------------------------------------------------------------------

std::size_t RecordLayout::naturalSize(FieldKind kind, int digits) {
    // The bytes a kind takes when no size is given. String, CString and Group give 0 because their
    // size comes from the caller or from their members.
    switch (kind) {
    case FieldKind::Byte: return 1;
    case FieldKind::Short: return 2;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return 4;
    // One sign nibble plus the digits, rounded up to whole bytes: 5 digits give 3 bytes, 4 digits
    // also give 3 (one spare nibble), and a negative count gives 1.
    case FieldKind::Decimal: return static_cast<std::size_t>(std::max(digits, 0) / 2 + 1);
    case FieldKind::String:
    case FieldKind::CString:
    case FieldKind::Group: return 0;
    }
    return 0;
}

// Field numbers run from 1 in declaration order. A group itself is placed here with size 0, and
// endGroup sets its size.
int RecordLayout::place(FieldDecl f, std::size_t size) {
    f.size = size;
    // A field declared inside a group records the innermost open one.
    if (!openGroups_.empty()) f.group = openGroups_.back().field;
    // An overlay request from overlayNext applies to this one field only and is then cleared.
    if (pendingOverlay_ > 0) {
        f.overlays = pendingOverlay_;
        pendingOverlay_ = 0;
    }
    if (f.overlays > 0) {
        // An overlay starts where the overlaid field does and takes no storage of its own.
        f.offset = field(f.overlays).offset;
    } else {
        f.offset = cursor_;
        cursor_ += size;
    }
    // The record's size is the furthest end of any field, including an overlay that runs past the
    // field it covers.
    size_ = std::max(size_, f.offset + f.size);
    fields_.push_back(std::move(f));
    noteCleared(fields_.back());
    const int number = static_cast<int>(fields_.size());
    const std::string key = lowerAscii(fields_.back().label);
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    // The first declaration of a label wins, as the runtime finds the first.
    if (it == index_.end() || it->first != key) index_.insert(it, {key, number});
    return number;
}

int RecordLayout::addByte(std::string label, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Byte, std::move(column));
    return place(std::move(f), 1);
}

int RecordLayout::addShort(std::string label, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Short, std::move(column));
    return place(std::move(f), 2);
}

int RecordLayout::addLong(std::string label, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Long, std::move(column));
    return place(std::move(f), 4);
}

int RecordLayout::addString(std::string label, std::size_t n, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::String, std::move(column));
    return place(std::move(f), n);
}

int RecordLayout::addCString(std::string label, std::size_t n, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::CString, std::move(column));
    return place(std::move(f), n);
}

int RecordLayout::addDate(std::string label, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Date, std::move(column));
    return place(std::move(f), 4);
}

int RecordLayout::addTime(std::string label, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Time, std::move(column));
    return place(std::move(f), 4);
}

int RecordLayout::addDecimal(std::string label, int digits, int places, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::Decimal, std::move(column));
    f.digits = digits;
    f.places = places;
    return place(std::move(f), naturalSize(FieldKind::Decimal, digits));
}

// An 8-byte text field, then a group laid over it holding a 4-byte DATE and a 4-byte TIME, so the
// same bytes read either as text or as the two parts. The text field's number is returned.
int RecordLayout::addDateTime(std::string label, std::string groupLabel, std::string dateLabel,
                              std::string timeLabel, std::string column) {
    FieldDecl f = makeField(std::move(label), FieldKind::String, std::move(column));
    f.datetime = true;
    const int text = place(std::move(f), 8);
    beginGroup(std::move(groupLabel), text);
    addDate(std::move(dateLabel));
    addTime(std::move(timeLabel));
    endGroup();
    return text;
}

int RecordLayout::beginGroup(std::string label, int overlays) {
    // The cursor is saved before the group is placed: an overlaying group's offset comes from the
    // overlaid field and does not move the cursor.
    if (overlays > 0) overlayNext(overlays);
    const std::size_t resume = cursor_;
    FieldDecl f = makeField(std::move(label), FieldKind::Group, {});
    const int number = place(std::move(f), 0);
    const FieldDecl& g = fields_.back();
    const bool overlaying = g.overlays > 0;
    // Members of the group follow from the group's own start.
    cursor_ = g.offset;
    openGroups_.push_back({number, resume, overlaying});
    return number;
}

void RecordLayout::endGroup() {
    // With no open group this does nothing.
    if (openGroups_.empty()) return;
    const OpenGroup g = openGroups_.back();
    openGroups_.pop_back();
    FieldDecl& f = fields_.at(g.field - 1);
    std::size_t end = f.offset;
    // The group spans from its offset to the furthest end of every field declared after it, nested
    // groups' members included.
    for (std::size_t i = static_cast<std::size_t>(g.field); i < fields_.size(); ++i)
        end = std::max(end, fields_[i].offset + fields_[i].size);
    f.size = end - f.offset;
    size_ = std::max(size_, end);
    // Keeps the cleared image as long as the record, which the larger size_ may have outgrown.
    cleared_.resize(size_, 0);
    // After a group laid over another field the next field follows what came before the
    // group; a plain group is followed by the field after its last member.
    cursor_ = g.overlaying ? g.resumeAt : end;
}

// Places a field at an offset already set in the declaration. Unlike place, it neither takes a
// pending overlay nor joins an open group.
int RecordLayout::addAt(FieldDecl f) {
    // Zero size takes the kind's natural size (a DECIMAL's from its digits).
    if (f.size == 0) f.size = naturalSize(f.kind, f.digits);
    if (f.overlays > 0 && f.overlays <= static_cast<int>(fields_.size()) && f.offset == 0)
        f.offset = field(f.overlays).offset;
    fields_.push_back(std::move(f));
    const FieldDecl& placed = fields_.back();
    size_ = std::max(size_, placed.offset + placed.size);
    noteCleared(placed);
    // Only a plain non-group field moves the cursor, so a later add* call follows the furthest
    // such field.
    if (placed.overlays == 0 && placed.kind != FieldKind::Group)
        cursor_ = std::max(cursor_, placed.offset + placed.size);
    const int number = static_cast<int>(fields_.size());
    const std::string key = lowerAscii(placed.label);
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    if (it == index_.end() || it->first != key) index_.insert(it, {key, number});
    return number;
}

void RecordLayout::noteCleared(const FieldDecl& f) {
    // As Record::clear lays each field in declaration order: a later field's cleared form
    // stays where fields share storage. A DECIMAL's zero is all zero bytes.
    cleared_.resize(size_, 0);
    if (f.kind == FieldKind::Group) return;
    // A String clears to blanks. Every other kind, CString and DECIMAL included, clears to zero
    // bytes.
    std::fill_n(cleared_.begin() + static_cast<std::ptrdiff_t>(f.offset), f.size, f.kind == FieldKind::String ? ' ' : '\0');
}

void RecordLayout::overlayNext(int f) {
    // A number outside 1..fieldCount is ignored. Otherwise the next field placed through place
    // lays over field f.
    if (f >= 1 && f <= static_cast<int>(fields_.size())) pendingOverlay_ = f;
}

void RecordLayout::setPicture(int f, std::string picture) {
    if (f >= 1 && f <= static_cast<int>(fields_.size())) fields_[f - 1].picture = std::move(picture);
}

void RecordLayout::setCodePage(int f, int codePage) {
    if (f >= 1 && f <= static_cast<int>(fields_.size())) fields_[f - 1].codePage = codePage;
}

int RecordLayout::find(std::string_view name) const {
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
        // "prefix:label" is accepted only when the prefix matches the layout's own, in any case.
        // "CUS:Name" with prefix "cus" looks up "name", and another prefix gives 0.
        if (lowerAscii(name.substr(0, colon)) != lowerAscii(prefix_)) return 0;
        name = name.substr(colon + 1);
    }
    const std::string key = lowerAscii(name);
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    // 0 means not found, since field numbers start at 1.
    return it != index_.end() && it->first == key ? it->second : 0;
}

std::string RecordLayout::qualifiedName(int number) const {
    // A number out of range gives an empty name.
    if (number < 1 || number > static_cast<int>(fields_.size())) return {};
    return prefix_.empty() ? fields_[number - 1].label : prefix_ + ":" + fields_[number - 1].label;
}

// ---- Record -----------------------------------------------------------------------------------

Record::Record(const RecordLayout* layout) : layout_(layout), bytes_(layout ? layout->size() : 0, 0) {
    // The buffer starts as zero bytes; clear then writes each field's cleared form.
    clear();
}

void Record::clear() {
    // A record without a layout has no bytes and nothing to clear.
    if (!layout_) return;
    const std::vector<char>& cleared = layout_->cleared();
    // The sizes match only when the layout has not grown since this record was made. Then the
    // precomputed image is copied whole.
    if (cleared.size() == bytes_.size()) {
        std::copy(cleared.begin(), cleared.end(), bytes_.begin());
        return;
    }
    // A record made before its layout was complete: field by field.
    std::fill(bytes_.begin(), bytes_.end(), 0);
    // In declaration order, so that where fields share storage the later declaration's
    // cleared form is what remains (a datetime's DATE and TIME parts over its text).
    for (int i = 1; i <= static_cast<int>(layout_->fieldCount()); ++i) {
        const FieldDecl& f = layout_->field(i);
        std::span<char> b = fieldBytes(i);
        switch (f.kind) {
        case FieldKind::String: std::fill(b.begin(), b.end(), ' '); break;
        case FieldKind::Group: break;
        case FieldKind::Decimal: storePacked(b, 0); break;
        default: std::fill(b.begin(), b.end(), 0); break;
        }
    }
}

std::int64_t Record::integer(int field) const {
    std::span<const char> b = fieldBytes(field);
    // An unknown field number or a zero-size field reads as 0.
    if (b.empty()) return 0;
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    // A Byte is unsigned, 0 to 255.
    case FieldKind::Byte: return static_cast<unsigned char>(b[0]);
    case FieldKind::Short: return loadLe<std::int16_t>(b.data());
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return loadLe<std::int32_t>(b.data());
    // Division truncates toward zero: scaled -12345 with places 2 gives -123.
    case FieldKind::Decimal: return loadPacked(b) / pow10(f.places);
    case FieldKind::String:
    case FieldKind::CString:
    case FieldKind::Group: return core::textToInteger(text(field));
    }
    return 0;
}

double Record::real(int field) const {
    std::span<const char> b = fieldBytes(field);
    if (b.empty()) return 0;
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    // Goes through the decimal so the field's places set the fraction.
    case FieldKind::Decimal: return decimal(field).toDouble();
    case FieldKind::String:
    case FieldKind::CString:
    case FieldKind::Group: return core::textToNumber(text(field));
    default: return static_cast<double>(integer(field));
    }
}

core::Decimal Record::decimal(int field) const {
    std::span<const char> b = fieldBytes(field);
    if (b.empty()) return {};
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    case FieldKind::Decimal: return core::Decimal::fromScaled(loadPacked(b), f.places);
    case FieldKind::String:
    case FieldKind::CString:
    case FieldKind::Group: {
        const std::string t = text(field);
        // Text keeps the decimals it carries: "3.140" becomes a decimal with 3 places.
        return core::Decimal::fromText(t, placesIn(t));
    }
    default: return core::Decimal::fromScaled(integer(field), 0);
    }
}

std::string Record::text(int field) const {
    std::span<const char> b = fieldBytes(field);
    if (b.empty()) return {};
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Group: return std::string(core::readString(b));
    case FieldKind::CString: return std::string(core::readCString(b));
    // Shown with the field's places through the decimal's own text form.
    case FieldKind::Decimal: return decimal(field).toText();
    default: return std::to_string(integer(field));
    }
}

core::Value Record::value(int field) const {
    std::span<const char> b = fieldBytes(field);
    // Every empty or unknown field reads as an empty text, whatever its kind.
    if (b.empty()) return std::string();
    const FieldDecl& f = declOf(field);
    // Read here from the bytes found once: a list reads every field of every row it shows.
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Group: return std::string(core::readString(b));
    case FieldKind::CString: return std::string(core::readCString(b));
    case FieldKind::Decimal:
        // A DECIMAL without places is a whole number and comes back as an integer; with places it
        // comes back as a real.
        if (f.places == 0) return decimal(field).scaled();
        return decimal(field).toDouble();
    case FieldKind::Byte: return std::int64_t{static_cast<unsigned char>(b[0])};
    case FieldKind::Short: return std::int64_t{loadLe<std::int16_t>(b.data())};
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return std::int64_t{loadLe<std::int32_t>(b.data())};
    }
    return integer(field);
}

void Record::setInteger(int field, std::int64_t v) {
    std::span<char> b = fieldBytes(field);
    if (b.empty()) return;
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    // Each width's range handling is left to core::toByte, toShort and toLong before the
    // little-endian store.
    case FieldKind::Byte: b[0] = static_cast<char>(core::toByte(v)); break;
    case FieldKind::Short: storeLe<std::int16_t>(b.data(), core::toShort(v)); break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: storeLe<std::int32_t>(b.data(), core::toLong(v)); break;
    // Becomes a decimal with no places, which setDecimal then rescales to the field's places.
    case FieldKind::Decimal: setDecimal(field, core::Decimal::fromScaled(v, 0)); break;
    case FieldKind::String:
    case FieldKind::Group: core::assignString(b, std::to_string(v)); break;
    case FieldKind::CString: core::assignCString(b, std::to_string(v)); break;
    }
}

void Record::setReal(int field, double v) {
    std::span<char> b = fieldBytes(field);
    if (b.empty()) return;
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    case FieldKind::Byte: b[0] = static_cast<char>(core::toByte(v)); break;
    case FieldKind::Short: storeLe<std::int16_t>(b.data(), core::toShort(v)); break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: storeLe<std::int32_t>(b.data(), core::toLong(v)); break;
    // The real becomes a decimal at the field's places before packing, so the stored digits match
    // the declared scale.
    case FieldKind::Decimal: storePacked(b, core::Decimal::fromDouble(v, f.places).scaled()); break;
    case FieldKind::String:
    case FieldKind::Group: core::assignString(b, realText(v)); break;
    case FieldKind::CString: core::assignCString(b, realText(v)); break;
    }
}

void Record::setDecimal(int field, const core::Decimal& v) {
    std::span<char> b = fieldBytes(field);
    if (b.empty()) return;
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    // The value is brought to the field's places before its scaled digits are packed, so 1.5 in a
    // places-2 field packs 150.
    case FieldKind::Decimal: storePacked(b, v.withPlaces(f.places).scaled()); break;
    case FieldKind::String:
    case FieldKind::Group: core::assignString(b, v.toText()); break;
    case FieldKind::CString: core::assignCString(b, v.toText()); break;
    default: {
        // Integers take the value with its fraction dropped toward zero.
        const std::int64_t whole = v.scaled() / pow10(v.places());
        setInteger(field, whole);
        break;
    }
    }
}

void Record::setText(int field, std::string_view v) {
    std::span<char> b = fieldBytes(field);
    if (b.empty()) return;
    // An empty view may carry no storage at all; the copies below want some.
    if (v.data() == nullptr) v = std::string_view("", 0);
    const FieldDecl& f = declOf(field);
    switch (f.kind) {
    case FieldKind::String:
    case FieldKind::Group: core::assignString(b, v); break;
    case FieldKind::CString: core::assignCString(b, v); break;
    // The text is read at the field's places and packed like any other decimal.
    case FieldKind::Decimal: storePacked(b, core::Decimal::fromText(v, f.places).scaled()); break;
    default: {
        // A whole number converts exactly; a fraction is dropped as for a real.
        const std::string_view t = core::clip(core::trimLeft(v));
        // Text without a dot goes through textToInteger, so a long whole number keeps every digit
        // instead of passing through a double.
        if (t.find('.') == std::string_view::npos) setInteger(field, core::textToInteger(t));
        else setReal(field, core::textToNumber(t));
        break;
    }
    }
}

void Record::setValue(int field, const core::Value& v) {
    // Each alternative goes to its setter, so the field's kind decides the conversion. A string
    // goes through setText.
    if (const auto* i = std::get_if<std::int64_t>(&v)) setInteger(field, *i);
    else if (const auto* d = std::get_if<double>(&v)) setReal(field, *d);
    else setText(field, std::get<std::string>(v));
}

}  // namespace data
