// The scroll bar's thumb of a browse that shows a page: where the selected row stands in the
// whole range, and the row a drag of the thumb asks for. The scale is the locator values of the
// range's first and last rows (a number, or the leading characters of a text), the ranks of a
// header order, or the rows' count where an order has no value to measure.
#pragma once

#include "platform/core/value.h"
#include "platform/ui/managers/browse_manager.h"

namespace data {
class Record;
class View;
}  // namespace data

namespace ui {

class BrowseThumb {
public:
    // The scale's ends.
    double low = 0, high = 0;

    // The scale of an order with a locator field: its values in the range's first and last
    // rows (both 0 without a field).
    void measureRange(data::View& view, int field, StepKind step);
    // The scale of an order of `count` ranked rows.
    void ranks(std::int64_t count) {
        low = 0;
        high = static_cast<double>(count);
    }

    // The value a row is measured by: its locator field as a number or by its leading
    // characters.
    static double measure(const data::Record& record, int field, StepKind step);
    // The thumb's place (0 to 100) of the measure `v`.
    int place(double v) const;
    // The locator value at `position` (1 to 99) of the scale.
    core::Value valueAt(int position, StepKind step) const;
};

}  // namespace ui
