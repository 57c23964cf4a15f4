// The reading cursor of a browse's current order: the view along its key, or the rows of a
// header order's index by rank. Every walk places it first (top, bottom, at a row).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/managers/browse_page.h"

namespace data {
class RankedIndex;
class View;
}  // namespace data

namespace ui {

class BrowseCursor {
public:
    // `index` null: the view's own order.
    BrowseCursor(data::View& view, data::RankedIndex* index, const BrowsePage& page)
        : view_(view), index_(index), page_(page) {}

    void top();
    void bottom();
    void at(const BrowseRow& row);
    void atRank(std::int64_t rank) { gap_ = rank - 1; }

    // The next row in one direction into `out`; false at the end.
    bool read(bool forward, BrowseRow& out);
    // Up to n rows in one direction; backward rows come nearest first.
    std::vector<BrowseRow> many(bool forward, int n);

private:
    data::View& view_;
    data::RankedIndex* index_;
    const BrowsePage& page_;
    // In the header order: rows of rank up to `gap_` lie behind the cursor.
    std::int64_t gap_ = 0;
};

}  // namespace ui
