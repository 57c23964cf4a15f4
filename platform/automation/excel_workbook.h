// The spreadsheet server's workbook in memory, and its xlsx writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/automation/files.h"
#include "platform/core/datetime.h"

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
    bool written = false;  // given a value (an empty one too), not only a format
    int style = 0;
    double number = 0;  // Number, Bool (1/0), Formula's value
    std::string text;   // Text; Formula without its "="
};

struct Picture {
    int row = 1, col = 1;
    PictureFile file;
    std::filesystem::path source;  // the file it was read from
};

struct Sheet {
    std::string name;
    std::vector<std::vector<Cell>> rows;  // rows[r-1][c-1]
    std::map<int, double> widths;         // column -> width in characters
    std::vector<Area> merges;
    std::vector<Picture> pictures;
    Area selection;
    std::size_t widestRow = 0;  // cells of the widest row, the room a row gets when it first grows

    Cell& cell(int row, int col);
    const Cell* find(int row, int col) const;
};

// One change of one part of a style (font size 14, number format "@"...), told by the part's
// number and its new value as a number or a text.
struct StyleChange {
    int part = 0;
    double number = 0;
    std::string_view text;
    bool operator==(const StyleChange& o) const { return part == o.part && number == o.number && text == o.text; }
};

struct Workbook {
    // The file a workbook opened by name comes from (empty for a new one): it is saved by
    // writing what this one holds into that file's content (excel_office.h).
    std::filesystem::path openedFrom;
    std::vector<Sheet> sheets;
    int active = 0;  // index into sheets
    // The current year that a typed two-digit year is placed around: the year the workbook was
    // made or opened, read once, so that typing a cell reads no clock and a list typed across
    // New Year reads its dates as one.
    int currentYear = core::yearOf(core::today());
    std::vector<CellStyle> styles{CellStyle{}};
    std::map<CellStyle, int> styleIds{{CellStyle{}, 0}};

    Sheet& activeSheet() { return sheets[static_cast<std::size_t>(active)]; }
    int intern(const CellStyle& s);
    void addSheet();

    // The style that `change` makes of style `from`, when it was made lately; -1 otherwise. A
    // list sets the same few parts of fresh cells over and over: this spares copying the style
    // and looking the copy up among all styles each time.
    int recentChange(int from, const StyleChange& change) const;
    void rememberChange(int from, const StyleChange& change, int to);

private:
    struct RecentChange {
        int from = -1;
        int part = 0;
        double number = 0;
        std::string text;
        int to = 0;
    };
    std::vector<RecentChange> recent_ = std::vector<RecentChange>(8);
    std::size_t nextRecent_ = 0;
};

// The text a cell shows, for fitting its column.
std::string shownText(const Workbook& wb, const Cell& c);
// Its length, without making the text.
std::size_t shownLength(const Workbook& wb, const Cell& c);

// Writes the workbook as xlsx to `file`; false with `error` set.
bool writeXlsx(const Workbook& wb, const std::filesystem::path& file, std::string& error);

}  // namespace automation::excel
