// Fonts by the names the program gives them, drawn with metric-compatible free fonts.
#pragma once

#include <string>
#include <string_view>

namespace report {

// The free font family that stands in for a font name (case is ignored):
//   Arial                          -> Liberation Sans
//   Courier New, Courier           -> Liberation Mono
//   Times New Roman, Times         -> Liberation Serif
//   MS Sans Serif, Microsoft Sans Serif, Tahoma -> Liberation Sans
// Any other name is kept as it is (the system's font configuration finds it or a substitute).
std::string freeFontFamily(std::string_view name);

// The family of the font actually used for `name` on this machine (what the font
// configuration resolved the mapped family to).
std::string resolvedFontFamily(std::string_view name);

}  // namespace report
