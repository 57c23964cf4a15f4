/*
 * Plans the export's chosen columns: where each column's data sits and how its cells are written.
 * The constructor runs planOf() once per chosen column, in order. planOf() finds the column's row,
 * reads its width and picture, sets flags from the picture's marks and looks for a
 * background-colour field. appendText() writes a cell as plain text or through the parsed picture.
 * officeWalk() bounds a walk by columns, descriptors and a caller's limit.
 */
#include "export/frame/column_plan.h"

#include <algorithm>

#include "platform/core/text.h"

namespace listexport {

namespace {

bool holds(const std::string& upperPict, std::string_view mark) { return upperPict.find(mark) != std::string::npos; }

// The field two places after `field` when the data queue names it for a background colour.
int backgroundFieldAfter(const core::Queue* data, int field) {
    // Fields are 1-based. For field 3 this checks field 5, which must exist and have a name
    // containing "_NORMALBG" in any case; otherwise the result is 0.
    const int bg = field + 2;
    if (!data || bg > static_cast<int>(data->fields().size())) return 0;
    const std::string& name = data->fields()[static_cast<std::size_t>(bg) - 1].name;
    return core::upper(name).find("_NORMALBG") != std::string::npos ? bg : 0;
}

PlannedColumn planOf(const ExportContext& context, const ChosenColumn& chosen, int position) {
    PlannedColumn c;
    c.chosen = &chosen;
    c.position = position;
    c.field = context.columnPosition(chosen.id);
    // A column that is not found keeps only its chosen entry and position; every other member
    // stays at its default.
    if (!c.found()) return c;
    const ColumnRow& row = context.columns[static_cast<std::size_t>(c.field) - 1];
    c.width = row.longitud;
    c.pict = std::string(core::clip(row.pict));
    const std::string upper = core::upper(c.pict);
    // Only an exact "@S255" is unformatted and gets no parsed picture. The other marks match
    // anywhere, so one picture can set several flags.
    c.unformatted = upper == "@S255";
    c.numeric = holds(upper, "@N");
    c.date = holds(upper, "@D");
    c.forcedText = holds(upper, "@P");
    c.textPicture = holds(upper, "@S");
    if (!c.unformatted) c.picture = core::parsePicture(c.pict);
    c.backgroundField = backgroundFieldAfter(context.data, c.field);
    return c;
}

}  // namespace

void PlannedColumn::appendText(std::string& out, const core::Value& value, CellText how) const {
    // A column that is unformatted, or has no parsed picture, is always written plainly, whatever
    // was asked.
    const bool plain = how == CellText::Plain || unformatted || (how == CellText::NumbersPlain && numeric);
    if (plain || !picture) core::appendPlainText(out, value);
    else core::appendFormatted(out, value, *picture);
}

ColumnPlan::ColumnPlan(const ExportContext& context)
    : descriptors_(context.descriptors ? context.descriptors->records() : 0) {
    columns_.reserve(context.chosen.size());
    for (const ChosenColumn& chosen : context.chosen)
        columns_.push_back(planOf(context, chosen, static_cast<int>(columns_.size()) + 1));
    // The pointers are taken only after every push, so growth of columns_ cannot move what they
    // point to.
    for (const PlannedColumn& c : columns_)
        if (c.found()) found_.push_back(&c);
}

std::size_t ColumnPlan::officeWalk(std::size_t limit) const {
    // With 5 columns, 3 descriptor records and a limit of 10, the walk covers 3.
    return std::min({columns_.size(), descriptors_, limit});
}

}  // namespace listexport
