// Numbers as the runtime stores and converts them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A text converted to a number the way the runtime does it: blanks around the number are
// allowed, an optional sign, digits with an optional decimal point. An empty text, or a text
// that is no number, gives 0. A number too large for a real gives an infinity of its sign.
double textToNumber(std::string_view text);
// The same, for integers: the fraction is dropped toward zero; 0 for no number; a number
// beyond the 64-bit range is held at the nearest end of the range.
std::int64_t textToInteger(std::string_view text);
// Whether `text` is a number by the same rules (empty or blank text is not).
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
