// Numbers as the runtime stores and converts them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace core {

// Assignment to a BYTE, SHORT or LONG keeps the low 8, 16 or 32 bits of the value
// (65543 stored in a SHORT is 7; -1 stored in a BYTE is 255).
std::uint8_t toByte(std::int64_t v);
std::int16_t toShort(std::int64_t v);
std::int32_t toLong(std::int64_t v);

// Same for a real value: the fraction is dropped (toward zero) first.
std::uint8_t toByte(double v);
std::int16_t toShort(double v);
std::int32_t toLong(double v);

// How much of a text has to be a number for the text to read as one. A number is always an
// optional sign and decimal digits with at most one point ("12", "-3.5", "+.5", "7."): no
// exponent, no thousands separator, no "inf" or "nan", and the point is '.' whatever the
// process locale says. Blanks are spaces.
enum class NumberRule {
    // The whole text, blanks before and after it allowed: " 12 " reads 12; "12abc", "1e3"
    // and "12 3" are no number. The runtime's own conversion: fields, queues, settings.
    Whole,
    // The whole text and nothing else, not even blanks: " 12" is no number. For a text that
    // must stay a text unless it is written exactly as a number (a value handed to an office).
    Bare,
    // The number the text starts with, after leading blanks; what follows is ignored: "12abc"
    // reads 12, "1e3" reads 1, "abc" is no number. For a use variable and values read back
    // from an office, which take the leading number of a text.
    Leading,
};

// The number of `text` by `rule`; none when it holds none. A number too large for a real
// gives an infinity of its sign.
std::optional<double> readNumber(std::string_view text, NumberRule rule);
// The same for an integer: the fraction is dropped toward zero, a number beyond the 64-bit
// range is held at the nearest end of the range.
std::optional<std::int64_t> readInteger(std::string_view text, NumberRule rule);

// A loose value as a number: an integer or a real as it is (a real outside the 64-bit range
// is held at the nearest end of the range, NaN gives 0), a text read by `rule`, 0 when it
// holds no number.
double realOf(const Value& v, NumberRule rule);
std::int64_t integerOf(const Value& v, NumberRule rule);

// The runtime's own conversion, NumberRule::Whole, with 0 for no number.
double textToNumber(std::string_view text);
std::int64_t textToInteger(std::string_view text);
// Whether `text` is a number by that rule (empty or blank text is not).
bool isNumeric(std::string_view text);

// DECIMAL(d, p): an exact decimal with p places, stored as a scaled 64-bit integer.
// Sums of DECIMAL values are exact; assignment rounds half away from zero to p places.
// Places are 0 to 18. A result beyond the 64-bit range is held at the nearest end of the
// range instead of wrapping. Sums and differences take the larger number of places of the
// two; comparisons are by value (1.5 equals 1.50).
class Decimal {
public:
    Decimal() = default;
    static Decimal fromScaled(std::int64_t scaled, int places);
    static Decimal fromDouble(double v, int places);
    // Parses "-1234.5", " 12 ", "0,5" is not a number (gives 0). Digits beyond `places` are
    // rounded half away from zero. fromDouble rounds the shortest decimal text of `v` (2.675
    // gives 2.68), not its binary expansion; infinities and NaN give 0.
    static Decimal fromText(std::string_view text, int places);

    std::int64_t scaled() const { return scaled_; }
    int places() const { return places_; }
    double toDouble() const;
    // Plain text: optional '-', digits, '.' and exactly `places` decimals ("-12.50").
    std::string toText() const;
    // The same value expressed with another number of places (rounded half away from zero).
    Decimal withPlaces(int places) const;

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    // Product rounded to this value's places.
    Decimal operator*(const Decimal& o) const;
    bool operator==(const Decimal& o) const;
    std::strong_ordering operator<=>(const Decimal& o) const;

private:
    std::int64_t scaled_ = 0;
    int places_ = 0;
};

}  // namespace core
