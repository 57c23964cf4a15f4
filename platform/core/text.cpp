#include "platform/core/text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace core {

namespace {

constexpr char kBlank = ' ';

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

// Windows-1252 pairs a capital with each small letter 0x20 above it in the Latin-1 block
// (but not × / ÷), plus the letters that live in the 0x80-0x9F block and ÿ/Ÿ.
constexpr CaseTables makeCaseTables() {
    CaseTables t;
    for (int i = 0; i < 256; ++i) {
        t.upper[i] = static_cast<unsigned char>(i);
        t.lower[i] = static_cast<unsigned char>(i);
    }
    auto pair = [&t](int capital, int small) {
        t.upper[small] = static_cast<unsigned char>(capital);
        t.lower[capital] = static_cast<unsigned char>(small);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) pair(c, c + 0x20);
    }
    pair(0x8A, 0x9A);  // Š š
    pair(0x8C, 0x9C);  // Œ œ
    pair(0x8E, 0x9E);  // Ž ž
    pair(0x9F, 0xFF);  // Ÿ ÿ
    return t;
}

constexpr CaseTables kCase = makeCaseTables();

}  // namespace

void assignString(std::span<char> field, std::string_view value) {
    const std::size_t n = std::min(field.size(), value.size());
    std::copy_n(value.data(), n, field.data());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), kBlank);
}

void assignCString(std::span<char> field, std::string_view value) {
    if (field.empty()) return;
    // An embedded zero ends the text as it would in the record.
    const std::size_t n = std::min({field.size() - 1, value.size(), value.find('\0')});
    std::copy_n(value.data(), n, field.data());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), '\0');
}

std::string_view readString(std::span<const char> field) {
    return {field.data(), field.size()};
}

std::string_view readCString(std::span<const char> field) {
    // A field without its zero (a damaged record) reads as its full width, never beyond it.
    const std::string_view whole(field.data(), field.size());
    return whole.substr(0, whole.find('\0'));
}

std::string padTo(std::string_view value, std::size_t n) {
    std::string out(value.substr(0, n));
    out.resize(n, kBlank);
    return out;
}

std::string_view clip(std::string_view text) {
    const std::size_t last = text.find_last_not_of(kBlank);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlank);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view sub(std::string_view text, int start, int length) {
    // Work in 64 bits so that start + length cannot overflow.
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length - 1, size);
    if (first > last) return {};
    return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

char upperChar(char c) {
    return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]);
}

char lowerChar(char c) {
    return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperChar(c);
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerChar(c);
    return out;
}

int compareText(std::string_view a, std::string_view b, bool noCase) {
    // The shorter text compares as if blank-padded to the longer one's width, as two STRING
    // fields of different sizes do; trailing blanks therefore never matter.
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : kBlank;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : kBlank;
        if (noCase) {
            x = kCase.upper[x];
            y = kCase.upper[y];
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace core
