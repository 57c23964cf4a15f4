/*
 * Fills the browse page by reading the view through a BrowseCursor from the top, the bottom, a
 * given row or a rank, and answers with a PageMove saying what to show or select. Rows read
 * backwards come in reverse and are flipped before they go on the page. Alongside, firstRank and
 * counted are kept for the count-based thumb, adjusted by arithmetic from each move where the move
 * tells them, with the view walked only when it must be. Moves that keep part of the current page
 * reclaim it first, so its rows have their values back before the vector changes.
 */
#include "platform/ui/managers/browse_pager.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/data/file_manager.h"
#include "platform/data/view.h"

namespace ui {

namespace {

// The line (1-based) of the row at `position` among `rows`; `otherwise` when it is not there.
int lineOf(const std::vector<BrowseRow>& rows, const std::string& position, int otherwise) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].position == position) return static_cast<int>(i) + 1;
    return otherwise;
}

}  // namespace

// A negative record count is taken as 0.
void BrowsePager::countRows() { counted = std::max<std::int64_t>(0, view_.primary().table().records()); }

void BrowsePager::rankFirstRow() {
    firstRank = 1;
    // An empty page or a failed resetTo leaves rank 1; otherwise each previous() step that
    // succeeds adds one, so four successful steps give rank 5.
    if (page_.rows.empty() || view_.resetTo(page_.rows.front().position) != 0) return;
    while (view_.previous() == 0) ++firstRank;
}

PageMove BrowsePager::fromStart(int size) {
    BrowseCursor cur = cursor();
    cur.top();
    // Reading forward from the top gives the page in order; the first row is selected unless
    // nothing was read.
    page_.rows = cur.many(true, size);
    firstRank = 1;
    return PageMove::show(page_.rows.empty() ? 0 : 1);
}

PageMove BrowsePager::around(const std::string& position, int line, int size, bool whole, bool byCount) {
    BrowseCursor cur = cursor();
    BrowseRow target;
    target.position = position;
    if (index_) {
        // A position the index gives no rank for (0) sends the browse back to reading from the
        // start.
        target.rank = index_->rankOf(position);
        if (!target.rank) return PageMove::to(PageMove::Kind::FromStart);
    }
    // In a fully loaded list every row is read from the top and the target is only looked up,
    // selected if found and otherwise the first row.
    if (whole) {
        cur.top();
        page_.rows = cur.many(true, size);
        return PageMove::show(lineOf(page_.rows, position, page_.rows.empty() ? 0 : 1));
    }
    line = std::clamp(line, 1, size);
    cur.at(target);
    std::vector<BrowseRow> back = cur.many(false, line - 1);
    cur.at(target);
    std::vector<BrowseRow> fwd = cur.many(true, size - static_cast<int>(back.size()));
    if (fwd.empty() && back.empty()) return PageMove::to(PageMove::Kind::FromStart);
    const int total = static_cast<int>(back.size() + fwd.size());
    // A short page is topped up from further back: past the earliest backward row when there is
    // one, otherwise from before the first forward row.
    if (total < size && !back.empty()) {
        cur.at(back.back());
        std::vector<BrowseRow> more = cur.many(false, size - total);
        back.insert(back.end(), more.begin(), more.end());
    } else if (total < size && back.empty()) {
        cur.at(fwd.front());
        back = cur.many(false, size - total);
    }
    // Where the row stood on the old page tells the new page's rank without counting.
    const std::int64_t oldLine = byCount && firstRank ? lineOf(page_.rows, position, 0) : 0;
    const std::int64_t oldFirst = firstRank;
    page_.rows.assign(back.rbegin(), back.rend());
    // The selection is the first forward row's line, or the last row when nothing was read
    // forward.
    const int sel = fwd.empty() ? static_cast<int>(page_.rows.size()) : static_cast<int>(page_.rows.size()) + 1;
    page_.rows.insert(page_.rows.end(), fwd.begin(), fwd.end());
    if (byCount) {
        // Without the old line, or with no forward rows, the rank is counted by walking back from
        // the page's first row.
        if (oldLine && !fwd.empty()) firstRank = std::max<std::int64_t>(1, oldFirst + oldLine - sel);
        else rankFirstRow();
    }
    return PageMove::show(sel);
}

PageMove BrowsePager::atRank(std::int64_t rank, const std::string& position, int size, bool whole) {
    BrowseRow row;
    row.rank = rank;
    row.position = position;
    BrowseCursor cur = cursor();
    if (whole) {
        cur.top();
        page_.rows = cur.many(true, size);
        int sel = page_.rows.empty() ? 0 : 1;
        for (std::size_t i = 0; i < page_.rows.size(); ++i)
            if ((rank && page_.rows[i].rank == rank) || (!position.empty() && page_.rows[i].position == position)) {
                sel = static_cast<int>(i) + 1;
                break;
            }
        return PageMove::show(sel);
    }
    // With an index the cursor goes by rank; without one, by the row's position.
    if (index_) cur.atRank(rank);
    else cur.at(row);
    std::vector<BrowseRow> fwd = cur.many(true, size);
    if (fwd.empty()) return PageMove::to(PageMove::Kind::Bottom);
    std::vector<BrowseRow> back;
    // Near the end the forward rows fall short, so rows from before them fill the page and the
    // requested row sits just below those.
    if (static_cast<int>(fwd.size()) < size) {
        cur.at(fwd.front());
        back = cur.many(false, size - static_cast<int>(fwd.size()));
    }
    page_.rows.assign(back.rbegin(), back.rend());
    const int sel = static_cast<int>(page_.rows.size()) + 1;
    page_.rows.insert(page_.rows.end(), fwd.begin(), fwd.end());
    // Without an index a nonzero rank is a count-based one: rank 50 with 3 rows read back gives
    // firstRank 47.
    if (!index_ && rank) firstRank = std::max<std::int64_t>(1, rank - static_cast<std::int64_t>(back.size()));
    return PageMove::show(sel);
}

PageMove BrowsePager::locate(const core::Value& value, int key, int field, int size, bool whole) {
    if (index_) {
        const std::int64_t rank = index_->locate(value);
        // A rank of 0 means no row at or after the value, so the browse goes to the last page.
        if (!rank) return PageMove::to(PageMove::Kind::Bottom);
        return atRank(rank, {}, size, whole);
    }
    // With no locator field or a negative key, nothing happens.
    if (!field || key < 0) return {};
    data::Record& rec = view_.primary().record();
    const data::KeyDecl& k = view_.primary().decl().keys.at(static_cast<std::size_t>(key));
    // The value is set in the primary record and, when the field is a component of the key,
    // setKeyBound gets its 1-based place there before the seek.
    rec.setValue(field, value);
    const auto at = std::find(k.components.begin(), k.components.end(), field);
    if (at != k.components.end())
        data::setKeyBound(rec, k, static_cast<std::size_t>(at - k.components.begin()) + 1, false);
    BrowseCursor cur = cursor();
    BrowseRow r;
    // A failed seek or nothing to read forward sends the browse to the last page; otherwise the
    // found row heads the page.
    if (view_.seek() != 0 || !cur.read(true, r)) return PageMove::to(PageMove::Kind::Bottom);
    return atRank(r.rank, r.position, size, whole);
}

// For sel 5 of 40 rows with pages of 10, PageUp asks for -5, clamped to 1, and PageDown for 15.
PageMove BrowsePager::scrollWhole(EventKind kind, int sel, int rows, int pageRows) {
    int target = sel;
    switch (kind) {
        case EventKind::ScrollUp: target = sel - 1; break;
        case EventKind::ScrollDown: target = sel + 1; break;
        case EventKind::PageUp: target = sel - pageRows; break;
        case EventKind::PageDown: target = sel + pageRows; break;
        case EventKind::ScrollTop: target = 1; break;
        case EventKind::ScrollBottom: target = rows; break;
        default: return {};
    }
    // Kinds outside the switch return Nothing first; an empty list also does nothing.
    if (!rows) return {};
    return PageMove::select(std::clamp(target, 1, rows));
}

PageMove BrowsePager::scroll(EventKind kind, int sel, int size, bool byCount) {
    switch (kind) {
        case EventKind::ScrollTop: return fromStart(size);
        case EventKind::ScrollBottom: return bottom(size, byCount);
        case EventKind::ScrollDown:
        case EventKind::PageDown: return down(kind == EventKind::ScrollDown, sel, size);
        case EventKind::ScrollUp:
        case EventKind::PageUp: return up(kind == EventKind::ScrollUp, sel, size);
        default: return {};
    }
}

PageMove BrowsePager::bottom(int size, bool byCount) {
    BrowseCursor cur = cursor();
    cur.bottom();
    // Up to `size` rows come back last-first; the reversed move iterators put them in page order.
    std::vector<BrowseRow> back = cur.many(false, size);
    page_.rows.assign(std::make_move_iterator(back.rbegin()), std::make_move_iterator(back.rend()));
    if (byCount) {
        countRows();
        // With 100 rows counted and a full page of 10, firstRank becomes 91.
        firstRank = std::max<std::int64_t>(1, counted - static_cast<std::int64_t>(page_.rows.size()) + 1);
    }
    return PageMove::show(static_cast<int>(page_.rows.size()));
}

PageMove BrowsePager::down(bool one, int sel, int size) {
    std::vector<BrowseRow>& page = page_.rows;
    if (page.empty()) return {};
    const int rows = static_cast<int>(page.size());
    BrowseCursor cur = cursor();
    cur.at(page.back());
    BrowseRow skip;
    // One row is read and discarded before the new rows; if that read fails the move does nothing.
    if (!cur.read(true, skip)) return {};
    std::vector<BrowseRow> more = cur.many(true, one ? 1 : size);
    if (more.empty()) {
        // The page ends with the last row: that is the count.
        if (firstRank) counted = firstRank + rows - 1;
        return PageMove::select(rows);
    }
    // The rows that leave the page at its top.
    const std::int64_t gone =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(rows) + static_cast<std::int64_t>(more.size()) - size);
    if (firstRank) firstRank += gone;
    if (static_cast<int>(more.size()) >= size) {
        // A whole page of new rows: the old page goes, rows and all.
        more.erase(more.begin(), more.begin() + (static_cast<int>(more.size()) - size));
        page = std::move(more);
    } else {
        // Reclaim before the insert, so the old rows that stay hold their values, then the top is
        // trimmed to the page size.
        page_.reclaim();
        page.insert(page.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        if (static_cast<int>(page.size()) > size) page.erase(page.begin(), page.begin() + (static_cast<int>(page.size()) - size));
    }
    // A row scrolled in: the selection stays with its row, or at the bottom when it was there
    // (the Down key at the last row).
    const int now = static_cast<int>(page.size());
    return PageMove::show(one ? (sel >= rows ? now : std::clamp(sel - 1, 1, now)) : std::clamp(sel, 1, now));
}

PageMove BrowsePager::up(bool one, int sel, int size) {
    std::vector<BrowseRow>& page = page_.rows;
    if (page.empty()) return {};
    BrowseCursor cur = cursor();
    cur.at(page.front());
    const int wanted = one ? 1 : size;
    std::vector<BrowseRow> more = cur.many(false, wanted);
    // Nothing before the first row: the page is already at the top, and only row 1 is selected.
    if (more.empty()) {
        firstRank = 1;
        return PageMove::select(1);
    }
    // Fewer rows than asked for: the page now begins with the first row.
    if (static_cast<int>(more.size()) < wanted) firstRank = 1;
    else if (firstRank) firstRank = std::max<std::int64_t>(1, firstRank - static_cast<std::int64_t>(more.size()));
    page_.reclaim();
    // The rows read backwards go in reversed at the front, and the page is then cut at the bottom.
    page.insert(page.begin(), std::make_move_iterator(more.rbegin()), std::make_move_iterator(more.rend()));
    if (static_cast<int>(page.size()) > size) page.resize(static_cast<std::size_t>(size));
    const int now = static_cast<int>(page.size());
    return PageMove::show(one ? (sel <= 1 ? 1 : std::clamp(sel + 1, 1, now)) : std::clamp(sel, 1, now));
}

PageMove BrowsePager::share(int position, int size) {
    if (!index_) return shareByCount(position, size);
    const std::int64_t count = index_->count();
    if (!count) return {};
    // With 200 ranks at position 25, rank 50 is asked for; the clamp keeps the rank within 1 to
    // count.
    return atRank(std::clamp<std::int64_t>(count * position / 100, 1, count), {}, size, false);
}

PageMove BrowsePager::shareByCount(int position, int size) {
    // The row at that share of the count, walked to from the nearest of the first row, the
    // last row and the page.
    countRows();
    if (counted <= 0) return {};
    // With 101 rows at position 50, the target is 1 + 100 * 50 / 100 = 51.
    const std::int64_t target = std::clamp<std::int64_t>(1 + (counted - 1) * position / 100, 1, counted);
    const std::int64_t fromTop = target - 1;
    const std::int64_t fromEnd = counted - target;
    // With no known firstRank or no page, the page distance is made the largest value so the top
    // or the end is chosen.
    const std::int64_t fromPage = firstRank && !page_.rows.empty() ? std::abs(target - firstRank)
                                                                    : std::numeric_limits<std::int64_t>::max();
    std::int64_t steps = 0;
    bool forward = true;
    int rc = 0;
    if (fromPage <= fromTop && fromPage <= fromEnd) {
        rc = view_.resetTo(page_.rows.front().position);
        forward = target >= firstRank;
        // Forward, the first read is the page's first row itself.
        steps = forward ? target - firstRank + 1 : firstRank - target;
    } else if (fromTop <= fromEnd) {
        rc = view_.reset();
        // From the top, target 1 takes one next().
        steps = target;
    } else {
        rc = view_.resetEnd();
        forward = false;
        // From the end, the last row (fromEnd 0) takes one previous().
        steps = fromEnd + 1;
    }
    if (rc != 0) return {};
    std::string found;
    for (std::int64_t i = 0; i < steps; ++i) {
        if ((forward ? view_.next() : view_.previous()) != 0) break;
        found = view_.position();
    }
    // When no read succeeded the browse goes to the last or first page in the walk's direction; a
    // walk that stops early uses the last row it reached.
    if (found.empty()) return PageMove::to(forward ? PageMove::Kind::Bottom : PageMove::Kind::Top);
    return atRank(target, found, size, false);
}

}  // namespace ui
