// A browse's sort orders, one chosen by each tab of a sheet: the key the view walks along, the
// range that fixes the key's leading components, the filter, and the reset fields whose change
// reads the list again from its start.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/managers/browse_manager.h"

namespace data {
class View;
}  // namespace data

namespace ui {

class BrowseOrders {
public:
    int add(SortOrder order);
    bool empty() const { return orders_.empty(); }
    int count() const { return static_cast<int>(orders_.size()); }

    // The current order, 1-based; 0 before the first is chosen.
    int current() const { return current_; }
    void choose(int order) { current_ = order; }
    const SortOrder& order() const { return orders_[static_cast<std::size_t>(current_ - 1)]; }

    // The view walks the current order: its key, range and filter.
    void apply(data::View& view) const;
    // The primary table's field the locator moves by; 0 when the order has none (the file's
    // own order, or a key whose components the range fixes all).
    int locatorField(data::View& view) const;

    // The reset fields' values now, kept each time the list is read from its start ...
    void snapshotResets();
    // ... and whether any has changed since.
    bool resetsChanged() const;

private:
    std::vector<SortOrder> orders_;
    int current_ = 0;
    std::vector<core::Value> resetValues_;
};

}  // namespace ui
