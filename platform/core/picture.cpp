#include "platform/core/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/datetime.h"

namespace core {

namespace {

constexpr int kMaxSize = 65535;
constexpr int kMaxPlaces = 18;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view clipBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Reads an unsigned decimal count from `s` at `i`; nothing when there is no digit or the
// number is larger than `limit`.
std::optional<int> readCount(std::string_view s, std::size_t& i, int limit) {
    if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
    long v = 0;
    while (i < s.size() && isDigit(s[i])) {
        v = v * 10 + (s[i] - '0');
        if (v > limit) return std::nullopt;
        ++i;
    }
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------------------
// Exact decimal values: numbers are formatted from a scaled integer so that rounding is
// decimal rounding (half away from zero) of the value as written, not of its binary form.

struct DecimalText {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
};

// "[-|+]digits[.digits]" with blanks around; nothing for any other text.
std::optional<DecimalText> parseDecimalText(std::string_view s) {
    s = trimBlanks(s);
    DecimalText d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        d.negative = s[i] == '-';
        ++i;
    }
    while (i < s.size() && isDigit(s[i])) d.intDigits += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) d.fracDigits += s[i++];
    }
    if (i != s.size() || (d.intDigits.empty() && d.fracDigits.empty())) return std::nullopt;
    return d;
}

// The shortest decimal text that reads back as `v`, without exponent.
std::string shortestFixed(double v) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

// The decimal rounded half away from zero to `places`, as an integer scaled by 10^places;
// nothing when it does not fit in 64 bits.
std::optional<std::int64_t> roundToScaled(const DecimalText& d, int places) {
    std::string digits = d.intDigits;
    std::string frac = d.fracDigits;
    if (frac.size() < static_cast<std::size_t>(places) + 1) frac.append(places + 1 - frac.size(), '0');
    digits += frac.substr(0, places);
    const bool roundUp = frac[places] >= '5';
    std::uint64_t v = 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (char c : digits) {
        if (v > (limit - (c - '0')) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (roundUp) {
        if (v == limit) return std::nullopt;
        ++v;
    }
    const auto sv = static_cast<std::int64_t>(v);
    return d.negative ? -sv : sv;
}

std::optional<std::int64_t> pow10(int places) {
    std::int64_t p = 1;
    for (int i = 0; i < places; ++i) {
        if (p > std::numeric_limits<std::int64_t>::max() / 10) return std::nullopt;
        p *= 10;
    }
    return p;
}

// "[-|+]digits" with blanks around, scaled by 10^places, as parseDecimalText and
// roundToScaled give it: the outer nothing for any other text (those take that way); the inner
// nothing when the scaled number does not fit in 64 bits.
std::optional<std::optional<std::int64_t>> wholeScaled(std::string_view s, int places) {
    s = trimBlanks(s);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t v = 0;
    bool fits = true;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i])) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(s[i] - '0');
        if (v > (limit - digit) / 10) fits = false;
        else v = v * 10 + digit;
    }
    for (int p = 0; fits && p < places; ++p) {
        if (v > limit / 10) fits = false;
        else v *= 10;
    }
    if (!fits) return std::optional<std::int64_t>{};
    const auto sv = static_cast<std::int64_t>(v);
    return std::optional<std::int64_t>{negative ? -sv : sv};
}

// The value scaled by 10^places and rounded; nothing when it cannot be represented.
std::optional<std::int64_t> scaledValue(const PictureValue& value, int places) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        const auto p = pow10(places);
        if (!p) return std::nullopt;
        std::int64_t out = 0;
        if (__builtin_mul_overflow(*i, *p, &out)) return std::nullopt;
        return out;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) return std::nullopt;
        const auto text = parseDecimalText(shortestFixed(*d));
        if (!text) return std::nullopt;
        return roundToScaled(*text, places);
    }
    // A text converts the way a number assignment does: no number gives 0. A whole number,
    // what a list's number columns mostly hold as text, is read without building its digits.
    if (const auto whole = wholeScaled(std::get<std::string>(value), places)) return *whole;
    const auto text = parseDecimalText(std::get<std::string>(value));
    if (!text) return 0;
    return roundToScaled(*text, places);
}

// An integer from any value: reals and numeric texts lose their fraction (toward zero).
std::optional<std::int64_t> integerValue(const PictureValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(*d);
    }
    auto text = parseDecimalText(std::get<std::string>(value));
    if (!text) return 0;
    text->fracDigits.clear();
    return roundToScaled(*text, 0);
}

// ---------------------------------------------------------------------------------------
// Short forms.

struct ShortForms {
    std::string date = "dd/mm/yyyy";
    std::string time = "hh:mm";
};

struct FormsStore {
    std::mutex mutex;
    std::shared_ptr<const ShortForms> forms = std::make_shared<const ShortForms>();
};

FormsStore& formsStore() {
    static FormsStore store;
    return store;
}

std::shared_ptr<const ShortForms> currentForms() {
    FormsStore& store = formsStore();
    std::lock_guard lock(store.mutex);
    return store.forms;
}

// ---------------------------------------------------------------------------------------
// Date and time forms: a form is a list of fields and literal characters.

enum class Field { Literal, Day, Month, Year2, Year4, Hour, Minute, Second };

struct FormItem {
    Field field = Field::Literal;
    char literal = 0;
    int width = 2;  // digits written: 1 (no leading zero), 2 or 4
};

bool isNumericField(Field f) { return f != Field::Literal; }

// Tokenises a form: runs of d, m, y (dates) or h, m, s (times) are fields, in either case;
// a one-letter run is written without a leading zero; everything else is literal.
std::vector<FormItem> tokenizeForm(std::string_view form, bool isDate) {
    std::vector<FormItem> items;
    std::size_t i = 0;
    while (i < form.size()) {
        const char c = lowerAscii(form[i]);
        const bool field = isDate ? (c == 'd' || c == 'm' || c == 'y') : (c == 'h' || c == 'm' || c == 's');
        if (!field) {
            items.push_back(FormItem{Field::Literal, form[i], 1});
            ++i;
            continue;
        }
        std::size_t n = 0;
        while (i < form.size() && lowerAscii(form[i]) == c) {
            ++n;
            ++i;
        }
        FormItem item;
        item.width = n >= 2 ? 2 : 1;
        switch (c) {
            case 'd': item.field = Field::Day; break;
            case 'y':
                item.field = n <= 2 ? Field::Year2 : Field::Year4;
                item.width = n <= 2 ? 2 : 4;
                break;
            case 'h': item.field = Field::Hour; break;
            case 's': item.field = Field::Second; break;
            default: item.field = isDate ? Field::Month : Field::Minute; break;
        }
        items.push_back(item);
    }
    return items;
}

bool hasField(const std::vector<FormItem>& items, Field a, Field b = Field::Literal) {
    for (const auto& it : items)
        if (it.field == a || (b != Field::Literal && it.field == b)) return true;
    return false;
}

bool validDateForm(std::string_view form) {
    const auto items = tokenizeForm(form, true);
    return hasField(items, Field::Day) && hasField(items, Field::Month) &&
           hasField(items, Field::Year2, Field::Year4);
}

bool validTimeForm(std::string_view form) {
    const auto items = tokenizeForm(form, false);
    return hasField(items, Field::Hour) && hasField(items, Field::Minute);
}

std::string dateFormText(const Picture& p) {
    switch (p.size) {
        case 1: return "mm/dd/yy";
        case 2: return "mm/dd/yyyy";
        case 5: return "dd/mm/yy";
        case 6: return "dd/mm/yyyy";
        case 11: return "yymmdd";
        case 12: return "yyyymmdd";
        default: return currentForms()->date;  // 17
    }
}

std::string timeFormText(const Picture& p) {
    switch (p.size) {
        case 1: return "hh:mm";
        case 2: return "hhmm";
        case 4: return "hh:mm:ss";
        case 5: return "hhmmss";
        default: return currentForms()->time;  // 7
    }
}

// The items of a date or time picture, with the picture's separator in place of the form's
// own ('/' for dates, ':' for times). The short forms keep their own literals.
std::vector<FormItem> tokenizePicture(const Picture& p) {
    const bool isDate = p.kind == PictureKind::Date;
    auto items = tokenizeForm(isDate ? dateFormText(p) : timeFormText(p), isDate);
    if (p.separator != 0 && p.size != 17 && p.size != 7) {
        const char own = isDate ? '/' : ':';
        for (auto& it : items)
            if (it.field == Field::Literal && it.literal == own) it.literal = p.separator;
    }
    return items;
}

// Whether a date or time picture takes the short form from the settings.
bool usesShortForm(const Picture& p) {
    if (p.kind == PictureKind::Date) return p.size != 1 && p.size != 2 && p.size != 5 && p.size != 6 && p.size != 11 && p.size != 12;
    return p.size != 1 && p.size != 2 && p.size != 4 && p.size != 5;
}

// The same items, tokenised once per thread for each picture: a list shows the same few
// date and time pictures in every row. The short forms' items are tokenised again when the
// settings change them.
const std::vector<FormItem>& pictureItems(const Picture& p) {
    struct Entry {
        PictureKind kind;
        int size;
        char separator;
        std::vector<FormItem> items;
    };
    struct Cache {
        std::vector<Entry> entries;
        std::shared_ptr<const ShortForms> forms;
    };
    thread_local Cache cache;
    if (usesShortForm(p)) {
        std::shared_ptr<const ShortForms> forms = currentForms();
        if (forms != cache.forms) {
            cache.entries.clear();
            cache.forms = std::move(forms);
        }
    }
    for (const Entry& e : cache.entries)
        if (e.kind == p.kind && e.size == p.size && e.separator == p.separator) return e.items;
    cache.entries.push_back(Entry{p.kind, p.size, p.separator, tokenizePicture(p)});
    return cache.entries.back().items;
}

std::size_t formWidth(const std::vector<FormItem>& items) {
    std::size_t w = 0;
    for (const auto& it : items) w += it.field == Field::Literal ? 1 : (it.field == Field::Year4 ? 4 : 2);
    return w;
}

struct FieldValues {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

// Writes `v` with leading zeros up to `width` digits at `at`; returns the end. At most 11
// characters (an int's digits and sign).
char* putPadded(char* at, int v, int width) {
    if (v >= 0 && v < 100 && width <= 2) {
        // Days, months, hours, minutes, seconds and two-digit years: no conversion call.
        if (v >= 10 || width == 2) *at++ = static_cast<char>('0' + v / 10);
        *at++ = static_cast<char>('0' + v % 10);
        return at;
    }
    char digits[16];
    const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    for (int i = n; i < width; ++i) *at++ = '0';
    std::memcpy(at, digits, static_cast<std::size_t>(n));
    return at + n;
}

// The form's text is made in a small buffer and appended once: a list formats a date and
// a time in every row it shows.
void renderForm(std::string& out, const std::vector<FormItem>& items, const FieldValues& v) {
    char buffer[64];
    char* at = buffer;
    for (const auto& it : items) {
        if (at - buffer > static_cast<std::ptrdiff_t>(sizeof buffer) - 16) {
            out.append(buffer, static_cast<std::size_t>(at - buffer));
            at = buffer;
        }
        switch (it.field) {
            case Field::Literal: *at++ = it.literal; break;
            case Field::Day: at = putPadded(at, v.day, it.width); break;
            case Field::Month: at = putPadded(at, v.month, it.width); break;
            case Field::Year2: at = putPadded(at, v.year % 100, 2); break;
            case Field::Year4: at = putPadded(at, v.year, 4); break;
            case Field::Hour: at = putPadded(at, v.hour, it.width); break;
            case Field::Minute: at = putPadded(at, v.minute, it.width); break;
            case Field::Second: at = putPadded(at, v.second, it.width); break;
        }
    }
    out.append(buffer, static_cast<std::size_t>(at - buffer));
}

// Reads `text` through the form. Fields next to another field must have their full width;
// elsewhere a day, month, hour, minute or second has one or two digits and a year two or four.
// Years read with one or two digits are marked in `shortYear`.
std::optional<FieldValues> readForm(const std::vector<FormItem>& items, std::string_view text, bool& shortYear) {
    FieldValues v;
    shortYear = false;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const FormItem& it = items[k];
        if (it.field == Field::Literal) {
            if (pos >= text.size() || text[pos] != it.literal) return std::nullopt;
            ++pos;
            continue;
        }
        const bool isYear = it.field == Field::Year2 || it.field == Field::Year4;
        // Fields written next to each other (yymmdd) only separate by their widths.
        const bool adjacent = (k + 1 < items.size() && isNumericField(items[k + 1].field)) ||
                              (k > 0 && isNumericField(items[k - 1].field));
        const std::size_t nominal = it.field == Field::Year4 ? 4 : 2;
        const std::size_t maxDigits = adjacent ? nominal : (isYear ? 4 : 2);
        std::size_t n = 0;
        int value = 0;
        while (pos < text.size() && n < maxDigits && isDigit(text[pos])) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++n;
        }
        if (n == 0 || (adjacent && n != nominal)) return std::nullopt;
        if (isYear && n == 3) return std::nullopt;
        switch (it.field) {
            case Field::Day: v.day = value; break;
            case Field::Month: v.month = value; break;
            case Field::Year2:
            case Field::Year4:
                v.year = value;
                shortYear = n <= 2;
                break;
            case Field::Hour: v.hour = value; break;
            case Field::Minute: v.minute = value; break;
            case Field::Second: v.second = value; break;
            case Field::Literal: break;
        }
    }
    if (pos != text.size()) return std::nullopt;
    return v;
}

void appendDate(std::string& out, const PictureValue& value, const Picture& p) {
    const auto& items = pictureItems(p);
    const auto day = integerValue(value);
    if (!day) {
        out.append(formWidth(items), '#');
    } else if (*day < 4) {
        if (p.blankWhenZero) out.append(formWidth(items), ' ');
        else renderForm(out, items, FieldValues{});
    } else if (*day > kLastDate) {
        out.append(formWidth(items), '#');
    } else {
        const CivilDate c = civilFromDate(static_cast<Date>(*day));
        FieldValues v;
        v.day = c.day;
        v.month = c.month;
        v.year = c.year;
        renderForm(out, items, v);
    }
}

PictureValue deformatDate(std::string_view text, const Picture& p) {
    text = trimBlanks(text);
    if (text.empty()) return std::int64_t{0};
    bool shortYear = false;
    const auto v = readForm(pictureItems(p), text, shortYear);
    if (!v) return std::int64_t{0};
    if (v->day == 0 && v->month == 0 && v->year == 0) return std::int64_t{0};
    int year = v->year;
    if (shortYear) {
        // The same window as DATE() uses for a two-digit year.
        const Date probe = makeDate(1, 1, year);
        if (probe == 0) return std::int64_t{0};
        year = yearOf(probe);
    }
    if (v->month < 1 || v->month > 12 || year < 1801 || year > 9999) return std::int64_t{0};
    if (v->day < 1 || v->day > daysInMonth(year, v->month)) return std::int64_t{0};
    return static_cast<std::int64_t>(makeDate(v->month, v->day, year));
}

void appendTime(std::string& out, const PictureValue& value, const Picture& p) {
    const auto& items = pictureItems(p);
    const auto t = integerValue(value);
    if (!t) {
        out.append(formWidth(items), '#');
        return;
    }
    if (*t <= 0) {
        if (p.blankWhenZero) out.append(formWidth(items), ' ');
        else renderForm(out, items, FieldValues{});
        return;
    }
    const std::int64_t h = (*t - 1) / 360000;
    if (h > 99) {
        out.append(formWidth(items), '#');
        return;
    }
    FieldValues v;
    v.hour = static_cast<int>(h);
    v.minute = static_cast<int>(((*t - 1) / 6000) % 60);
    v.second = static_cast<int>(((*t - 1) / 100) % 60);
    renderForm(out, items, v);
}

// A time read whatever separators it was typed with: runs of digits separated by a colon, a
// point or a literal of the form give the form's fields in the form's order ("8:00", "8.00");
// digits alone are split in twos from the right ("0800", "800", "8"). No more fields than the
// form has: seconds only where it shows them.
std::optional<FieldValues> readTimeLoosely(const std::vector<FormItem>& items, std::string_view text) {
    std::vector<Field> order;
    std::string separators = ":.";
    for (const FormItem& it : items) {
        if (it.field == Field::Literal) separators.push_back(it.literal);
        else order.push_back(it.field);
    }
    std::vector<std::string_view> groups;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos;
        if (pos == start) return std::nullopt;  // a separator first or twice, or another character
        groups.push_back(text.substr(start, pos - start));
        if (pos == text.size()) break;
        if (separators.find(text[pos]) == std::string::npos || ++pos == text.size()) return std::nullopt;
    }
    if (groups.size() == 1 && groups[0].size() > 2) {
        const std::string_view digits = groups[0];
        groups.clear();
        for (std::size_t end = digits.size(); end > 0;) {
            const std::size_t start = end >= 2 ? end - 2 : 0;
            groups.insert(groups.begin(), digits.substr(start, end - start));
            end = start;
        }
    }
    if (groups.empty() || groups.size() > order.size()) return std::nullopt;
    FieldValues v;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].size() > 2) return std::nullopt;
        int value = 0;
        for (char c : groups[i]) value = value * 10 + (c - '0');
        switch (order[i]) {
            case Field::Hour: v.hour = value; break;
            case Field::Minute: v.minute = value; break;
            case Field::Second: v.second = value; break;
            default: return std::nullopt;
        }
    }
    return v;
}

PictureValue deformatTime(std::string_view text, const Picture& p) {
    text = trimBlanks(text);
    if (text.empty()) return std::int64_t{0};
    bool shortYear = false;
    const std::vector<FormItem>& items = pictureItems(p);
    auto v = readForm(items, text, shortYear);
    if (!v) v = readTimeLoosely(items, text);
    if (!v) return std::int64_t{0};
    if (v->hour > 24 || v->minute > 59 || v->second > 59) return std::int64_t{0};
    if (v->hour == 24 && (v->minute != 0 || v->second != 0)) return std::int64_t{0};
    return static_cast<std::int64_t>(makeTime(v->hour, v->minute, v->second));
}

// ---------------------------------------------------------------------------------------
// Numbers.

// Appends the scaled integer's digits, grouped when asked, to `out`.
void appendGrouped(std::string& out, std::string_view digits, bool grouped, char groupChar) {
    if (!grouped) {
        out.append(digits);
        return;
    }
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += groupChar;
        out += digits[i];
    }
}

// Appends the number to `out` without building texts on the way: exports format every cell
// of a list through here.
void appendNumber(std::string& out, const PictureValue& value, const Picture& p) {
    const std::size_t size = static_cast<std::size_t>(p.size);
    const auto scaled = scaledValue(value, p.places);
    if (!scaled) {
        out.append(size, '#');
        return;
    }
    if (*scaled == 0 && p.blankWhenZero) {
        out.append(size, ' ');
        return;
    }
    const bool negative = *scaled < 0;
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(*scaled) : static_cast<std::uint64_t>(*scaled);
    // At most 20 digits, and places are at most 18: the digits with their leading zeros fit.
    char digitBuffer[48];
    char* const digitEnd = std::to_chars(digitBuffer + 24, digitBuffer + sizeof digitBuffer, mag).ptr;
    char* digitBegin = digitBuffer + 24;
    const std::size_t least = static_cast<std::size_t>(p.places) + 1;
    const bool withPoint = p.places > 0 && p.decimalChar != 0;
    if (withPoint)
        while (static_cast<std::size_t>(digitEnd - digitBegin) < least) *--digitBegin = '0';
    const std::string_view digits(digitBegin, static_cast<std::size_t>(digitEnd - digitBegin));

    // The body's length, to place the fill before it.
    std::string_view intPart = digits;
    std::string_view fraction;
    if (withPoint) {
        intPart = digits.substr(0, digits.size() - static_cast<std::size_t>(p.places));
        fraction = digits.substr(intPart.size());
    }
    std::size_t body = intPart.size() + (p.grouped && !intPart.empty() ? (intPart.size() - 1) / 3 : 0);
    if (withPoint) body += 1 + fraction.size();

    // A negative value always carries its minus, also in a picture without '-': dropping
    // the sign would show a different number.
    const std::size_t needed = body + (negative ? 1 : 0);
    if (needed > size) {
        out.append(size, '#');
        return;
    }
    const std::size_t pad = size - needed;
    if (p.fill == '0') {
        if (negative) out += '-';
        out.append(pad, '0');
    } else {
        out.append(pad, p.fill == '*' ? '*' : ' ');
        if (negative) out += '-';
    }
    appendGrouped(out, intPart, p.grouped, p.groupChar);
    if (withPoint) {
        out += p.decimalChar;
        out.append(fraction);
    }
}

PictureValue badNumber(const Picture& p) {
    if (p.places > 0) return 0.0;
    return std::int64_t{0};
}

PictureValue deformatNumber(std::string_view text, const Picture& p) {
    text = clipBlanks(text);
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipFill = [&] {
        while (i < n && (text[i] == ' ' || (p.fill == '*' && text[i] == '*'))) ++i;
    };
    skipFill();
    if (i == n) return badNumber(p);  // blank: zero
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
        while (i < n && text[i] == ' ') ++i;
    }
    std::string intDigits;
    std::string fracDigits;
    // Grouping is optional, but where it is written it must mark thousands: "1.234" is a
    // grouped number, "1234.5" under a period grouping is a mistyped one and not 12345.
    std::size_t groupLength = 0;
    bool groupsSeen = false;
    while (i < n) {
        const char c = text[i];
        if (isDigit(c)) {
            intDigits += c;
            ++groupLength;
        } else if (p.grouped && c == p.groupChar && !intDigits.empty()) {
            if (groupsSeen ? groupLength != 3 : groupLength > 3) return badNumber(p);
            groupsSeen = true;
            groupLength = 0;
        } else {
            break;
        }
        ++i;
    }
    if (groupsSeen && groupLength != 3) return badNumber(p);
    if (p.places > 0 && p.decimalChar != 0 && i < n && text[i] == p.decimalChar) {
        ++i;
        while (i < n && isDigit(text[i])) fracDigits += text[i++];
    }
    if (i != n) return badNumber(p);
    if (intDigits.empty() && fracDigits.empty()) return badNumber(p);

    if (p.places == 0) {
        std::uint64_t v = 0;
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        for (char c : intDigits) {
            if (v > (limit - (c - '0')) / 10) return badNumber(p);
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
        }
        const auto sv = static_cast<std::int64_t>(v);
        return negative ? -sv : sv;
    }
    std::string decimal;
    if (p.decimalChar == 0) {
        // Implied decimals: the last `places` digits are the fraction.
        std::string all = intDigits;
        if (all.size() < static_cast<std::size_t>(p.places) + 1) all.insert(0, p.places + 1 - all.size(), '0');
        decimal = all.substr(0, all.size() - p.places) + "." + all.substr(all.size() - p.places);
    } else {
        decimal = (intDigits.empty() ? "0" : intDigits) + "." + (fracDigits.empty() ? "0" : fracDigits);
    }
    double v = 0;
    const auto res = std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
    if (res.ec != std::errc()) return badNumber(p);
    return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------
// Patterns.

std::string formatPattern(const PictureValue& value, const Picture& p) {
    const std::string& pat = p.pattern;
    std::size_t slots = 0;
    for (char c : pat)
        if (c == '#' || c == '<') ++slots;
    const std::string tooWide(pat.size(), '#');

    std::string digits;
    if (const auto* s = std::get_if<std::string>(&value)) {
        const std::string_view t = trimBlanks(*s);
        bool allDigits = !t.empty();
        for (char c : t) allDigits = allDigits && isDigit(c);
        if (allDigits) digits = std::string(t);
    }
    if (digits.empty()) {
        const auto v = scaledValue(value, 0);
        // A pattern has no place for a sign: a negative value cannot be shown.
        if (!v || *v < 0) return tooWide;
        digits = std::to_string(*v);
    }
    const auto firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? std::string() : digits.substr(firstNonZero);
    if (digits.empty() && p.blankWhenZero) return std::string(pat.size(), ' ');
    if (digits.size() > slots) return tooWide;
    digits.insert(0, slots - digits.size(), '0');

    std::string out;
    std::size_t k = 0;
    bool significant = false;
    for (char c : pat) {
        if (c == '#' || c == '<') {
            const char d = digits[k++];
            if (d != '0') significant = true;
            out += (c == '<' && !significant) ? ' ' : d;
        } else {
            out += c;
        }
    }
    return out;
}

PictureValue deformatPattern(std::string_view text, const Picture& p) {
    const std::string& pat = p.pattern;
    if (text.size() > pat.size()) {
        if (!trimBlanks(text.substr(pat.size())).empty()) return std::string();
        text = text.substr(0, pat.size());
    }
    if (trimBlanks(text).empty()) return std::string();
    std::string digits;
    bool significant = false;
    for (std::size_t i = 0; i < pat.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        const char pc = pat[i];
        if (pc == '#' || pc == '<') {
            if (isDigit(c)) {
                digits += c;
                if (c != '0') significant = true;
            } else if (!(pc == '<' && c == ' ' && !significant)) {
                return std::string();
            }
        } else if (c != pc) {
            return std::string();
        }
    }
    return digits;
}

// ---------------------------------------------------------------------------------------
// Parsing.

std::optional<Picture> parseNumberPicture(std::string_view s) {
    Picture p;
    p.kind = PictureKind::Number;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        p.leadingMinus = true;
        ++i;
    }
    bool hasFill = false;
    if (i < s.size() && (s[i] == '0' || s[i] == '_' || s[i] == '*')) {
        hasFill = true;
        p.fill = s[i] == '_' ? ' ' : s[i];
        ++i;
    }
    const auto size = readCount(s, i, kMaxSize);
    if (!size || *size == 0) return std::nullopt;
    p.size = *size;

    auto isPlacesMark = [](char c) { return c == '.' || c == '`' || c == 'v' || c == 'V'; };
    bool explicitGroup = false;
    if (i < s.size()) {
        const char c = s[i];
        const bool next = i + 1 < s.size();
        const bool groupMark = c == '-' || c == '_' ||
                               (c == '.' && (!next || isPlacesMark(s[i + 1]) || lowerAscii(s[i + 1]) == 'b'));
        if (groupMark) {
            explicitGroup = true;
            p.groupChar = c == '_' ? ' ' : c;
            ++i;
        }
    }
    if (i < s.size() && isPlacesMark(s[i])) {
        const char mark = s[i++];
        p.decimalChar = mark == '.' ? '.' : (mark == '`' ? ',' : 0);
        const auto places = readCount(s, i, kMaxPlaces);
        if (!places) return std::nullopt;
        p.places = *places;
    }
    if (i < s.size() && lowerAscii(s[i]) == 'b') {
        p.blankWhenZero = true;
        ++i;
    }
    if (i != s.size()) return std::nullopt;

    if (explicitGroup) {
        p.grouped = true;
    } else if (!hasFill) {
        // Default grouping; with a decimal comma the thousands are marked with a period.
        p.grouped = true;
        p.groupChar = p.decimalChar == ',' ? '.' : ',';
    }
    if (p.grouped && p.places > 0 && p.groupChar == p.decimalChar) return std::nullopt;
    return p;
}

std::optional<Picture> parseDateTimePicture(std::string_view s, PictureKind kind) {
    Picture p;
    p.kind = kind;
    std::size_t i = 0;
    const auto number = readCount(s, i, 99);
    if (!number) return std::nullopt;
    p.size = *number;
    const bool known = kind == PictureKind::Date
                           ? (p.size == 1 || p.size == 2 || p.size == 5 || p.size == 6 || p.size == 11 ||
                              p.size == 12 || p.size == 17)
                           : (p.size == 1 || p.size == 2 || p.size == 4 || p.size == 5 || p.size == 7);
    if (!known) return std::nullopt;
    if (i < s.size()) {
        switch (s[i]) {
            case '.': p.separator = '.'; ++i; break;
            case '-': p.separator = '-'; ++i; break;
            case '_': p.separator = ' '; ++i; break;
            case '`': p.separator = ','; ++i; break;
            default: break;
        }
    }
    if (i < s.size() && lowerAscii(s[i]) == 'b') {
        p.blankWhenZero = true;
        ++i;
    }
    if (i != s.size()) return std::nullopt;
    return p;
}

}  // namespace

std::optional<Picture> parsePicture(std::string_view text) {
    // Pictures kept in fixed-width fields arrive blank-padded.
    text = trimBlanks(text);
    if (text.size() < 3 || text[0] != '@') return std::nullopt;
    const char kind = lowerAscii(text[1]);
    const std::string_view rest = text.substr(2);
    switch (kind) {
        case 'n': return parseNumberPicture(rest);
        case 'd': return parseDateTimePicture(rest, PictureKind::Date);
        case 't': return parseDateTimePicture(rest, PictureKind::Time);
        case 's': {
            Picture p;
            p.kind = PictureKind::Text;
            std::size_t i = 0;
            const auto size = readCount(rest, i, kMaxSize);
            if (!size || *size == 0 || i != rest.size()) return std::nullopt;
            p.size = *size;
            return p;
        }
        case 'p': {
            std::string_view body = rest;
            Picture p;
            p.kind = PictureKind::Pattern;
            if (body.size() >= 2 && lowerAscii(body.back()) == 'b' && lowerAscii(body[body.size() - 2]) == 'p') {
                p.blankWhenZero = true;
                body.remove_suffix(1);
            }
            if (body.empty() || lowerAscii(body.back()) != 'p') return std::nullopt;
            body.remove_suffix(1);
            if (body.empty()) return std::nullopt;
            p.pattern = std::string(body);
            p.size = static_cast<int>(p.pattern.size());
            return p;
        }
        default: return std::nullopt;
    }
}

void appendPlainText(std::string& out, const PictureValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, *i).ptr);
    } else if (const auto* d = std::get_if<double>(&value)) {
        if (*d == 0) out += '0';
        else out += shortestFixed(*d);
    } else {
        out += std::get<std::string>(value);
    }
}

std::string plainText(const PictureValue& value) {
    std::string out;
    appendPlainText(out, value);
    return out;
}

void appendFormatted(std::string& out, const PictureValue& value, const Picture& picture) {
    switch (picture.kind) {
        case PictureKind::Number: appendNumber(out, value, picture); return;
        case PictureKind::Date: appendDate(out, value, picture); return;
        case PictureKind::Time: appendTime(out, value, picture); return;
        case PictureKind::Pattern: out += formatPattern(value, picture); return;
        case PictureKind::Text: break;
    }
    // The plain text cut or blank-padded to the picture's size.
    const std::size_t start = out.size();
    appendPlainText(out, value);
    out.resize(start + static_cast<std::size_t>(picture.size), ' ');
}

std::string format(const PictureValue& value, const Picture& picture) {
    std::string out;
    appendFormatted(out, value, picture);
    return out;
}

std::optional<std::string> widestText(const Picture& picture) {
    std::string out;
    switch (picture.kind) {
        case PictureKind::Text: return std::nullopt;
        case PictureKind::Number: return std::string(static_cast<std::size_t>(std::max(picture.size, 1)), '0');
        case PictureKind::Date: {
            // Two-digit day and month and a four-digit year: every field at its widest.
            Picture whole = picture;
            whole.blankWhenZero = false;
            out = format(PictureValue{std::int64_t{makeDate(12, 28, 2088)}}, whole);
            break;
        }
        case PictureKind::Time: {
            Picture whole = picture;
            whole.blankWhenZero = false;
            out = format(PictureValue{std::int64_t{makeTime(23, 59, 59)}}, whole);
            break;
        }
        case PictureKind::Pattern: out = picture.pattern; break;
    }
    for (char& c : out)
        if ((c >= '1' && c <= '9') || (picture.kind == PictureKind::Pattern && (c == '#' || c == '<'))) c = '0';
    return out;
}

std::string format(const PictureValue& value, std::string_view picture) {
    const auto p = parsePicture(picture);
    if (!p) return plainText(value);
    return format(value, *p);
}

PictureValue deformat(std::string_view text, const Picture& picture) {
    switch (picture.kind) {
        case PictureKind::Number: return deformatNumber(text, picture);
        case PictureKind::Date: return deformatDate(text, picture);
        case PictureKind::Time: return deformatTime(text, picture);
        case PictureKind::Pattern: return deformatPattern(text, picture);
        case PictureKind::Text: break;
    }
    // Format cut the text and padded it with blanks: take back only the padding.
    return std::string(clipBlanks(text.substr(0, std::min(text.size(), static_cast<std::size_t>(picture.size)))));
}

PictureValue deformat(std::string_view text, std::string_view picture) {
    const auto p = parsePicture(picture);
    if (!p) return std::string(text);
    return deformat(text, *p);
}

void setShortForms(std::string_view dateForm, std::string_view timeForm) {
    auto forms = std::make_shared<ShortForms>();
    // A form that cannot show (and read back) a whole date or time keeps the default.
    if (validDateForm(dateForm)) forms->date = std::string(dateForm);
    if (validTimeForm(timeForm)) forms->time = std::string(timeForm);
    FormsStore& store = formsStore();
    std::lock_guard lock(store.mutex);
    store.forms = std::move(forms);
}

}  // namespace core
