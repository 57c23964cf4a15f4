// A browse's header order: clicking a column's header orders the list by that column, again
// reverses it, a third time drops it; with Ctrl or Shift the column is added to the order (or
// turned or dropped within it) instead of replacing it. The order ranks the rows in a
// temporary index: the table's driver builds it inside its own store when the view walks its
// whole table in file order and every column is a field of that table; otherwise one walk of
// the range writes it into a HeaderIndex.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/ui/managers/browse_page.h"

namespace data {
class RankedIndex;
class View;
}  // namespace data

namespace ui {

struct ListColumn;

class HeaderOrder {
public:
    // `excluded` (1-based list columns) cannot be sorted by their header.
    void enable(bool on, std::vector<int> excluded);

    // A click on the header of `column` (1-based) of a list of `columns` columns, with the
    // keys' `modifiers`; false when that header does not sort.
    bool click(int column, int modifiers, int columns);

    // The order as column numbers, negative for descending; empty when none.
    const std::vector<int>& columns() const { return columns_; }
    bool empty() const { return columns_.empty(); }
    void clear() { columns_.clear(); }

    // The rows of the view's range ranked in this order; `listed` are the list's columns.
    std::unique_ptr<data::RankedIndex> build(data::View& view, const std::vector<BrowseField>& fields,
                                             const std::vector<ListColumn>& listed) const;

private:
    std::unique_ptr<data::RankedIndex> storeIndex(data::View& view, const std::vector<BrowseField>& fields,
                                                  const std::vector<int>& fieldsOf,
                                                  const std::vector<bool>& descending) const;

    bool on_ = false;
    std::set<int> excluded_;
    std::vector<int> columns_;
};

}  // namespace ui
