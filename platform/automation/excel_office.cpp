/*
 * Drives the office suite over its late-bound bridge to read a workbook's sheet names and active
 * sheet, and to write a server Workbook into an existing file. Every bridge step goes through
 * member, call, get or put, which look a name up on an object and invoke it. The TRY macro stops a
 * sequence at the first failed Status and returns it. OfficeDocument loads a file hidden and
 * closes it when destroyed, so each public function opens and closes its own document.
 * writeIntoWorkbook sends each sheet through writeSheet: column-run styles first, then values in
 * rectangular blocks, then formulas, merges, widths and pictures. It then stores the result in a
 * filter chosen by the name's extension.
 */
#include "platform/automation/excel_office.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/automation/office.h"
#include "platform/automation/palette.h"
#include "platform/core/file_url.h"

namespace automation::excel {
namespace {

namespace fs = std::filesystem;

// ---- Late-bound calls into the office --------------------------------------------------------

Status member(const ObjectPtr& object, std::string_view name, Invoke how, std::vector<Value> args, Value& value) {
    // A null object fails here with kNoObject naming the member. objectOf gives a null object for
    // a result that held none, so a chain of calls needs no separate null checks between steps.
    if (!object) return failure(kNoObject, name);
    const Member* m = object->find(name);
    // An unknown name fails with kUnknownName before anything is invoked. Otherwise the object's
    // own invoke does the work, and its Status is returned unchanged.
    if (!m) return failure(kUnknownName, name);
    return object->invoke(*m, how, args, value);
}

// Invokes `name` as a method. The result is moved into `*result` only when the caller asked for
// it, and it is moved there even when the call failed.
Status call(const ObjectPtr& object, std::string_view name, std::vector<Value> args, Value* result = nullptr) {
    Value out;
    Status s = member(object, name, Invoke::Call, std::move(args), out);
    if (result) *result = std::move(out);
    return s;
}

// A read passes no arguments; the value comes back through the in/out slot.
Status get(const ObjectPtr& object, std::string_view name, Value& out) { return member(object, name, Invoke::Get, {}, out); }

// The value to write travels in the in/out Value slot with no arguments. Whatever invoke leaves in
// it is discarded with the local copy.
Status put(const ObjectPtr& object, std::string_view name, Value value) {
    return member(object, name, Invoke::Put, {}, value);
}

// Gives the object a Value holds, or a null pointer for any other alternative. Callers rely on
// that null to make the next member() fail with kNoObject.
ObjectPtr objectOf(const Value& v) {
    const auto* p = std::get_if<ObjectPtr>(&v);
    return p ? *p : ObjectPtr{};
}

// Runs steps in order while they succeed.
#define TRY(step)                 \
    do {                          \
        Status s_ = (step);       \
        if (!s_.ok()) return s_;  \
    } while (0)

// A property value structure of the office ("Hidden" = true).
Status property(const ObjectPtr& manager, std::string_view name, Value value, Value& out) {
    // Builds the structure through the bridge's struct factory, then fills Name and Value. `out`
    // is assigned only after all three steps succeed, so on failure it keeps what the caller had.
    Value made;
    TRY(call(manager, "Bridge_GetStruct", {std::string("com.sun.star.beans.PropertyValue")}, &made));
    const ObjectPtr p = objectOf(made);
    TRY(put(p, "Name", std::string(name)));
    TRY(put(p, "Value", std::move(value)));
    out = p;
    return {};
}

// The office's document of `file`, loaded hidden; closed when this goes.
class OfficeDocument {
public:
    // Asks for the service manager, then a desktop instance, then opens the file as a file URL
    // with a single Hidden=true property, so no window appears.
    Status load(const fs::path& file) {
        TRY(officeServiceManager(manager_));
        Value desktop;
        TRY(call(manager_, "createInstance", {std::string("com.sun.star.frame.Desktop")}, &desktop));
        Value hidden;
        TRY(property(manager_, "Hidden", true, hidden));
        auto args = std::make_shared<ValueList>();
        args->items.push_back(hidden);
        Value doc;
        TRY(call(objectOf(desktop), "loadComponentFromURL",
                 {core::fileUrl(file), std::string("_blank"), std::int64_t{0}, ValueListPtr(args)}, &doc));
        // A load that succeeds but yields no object still fails, so document() is non-null after
        // every successful load.
        document_ = objectOf(doc);
        if (!document_) return failure(kMemberFailed, "la oficina no abri\xF3 " + file.string());
        return {};
    }
    // Closes only a loaded document. It runs on every return from the public functions, including
    // each early TRY return, and its Status is ignored.
    ~OfficeDocument() {
        if (document_) call(document_, "close", {true});
    }
    const ObjectPtr& document() const { return document_; }
    const ObjectPtr& manager() const { return manager_; }

    // The sheets of the document and their count.
    Status sheets(ObjectPtr& out, std::int64_t& count) {
        // The count is the number of element names. A reply that is not a list gives 0, which
        // makes writeIntoWorkbook insert every sheet the model holds.
        Value v;
        TRY(call(document_, "getSheets", {}, &v));
        out = objectOf(v);
        Value names;
        TRY(call(out, "getElementNames", {}, &names));
        const auto* list = std::get_if<ValueListPtr>(&names);
        count = list && *list ? static_cast<std::int64_t>((*list)->items.size()) : 0;
        return {};
    }

private:
    // Filled by load and used afterwards to make structs and services (number formats, border
    // lines, graphic providers).
    ObjectPtr manager_;
    ObjectPtr document_;
};

// The office's form of a formula the server holds in the spreadsheet's form: "SUM(A7:A9)"
// stays; a sheet named in quotes ('Sheet1'!A7) becomes $'Sheet1'.A7, and the commas between
// arguments semicolons.
std::string officeFormula(std::string_view formula) {
    // The server stores formulas without the leading "=" (pasteCell strips it), so one is added.
    // Example: "SUM('Sheet1'!A7,B2)" becomes "=SUM($'Sheet1'.A7;B2)". The first quote records
    // position 5 of "=SUM(", the "!" inserts "$" there and appends ".", and the comma becomes ";".
    std::string out = "=";
    bool quoted = false;
    std::size_t sheetStart = std::string::npos;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        if (c == '\'') {
            // The first quote of a name; a quote written twice inside it closes and opens again.
            if (!quoted && sheetStart == std::string::npos) sheetStart = out.size();
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == '!' && sheetStart != std::string::npos) {
            out.insert(sheetStart, "$");
            out += '.';
            sheetStart = std::string::npos;
        } else if (!quoted && c == ',') {
            // A comma outside quotes ends the argument and forgets any recorded quote, so a quoted
            // text in one argument never places the "$" of the next. Commas inside quotes stay
            // commas.
            out += ';';
            sheetStart = std::string::npos;
        } else {
            out += c;
        }
    }
    return out;
}

// The office's key of a number format, added to the document when it has none.
class NumberFormats {
public:
    // Keys are cached per format code for the life of this object, which writeIntoWorkbook makes
    // once per save. Each distinct code is therefore looked up or added at most once per save.
    Status key(OfficeDocument& doc, const std::string& code, std::int64_t& out) {
        if (auto it = keys_.find(code); it != keys_.end()) {
            out = it->second;
            return {};
        }
        // The first use fetches the document's format collection and builds an en-US locale
        // struct. Both are kept and reused for every later code.
        if (!formats_) {
            Value v;
            TRY(call(doc.document(), "getNumberFormats", {}, &v));
            formats_ = objectOf(v);
            Value locale;
            TRY(call(doc.manager(), "Bridge_GetStruct", {std::string("com.sun.star.lang.Locale")}, &locale));
            TRY(put(objectOf(locale), "Language", std::string("en")));
            TRY(put(objectOf(locale), "Country", std::string("US")));
            locale_ = locale;
        }
        Value found;
        TRY(call(formats_, "queryKey", {code, locale_, false}, &found));
        std::int64_t k = -1;
        // A reply that is not an integer, or is negative, is taken as not found, and the code is
        // added. If adding gives no integer either, the save fails naming the code.
        if (!toInteger(found, k) || k < 0) {
            TRY(call(formats_, "addNew", {code, locale_}, &found));
            if (!toInteger(found, k)) return failure(kMemberFailed, "formato de n\xFAmero " + code);
        }
        // Only resolved keys are cached, so a failed code is tried again on its next use.
        keys_[code] = k;
        out = k;
        return {};
    }

private:
    ObjectPtr formats_;
    Value locale_;
    std::map<std::string, std::int64_t> keys_;
};

// The parts of `style` that differ from a new cell's, set on `cell` (an office cell or range):
// what the server did not set stays as the workbook has it.
Status applyStyle(OfficeDocument& doc, NumberFormats& formats, const ObjectPtr& cell, const CellStyle& style) {
    // Each part is compared with a default-constructed CellStyle, so only what the server changed
    // is set. A color index of 0 or less, and a style that is neither bold nor italic, set
    // nothing.
    const CellStyle plain;
    if (style.fontName != plain.fontName) TRY(put(cell, "CharFontName", style.fontName));
    if (style.fontSize != plain.fontSize) TRY(put(cell, "CharHeight", style.fontSize));
    if (style.fontColorIndex > 0) TRY(put(cell, "CharColor", std::int64_t{spreadsheetPaletteColor(style.fontColorIndex)}));
    // A Heading look always makes the text bold, even when the style's bold flag is off.
    if (style.bold || style.look == Look::Heading) TRY(put(cell, "CharWeight", 150.0));
    if (style.italic) TRY(put(cell, "CharPosture", std::int64_t{2}));
    // Each group of the server's alignment codes maps to one of four justify values. Any other
    // code leaves the cell's alignment as the workbook has it.
    switch (style.horizontalAlignment) {
        case -4131: case 1: TRY(put(cell, "HoriJustify", std::int64_t{1})); break;
        case -4108: case 3: case 7: TRY(put(cell, "HoriJustify", std::int64_t{2})); break;
        case -4152: case 4: TRY(put(cell, "HoriJustify", std::int64_t{3})); break;
        case -4130: case 5: TRY(put(cell, "HoriJustify", std::int64_t{4})); break;
        default: break;
    }
    // The fill is chosen in this order: palette index, explicit RGB, then the Band or Heading
    // look's own color. -1 means none, and no background is set.
    std::int32_t fill = -1;
    if (style.interiorColorIndex > 0) fill = spreadsheetPaletteColor(style.interiorColorIndex);
    else if (style.interiorRgb >= 0) fill = style.interiorRgb;
    else if (style.look == Look::Band) fill = 0xDDEBF7;
    else if (style.look == Look::Heading) fill = 0xC0C0C0;
    if (fill >= 0) TRY(put(cell, "CellBackColor", std::int64_t{fill}));
    // Grid and Heading share one border line structure, built once per call. Grid sets it on all
    // four sides at the thinner width; Heading sets it only on the bottom, at the wider width.
    if (style.look == Look::Grid || style.look == Look::Heading) {
        Value line;
        TRY(call(doc.manager(), "Bridge_GetStruct", {std::string("com.sun.star.table.BorderLine")}, &line));
        TRY(put(objectOf(line), "OuterLineWidth", std::int64_t{style.look == Look::Heading ? 53 : 26}));
        if (style.look == Look::Grid) {
            for (const char* side : {"TopBorder", "LeftBorder", "RightBorder"}) TRY(put(cell, side, line));
        }
        TRY(put(cell, "BottomBorder", line));
    }
    // An empty number format leaves the cell's format alone. Any other code is resolved to the
    // document's key through the shared cache.
    if (!style.numberFormat.empty()) {
        std::int64_t key = 0;
        TRY(formats.key(doc, style.numberFormat, key));
        TRY(put(cell, "NumberFormat", key));
    }
    return {};
}

// Failure is reported through `s` because callers need the returned object; on failure that object
// is null.
ObjectPtr rangeOf(const ObjectPtr& sheet, std::size_t c1, std::size_t r1, std::size_t c2, std::size_t r2, Status& s) {
    Value range;
    s = call(sheet, "getCellRangeByPosition",
             {static_cast<std::int64_t>(c1), static_cast<std::int64_t>(r1), static_cast<std::int64_t>(c2),
              static_cast<std::int64_t>(r2)},
             &range);
    return objectOf(range);
}

// A rectangle of written cells (0-based, inclusive) whose values go in one call.
struct Block {
    // 0-based and inclusive, matching the bridge's position calls, whereas the model's Area values
    // are 1-based.
    std::size_t r1, r2, c1, c2;
};

// The values of the cells written, in as few calls as the rectangles they make allow: a list
// writes the same columns row after row, so its rows go a thousand at a time. Cells never
// written are left out of every rectangle and keep what the workbook has there.
Status writeValues(const Sheet& sheet, const ObjectPtr& target) {
    // Caps a block's height, so one setDataArray never carries more than a thousand rows.
    constexpr std::size_t kRowsPerBlock = 1000;
    // Written Empty, Text, Number and Bool cells go by value. Formulas are left to the second
    // pass. Unwritten cells break runs, so they are never overwritten.
    auto plainValue = [](const Cell& c) { return c.written && c.kind != Cell::Formula; };
    std::vector<Block> open, done;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto& row = sheet.rows[r];
        std::vector<Block> next;
        for (std::size_t c = 0; c < row.size();) {
            if (!plainValue(row[c])) {
                ++c;
                continue;
            }
            // Extends `e` to the end of the run of consecutive value cells that starts at `c`.
            std::size_t e = c;
            while (e + 1 < row.size() && plainValue(row[e + 1])) ++e;
            // A run continues a block from the previous row only when it spans exactly the same
            // columns and the block is under the height cap. Example: rows 0 to 2 each with values
            // in columns 0 to 3 give one block {0,2,0,3}. If row 1 had values only in columns 0 to
            // 2, row 0's block would close and row 1 would start {1,1,0,2}.
            auto it = std::find_if(open.begin(), open.end(), [&](const Block& b) { return b.c1 == c && b.c2 == e; });
            if (it != open.end() && it->r2 + 1 == r && it->r2 - it->r1 + 1 < kRowsPerBlock) {
                it->r2 = r;
                next.push_back(*it);
                open.erase(it);
            } else {
                next.push_back({r, r, c, e});
            }
            c = e + 1;
        }
        // Blocks from the previous row that found no matching run here are finished. `open` then
        // holds only this row's blocks, so a block never skips a row.
        done.insert(done.end(), open.begin(), open.end());  // not continued in this row
        open = std::move(next);
    }
    // Blocks still open after the last row are finished too.
    done.insert(done.end(), open.begin(), open.end());
    for (const Block& b : done) {
        auto rows = std::make_shared<ValueList>();
        for (std::size_t r = b.r1; r <= b.r2; ++r) {
            auto cells = std::make_shared<ValueList>();
            for (std::size_t c = b.c1; c <= b.c2; ++c) {
                const Cell& cell = sheet.rows[r][c];
                // Text goes as text and a written Empty cell as an empty string, which clears the
                // workbook's value there. Number and Bool cells go as their number.
                if (cell.kind == Cell::Text) cells->items.emplace_back(cell.text);
                else if (cell.kind == Cell::Empty) cells->items.emplace_back(std::string());
                else cells->items.emplace_back(cell.number);
            }
            rows->items.emplace_back(ValueListPtr(cells));
        }
        Status s;
        const ObjectPtr range = rangeOf(target, b.c1, b.r1, b.c2, b.r2, s);
        if (!s.ok()) return s;
        TRY(call(range, "setDataArray", {ValueListPtr(rows)}));
    }
    // Formulas one by one: a list has a total per column.
    for (std::size_t r = 0; r < sheet.rows.size(); ++r)
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            // Each written formula cell is set alone, in the office's form, after every value
            // block, so a total reads cells already filled.
            const Cell& cell = sheet.rows[r][c];
            if (!cell.written || cell.kind != Cell::Formula) continue;
            Value v;
            // getCellByPosition takes the column first, then the row.
            TRY(call(target, "getCellByPosition", {static_cast<std::int64_t>(c), static_cast<std::int64_t>(r)}, &v));
            TRY(call(objectOf(v), "setFormula", {officeFormula(cell.text)}));
        }
    return {};
}

// A picture at the top left corner of its cell, at its own size (its pixels at its resolution).
Status insertPicture(OfficeDocument& doc, const ObjectPtr& sheet, const Picture& picture) {
    // Loads the graphic from the picture's file URL through a graphic provider and makes a shape.
    // The shape is added to the sheet's draw page before its graphic is set, then placed at the
    // cell's Position and sized.
    Value provider, url, graphic, shape, page, cell, position, size;
    TRY(call(doc.manager(), "createInstance", {std::string("com.sun.star.graphic.GraphicProvider")}, &provider));
    TRY(property(doc.manager(), "URL", core::fileUrl(picture.source), url));
    auto args = std::make_shared<ValueList>();
    args->items.push_back(url);
    TRY(call(objectOf(provider), "queryGraphic", {ValueListPtr(args)}, &graphic));
    // A provider reply with no graphic fails, naming the file.
    if (!objectOf(graphic)) return failure(kMemberFailed, "la oficina no ley\xF3 la imagen " + picture.source.string());
    TRY(call(doc.document(), "createInstance", {std::string("com.sun.star.drawing.GraphicObjectShape")}, &shape));
    TRY(call(sheet, "getDrawPage", {}, &page));
    TRY(call(objectOf(page), "add", {shape}));
    TRY(put(objectOf(shape), "Graphic", graphic));
    // The picture's row and column are 1-based, hence the minus one.
    TRY(call(sheet, "getCellByPosition", {std::int64_t{picture.col - 1}, std::int64_t{picture.row - 1}}, &cell));
    TRY(get(objectOf(cell), "Position", position));
    TRY(call(objectOf(shape), "setPosition", {position}));
    TRY(call(doc.manager(), "Bridge_GetStruct", {std::string("com.sun.star.awt.Size")}, &size));
    // 1/100 mm: 2540 to the inch.
    TRY(put(objectOf(size), "Width", static_cast<std::int64_t>(std::lround(picture.file.width * 2540.0 / picture.file.dpiX))));
    TRY(put(objectOf(size), "Height", static_cast<std::int64_t>(std::lround(picture.file.height * 2540.0 / picture.file.dpiY))));
    TRY(call(objectOf(shape), "setSize", {size}));
    return {};
}

Status writeSheet(OfficeDocument& doc, NumberFormats& formats, const Workbook& wb, const Sheet& sheet, const ObjectPtr& target) {
    // Formats first, each on the runs of cells down a column that share it, so that the values
    // after them are read by their cells' formats.
    std::size_t widest = 0;
    // widest is the longest row, so columns past a shorter row's end are still checked; styleAt
    // gives 0 there.
    for (const auto& row : sheet.rows) widest = std::max(widest, row.size());
    auto styleAt = [&](std::size_t r, std::size_t c) { return c < sheet.rows[r].size() ? sheet.rows[r][c].style : 0; };
    for (std::size_t c = 0; c < widest; ++c) {
        // Trace of one column: styles 4, 4, 4, 0 down rows 0 to 3 make one range over rows 0 to 2
        // styled with style 4. The run of style 0, which missing cells also get, is skipped.
        for (std::size_t r = 0; r < sheet.rows.size();) {
            const int style = styleAt(r, c);
            std::size_t e = r;
            while (e + 1 < sheet.rows.size() && styleAt(e + 1, c) == style) ++e;
            if (style != 0) {
                Status s;
                const ObjectPtr range = rangeOf(target, c, r, c, e, s);
                if (!s.ok()) return s;
                // The style value is an index into the workbook's interned style list.
                TRY(applyStyle(doc, formats, range, wb.styles[static_cast<std::size_t>(style)]));
            }
            r = e + 1;
        }
    }
    // Merges, widths and pictures follow the values.
    TRY(writeValues(sheet, target));
    // Merged areas are 1-based in the model and converted to 0-based here.
    for (const Area& m : sheet.merges) {
        Value range;
        TRY(call(target, "getCellRangeByPosition",
                 {std::int64_t{m.col1 - 1}, std::int64_t{m.row1 - 1}, std::int64_t{m.col2 - 1}, std::int64_t{m.row2 - 1}},
                 &range));
        TRY(call(objectOf(range), "merge", {true}));
    }
    if (!sheet.widths.empty()) {
        Value columns;
        TRY(call(target, "getColumns", {}, &columns));
        // Only columns with a fitted width are touched; the rest keep the workbook's width.
        // Example: 10 characters give 10 * 190 + 100 = 2000, that is 20 mm.
        for (const auto& [col, width] : sheet.widths) {
            Value column;
            TRY(call(objectOf(columns), "getByIndex", {std::int64_t{col - 1}}, &column));
            // The spreadsheet's width is in characters of its default font: about 1.9 mm each.
            TRY(put(objectOf(column), "Width", static_cast<std::int64_t>(std::lround(width * 190 + 100))));
        }
    }
    // Pictures go last, each placed at its own cell.
    for (const Picture& picture : sheet.pictures) TRY(insertPicture(doc, target, picture));
    return {};
}

}  // namespace

// The outputs are cleared first, so a failure leaves an empty list and active at 0. A missing or
// non-regular file fails before the office is asked for anything.
Status readWorkbookShape(const fs::path& file, std::vector<std::string>& sheets, int& active) {
    sheets.clear();
    active = 0;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return failure(kMemberFailed, "no existe el libro " + file.string());
    OfficeDocument doc;
    TRY(doc.load(file));
    Value v;
    TRY(call(doc.document(), "getSheets", {}, &v));
    Value names;
    TRY(call(objectOf(v), "getElementNames", {}, &names));
    if (const auto* list = std::get_if<ValueListPtr>(&names); list && *list)
        for (const Value& n : (*list)->items) sheets.push_back(textOf(n));
    // A workbook with no sheet names fails, so a successful call always gives at least one sheet.
    if (sheets.empty()) return failure(kMemberFailed, "el libro " + file.string() + " no tiene hojas");
    Value controller, sheet, name;
    // The active sheet is looked up through the current controller. Any failed step is ignored and
    // leaves active at 0. If several sheets share the shown name, the last index wins.
    if (call(doc.document(), "getCurrentController", {}, &controller).ok() && objectOf(controller) &&
        get(objectOf(controller), "ActiveSheet", sheet).ok() && call(objectOf(sheet), "getName", {}, &name).ok()) {
        const std::string shown = textOf(name);
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i] == shown) active = static_cast<int>(i);
    }
    return {};
}

// Sheet i of the model is written into sheet i of the file, so the file's existing sheets keep
// their places and names.
Status writeIntoWorkbook(const Workbook& wb, const fs::path& source, const fs::path& target, const fs::path& named) {
    OfficeDocument doc;
    TRY(doc.load(source));
    ObjectPtr sheets;
    std::int64_t count = 0;
    TRY(doc.sheets(sheets, count));
    NumberFormats formats;
    for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
        const Sheet& sheet = wb.sheets[i];
        // Model sheets beyond the file's count are inserted by name at index i. Example: a file
        // with 3 sheets and a model with 4: sheets 0 to 2 are written in place, sheet 3 is
        // inserted, and count becomes 4.
        if (static_cast<std::int64_t>(i) >= count) {
            TRY(call(sheets, "insertNewByName", {sheet.name, static_cast<std::int64_t>(i)}));
            ++count;
        }
        Value v;
        TRY(call(sheets, "getByIndex", {static_cast<std::int64_t>(i)}, &v));
        TRY(writeSheet(doc, formats, wb, sheet, objectOf(v)));
    }
    // The workbook opens on the sheet the list was written into.
    Value controller, sheet;
    // A failure to set the active sheet is ignored and the save goes on.
    if (call(doc.document(), "getCurrentController", {}, &controller).ok() && objectOf(controller) &&
        call(sheets, "getByIndex", {static_cast<std::int64_t>(wb.active)}, &sheet).ok())
        call(objectOf(controller), "setActiveSheet", {sheet});
    Value filter, overwrite;
    // The format follows `named`, not `target`, which may be a temporary path. The extension is
    // lowercased so ".XLS" matches ".xls".
    std::string extension = named.extension().string();
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Anything other than .xls or .ods, including no extension at all, is stored as xlsx.
    const char* format = extension == ".xls" ? "MS Excel 97" : extension == ".ods" ? "calc8" : "Calc MS Excel 2007 XML";
    TRY(property(doc.manager(), "FilterName", std::string(format), filter));
    TRY(property(doc.manager(), "Overwrite", true, overwrite));
    auto args = std::make_shared<ValueList>();
    args->items = {filter, overwrite};
    // storeToURL writes to target's URL. Nothing here stores to the source's URL, and the document
    // is closed when doc goes out of scope.
    TRY(call(doc.document(), "storeToURL", {core::fileUrl(target), ValueListPtr(args)}));
    return {};
}

}  // namespace automation::excel
