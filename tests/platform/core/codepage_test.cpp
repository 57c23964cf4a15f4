#include "platform/core/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace std::string_literals;

// glibc's converter, as an independent reference; nothing when it rejects the input.
std::optional<std::string> iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string input = in;
    std::string out(in.size() * 4 + 16, '\0');
    char* src = input.data();
    std::size_t srcLeft = input.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(Codepage, Cp1252ToUtf8) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"Legajo 12", "Legajo 12"},
        {"Se\xF1or \xC1lvarez", "Se\u00F1or \u00C1lvarez"},
        {"\x80 \x8A \x9F \x96 \x93x\x94", "\u20AC \u0160 \u0178 \u2013 \u201Cx\u201D"},
        {"\xA0\xFF\xB5\xDF", "\u00A0\u00FF\u00B5\u00DF"},
        // The bytes the code page leaves undefined become the C1 controls of the same number.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"a\0b"s, "a\0b"s},
    };
    for (const Case& c : cases) EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
}

TEST(Codepage, Utf8ToCp1252) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"A\u00F1o \u00C1rea \u00FC", "A\xF1o \xC1rea \xFC"},
        {"\u20AC\u2013\u2014\u2026\u0152\u017E", "\x80\x96\x97\x85\x8C\x9E"},
        {"\xC2\x81\xC2\x9D", "\x81\x9D"},            // undefined bytes come back
        // Characters without a Windows-1252 form.
        {"\u4E2D\u6587", "??"},
        {"\xF0\x9F\x98\x80!", "?!"},                  // outside the Basic Multilingual Plane
        {"\u0131\u2500", "??"},
        {"\xC2\x80\xC2\x82", "??"},                   // C1 controls the code page uses for letters
        // Malformed UTF-8: one '?' per offending byte, the rest decodes normally.
        {"\xC3", "?"},
        {"\xC3(", "?("},
        {"a\x80z", "a?z"},                            // stray continuation byte
        {"\xE2\x82", "??"},                           // truncated at the end
        {"\xE2\x82x\xE2\x82\xAC", "??x\x80"},         // truncated, then a good euro sign
        {"\xC0\xAF", "??"},                           // overlong '/'
        {"\xE0\x80\xAF", "???"},                      // overlong, three bytes
        {"\xED\xA0\x80", "???"},                      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "????"},                 // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", "?????"},            // five-byte form
        {"\xFE\xFF", "??"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Codepage, EveryCp1252ByteSurvivesTheRoundTrip) {
    const std::string bytes = allBytes();
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(bytes)), bytes);
}

TEST(Codepage, Cp1252AgreesWithGlibcForEveryDefinedByte) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const auto reference = iconvConvert("UTF-8", "WINDOWS-1252", byte);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;  // undefined
        ASSERT_TRUE(reference.has_value()) << "byte " << b;
        EXPECT_EQ(cp1252ToUtf8(byte), *reference) << "byte " << b;
        EXPECT_EQ(utf8ToCp1252(*reference), byte) << "byte " << b;
    }
}

TEST(Codepage, Cp850ToCp1252) {
    struct Case {
        std::string cp850;
        std::string cp1252;
    };
    const std::vector<Case> cases = {
        {"PEREZ JUAN 0012", "PEREZ JUAN 0012"},
        {"\xA4\xA5\xA0\x82\x81", "\xF1\xD1\xE1\xE9\xFC"},      // ñ Ñ á é ü
        {"\xA1\xA2\xA3\xB5\x90\xD6\xE0\xE9", "\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA"},  // í ó ú Á É Í Ó Ú
        {"\x80\x87\xA6\xA7\xF8\xA8\xAD", "\xC7\xE7\xAA\xBA\xB0\xBF\xA1"},         // Ç ç ª º ° ¿ ¡
        {"\x9F\xFF\xE1\xE6", "\x83\xA0\xDF\xB5"},                                    // ƒ nbsp ß µ
        {"\xC4\xB3\xDA\xDB\xB0\xD5\xF2\xFE", "????????"},     // box drawing, blocks, ı, ‗, ■
        {"\x01\x1A\x7F", "\x01\x1A\x7F"},
    };
    for (const Case& c : cases) EXPECT_EQ(cp850ToCp1252(c.cp850), c.cp1252) << c.cp1252;
}

TEST(Codepage, Cp1252ToCp850GivesBackTheFilesBytes) {
    EXPECT_EQ(cp1252ToCp850("PEREZ JUAN 0012"), "PEREZ JUAN 0012");
    EXPECT_EQ(cp1252ToCp850("\xD1\xDA\xC1\xC9\xF1"), "\xA5\xE9\xB5\x90\xA4");  // Ñ Ú Á É ñ
    EXPECT_EQ(cp1252ToCp850("\x80\x93\x9C"), "???") << "euro sign, curly quote and oe have no byte there";
    // Every byte of code page 850 whose character the program's code page has comes back as it was.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string mine = cp850ToCp1252(byte);
        if (mine == "?") continue;
        EXPECT_EQ(cp1252ToCp850(mine), byte) << "byte " << b;
    }
    // And every Windows-1252 character that code page 850 has: the two agree with glibc.
    for (int b = 0x80; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const auto utf8 = iconvConvert("UTF-8", "WINDOWS-1252", byte);
        if (!utf8) continue;
        EXPECT_EQ(cp1252ToCp850(byte), iconvConvert("CP850", "UTF-8", *utf8).value_or("?")) << "byte " << b;
    }
}

TEST(Codepage, Cp850AgreesWithGlibcForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const auto utf8 = iconvConvert("UTF-8", "CP850", byte);
        ASSERT_TRUE(utf8.has_value()) << "byte " << b;
        const std::string expected = iconvConvert("WINDOWS-1252", "UTF-8", *utf8).value_or("?");
        EXPECT_EQ(cp850ToCp1252(byte), expected) << "byte " << b;
    }
}

}  // namespace
}  // namespace core
