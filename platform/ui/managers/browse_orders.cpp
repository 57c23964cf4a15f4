/*
 * Holds the sort orders in the order added, applies the current one's key, range and filter to the
 * view, finds its locator field, and keeps reset-field values for change checks. Every call that
 * reads order() needs choose() first.
 */
#include "platform/ui/managers/browse_orders.h"

#include "platform/data/file_manager.h"
#include "platform/data/view.h"

namespace ui {

int BrowseOrders::add(SortOrder order) {
    orders_.push_back(std::move(order));
    return count();
}

// Calls order() unchecked, so current_ must be at least 1 here.
void BrowseOrders::apply(data::View& view) const {
    const SortOrder& o = order();
    view.setOrder(o.key);
    if (o.range) view.setRangeLimit(o.range);
    else view.clearRange();
    view.setFilter(o.filter);
}

int BrowseOrders::locatorField(data::View& view) const {
    if (current_ < 1) return 0;
    const SortOrder& o = order();
    if (o.locatorField) return o.locatorField;
    if (o.key < 0) return 0;
    const data::KeyDecl& key = view.primary().decl().keys.at(static_cast<std::size_t>(o.key));
    // Example: key components {A, B, C}; a range of one value gives B, a range of three gives 0.
    const std::size_t fixed = o.range ? o.range().size() : 0;
    return fixed < key.components.size() ? key.components[fixed] : 0;
}

void BrowseOrders::snapshotResets() {
    resetValues_.clear();
    if (current_ < 1) return;
    for (const Use& u : order().resetFields) resetValues_.push_back(u.get());
}

bool BrowseOrders::resetsChanged() const {
    if (current_ < 1) return false;
    const auto& fields = order().resetFields;
    // Without a snapshot the saved list is empty, so this reports no change.
    for (std::size_t i = 0; i < fields.size() && i < resetValues_.size(); ++i)
        if (fields[i].get() != resetValues_[i]) return true;
    return false;
}

}  // namespace ui
