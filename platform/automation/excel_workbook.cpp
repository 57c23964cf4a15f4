/*
 * Parses cell addresses, keeps each sheet's cells in rows that grow on demand, and shares cell
 * styles through one deduplicated table in the workbook. Each cell holds an index into
 * Workbook::styles, and a ring of eight recent style changes maps a style and one changed part to
 * the style that results. shownText and shownLength estimate the text a cell shows, for fitting
 * its column. writeXlsx walks every sheet with libxlsxwriter and writes column widths, then
 * merges, then cells, then pictures. It makes one lxw_format lazily for each style index it meets,
 * and style 0 needs none.
 */
#include "platform/automation/excel_workbook.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

#include "platform/automation/palette.h"
#include "platform/automation/typed_input.h"
#include "platform/core/codepage.h"

namespace automation::excel {
namespace {

// Addresses are ASCII: letters and digits are told without the locale.
int letterNumber(char c) {
    // Letters of either case give 1 to 26; any other character gives 0, which ends the run of
    // column letters in parseCell.
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    return 0;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an optional "$", one to three letters, an optional "$" and one to eight digits, and needs
// the whole text to be used. For example "$B$12" gives col 2 and row 12, and "XFE1" gives col
// (24*26+6)*26+5 = 16385, which is over kMaxColumns, so it returns false.
bool parseCell(std::string_view t, int& row, int& col) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '$') ++i;
    col = 0;
    const std::size_t ls = i;
    while (i < t.size() && letterNumber(t[i]) != 0 && i - ls < 3) col = col * 26 + letterNumber(t[i++]);
    // An empty letter run leaves i at ls, so a text that starts with a digit, such as "12", is
    // rejected here.
    if (i == ls || col > kMaxColumns) return false;
    if (i < t.size() && t[i] == '$') ++i;
    const std::size_t ds = i;
    row = 0;
    while (i < t.size() && isDigit(t[i]) && i - ds < 8) row = row * 10 + (t[i++] - '0');
    // It needs at least one digit and a row from 1 to kMaxRows, so "A0" and "A1048577" fail. A
    // ninth digit stops the loop before the end of the text, so that text fails too.
    return i == t.size() && i > ds && row >= 1 && row <= kMaxRows;
}

}  // namespace

// Only the first colon splits the text, so "A1:B2:C3" fails because "B2:C3" is not a cell. The
// corners are put in order, so "C3:A1" gives rows 1 to 3 and columns 1 to 3.
bool parseArea(std::string_view text, Area& out) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!parseCell(text, out.row1, out.col1)) return false;
        out.row2 = out.row1;
        out.col2 = out.col1;
        return true;
    }
    int r1, c1, r2, c2;
    if (!parseCell(text.substr(0, colon), r1, c1) || !parseCell(text.substr(colon + 1), r2, c2)) return false;
    out = Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

// Writes the column in base 26 with digits A to Z and no zero digit. For 28: (28-1)%26 = 1 gives
// 'B', then column becomes 1, which gives 'A', so the result is "AB". A column of 0 or less gives
// "".
std::string columnName(int column) {
    std::string s;
    while (column > 0) {
        const int r = (column - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        column = (column - 1) / 26;
    }
    return s;
}

// Takes 1-based positions and grows the rows, and then this row, so that the cell exists. The
// reference it returns may move when a later call grows the same row, so it should not be kept
// across calls.
Cell& Sheet::cell(int row, int col) {
    // The new rows are empty vectors and hold no cells until one of them is reached.
    if (static_cast<int>(rows.size()) < row) rows.resize(static_cast<std::size_t>(row));
    auto& r = rows[static_cast<std::size_t>(row - 1)];
    const auto width = static_cast<std::size_t>(col);
    if (r.size() < width) {
        // A new row grows once to the widest row's width rather than a cell at a time.
        if (r.capacity() < width) r.reserve(std::max(width, widestRow));
        // The new cells are default Cells: Empty, with style 0 and not written.
        r.resize(width);
        widestRow = std::max(widestRow, width);
    }
    return r[width - 1];
}

// Never grows the sheet. It gives nullptr for any position outside the stored rows or the stored
// cells of a row, which covers rows and columns below 1.
const Cell* Sheet::find(int row, int col) const {
    if (row < 1 || row > static_cast<int>(rows.size())) return nullptr;
    const auto& r = rows[static_cast<std::size_t>(row - 1)];
    if (col < 1 || col > static_cast<int>(r.size())) return nullptr;
    return &r[static_cast<std::size_t>(col - 1)];
}

// The map orders styles by CellStyle::key(), so equal styles share one id. Ids are indexes into
// styles and never change once given. A style equal to the default CellStyle returns 0, because
// both containers start with that entry.
int Workbook::intern(const CellStyle& s) {
    auto it = styleIds.find(s);
    if (it != styleIds.end()) return it->second;
    const int id = static_cast<int>(styles.size());
    styles.push_back(s);
    styleIds.emplace(s, id);
    return id;
}

// Scans all eight slots. Unused slots have from -1 and never match, because style ids start at 0.
int Workbook::recentChange(int from, const StyleChange& change) const {
    for (const RecentChange& r : recent_)
        if (r.from == from && StyleChange{r.part, r.number, r.text} == change) return r.to;
    return -1;
}

// Overwrites the oldest slot in turn, so a ninth change pushes out the first. The text is copied
// because StyleChange only holds a view of it.
void Workbook::rememberChange(int from, const StyleChange& change, int to) {
    RecentChange& r = recent_[nextRecent_];
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    r.from = from;
    r.part = change.part;
    r.number = change.number;
    r.text.assign(change.text);
    r.to = to;
}

// Names the sheet by the count it will have: with two sheets, the new one is "Sheet3". The active
// index is not changed.
void Workbook::addSheet() {
    Sheet s;
    s.name = "Sheet" + std::to_string(sheets.size() + 1);
    sheets.push_back(std::move(s));
}

namespace {

// A whole number under 1e11 in magnitude prints as plain digits, so 42.0 gives "42". Any other
// number gets ten significant digits, so 1/3 gives "0.3333333333" and 1e12 gives "1E+12".
std::string generalText(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e11) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10G", v);
    return buf;
}

// A d, y, h, s or m in either case makes the format a date or time format, but only outside
// double-quoted literals. So "dd/mm/yyyy" is one, and 0.00 followed by a quoted "m" is not.
bool isDateFormat(std::string_view f) {
    bool inQuote = false;
    for (char c : f) {
        if (c == '"') inQuote = !inQuote;
        if (inQuote) continue;
        const char u = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (u == 'd' || u == 'y' || u == 'h' || u == 's' || (u == 'm' && f != "General")) return true;
    }
    return false;
}

}  // namespace

// Gives a text of about the right length rather than the exact display. A Formula uses its cached
// number. For a percent format, 0.25 gives "25%". For a date format, the first section of the
// format is the result, so "dd/mm/yyyy" always gives 10 characters. A format with "," adds one
// comma for every three characters. A format with ".00" adds ".00" to a number that has no point.
// So 1234 under "#,##0.00" gives "1234,.00", which has the 8 characters of "1,234.00".
std::string shownText(const Workbook& wb, const Cell& c) {
    switch (c.kind) {
        case Cell::Empty: return {};
        case Cell::Text: return c.text;
        case Cell::Bool: return c.number != 0 ? "TRUE" : "FALSE";
        case Cell::Number:
        case Cell::Formula: {
            // c.style must be a valid index into wb.styles, as intern hands out.
            const std::string& f = wb.styles[static_cast<std::size_t>(c.style)].numberFormat;
            if (f.empty() || f == "@") return generalText(c.number);
            if (f.find('%') != std::string::npos) return generalText(c.number * 100) + "%";
            if (isDateFormat(f)) {
                // The section before ";" as it reads, one place per letter.
                std::string_view first = std::string_view(f).substr(0, f.find(';'));
                std::string shown;
                for (char ch : first)
                    if (ch != '\\' && ch != '"') shown += ch;
                if (first.find("mmm") != std::string_view::npos) shown += "  ";
                return shown;
            }
            std::string t = generalText(c.number);
            if (f.find(',') != std::string::npos) t += std::string(t.size() / 3, ',');
            if (f.find(".00") != std::string::npos && t.find('.') == std::string::npos) t += ".00";
            return t;
        }
    }
    return {};
}

// Counts digits without building a string in the common case of a whole number in General or "@".
// For -305: length starts at 2 for the sign and first digit, the loop adds 2 for 305 and 30, and
// the result is 4. Every other case measures shownText.
std::size_t shownLength(const Workbook& wb, const Cell& c) {
    if (c.kind == Cell::Text) return c.text.size();
    const std::string& format = wb.styles[static_cast<std::size_t>(c.style)].numberFormat;
    if (c.kind == Cell::Number && (format.empty() || format == "@") && c.number == std::trunc(c.number) &&
        std::fabs(c.number) < 1e11) {
        // A whole number in General: its digits and sign, as generalText writes it.
        auto n = static_cast<long long>(c.number);
        std::size_t length = n < 0 ? 2 : 1;
        for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++length;
        return length;
    }
    return shownText(wb, c).size();
}

namespace {

// Passes the 24-bit value on unchanged as a libxlsxwriter colour.
lxw_color_t colorOf(std::int32_t rgb) { return static_cast<lxw_color_t>(rgb); }

// Builds one libxlsxwriter format from a style. Trailing blanks are cut from the font name, and an
// empty name becomes Calibri. The font name and the number format are converted from code page
// 1252 to UTF-8. The fill comes from the palette index first, then the RGB value, then the look's
// own fill. The Grid look adds thin borders, and the Heading look adds a medium bottom border.
lxw_format* makeFormat(lxw_workbook* book, const CellStyle& s) {
    lxw_format* f = workbook_add_format(book);
    std::string font = s.fontName;
    while (!font.empty() && font.back() == ' ') font.pop_back();
    if (font.empty()) font = "Calibri";
    format_set_font_name(f, core::cp1252ToUtf8(font).c_str());
    format_set_font_size(f, s.fontSize);
    if (s.fontColorIndex > 0) format_set_font_color(f, colorOf(spreadsheetPaletteColor(s.fontColorIndex)));
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    // Each alignment value listed here maps to one libxlsxwriter alignment. Any other value, 0
    // included, leaves the cell's alignment unset.
    switch (s.horizontalAlignment) {
        case -4131: case 1: format_set_align(f, LXW_ALIGN_LEFT); break;
        case -4108: case 3: format_set_align(f, LXW_ALIGN_CENTER); break;
        case -4152: case 4: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case 7: format_set_align(f, LXW_ALIGN_CENTER_ACROSS); break;
        case -4130: case 5: format_set_align(f, LXW_ALIGN_JUSTIFY); break;
        default: break;
    }
    // A fill of -1 means no fill, so no solid pattern is set.
    std::int32_t fill = -1;
    if (s.interiorColorIndex > 0) fill = spreadsheetPaletteColor(s.interiorColorIndex);
    else if (s.interiorRgb >= 0) fill = s.interiorRgb;
    else if (s.look == Look::Band) fill = 0xDDEBF7;
    else if (s.look == Look::Heading) fill = 0xC0C0C0;
    if (fill >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, colorOf(fill));
    }
    if (s.look == Look::Grid) format_set_border(f, LXW_BORDER_THIN);
    if (s.look == Look::Heading) format_set_bottom(f, LXW_BORDER_MEDIUM);
    if (!s.numberFormat.empty()) format_set_num_format(f, core::cp1252ToUtf8(s.numberFormat).c_str());
    return f;
}

// The UTF-8 of a cell's text: the text itself when it is ASCII, as most are, else its
// conversion into `buffer`.
const char* utf8Of(const std::string& text, std::string& buffer) {
    // ASCII bytes are the same in code page 1252 and in UTF-8, so the cell's own buffer is used.
    // The pointer is valid only until `buffer` or `text` changes, which means until the next cell
    // is written.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text.c_str();
    buffer = core::cp1252ToUtf8(text);
    return buffer.c_str();
}

}  // namespace

// constant_memory is off, so cells may be written in any order, and merges are written before the
// cells they cover. libxlsxwriter keeps its temporary files in the target's folder, and zip64 is
// enabled for large workbooks.
bool writeXlsx(const Workbook& wb, const std::filesystem::path& file, std::string& error) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    const std::string tmpdir = file.parent_path().string();
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    if (!book) {
        error = "no se puede crear el libro " + file.string();
        return false;
    }
    // Holds one format for each style index, made the first time a cell uses that index. Style 0
    // maps to nullptr, which is the library's default format.
    std::vector<lxw_format*> formats(wb.styles.size(), nullptr);
    auto formatOf = [&](int style) -> lxw_format* {
        if (style == 0) return nullptr;
        auto& f = formats[static_cast<std::size_t>(style)];
        if (!f) f = makeFormat(book, wb.styles[static_cast<std::size_t>(style)]);
        return f;
    };
    std::string utf8;
    for (const Sheet& sheet : wb.sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, core::cp1252ToUtf8(sheet.name).c_str());
        // The book is closed before returning so that its memory is released.
        if (!ws) {
            error = "nombre de hoja no v\xE1lido: " + sheet.name;
            workbook_close(book);
            return false;
        }
        // The widths map is 1-based by column, and libxlsxwriter counts from 0.
        for (const auto& [col, width] : sheet.widths)
            worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
        // Each merge takes the format of its top-left cell, or none when that cell is not stored.
        // The cell loop below then writes each stored cell's own value.
        for (const Area& m : sheet.merges) {
            const Cell* first = sheet.find(m.row1, m.col1);
            worksheet_merge_range(ws, static_cast<lxw_row_t>(m.row1 - 1), static_cast<lxw_col_t>(m.col1 - 1),
                                  static_cast<lxw_row_t>(m.row2 - 1), static_cast<lxw_col_t>(m.col2 - 1), "",
                                  formatOf(first ? first->style : 0));
        }
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Cell& cell = row[c];
                lxw_format* f = formatOf(cell.style);
                const auto R = static_cast<lxw_row_t>(r);
                const auto C = static_cast<lxw_col_t>(c);
                switch (cell.kind) {
                    case Cell::Empty:
                        // An empty cell is written, as a blank, only when its style is not 0, so
                        // that its format stays. Plain empty cells are skipped.
                        if (f) worksheet_write_blank(ws, R, C, f);
                        break;
                    case Cell::Number: worksheet_write_number(ws, R, C, cell.number, f); break;
                    case Cell::Bool: worksheet_write_boolean(ws, R, C, cell.number != 0, f); break;
                    case Cell::Text:
                        worksheet_write_string(ws, R, C, utf8Of(cell.text, utf8), f);
                        break;
                    case Cell::Formula:
                        // The formula is stored without its "=", so it is added back here. The
                        // cached number is written as the formula's result.
                        utf8 = "=" + core::cp1252ToUtf8(cell.text);
                        worksheet_write_formula_num(ws, R, C, utf8.c_str(), f, cell.number);
                        break;
                }
            }
        }
        // Pictures are written from the bytes held in memory at scale 1, anchored at their 1-based
        // cell.
        for (const Picture& p : sheet.pictures) {
            lxw_image_options io{};
            io.x_scale = 1;
            io.y_scale = 1;
            worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(p.row - 1), static_cast<lxw_col_t>(p.col - 1),
                                              reinterpret_cast<const unsigned char*>(p.file.bytes.data()),
                                              p.file.bytes.size(), &io);
        }
    }
    // workbook_close is where the file is actually written, so its error is the one that reports a
    // failed save.
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        error = std::string("no se pudo escribir el libro: ") + lxw_strerror(e);
        return false;
    }
    return true;
}

}  // namespace automation::excel
