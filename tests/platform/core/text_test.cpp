/*
 * Checks the core text helpers against tables of cases. Blank-padded STRING fields and
 * zero-terminated CString fields are checked through assignment, reading and their fixed-size
 * wrappers. Other cases cover blank clipping, one-based substrings, the Windows-1252 case tables
 * and blank-padded byte comparison. Comparison cases are also run with their arguments swapped.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace std::string_literals;

TEST(FixedText, StringFieldIsCutOrBlankPadded) {
    struct Case {
        std::size_t size;
        std::string value;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {5, "abc", "abc  "},
        {5, "abcde", "abcde"},
        {5, "abcdefgh", "abcde"},
        {3, "", "   "},
        {4, "a\0b"s, "a\0b "s},  // a STRING keeps every byte it is given
        {0, "abc", ""},
    };
    for (const Case& c : cases) {
        // The field starts full of 'X', so any byte the assignment failed to overwrite would show
        // in the result.
        std::string field(c.size, 'X');
        assignString(field, c.value);
        EXPECT_EQ(field, c.stored) << c.value;
        EXPECT_EQ(readString(field), c.stored);
        // padTo must give the same bytes as assigning into a field of that size.
        EXPECT_EQ(padTo(c.value, c.size), c.stored);
    }
}

TEST(FixedText, CStringFieldHoldsSizeMinusOneAndZeroFillsTheRest) {
    struct Case {
        std::size_t size;
        std::string value;
        std::string stored;
        std::string read;
    };
    // At most size-1 bytes are kept and the rest is zero-filled. An embedded NUL ends the value:
    // "a\0bc" stores "a" and then four zeros. A size-1 field holds only the zero.
    const std::vector<Case> cases = {
        {5, "ab", "ab\0\0\0"s, "ab"},
        {5, "abcd", "abcd\0"s, "abcd"},
        {5, "abcdefg", "abcd\0"s, "abcd"},
        {5, "a\0bc"s, "a\0\0\0\0"s, "a"},
        {1, "abc", "\0"s, ""},
    };
    for (const Case& c : cases) {
        std::string field(c.size, 'X');
        assignCString(field, c.value);
        EXPECT_EQ(field, c.stored) << c.value;
        EXPECT_EQ(readCString(field), c.read);
    }
    std::string empty;
    assignCString(empty, "abc");  // a zero-width field takes nothing and does not crash
    EXPECT_TRUE(empty.empty());
}

TEST(FixedText, CStringWithoutItsZeroReadsNoFurtherThanTheField) {
    const std::string record = "abcdefXYZ";
    // The 6-byte span over "abcdefXYZ" holds no zero, so the read stops at the span's end and
    // never reaches "XYZ".
    EXPECT_EQ(readCString(std::span<const char>(record.data(), 6)), "abcdef");
}

TEST(FixedText, FixedTypesFollowTheAssignmentRules) {
    FixedString<4> s;
    EXPECT_EQ(s.str(), "    ");
    s = "abcdef";
    EXPECT_EQ(s.str(), "abcd");
    s = "x";
    EXPECT_EQ(s.str(), "x   ");
    EXPECT_EQ(s.clipped(), "x");
    // The 4-byte CString keeps 3 letters, because one byte is reserved for the zero.
    FixedCString<4> c("abcdef");
    EXPECT_EQ(c.str(), "abc");
}

TEST(TextHelpers, ClipAndTrimLeftRemoveOnlyBlanks) {
    struct Case {
        std::string text;
        std::string clipped;
        std::string trimmed;
    };
    // Only the plain space counts as a blank; tab, the 0xA0 no-break space and NUL are kept.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"    ", "", ""},
        {"  ab c  ", "  ab c", "ab c  "},
        {"ab\t ", "ab\t", "ab\t "},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // the no-break space is no blank
        {"a\0 "s, "a\0"s, "a\0 "s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip(c.text), c.clipped) << '"' << c.text << '"';
        EXPECT_EQ(trimLeft(c.text), c.trimmed) << '"' << c.text << '"';
    }
}

TEST(TextHelpers, SubIsOneBasedAndKeepsOnlyWhatLiesInside) {
    struct Case {
        int start;
        int length;
        std::string expected;
    };
    // Positions count from 1 and only the part inside 1..6 is kept. {5,10} covers 5..14, giving
    // "ef". {0,2} covers 0..1, giving "a". {-5,10} covers -5..4, giving "abcd". The INT_MAX and
    // INT_MIN cases expect the same clipping.
    const std::vector<Case> cases = {
        {1, 3, "abc"},      {2, 3, "bcd"},       {6, 1, "f"},          {5, 10, "ef"},
        {7, 1, ""},         {0, 2, "a"},         {-5, 10, "abcd"},     {3, 0, ""},
        {3, -2, ""},        {1, INT_MAX, "abcdef"}, {INT_MAX, INT_MAX, ""}, {INT_MIN, INT_MAX, ""},
        {INT_MIN, 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sub("abcdef", c.start, c.length), c.expected) << c.start << "," << c.length;
    }
}

TEST(TextHelpers, CaseTablesPairExactlyTheWindows1252Letters) {
    // Every capital/small pair of the code page; every other byte maps to itself both ways.
    std::vector<std::pair<int, int>> pairs;
    for (int c = 'A'; c <= 'Z'; ++c) pairs.emplace_back(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) pairs.emplace_back(c, c + 32);  // × and ÷ are no letters
    }
    pairs.insert(pairs.end(), {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}});
    // 26 ASCII pairs plus 30 from 0xC0..0xDE (31 bytes less 0xD7) plus 4 extra pairs make 60.
    ASSERT_EQ(pairs.size(), 60u);

    std::vector<int> upperOf(256), lowerOf(256);
    // Both tables start as identity; each pair then sets upper of the small letter and lower of
    // the capital.
    for (int i = 0; i < 256; ++i) upperOf[i] = lowerOf[i] = i;
    for (auto [capital, small] : pairs) {
        upperOf[small] = capital;
        lowerOf[capital] = small;
    }
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        // Casting back to unsigned char compares the byte value, so bytes above 127 are checked
        // the same way whatever the signedness of char.
        EXPECT_EQ(static_cast<unsigned char>(upperChar(c)), upperOf[i]) << "byte " << i;
        EXPECT_EQ(static_cast<unsigned char>(lowerChar(c)), lowerOf[i]) << "byte " << i;
    }
    // "año ñandú" and the letters without a single-byte capital (ß, µ), in Windows-1252.
    EXPECT_EQ(upper("a\xF1o \xF1" "and\xFA \xDF\xB5 \x9A\x9C\x9E\xFF"),
              "A\xD1O \xD1" "AND\xDA \xDF\xB5 \x8A\x8C\x8E\x9F");
    EXPECT_EQ(lower("A\xD1O \xD7\xF7 \x8A\x8C\x8E\x9F"), "a\xF1o \xD7\xF7 \x9A\x9C\x9E\xFF");
}

TEST(TextHelpers, CompareTextUsesByteOrderAndIgnoresTrailingBlanks) {
    struct Case {
        std::string a;
        std::string b;
        bool noCase;
        int sign;
    };
    const std::vector<Case> cases = {
        {"abc", "abc   ", false, 0},
        {"", "   ", false, 0},
        {"a", "b", false, -1},
        {"B", "a", false, -1},           // capitals before small letters
        {"\xD1", "Z", false, 1},         // Ñ after every ASCII letter
        {"\xE9", "f", false, 1},         // é after f
        {"\xF1", "\xD1", true, 0},       // ñ and Ñ without case
        {"Gomez", "GOMEZ  ", true, 0},
        {"ab", "abc", false, -1},
        {"a", "a\x10", false, 1},        // the shorter side counts as blank-padded
        {"a ", "a!", false, -1},
        {"\x80", "\x7F", false, 1},      // bytes compare unsigned
    };
    for (const Case& c : cases) {
        const int r = compareText(c.a, c.b, c.noCase);
        // The result is reduced to -1, 0 or 1, since compareText may return any magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        const int back = compareText(c.b, c.a, c.noCase);
        // Swapping the arguments must flip the sign. For example, "a" against "a\x10" is positive
        // because the padding blank 0x20 exceeds 0x10.
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

}  // namespace
}  // namespace core
