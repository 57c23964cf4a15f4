/*
 * Models the spreadsheet application's object tree in memory: the application hands out workbooks,
 * sheets, ranges, fonts, interiors, pictures and windows. Each is an Object with a static member
 * table and an invoke that switches on the member id. All objects of one application share an
 * ExcelState through a shared pointer; its last workbook is the active one. Each Workbook holds
 * sheets of cells whose styles are indexes into the workbook's interned style list. Requests
 * change only that model; SaveAs writes it out, as a new xlsx or, for a workbook opened by name,
 * into the original file through the office.
 */
#include "platform/automation/excel_server.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/automation/excel_office.h"
#include "platform/automation/excel_workbook.h"
#include "platform/automation/files.h"
#include "platform/automation/typed_input.h"
#include "platform/core/datetime.h"

namespace automation {
namespace {

using excel::Area;
using excel::Cell;
using excel::CellStyle;
using excel::Sheet;
using excel::Workbook;

// What every object of one application shares.
struct ExcelState {
    // Set once by ExcelApplication's constructor and read only by Paste, for the host's paste
    // buffer.
    Host* host = nullptr;
    // Add and Open push onto the back and Close pops the back, so the active workbook is always
    // the most recent one still open.
    std::vector<std::shared_ptr<Workbook>> workbooks;
    bool visible = false;
    bool screenUpdating = true;
    // Application.WindowState and ActiveWindow.WindowState both read and write this one field.
    int windowState = -4143;  // normal
    Workbook* active() { return workbooks.empty() ? nullptr : workbooks.back().get(); }
};
using StatePtr = std::shared_ptr<ExcelState>;

Status noWorkbook() { return failure(kMemberFailed, "no hay un libro abierto"); }

// Wraps a concrete object as the generic ObjectPtr result and succeeds, so a case can return in
// one line.
template <class T>
Status objectResult(Value& out, std::shared_ptr<T> p) {
    out = ObjectPtr(std::move(p));
    return {};
}

// ---- Range ---------------------------------------------------------------------------------

// A part of a range's style that Font and Interior change.
enum class StylePart { FontName, FontSize, FontColorIndex, Bold, Italic, Alignment, InteriorIndex, InteriorColor, NumberFormat };

// Changes one part of the style of every cell in `a`. The change key is the part plus its number
// or text; recentChange and rememberChange map an old style index and a change to the new index.
// Repeating the same change therefore interns nothing new.
void applyStyle(Workbook& wb, Sheet& sheet, const Area& a, StylePart part, const Value& v) {
    excel::StyleChange change{static_cast<int>(part), 0, {}};
    if (const auto* text = std::get_if<std::string>(&v)) change.text = *text;
    else if (const auto* flag = std::get_if<bool>(&v)) change.number = *flag ? 1 : 0;
    else if (const auto* n = std::get_if<std::int64_t>(&v)) change.number = static_cast<double>(*n);
    else if (const auto* d = std::get_if<double>(&v)) change.number = *d;
    // These skip even the memo lookup for a run of cells that share a style. Example: A1:C1 all
    // style 0 with Size 14. A1 misses, interns a new style (say 5) and remembers 0 to 5; B1 and C1
    // have style 0, equal to lastFrom, and become 5 directly. A style index is never -1, so the
    // first cell always takes the lookup.
    int lastFrom = -1, lastTo = -1;  // most cells of a range share one style
    for (int r = a.row1; r <= a.row2; ++r) {
        for (int c = a.col1; c <= a.col2; ++c) {
            Cell& cell = sheet.cell(r, c);
            if (cell.style == lastFrom) {
                cell.style = lastTo;
                continue;
            }
            lastFrom = cell.style;
            int to = wb.recentChange(cell.style, change);
            // A negative answer means no remembered transition, so the style is copied and changed
            // here.
            if (to < 0) {
                CellStyle s = wb.styles[static_cast<std::size_t>(cell.style)];
                switch (part) {
                    // The std::get calls rely on the value's alternative matching the part, as the
                    // callers pass it: text for name and format, double for size, bool for flags,
                    // integer for indexes and colors.
                    case StylePart::FontName: s.fontName = std::get<std::string>(v); break;
                    case StylePart::FontSize: s.fontSize = std::get<double>(v); break;
                    case StylePart::FontColorIndex: s.fontColorIndex = static_cast<int>(std::get<std::int64_t>(v)); break;
                    case StylePart::Bold: s.bold = std::get<bool>(v); break;
                    case StylePart::Italic: s.italic = std::get<bool>(v); break;
                    case StylePart::Alignment: s.horizontalAlignment = static_cast<int>(std::get<std::int64_t>(v)); break;
                    case StylePart::InteriorIndex:
                        s.interiorColorIndex = static_cast<int>(std::get<std::int64_t>(v));
                        // A positive palette index drops any explicit RGB; an index of 0 leaves it
                        // in place.
                        if (s.interiorColorIndex > 0) s.interiorRgb = -1;
                        break;
                    case StylePart::InteriorColor:
                        s.interiorRgb = static_cast<std::int32_t>(std::get<std::int64_t>(v));
                        // Setting an RGB clears the index, because the office writer prefers the
                        // index when both are present.
                        s.interiorColorIndex = 0;
                        break;
                    case StylePart::NumberFormat: s.numberFormat = std::get<std::string>(v); break;
                }
                to = wb.intern(s);
                wb.rememberChange(cell.style, change, to);
            }
            // Kept as lastTo so the following cells with the same old style skip the lookup.
            cell.style = lastTo = to;
        }
    }
}

// Reads without creating a cell; a cell never touched reads as style 0.
const CellStyle& styleAt(const Workbook& wb, const Sheet& sheet, int row, int col) {
    const Cell* c = sheet.find(row, col);
    return wb.styles[static_cast<std::size_t>(c ? c->style : 0)];
}

Status colorIndexValue(const Value& v, std::int64_t& index) {
    index = std::get<std::int64_t>(v);
    // Both special codes and 0 are stored as 0, meaning no palette color. Any other value must be
    // between 1 and 56, or the write fails without touching the style.
    if (index == -4142 || index == -4105 || index == 0) index = 0;  // none, automatic
    else if (index < 1 || index > 56) return failure(kMemberFailed, "\xEDndice de color fuera de la paleta: " + std::to_string(index));
    return {};
}

// Holds the workbook and area rather than a copy of the style, so reads see later changes and
// writes go straight to the model. Reads report the top-left cell's style only.
class FontObject final : public Object {
public:
    FontObject(StatePtr st, std::shared_ptr<Workbook> wb, int sheet, Area a)
        : st_(std::move(st)), wb_(std::move(wb)), sheet_(sheet), area_(a) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Name", 1, MemberKind::Property, 0, 0, ValueKind::Text},
            {"Size", 2, MemberKind::Property, 0, 0, ValueKind::Number},
            {"ColorIndex", 3, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Bold", 4, MemberKind::Property, 0, 0, ValueKind::Bool},
            {"Italic", 5, MemberKind::Property, 0, 0, ValueKind::Bool},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        Sheet& sheet = wb_->sheets[static_cast<std::size_t>(sheet_)];
        if (how == Invoke::Get) {
            const CellStyle& s = styleAt(*wb_, sheet, area_.row1, area_.col1);
            switch (m.id) {
                case 1: v = s.fontName; break;
                case 2: v = s.fontSize; break;
                // A stored 0 reads back as one of the codes colorIndexValue maps to 0, so a read
                // written back leaves the style as it was.
                case 3: v = std::int64_t(s.fontColorIndex == 0 ? -4105 : s.fontColorIndex); break;
                // Bold and Italic read back as the integers 1 or 0, not as bool.
                case 4: v = std::int64_t(s.bold ? 1 : 0); break;
                case 5: v = std::int64_t(s.italic ? 1 : 0); break;
            }
            return {};
        }
        switch (m.id) {
            case 1: {
                std::string name = std::get<std::string>(v);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                if (name.empty()) return failure(kMemberFailed, "nombre de fuente vac\xEDo");
                applyStyle(*wb_, sheet, area_, StylePart::FontName, name);
                return {};
            }
            case 2: {
                const double size = std::get<double>(v);
                // Written as a negated range test so that NaN also fails; 1 and 409 are both
                // accepted.
                if (!(size >= 1 && size <= 409)) return failure(kMemberFailed, "tama\xF1o de fuente fuera de rango");
                applyStyle(*wb_, sheet, area_, StylePart::FontSize, size);
                return {};
            }
            case 3: {
                std::int64_t index;
                Status s = colorIndexValue(v, index);
                if (!s.ok()) return s;
                applyStyle(*wb_, sheet, area_, StylePart::FontColorIndex, index);
                return {};
            }
            case 4: applyStyle(*wb_, sheet, area_, StylePart::Bold, v); return {};
            case 5: applyStyle(*wb_, sheet, area_, StylePart::Italic, v); return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    StatePtr st_;
    std::shared_ptr<Workbook> wb_;
    int sheet_;
    Area area_;
};

// Like FontObject, it works on the live model for its area and reads only the top-left cell.
class InteriorObject final : public Object {
public:
    InteriorObject(std::shared_ptr<Workbook> wb, int sheet, Area a) : wb_(std::move(wb)), sheet_(sheet), area_(a) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"ColorIndex", 1, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Color", 2, MemberKind::Property, 0, 0, ValueKind::Integer},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        Sheet& sheet = wb_->sheets[static_cast<std::size_t>(sheet_)];
        const CellStyle& cur = styleAt(*wb_, sheet, area_.row1, area_.col1);
        if (how == Invoke::Get) {
            if (m.id == 1) v = std::int64_t(cur.interiorColorIndex == 0 ? -4142 : cur.interiorColorIndex);
            else {
                const std::int32_t rgb = cur.interiorRgb >= 0 ? cur.interiorRgb : 0xFFFFFF;
                // The stored color and the requested color have their low and high bytes swapped.
                // Example: a stored 0xFF0000 reads as 0x0000FF. An unset color reads as 0xFFFFFF,
                // which the swap leaves unchanged.
                v = std::int64_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
            }
            return {};
        }
        if (m.id == 1) {
            std::int64_t index;
            Status s = colorIndexValue(v, index);
            if (!s.ok()) return s;
            applyStyle(*wb_, sheet, area_, StylePart::InteriorIndex, index);
            return {};
        }
        const std::int64_t value = std::get<std::int64_t>(v);
        // Only 0 to 0xFFFFFF is accepted. The check is on the signed value, before the cast to
        // unsigned, and the same byte swap as the read is applied, so a value read and written
        // back is stored unchanged.
        if (value < 0 || value > 0xFFFFFF) return failure(kMemberFailed, "color fuera de rango: " + std::to_string(value));
        const auto u = static_cast<std::uint32_t>(value);
        const std::int64_t rgb = ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
        applyStyle(*wb_, sheet, area_, StylePart::InteriorColor, rgb);
        return {};
    }

private:
    std::shared_ptr<Workbook> wb_;
    int sheet_;
    Area area_;
};

// The value of a SUM over ranges of the workbook ("C7:C20", "Sheet2!C4:C9", "5"), or NaN.
double sumOf(const Workbook& wb, int sheetIndex, std::string_view formula) {
    // Only a single SUM over comma-separated areas is understood, and "SUM(" is matched in any
    // letter case. Anything else gives NaN, which pasteCell stores as 0. "SUM()" sums nothing and
    // gives 0.
    if (formula.size() < 5 || strncasecmp(formula.data(), "SUM(", 4) != 0 || formula.back() != ')') return NAN;
    std::string_view args = formula.substr(4, formula.size() - 5);
    double total = 0;
    while (!args.empty()) {
        std::size_t comma = args.find(',');
        std::string_view a = args.substr(0, comma);
        args = comma == std::string_view::npos ? std::string_view{} : args.substr(comma + 1);
        int target = sheetIndex;
        // Text before "!" names the sheet; without one, the area is on the formula's own sheet.
        if (const std::size_t bang = a.find('!'); bang != std::string_view::npos) {
            std::string_view quotedName = a.substr(0, bang);
            std::string name(quotedName);
            if (quotedName.size() >= 2 && quotedName.front() == '\'' && quotedName.back() == '\'') {
                name.clear();  // between the quotes, a quote written twice is one
                // Trace: 'It''s' yields I, t, then a quote whose twin at the next index is
                // skipped, then s, giving It's.
                for (std::size_t i = 1; i + 1 < quotedName.size(); ++i) {
                    name += quotedName[i];
                    if (quotedName[i] == '\'' && quotedName[i + 1] == '\'') ++i;
                }
            }
            target = -1;
            // Sheet names match in any letter case; if several match, the last wins. An unknown
            // sheet makes the whole sum NaN.
            for (std::size_t i = 0; i < wb.sheets.size(); ++i)
                if (strcasecmp(wb.sheets[i].name.c_str(), name.c_str()) == 0) target = static_cast<int>(i);
            if (target < 0) return NAN;
            a = a.substr(bang + 1);
        }
        Area area;
        if (!excel::parseArea(a, area)) return NAN;
        const Sheet& s = wb.sheets[static_cast<std::size_t>(target)];
        // Rows beyond the sheet's stored rows are skipped. Only Number and Formula cells count, a
        // formula with its stored value. Example: C7=2, C8 text and C9=3 give SUM(C7:C9) = 5.
        for (int r = area.row1; r <= area.row2 && r <= static_cast<int>(s.rows.size()); ++r)
            for (int c = area.col1; c <= area.col2; ++c)
                if (const Cell* cell = s.find(r, c); cell && (cell->kind == Cell::Number || cell->kind == Cell::Formula))
                    total += cell->number;
    }
    return total;
}

// A typed text into a cell, as the spreadsheet takes typed input under 1033.
void typeInto(Workbook& wb, Sheet& sheet, int row, int col, const std::string& text) {
    Cell& cell = sheet.cell(row, col);
    // Every path marks the cell written, so the office writer sends it even when it ends up Empty.
    cell.written = true;
    const CellStyle& style = wb.styles[static_cast<std::size_t>(cell.style)];
    // A cell already formatted as text ("@") keeps the input exactly, a leading apostrophe
    // included. Only an empty input becomes Empty.
    if (style.numberFormat == "@") {
        cell.kind = text.empty() ? Cell::Empty : Cell::Text;
        cell.text = text;
        return;
    }
    if (!text.empty() && text.front() == '\'') {  // the typed-text prefix
        cell.kind = Cell::Text;
        // Everything after the apostrophe stays text, so "'0012" keeps its leading zeros.
        cell.text = text.substr(1);
        return;
    }
    const TypedInput in = interpretTypedInput(text, wb.currentYear);
    // The text is cleared so that a number, a Bool or an empty cell keeps no text from an earlier
    // write.
    cell.text.clear();
    switch (in.kind) {
        case TypedInput::Empty: cell.kind = Cell::Empty; break;
        case TypedInput::Bool:
            cell.kind = Cell::Bool;
            cell.number = in.flag ? 1 : 0;
            break;
        case TypedInput::Text:
            cell.kind = Cell::Text;
            cell.text = text;
            break;
        case TypedInput::Number:
            cell.kind = Cell::Number;
            cell.number = in.number;
            // A number format implied by the input is given to the cell only when its style has
            // none, so a format the server set stays. The new style is interned; other cells that
            // share the old style are unaffected.
            if (!in.format.empty() && style.numberFormat.empty()) {
                CellStyle s = style;
                s.numberFormat = std::string(in.format);
                cell.style = wb.intern(s);
            }
            break;
    }
}

void fitColumns(Workbook& wb, Sheet& sheet, const Area& a) {
    for (int c = a.col1; c <= a.col2; ++c) {
        double width = -1;
        // Rows beyond the sheet's stored rows are not read.
        for (int r = a.row1; r <= a.row2 && r <= static_cast<int>(sheet.rows.size()); ++r) {
            const Cell* cell = sheet.find(r, c);
            // Missing and Empty cells, and cells in a merge that spans more than one column, do
            // not count toward the width.
            if (!cell || cell->kind == Cell::Empty) continue;
            bool merged = false;
            for (const Area& m : sheet.merges)
                if (m.contains(r, c) && (m.col1 != m.col2)) merged = true;
            if (merged) continue;
            const CellStyle& s = wb.styles[static_cast<std::size_t>(cell->style)];
            const double chars = static_cast<double>(excel::shownLength(wb, *cell));
            // Example: 10 shown characters at size 11, not bold, give 10 * 1 * 1 + 1 = 11; at size
            // 22 and bold they give 10 * 2 * 1.1 + 1 = 23. The column takes the largest such
            // width.
            const double w = chars * (s.fontSize / 11.0) * (s.bold ? 1.1 : 1.0) + 1.0;
            width = std::max(width, w);
        }
        // Capped at 255. A column with no counted cell keeps whatever width it had.
        if (width > 0) sheet.widths[c] = std::min(width, 255.0);
    }
}

// Every cell of the area gets a look, which replaces any look it had before. number % 3 picks it:
// 0 puts a grid on all cells, 1 bands the rows at an odd offset from the first (in A1:C4, rows 2
// and 4), and 2 makes the first row a bold Heading. The columns are then fitted.
void autoFormat(Workbook& wb, Sheet& sheet, const Area& a, int number) {
    using excel::Look;
    for (int r = a.row1; r <= a.row2; ++r) {
        for (int c = a.col1; c <= a.col2; ++c) {
            Cell& cell = sheet.cell(r, c);
            CellStyle s = wb.styles[static_cast<std::size_t>(cell.style)];
            switch (number % 3) {
                case 0: s.look = Look::Grid; break;
                case 1: s.look = (r - a.row1) % 2 == 1 ? Look::Band : Look::None; break;
                default:
                    s.look = r == a.row1 ? Look::Heading : Look::None;
                    if (r == a.row1) s.bold = true;
                    break;
            }
            cell.style = wb.intern(s);
        }
    }
    fitColumns(wb, sheet, a);
}

class RangeObject final : public Object {
public:
    // columns_ marks a range made by Columns; it is the only kind AutoFit accepts.
    RangeObject(StatePtr st, std::shared_ptr<Workbook> wb, int sheet, Area a, bool columns = false)
        : st_(std::move(st)), wb_(std::move(wb)), sheet_(sheet), area_(a), columns_(columns) {}
    // Made over again as a range of cells of `wb`.
    void reset(const std::shared_ptr<Workbook>& wb, int sheet, const Area& a) {
        // Reset also clears columns_, so a reused range never acts as a Columns range.
        if (wb_ != wb) wb_ = wb;
        sheet_ = sheet;
        area_ = a;
        columns_ = false;
    }
    const Member* find(std::string_view name) const override {
        static const Member table[] = {  // what a list asks of each cell first
            {"FormulaR1C1", 10, MemberKind::Property, 0, 0, ValueKind::Text},
            {"Select", 1, MemberKind::Method, 0, 1},
            {"NumberFormat", 4, MemberKind::Property, 0, 0, ValueKind::Text},
            {"Font", 2, MemberKind::ReadOnly},
            {"Interior", 3, MemberKind::ReadOnly},
            {"HorizontalAlignment", 5, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"Merge", 6, MemberKind::Method, 0, 1},
            {"Columns", 7, MemberKind::ReadOnly},
            {"AutoFit", 8, MemberKind::Method},
            {"AutoFormat", 9, MemberKind::Method, 0, 7},
            {"Formula", 11, MemberKind::Property, 0, 0, ValueKind::Text},
            {"Value", 12, MemberKind::Property, 0, 0, ValueKind::Any},
            {"Activate", 13, MemberKind::Method},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value> args, Value& v) override {
        // A sheet index past the current sheet list fails instead of being used.
        if (sheet_ >= static_cast<int>(wb_->sheets.size())) return failure(kMemberFailed, "la hoja ya no existe");
        Sheet& sheet = wb_->sheets[static_cast<std::size_t>(sheet_)];
        switch (m.id) {
            case 1:
            case 13:
                // Selecting a range on a sheet other than the active one fails. Otherwise the
                // whole area becomes the selection, which ActiveCell, Selection, Paste and
                // Pictures.Insert read.
                if (wb_->active != sheet_) return failure(kMemberFailed, "la hoja del rango no es la hoja activa");
                sheet.selection = area_;
                v = true;
                return {};
            // Font and Interior objects work on this same workbook and area, so writes through
            // them change these cells.
            case 2: return objectResult(v, std::make_shared<FontObject>(st_, wb_, sheet_, area_));
            case 3: return objectResult(v, std::make_shared<InteriorObject>(wb_, sheet_, area_));
            case 4:
                if (how == Invoke::Get) v = styleAt(*wb_, sheet, area_.row1, area_.col1).numberFormat;
                else applyStyle(*wb_, sheet, area_, StylePart::NumberFormat,
                                std::get<std::string>(v) == "General" ? Value(std::string()) : v);
                return {};
            case 5:
                if (how == Invoke::Get) v = std::int64_t(styleAt(*wb_, sheet, area_.row1, area_.col1).horizontalAlignment);
                else applyStyle(*wb_, sheet, area_, StylePart::Alignment, v);
                return {};
            case 6: {
                // Merging a single cell succeeds without recording anything. An area that touches
                // any existing merge, even in one cell, fails: with A1:B2 merged, B2:C3 overlaps
                // at B2.
                if (area_.row1 == area_.row2 && area_.col1 == area_.col2) return {};
                auto& merges = sheet.merges;
                for (const Area& o : merges)
                    if (!(o.row2 < area_.row1 || o.row1 > area_.row2 || o.col2 < area_.col1 || o.col1 > area_.col2))
                        return failure(kMemberFailed, "el rango se superpone a otro combinado");
                merges.push_back(area_);
                return {};
            }
            // The same area with columns_ set.
            case 7: return objectResult(v, std::make_shared<RangeObject>(st_, wb_, sheet_, area_, true));
            case 8:
                if (!columns_) return failure(kMemberFailed, "AutoFit se aplica a columnas");
                fitColumns(*wb_, sheet, area_);
                return {};
            case 9: {
                std::int64_t n;
                // AutoFormat needs an integer first argument. 16 and -4142 leave the area
                // unchanged, and other negative codes are taken by absolute value before the % 3.
                if (!integerArg(args, 0, 1, n)) return failure(kTypeMismatch, "AutoFormat");
                if (n != 16 && n != -4142) autoFormat(*wb_, sheet, area_, static_cast<int>(n < 0 ? -n : n));
                return {};
            }
            case 10:
            case 11:
            case 12: {
                if (how == Invoke::Get) {
                    // All three value members read the top-left cell: missing or Empty as empty
                    // text, a formula with its "=" restored, a Bool as bool, and other kinds as
                    // their number.
                    const Cell* c = sheet.find(area_.row1, area_.col1);
                    if (!c || c->kind == Cell::Empty) v = std::string();
                    else if (c->kind == Cell::Formula) v = "=" + c->text;
                    else if (c->kind == Cell::Text) v = c->text;
                    else if (c->kind == Cell::Bool) v = c->number != 0;
                    else v = c->number;
                    return {};
                }
                // A written string is typed as given; any other value is first turned into text by
                // textOf. Either way, every cell of the area gets the same input through typeInto.
                const auto* given = std::get_if<std::string>(&v);
                const std::string text = given ? std::string() : textOf(v);
                const std::string& typed = given ? *given : text;
                for (int r = area_.row1; r <= area_.row2; ++r)
                    for (int c = area_.col1; c <= area_.col2; ++c) typeInto(*wb_, sheet, r, c, typed);
                return {};
            }
        }
        return failure(kUnknownName, m.name);
    }

private:
    StatePtr st_;
    std::shared_ptr<Workbook> wb_;
    int sheet_;
    Area area_;
    bool columns_;
};

// The ranges the application hands out. Nearly every request names a range (Range("B7"),
// Selection, ActiveCell) that nobody holds once the request is done: the last one made is
// made over again for the next request unless something still holds it.
class RangeMaker {
public:
    // Shares the application's state with every range it makes.
    explicit RangeMaker(StatePtr st) : st_(std::move(st)) {}
    ObjectPtr operator()(const std::shared_ptr<Workbook>& wb, int sheet, const Area& a) {
        // use_count() == 1 means only the maker still holds the last range, so it is reset in
        // place. If a caller still holds it, a new one is made and the held range keeps its area.
        // Example: Range("A7").Select followed by Range("B7").Select uses one object.
        if (spare_ && spare_.use_count() == 1) spare_->reset(wb, sheet, a);
        else spare_ = std::make_shared<RangeObject>(st_, wb, sheet, a);
        return spare_;
    }

private:
    StatePtr st_;
    std::shared_ptr<RangeObject> spare_;
};

// Range("A1"), Range("A1:B2"), Range("A1", "B2").
Status rangeArea(std::span<const Value> args, Area& a) {
    Area b;
    // Index 4 is the alternative this code then reads with std::get<std::string>. A first argument
    // of any other kind, or one that parseArea rejects, fails.
    if (args.empty() || args[0].index() != 4 || !excel::parseArea(std::get<std::string>(args[0]), a))
        return failure(kMemberFailed, "direcci\xF3n de rango no v\xE1lida");
    // A second argument of index 0 counts as absent. Otherwise the result is the bounding
    // rectangle of both: Range("B2", "A5") covers rows 2 to 5 and columns A to B.
    if (args.size() > 1 && args[1].index() != 0) {
        if (args[1].index() != 4 || !excel::parseArea(std::get<std::string>(args[1]), b))
            return failure(kMemberFailed, "direcci\xF3n de rango no v\xE1lida");
        a = Area{std::min(a.row1, b.row1), std::min(a.col1, b.col1), std::max(a.row2, b.row2), std::max(a.col2, b.col2)};
    }
    return {};
}

// ---- Sheets ----------------------------------------------------------------------------------

class PicturesObject final : public Object {
public:
    PicturesObject(std::shared_ptr<Workbook> wb, int sheet) : wb_(std::move(wb)), sheet_(sheet) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {{"Insert", 1, MemberKind::Method, 1, 2}};
        return findMember(table, name);
    }
    Status invoke(const Member&, Invoke, std::span<const Value> args, Value& v) override {
        std::filesystem::path file;
        std::string error;
        excel::Picture p;
        // The first argument is read as text and loaded by readPictureAt; its error text is
        // returned on failure, and the sheet is left unchanged.
        if (!readPictureAt(textOf(args[0]), p.file, error, &file))
            return failure(kMemberFailed, error);
        Sheet& sheet = wb_->sheets[static_cast<std::size_t>(sheet_)];
        p.source = file;
        // The picture is anchored at the top-left cell of the sheet's current selection.
        p.row = sheet.selection.row1;
        p.col = sheet.selection.col1;
        sheet.pictures.push_back(std::move(p));
        v = true;
        return {};
    }

private:
    std::shared_ptr<Workbook> wb_;
    int sheet_;
};

class SheetObject final : public Object {
public:
    SheetObject(StatePtr st, std::shared_ptr<Workbook> wb, int sheet) : st_(std::move(st)), wb_(std::move(wb)), sheet_(sheet) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Select", 1, MemberKind::Method, 0, 1},
            {"Activate", 2, MemberKind::Method},
            {"Paste", 3, MemberKind::Method, 0, 2},
            {"Pictures", 4, MemberKind::ReadOnly},
            {"Range", 5, MemberKind::Method, 1, 2},
            {"Name", 6, MemberKind::Property, 0, 0, ValueKind::Text},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value> args, Value& v) override {
        Sheet& sheet = wb_->sheets[static_cast<std::size_t>(sheet_)];
        switch (m.id) {
            case 1:
            // Select and Activate both make this sheet the workbook's active sheet.
            case 2: wb_->active = sheet_; v = true; return {};
            case 3: return paste(sheet);
            case 4: return objectResult(v, std::make_shared<PicturesObject>(wb_, sheet_));
            case 5: {
                Area a;
                Status s = rangeArea(args, a);
                // Range on a sheet object makes a fresh RangeObject, not the application's reused
                // one, and works on any sheet; Select on it still needs the sheet to be active.
                if (s.ok()) v = std::make_shared<RangeObject>(st_, wb_, sheet_, a);
                return s;
            }
            case 6:
                if (how == Invoke::Get) v = sheet.name;
                else if (std::get<std::string>(v).empty() || std::get<std::string>(v).size() > 31)
                    return failure(kMemberFailed, "nombre de hoja no v\xE1lido");
                else sheet.name = std::get<std::string>(v);
                return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    // The paste buffer into the active cell: lines go down, tabs across. "@SUM(...)" and
    // "=..." become formulas; anything else is taken as typed input.
    Status paste(Sheet& sheet) {
        // The host's buffer is read at the moment of pasting, and an empty buffer fails.
        const std::string& text = st_->host->pasteBuffer();
        if (text.empty()) return failure(kMemberFailed, "no hay nada que pegar");
        // Pasting starts at the top-left cell of the selection; each line moves one row down and
        // each tab one column right. Example: with A1 selected, "1\t2\n3\n" fills A1=1, B1=2 and
        // A2=3.
        int row = sheet.selection.row1;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + start, end - start);
            // A trailing carriage return is dropped, so CRLF text pastes like LF text.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Only the empty line after a final newline is skipped. An empty line elsewhere still
            // goes through pasteCell and moves down a row, so a buffer of just "\n" pastes one
            // empty cell.
            if (!(end == text.size() && line.empty() && start > 0)) {
                int col = sheet.selection.col1;
                std::size_t cs = 0;
                for (;;) {
                    std::size_t tab = line.find('\t', cs);
                    std::string_view piece = line.substr(cs, tab == std::string_view::npos ? std::string_view::npos : tab - cs);
                    pasteCell(sheet, row, col, piece);
                    if (tab == std::string_view::npos) break;
                    cs = tab + 1;
                    ++col;
                }
                ++row;
            }
            if (end == text.size()) break;
            start = end + 1;
        }
        return {};
    }
    void pasteCell(Sheet& sheet, int row, int col, std::string_view piece) {
        // An "@" followed by a letter, with a "(" somewhere in the piece, is taken as a formula
        // with the "@" dropped: "@SUM(A1:A3)" stores SUM(A1:A3). A lone "=" is typed, since a
        // formula needs more than one character.
        const bool lotus = piece.size() > 2 && piece[0] == '@' && std::isalpha(static_cast<unsigned char>(piece[1])) &&
                           piece.find('(') != std::string_view::npos;
        if (lotus || (piece.size() > 1 && piece[0] == '=')) {
            Cell& cell = sheet.cell(row, col);
            cell.written = true;
            cell.kind = Cell::Formula;
            cell.text = std::string(piece.substr(1));
            // The stored value is the SUM computed now from the model, or 0 for any other formula.
            // It is not recomputed when the cells it names change later.
            const double sum = sumOf(*wb_, sheet_, cell.text);
            cell.number = std::isnan(sum) ? 0 : sum;
            return;
        }
        typeInto(*wb_, sheet, row, col, std::string(piece));
    }

    StatePtr st_;
    std::shared_ptr<Workbook> wb_;
    int sheet_;
};

class SheetsObject final : public Object {
public:
    SheetsObject(StatePtr st, std::shared_ptr<Workbook> wb) : st_(std::move(st)), wb_(std::move(wb)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Count", 1, MemberKind::ReadOnly},
            {"Add", 2, MemberKind::Method, 0, 4},
            {"Item", 3, MemberKind::Method, 1, 1},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value> args, Value& v) override {
        switch (m.id) {
            case 1: v = std::int64_t(wb_->sheets.size()); return {};
            case 2:
                // At most 255 sheets. Add appends the new sheet at the end and makes it active;
                // its arguments are not read.
                if (wb_->sheets.size() >= 255) return failure(kMemberFailed, "demasiadas hojas");
                wb_->addSheet();
                wb_->active = static_cast<int>(wb_->sheets.size()) - 1;
                v = std::make_shared<SheetObject>(st_, wb_, wb_->active);
                return {};
            case 3: return item(st_, wb_, args, v);
        }
        return failure(kUnknownName, m.name);
    }
    // With no argument, or one of index 0, this gives the collection itself. A string finds the
    // first sheet whose name matches in any letter case. Anything else must convert to an integer
    // from 1 to the sheet count.
    static Status item(const StatePtr& st, const std::shared_ptr<Workbook>& wb, std::span<const Value> args, Value& v) {
        if (args.empty() || args[0].index() == 0) {
            v = std::make_shared<SheetsObject>(st, wb);
            return {};
        }
        if (args[0].index() == 4) {
            const std::string& name = std::get<std::string>(args[0]);
            for (std::size_t i = 0; i < wb->sheets.size(); ++i)
                if (strcasecmp(wb->sheets[i].name.c_str(), name.c_str()) == 0) {
                    v = std::make_shared<SheetObject>(st, wb, static_cast<int>(i));
                    return {};
                }
            return failure(kMemberFailed, "no hay una hoja " + name);
        }
        std::int64_t n;
        if (!toInteger(args[0], n)) return failure(kTypeMismatch, "Sheets");
        if (n < 1 || n > static_cast<std::int64_t>(wb->sheets.size()))
            return failure(kMemberFailed, "el libro no tiene una hoja " + std::to_string(n));
        v = std::make_shared<SheetObject>(st, wb, static_cast<int>(n - 1));
        return {};
    }

private:
    StatePtr st_;
    std::shared_ptr<Workbook> wb_;
};

// ---- Workbooks and windows -----------------------------------------------------------------

class WorkbookObject final : public Object {
public:
    WorkbookObject(StatePtr st, std::shared_ptr<Workbook> wb) : st_(std::move(st)), wb_(std::move(wb)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"SaveAs", 1, MemberKind::Method, 1, 12},
            {"Sheets", 2, MemberKind::Method, 0, 1},
            {"Worksheets", 2, MemberKind::Method, 0, 1},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value> args, Value& v) override {
        // Sheets and Worksheets share id 2; every other id here is SaveAs.
        if (m.id == 2) return SheetsObject::item(st_, wb_, args, v);
        // SaveAs needs a non-empty string file name, which resolveFile turns into a path or an
        // error text.
        if (args[0].index() != 4 || std::get<std::string>(args[0]).empty())
            return failure(kMemberFailed, "falta el nombre del archivo");
        std::filesystem::path file;
        std::string error;
        if (!resolveFile(std::get<std::string>(args[0]), file, error)) return failure(kMemberFailed, error);
        const Workbook& wb = *wb_;
        // The writer gets the path saveReplacing hands it. A workbook made by Add is written fresh
        // as xlsx; one made by Open is written into its original file through the office, in the
        // format `file`'s extension names.
        auto write = [&](const std::filesystem::path& tmp, std::string& e) {
            if (wb.openedFrom.empty()) return excel::writeXlsx(wb, tmp, e);
            // A workbook opened by name: what it holds goes into its own content.
            const Status s = excel::writeIntoWorkbook(wb, wb.openedFrom, tmp, file);
            if (!s.ok()) e = s.text;
            return s.ok();
        };
        if (!saveReplacing(file, write, error)) return failure(kMemberFailed, error);
        v = true;
        return {};
    }

private:
    StatePtr st_;
    std::shared_ptr<Workbook> wb_;
};

class WorkbooksObject final : public Object {
public:
    explicit WorkbooksObject(StatePtr st) : st_(std::move(st)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Add", 1, MemberKind::Method, 0, 1},
            {"Open", 2, MemberKind::Method, 1, 15},
            {"Count", 3, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke, std::span<const Value> args, Value& v) override {
        switch (m.id) {
            case 1: {
                auto wb = std::make_shared<Workbook>();
                // Add gives three empty sheets, and the new workbook becomes the active one.
                for (int i = 0; i < 3; ++i) wb->addSheet();  // the classic new workbook
                st_->workbooks.push_back(wb);
                v = std::make_shared<WorkbookObject>(st_, wb);
                return {};
            }
            case 2: {
                // The workbook's sheets by name, its other content left in the file: written into
                // when it is saved.
                if (args[0].index() != 4 || std::get<std::string>(args[0]).empty())
                    return failure(kMemberFailed, "falta el nombre del libro");
                std::filesystem::path file;
                std::string error;
                if (!resolveFile(std::get<std::string>(args[0]), file, error)) return failure(kMemberFailed, error);
                std::vector<std::string> names;
                int active = 0;
                // Only the sheet names and the active index are read, so the model's sheets start
                // empty. openedFrom makes SaveAs write into this same file.
                const Status s = excel::readWorkbookShape(file, names, active);
                if (!s.ok()) return s;
                auto wb = std::make_shared<Workbook>();
                wb->openedFrom = file;
                for (const std::string& name : names) {
                    wb->addSheet();
                    wb->sheets.back().name = name;
                }
                wb->active = active;
                st_->workbooks.push_back(wb);
                v = std::make_shared<WorkbookObject>(st_, wb);
                return {};
            }
            case 3: v = std::int64_t(st_->workbooks.size()); return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    StatePtr st_;
};

class WindowObject final : public Object {
public:
    explicit WindowObject(StatePtr st) : st_(std::move(st)) {}
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Close", 1, MemberKind::Method, 0, 3},
            {"WindowState", 2, MemberKind::Property, 0, 0, ValueKind::Integer},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value>, Value& v) override {
        if (m.id == 2) {
            // The value is stored as given, unchecked, in the field that Application.WindowState
            // also uses.
            if (how == Invoke::Get) v = std::int64_t(st_->windowState);
            else st_->windowState = static_cast<int>(std::get<std::int64_t>(v));
            return {};
        }
        // Close drops the active workbook, and fails when none is open; its arguments are not
        // read.
        if (st_->workbooks.empty()) return noWorkbook();
        st_->workbooks.pop_back();  // what was not saved is dropped, as closing without saving does
        v = true;
        return {};
    }

private:
    StatePtr st_;
};

// ---- Application -----------------------------------------------------------------------------

class ExcelApplication final : public Object, public std::enable_shared_from_this<ExcelApplication> {
public:
    // st_ is declared before range_, so the state exists when range_ copies it. The host pointer
    // is stored for Paste.
    explicit ExcelApplication(Host& host) : st_(std::make_shared<ExcelState>()), range_(st_) { st_->host = &host; }
    const Member* find(std::string_view name) const override {
        static const Member table[] = {
            {"Range", 1, MemberKind::Method, 1, 2},
            {"ActiveCell", 2, MemberKind::ReadOnly},
            {"Selection", 3, MemberKind::ReadOnly},
            {"ActiveSheet", 4, MemberKind::ReadOnly},
            {"Sheets", 5, MemberKind::Method, 0, 1},
            {"Worksheets", 5, MemberKind::Method, 0, 1},
            {"ActiveWorkbook", 6, MemberKind::ReadOnly},
            {"ActiveWindow", 7, MemberKind::ReadOnly},
            {"Workbooks", 8, MemberKind::ReadOnly},
            {"Visible", 9, MemberKind::Property, 0, 0, ValueKind::Bool},
            {"WindowState", 10, MemberKind::Property, 0, 0, ValueKind::Integer},
            {"ScreenUpdating", 11, MemberKind::Property, 0, 0, ValueKind::Bool},
            {"Application", 12, MemberKind::ReadOnly},
        };
        return findMember(table, name);
    }
    Status invoke(const Member& m, Invoke how, std::span<const Value> args, Value& v) override {
        // This first switch handles the members that need no open workbook.
        switch (m.id) {
            case 9:
                if (how == Invoke::Get) v = st_->visible;
                else st_->visible = std::get<bool>(v);
                return {};
            case 10:
                if (how == Invoke::Get) v = std::int64_t(st_->windowState);
                else st_->windowState = static_cast<int>(std::get<std::int64_t>(v));
                return {};
            case 11:
                if (how == Invoke::Get) v = st_->screenUpdating;
                else st_->screenUpdating = std::get<bool>(v);
                return {};
            // Returns this same object through shared_from_this, which needs the object to be
            // owned by a shared_ptr, as makeExcelApplication makes it.
            case 12: v = shared_from_this(); return {};
            case 8: v = std::make_shared<WorkbooksObject>(st_); return {};
            case 7:
                if (!st_->active()) return noWorkbook();
                v = std::make_shared<WindowObject>(st_);
                return {};
        }
        // Every remaining member needs an active workbook. wbp is its owning pointer, so the
        // ranges and sheets handed out keep it alive after a Close.
        Workbook* wb = st_->active();
        if (!wb) return noWorkbook();
        const std::shared_ptr<Workbook>& wbp = st_->workbooks.back();
        Sheet& sheet = wb->activeSheet();
        switch (m.id) {
            case 1: {
                Area a;
                Status s = rangeArea(args, a);
                // Range, ActiveCell and Selection go through range_, which reuses the last range
                // object when nobody holds it.
                if (s.ok()) v = range_(wbp, wb->active, a);
                return s;
            }
            case 2: {
                // ActiveCell is the one-cell area at the selection's top-left.
                const Area a{sheet.selection.row1, sheet.selection.col1, sheet.selection.row1, sheet.selection.col1};
                v = range_(wbp, wb->active, a);
                return {};
            }
            case 3: v = range_(wbp, wb->active, sheet.selection); return {};
            case 4: v = std::make_shared<SheetObject>(st_, wbp, wb->active); return {};
            case 5: return SheetsObject::item(st_, wbp, args, v);
            case 6: v = std::make_shared<WorkbookObject>(st_, wbp); return {};
        }
        return failure(kUnknownName, m.name);
    }

private:
    StatePtr st_;
    RangeMaker range_;
};

}  // namespace

// Each call gives a new application with its own state. make_shared is what lets the Application
// member use shared_from_this.
ObjectPtr makeExcelApplication(Host& host) { return std::make_shared<ExcelApplication>(host); }

}  // namespace automation
