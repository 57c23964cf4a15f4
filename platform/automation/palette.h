// Colour tables of the office programs: the spreadsheet's 56-colour palette and the word
// processor's 16 colour indices. Colours are 0xRRGGBB.
#pragma once

#include <cstdint>

namespace automation {

// The RGB colour of a spreadsheet colour index 1..56; -1 for any other index.
std::int32_t spreadsheetPaletteColor(int index);
// The RGB colour of a word-processor colour index 1..16; -1 for any other (0 is automatic).
std::int32_t wordPaletteColor(int index);
// An automation colour value (red + 256 green + 65536 blue) as 0xRRGGBB.
std::int32_t rgbOfColorValue(std::int64_t value);

}  // namespace automation
