/*
 * Keeps a browse's header order as signed column numbers, positive ascending and negative
 * descending, which click() changes while enable() allows it. build() maps each list column to its
 * browse field and first asks the primary table's store for a sort index through storeIndex().
 * Only when that gives none does it walk the view once, handing each row's values and position to
 * a HeaderIndex before finishing it.
 */
#include "platform/ui/managers/header_order.h"

#include <algorithm>
#include <cstdlib>

#include "platform/data/file_manager.h"
#include "platform/data/view.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/header_index.h"
#include "platform/ui/types.h"

namespace ui {

void HeaderOrder::enable(bool on, std::vector<int> excluded) {
    on_ = on;
    excluded_ = std::set<int>(excluded.begin(), excluded.end());
}

bool HeaderOrder::click(int column, int modifiers, int columns) {
    if (!on_ || excluded_.count(column)) return false;
    if (column < 1 || column > columns) return false;
    std::vector<int>& h = columns_;
    const bool adding = (modifiers & (key::Ctrl | key::Shift)) != 0;
    // Matched by absolute value, so the column is found whether it is ascending or descending.
    auto at = std::find_if(h.begin(), h.end(), [column](int c) { return std::abs(c) == column; });
    if (at != h.end()) {
        // Again reverses it; a third time takes it off.
        if (*at > 0) *at = -column;
        else h.erase(at);
        // A plain click keeps only the clicked column: from {2, -3} a plain click on 2 leaves
        // {-2}, and one on 3 takes 3 off and leaves the order empty.
        if (!adding) {
            std::vector<int> only;
            for (int c : h)
                if (std::abs(c) == column) only.push_back(c);
            h = only;
        }
    } else if (adding) {
        h.push_back(column);
    } else {
        h.assign(1, column);
    }
    return true;
}

std::unique_ptr<data::RankedIndex> HeaderOrder::build(data::View& view, const std::vector<BrowseField>& fields,
                                                      const std::vector<ListColumn>& listed) const {
    std::vector<bool> descending;
    std::vector<int> fieldsOf;
    for (int h : columns_) {
        const int c = std::abs(h);
        descending.push_back(h < 0);
        const ListColumn& col = listed.at(static_cast<std::size_t>(c - 1));
        // A list column whose field is 0 is read as field number c.
        fieldsOf.push_back(col.field ? col.field : c);
    }
    if (auto stored = storeIndex(view, fields, fieldsOf, descending)) return stored;
    auto index = std::make_unique<HeaderIndex>(descending);
    // One walk of the range in the tab's order: ties keep that order.
    if (view.reset() == 0) {
        std::vector<core::Value> values(fieldsOf.size());
        while (view.next() == 0) {
            for (std::size_t i = 0; i < fieldsOf.size(); ++i) {
                const std::size_t f = static_cast<std::size_t>(fieldsOf[i] - 1);
                // A field number past the browse's fields sorts as an empty string.
                values[i] = f < fields.size() ? fields[f].source.get() : core::Value{std::string()};
            }
            index->add(values, view.position());
        }
    }
    index->finish();
    return index;
}

std::unique_ptr<data::RankedIndex> HeaderOrder::storeIndex(data::View& view, const std::vector<BrowseField>& fields,
                                                           const std::vector<int>& fieldsOf,
                                                           const std::vector<bool>& descending) const {
    if (!view.walksWholeTable()) return nullptr;
    data::Record& primary = view.primary().record();
    std::vector<data::SortColumn> columns;
    for (std::size_t i = 0; i < fieldsOf.size(); ++i) {
        const std::size_t f = static_cast<std::size_t>(fieldsOf[i] - 1);
        // Every sort value must be a stored field of the view's primary record; one that is not,
        // or a field number past the list, gives null and build() walks the view instead.
        if (f >= fields.size() || fields[f].stored != &primary) return nullptr;
        columns.push_back({fields[f].storedField, descending[i]});
    }
    return view.primary().table().sortIndex(columns);
}

}  // namespace ui
