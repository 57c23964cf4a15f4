#include "platform/core/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace core {

namespace {

using Wide = __int128;

constexpr int kMaxPlaces = 18;

constexpr std::array<std::int64_t, kMaxPlaces + 1> kPow10 = [] {
    std::array<std::int64_t, kMaxPlaces + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxPlaces; ++i) p[i] = p[i - 1] * 10;
    return p;
}();

int clampPlaces(int places) { return std::clamp(places, 0, kMaxPlaces); }

// A value beyond 64 bits is held at the nearest end of the range rather than wrapped.
std::int64_t saturate(Wide v) {
    constexpr Wide lo = std::numeric_limits<std::int64_t>::min();
    constexpr Wide hi = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

// n / d rounded half away from zero; d > 0.
Wide divideRounded(Wide n, Wide d) {
    Wide q = n / d;
    const Wide r = n % d;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice >= d) q += n < 0 ? -1 : 1;
    return q;
}

// The low 32 bits of a real's integer part; 0 for infinities and NaN.
std::int64_t lowBitsOfReal(double v) {
    if (!std::isfinite(v)) return 0;
    // fmod is exact, and 2^32 divides 2^64, so the low bits survive the reduction.
    return static_cast<std::int64_t>(std::fmod(std::trunc(v), 4294967296.0));
}

// A number as the runtime reads one from text: a sign, digits with at most one decimal point,
// at least one digit.
struct NumberText {
    bool negative = false;
    std::string_view whole;     // digits before the point
    std::string_view fraction;  // digits after it
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' '; }

// The number at the start of `text`, or none; `used` is how many characters it took.
std::optional<NumberText> leadingNumber(std::string_view text, std::size_t& used) {
    NumberText n;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        n.negative = text[i] == '-';
        ++i;
    }
    const std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    n.whole = text.substr(wholeStart, i - wholeStart);
    if (i < text.size() && text[i] == '.') {
        const std::size_t start = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        n.fraction = text.substr(start, i - start);
    }
    if (n.whole.empty() && n.fraction.empty()) return std::nullopt;
    used = i;
    return n;
}

std::optional<NumberText> parseNumber(std::string_view text, NumberRule rule) {
    if (rule != NumberRule::Bare) {
        std::size_t first = 0;
        while (first < text.size() && isBlank(text[first])) ++first;
        text.remove_prefix(first);
    }
    if (rule == NumberRule::Whole)
        while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::size_t used = 0;
    auto n = leadingNumber(text, used);
    if (!n || (rule != NumberRule::Leading && used != text.size())) return std::nullopt;
    return n;
}

double realFrom(const NumberText& n) {
    // from_chars, unlike strtod, ignores the process locale's decimal separator.
    std::string digits(n.whole.empty() ? "0" : n.whole);
    if (!n.fraction.empty()) {
        digits += '.';
        digits += n.fraction;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        const bool huge = n.whole.find_first_not_of('0') != std::string_view::npos;
        v = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{}) {
        return 0;
    }
    return n.negative ? -v : v;
}

// Exact value of a parsed number scaled to `places`, rounded half away from zero.
std::int64_t scaledFrom(const NumberText& n, int places) {
    Wide v = 0;
    const Wide limit = Wide(1) << 100;  // far beyond 64 bits; stops growth without overflow
    auto push = [&](char digit) {
        if (v < limit) v = v * 10 + (digit - '0');
    };
    for (char c : n.whole) push(c);
    for (int i = 0; i < places; ++i) push(i < static_cast<int>(n.fraction.size()) ? n.fraction[i] : '0');
    if (static_cast<int>(n.fraction.size()) > places && n.fraction[places] >= '5') v += 1;
    return saturate(n.negative ? -v : v);
}

}  // namespace

std::uint8_t toByte(std::int64_t v) { return static_cast<std::uint8_t>(v); }
std::int16_t toShort(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int32_t toLong(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::uint8_t toByte(double v) { return toByte(lowBitsOfReal(v)); }
std::int16_t toShort(double v) { return toShort(lowBitsOfReal(v)); }
std::int32_t toLong(double v) { return toLong(lowBitsOfReal(v)); }

std::optional<double> readNumber(std::string_view text, NumberRule rule) {
    const auto n = parseNumber(text, rule);
    if (!n) return std::nullopt;
    return realFrom(*n);
}

std::optional<std::int64_t> readInteger(std::string_view text, NumberRule rule) {
    const auto n = parseNumber(text, rule);
    if (!n) return std::nullopt;
    return scaledFrom(NumberText{n->negative, n->whole, {}}, 0);
}

double realOf(const Value& v, NumberRule rule) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return readNumber(std::get<std::string>(v), rule).value_or(0);
}

std::int64_t integerOf(const Value& v, NumberRule rule) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // Out-of-range reals are held at the ends of the range instead of overflowing.
        if (std::isnan(*d)) return 0;
        if (*d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
        if (*d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    return readInteger(std::get<std::string>(v), rule).value_or(0);
}

double textToNumber(std::string_view text) { return readNumber(text, NumberRule::Whole).value_or(0); }

std::int64_t textToInteger(std::string_view text) { return readInteger(text, NumberRule::Whole).value_or(0); }

bool isNumeric(std::string_view text) { return parseNumber(text, NumberRule::Whole).has_value(); }

Decimal Decimal::fromScaled(std::int64_t scaled, int places) {
    Decimal d;
    d.places_ = clampPlaces(places);
    d.scaled_ = scaled;
    return d;
}

Decimal Decimal::fromText(std::string_view text, int places) {
    places = clampPlaces(places);
    const auto n = parseNumber(text, NumberRule::Whole);
    return fromScaled(n ? scaledFrom(*n, places) : 0, places);
}

Decimal Decimal::fromDouble(double v, int places) {
    places = clampPlaces(places);
    if (!std::isfinite(v)) return fromScaled(0, places);
    // The shortest text that reads back as `v` is the decimal the user meant: 2.675 rounds
    // to 2.68 although its binary value lies just below.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (ec != std::errc{}) return fromScaled(0, places);
    return fromText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), places);
}

double Decimal::toDouble() const {
    return static_cast<double>(scaled_) / static_cast<double>(kPow10[places_]);
}

std::string Decimal::toText() const {
    const bool negative = scaled_ < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled_) : static_cast<std::uint64_t>(scaled_);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= static_cast<std::size_t>(places_)) digits.insert(0, places_ + 1 - digits.size(), '0');
    if (places_ > 0) digits.insert(digits.size() - places_, 1, '.');
    return negative ? "-" + digits : digits;
}

Decimal Decimal::withPlaces(int places) const {
    places = clampPlaces(places);
    if (places >= places_) return fromScaled(saturate(Wide(scaled_) * kPow10[places - places_]), places);
    return fromScaled(saturate(divideRounded(scaled_, kPow10[places_ - places])), places);
}

Decimal Decimal::operator+(const Decimal& o) const {
    const int p = std::max(places_, o.places_);
    return fromScaled(saturate(Wide(scaled_) * kPow10[p - places_] + Wide(o.scaled_) * kPow10[p - o.places_]), p);
}

Decimal Decimal::operator-(const Decimal& o) const {
    const int p = std::max(places_, o.places_);
    return fromScaled(saturate(Wide(scaled_) * kPow10[p - places_] - Wide(o.scaled_) * kPow10[p - o.places_]), p);
}

Decimal Decimal::operator-() const { return fromScaled(saturate(-Wide(scaled_)), places_); }

Decimal Decimal::operator*(const Decimal& o) const {
    // Both factors are below 2^63, so the exact product fits in 128 bits.
    const Wide product = Wide(scaled_) * Wide(o.scaled_);
    return fromScaled(saturate(divideRounded(product, kPow10[o.places_])), places_);
}

bool Decimal::operator==(const Decimal& o) const { return (*this <=> o) == 0; }

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    const int p = std::max(places_, o.places_);
    const Wide a = Wide(scaled_) * kPow10[p - places_];
    const Wide b = Wide(o.scaled_) * kPow10[p - o.places_];
    return a <=> b;
}

}  // namespace core
