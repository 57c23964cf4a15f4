// Fixed-width Windows-1252 text as records and globals hold it.
//
// Inside the program every text is a byte string in Windows-1252. A STRING(n) holds exactly
// n characters, blank-padded; a CSTRING(n) holds at most n-1 characters followed by a zero.
// Conversion to UTF-8 happens only at the edges (database, screen, PDF, mail, files).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace core {

// Stores `value` into a STRING field of `field.size()` bytes: cut when longer, blank-padded
// when shorter.
void assignString(std::span<char> field, std::string_view value);

// Stores `value` into a CSTRING field of `field.size()` bytes: at most size-1 characters,
// then a terminating zero; the rest of the field is zeroed.
void assignCString(std::span<char> field, std::string_view value);

// The text of a STRING field (all n bytes) or of a CSTRING field (up to its zero).
std::string_view readString(std::span<const char> field);
std::string_view readCString(std::span<const char> field);

// The value a STRING(n) assignment gives: `value` cut or blank-padded to n characters.
std::string padTo(std::string_view value, std::size_t n);

// The text without trailing blanks (CLIP). Only the blank (0x20) is trimmed.
std::string_view clip(std::string_view text);

// The text without leading blanks (LEFT without a width).
std::string_view trimLeft(std::string_view text);

// 1-based slice text[start : start+length-1] (SUB). Positions outside the text are dropped:
// a start below 1 or past the end, or a length below 1, gives the part that lies inside.
std::string_view sub(std::string_view text, int start, int length);

// Upper and lower case with the Windows-1252 tables (ñ↔Ñ, á↔Á, š↔Š, œ↔Œ, ž↔Ž, ÿ↔Ÿ); ß and µ
// have no single-byte counterpart and stay as they are.
char upperChar(char c);
char lowerChar(char c);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Compares two texts as Windows-1252 text in its own byte order, ignoring trailing blanks;
// with `noCase` both sides are upper-cased first. The shorter text compares as if blank-padded
// to the longer one's width. Returns <0, 0 or >0.
int compareText(std::string_view a, std::string_view b, bool noCase = false);

// A value of type STRING(N): always exactly N characters.
template <std::size_t N>
class FixedString {
public:
    FixedString() { value_.assign(N, ' '); }
    FixedString(std::string_view v) : value_(padTo(v, N)) {}
    FixedString& operator=(std::string_view v) { value_ = padTo(v, N); return *this; }
    const std::string& str() const { return value_; }
    std::string_view clipped() const { return clip(value_); }
    static constexpr std::size_t size() { return N; }
    friend bool operator==(const FixedString& a, const FixedString& b) { return a.value_ == b.value_; }
private:
    std::string value_;
};

// A value of type CSTRING(N): at most N-1 characters, no padding.
template <std::size_t N>
class FixedCString {
    static_assert(N >= 1);
public:
    FixedCString() = default;
    FixedCString(std::string_view v) { *this = v; }
    FixedCString& operator=(std::string_view v) {
        value_.assign(v.substr(0, std::min(v.find('\0'), N - 1)));
        return *this;
    }
    const std::string& str() const { return value_; }
    static constexpr std::size_t size() { return N; }
    friend bool operator==(const FixedCString& a, const FixedCString& b) { return a.value_ == b.value_; }
private:
    std::string value_;
};

}  // namespace core
