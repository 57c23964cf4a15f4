// How wide a text is in a font, by the font's own glyph measures (the font the desktop's font
// configuration gives for the name: "Times New Roman" is Liberation Serif, with the same
// widths). The word-processor server fits its tables with it.
#pragma once

#include <string_view>

namespace automation {

struct FontFace {
    std::string_view family;
    double points = 12;
    bool bold = false;
    bool italic = false;
};

// The advance width of `text` (Windows-1252) in twips (1/20 of a point). Each character's
// advance is measured once per face and thread.
double textWidthTwips(const FontFace& face, std::string_view text);

}  // namespace automation
