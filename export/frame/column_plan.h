// The column plan of one export: the chosen columns in output order, each found once in the
// column table and the data queue, its picture read once, with its width and total, and the
// ways its values become text. Every exporter walks its rows over this one plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/window/context.h"
#include "platform/core/picture.h"
#include "platform/core/value.h"

namespace listexport {

// How a value becomes the text an exporter writes.
enum class CellText {
    Shown,         // as the list shows it: formatted by the picture, "@S255" the value's own text
    NumbersPlain,  // the same, but a numeric column ("@N") gives the value's own text
    Plain,         // the value's own text whatever the picture
};

// One chosen column, ready for the walk.
struct PlannedColumn {
    const ChosenColumn* chosen = nullptr;
    int position = 0;          // 1-based, in output order (the k-th exported column)
    int field = 0;             // the data-queue field: the column table's position; 0 when none
    int width = 0;             // the caller's width of the column
    std::string pict;          // the picture without trailing blanks
    bool unformatted = false;  // "@S255": the value's own text
    bool numeric = false;      // the picture holds "@N"
    bool date = false;         // the picture holds "@D"
    bool forcedText = false;   // the picture holds "@P"
    bool textPicture = false;  // the picture holds "@S"
    std::optional<core::Picture> picture;  // read unless "@S255"; none for a text that is no picture
    // The data-queue field two places on when its name holds "_NORMALBG" (a colour for the
    // cell's background); 0 when none.
    int backgroundField = 0;

    bool found() const { return field > 0; }
    bool totalled() const { return chosen->totalled(); }
    // Appends `value` as text by `how`.
    void appendText(std::string& out, const core::Value& value, CellText how) const;
};

class ColumnPlan {
public:
    explicit ColumnPlan(const ExportContext& context);
    // The found columns point into the plan's own list.
    ColumnPlan(const ColumnPlan&) = delete;
    ColumnPlan& operator=(const ColumnPlan&) = delete;

    // Every chosen column, in output order, found in the column table or not.
    const std::vector<PlannedColumn>& columns() const { return columns_; }
    // The chosen columns that have a row in the column table: those a text file writes.
    const std::vector<const PlannedColumn*>& found() const { return found_; }
    // The number of the caller's column descriptors: it bounds the office exporters' walk.
    std::size_t descriptorRows() const { return descriptors_; }
    // How many columns the office exporters walk for each row: the chosen ones, no more than the
    // caller's column descriptors nor `limit`.
    std::size_t officeWalk(std::size_t limit = SIZE_MAX) const;

private:
    std::vector<PlannedColumn> columns_;
    std::vector<const PlannedColumn*> found_;
    std::size_t descriptors_ = 0;
};

}  // namespace listexport
