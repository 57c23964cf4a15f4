// Code-page conversions at the program's edges.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace core {

// Windows-1252 to UTF-8. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control characters of the same number, as Windows does, so every
// byte survives a round trip.
std::string cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. A character with no Windows-1252 form becomes '?'; a malformed UTF-8
// sequence becomes '?' byte by byte. Never fails.
std::string utf8ToCp1252(std::string_view text);

// OEM code page 850 (the payroll system's files) to Windows-1252; characters without a
// Windows-1252 form (box drawing and the like) become '?'.
std::string cp850ToCp1252(std::string_view text);
// The same, converting `text` where it stands.
void cp850ToCp1252InPlace(std::string& text);

// Windows-1252 to code page 850, as the payroll system's files hold text; characters without a
// code page 850 form (the euro sign, curly quotes and the like) become '?'.
std::string cp1252ToCp850(std::string_view text);

// A single-byte code page against Windows-1252, byte for byte, for converting a fixed-width
// text where it stands: `toCp1252` reads the code page's bytes, `fromCp1252` writes them. A
// character that the other side lacks becomes '?'.
struct CodePageTables {
    std::array<char, 256> toCp1252;
    std::array<char, 256> fromCp1252;
};
// The tables of code page `codePage` (850, the payroll system's files); null for a code page
// the program does not know.
const CodePageTables* codePageTables(int codePage);

}  // namespace core
