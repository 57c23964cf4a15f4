// The spreadsheet server's workbook in memory, and its xlsx writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/automation/files.h"

namespace automation::excel {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

struct Area {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;  // 1-based, inclusive
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
};

// "A1", "$B$2", "A1:C3"; false when it is no address.
bool parseArea(std::string_view text, Area& out);
std::string columnName(int column);

enum class Look : std::uint8_t { None, Grid, Band, Heading };

struct CellStyle {
    std::string fontName = "Calibri";
    double fontSize = 11;
    int fontColorIndex = 0;   // 0 automatic
    bool bold = false;
    bool italic = false;
    int horizontalAlignment = 0;  // 0 general, else the automation constant
    int interiorColorIndex = 0;   // 0 none
    std::int32_t interiorRgb = -1;  // from Interior.Color; -1 none
    std::string numberFormat;       // empty: General
    Look look = Look::None;
    auto key() const {
        return std::tie(fontName, fontSize, fontColorIndex, bold, italic, horizontalAlignment, interiorColorIndex,
                        interiorRgb, numberFormat, look);
    }
    bool operator<(const CellStyle& o) const { return key() < o.key(); }
};

struct Cell {
    enum Kind : std::uint8_t { Empty, Number, Text, Bool, Formula } kind = Empty;
    int style = 0;
    double number = 0;  // Number, Bool (1/0), Formula's value
    std::string text;   // Text; Formula without its "="
};

struct Picture {
    int row = 1, col = 1;
    PictureFile file;
};

struct Sheet {
    std::string name;
    std::vector<std::vector<Cell>> rows;  // rows[r-1][c-1]
    std::map<int, double> widths;         // column -> width in characters
    std::vector<Area> merges;
    std::vector<Picture> pictures;
    Area selection;

    Cell& cell(int row, int col);
    const Cell* find(int row, int col) const;
};

struct Workbook {
    std::vector<Sheet> sheets;
    int active = 0;  // index into sheets
    std::vector<CellStyle> styles{CellStyle{}};
    std::map<CellStyle, int> styleIds{{CellStyle{}, 0}};

    Sheet& activeSheet() { return sheets[static_cast<std::size_t>(active)]; }
    int intern(const CellStyle& s);
    void addSheet();
};

// The text a cell shows, for fitting its column.
std::string shownText(const Workbook& wb, const Cell& c);

// Writes the workbook as xlsx to `file`; false with `error` set.
bool writeXlsx(const Workbook& wb, const std::filesystem::path& file, std::string& error);

}  // namespace automation::excel
