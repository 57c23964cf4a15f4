#include "platform/ui/managers/browse_cursor.h"

#include "platform/data/ranked_index.h"
#include "platform/data/view.h"

namespace ui {

void BrowseCursor::top() {
    if (index_) gap_ = 0;
    else view_.reset();
}

void BrowseCursor::bottom() {
    if (index_) gap_ = index_->count();
    else view_.resetEnd();
}

void BrowseCursor::at(const BrowseRow& row) {
    if (index_) gap_ = (row.rank ? row.rank : index_->rankOf(row.position)) - 1;
    else view_.resetTo(row.position);
}

bool BrowseCursor::read(bool forward, BrowseRow& out) {
    if (index_) {
        for (;;) {
            auto e = forward ? index_->after(gap_) : index_->atOrBefore(gap_);
            if (!e) return false;
            gap_ = forward ? e->rank : e->rank - 1;
            // A row deleted since the index was built is passed over. An index that carries
            // the row's bytes spares the read by position.
            if ((e->record ? view_.adopt(e->position, *e->record) : view_.reget(e->position)) != 0) continue;
            page_.capture(out);
            out.position = e->position;
            out.rank = e->rank;
            return true;
        }
    }
    if ((forward ? view_.next() : view_.previous()) != 0) return false;
    page_.capture(out);
    out.position = view_.position();
    out.rank = 0;
    return true;
}

std::vector<BrowseRow> BrowseCursor::many(bool forward, int n) {
    std::vector<BrowseRow> rows;
    if (n <= 1024) rows.reserve(static_cast<std::size_t>(n));  // a page: its rows at once
    BrowseRow r;
    while (static_cast<int>(rows.size()) < n && read(forward, r)) rows.push_back(std::move(r));
    return rows;
}

}  // namespace ui
