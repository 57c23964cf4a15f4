// The paging of a browse: which rows of the current order make up the page, read by key
// position from the first row, the last, a given row or a rank, one row or one page at a
// time. It never reads more than a page (the whole range only when the browse is fully
// loaded), and tells the browse what to show; the browse shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/value.h"
#include "platform/data/ranked_index.h"
#include "platform/ui/event.h"
#include "platform/ui/managers/browse_cursor.h"
#include "platform/ui/managers/browse_page.h"

namespace data {
class View;
}  // namespace data

namespace ui {

// What the browse does once the pager has read: nothing; show the page with row `row`
// selected (0 none); only select row `row` of the page as it stands; read the list again from
// its start; or go to the first or the last page.
struct PageMove {
    enum class Kind { Nothing, Show, Select, FromStart, Top, Bottom };
    Kind kind = Kind::Nothing;
    int row = 0;

    static PageMove show(int row) { return {Kind::Show, row}; }
    static PageMove select(int row) { return {Kind::Select, row}; }
    static PageMove to(Kind kind) { return {kind, 0}; }
};

class BrowsePager {
public:
    BrowsePager(data::View& view, BrowsePage& page) : view_(view), page_(page) {}
    BrowsePager(const BrowsePager&) = delete;
    BrowsePager& operator=(const BrowsePager&) = delete;

    // The order paged along: a header order's ranked rows, or none (the view's own order).
    void setIndex(std::unique_ptr<data::RankedIndex> index) { index_ = std::move(index); }
    data::RankedIndex* index() const { return index_.get(); }

    // Where the page stands among the rows of an order without a value to measure them by
    // (the file's own order), for the thumb: the rank of the page's first row, which follows
    // the paging (0: not known), and the rows' count, the table's, taken when the list is read
    // again and at its end.
    std::int64_t firstRank = 0;
    std::int64_t counted = 0;
    void countRows();

    // In each call `size` is the rows a page holds (all of them when `whole`) and `byCount`
    // says that the order is one without a value to measure.
    PageMove fromStart(int size);
    // The page around the row at `position`, put at line `line` where the rows allow.
    PageMove around(const std::string& position, int line, int size, bool whole, bool byCount);
    // The page headed by the row of rank `rank` (or at `position`); near the end the page
    // fills up from before it.
    PageMove atRank(std::int64_t rank, const std::string& position, int size, bool whole);
    // The page headed by the first row whose `field`, a component of key `key` of the primary
    // table, is not below `value` (in the header order: whose first sort value).
    PageMove locate(const core::Value& value, int key, int field, int size, bool whole);
    // Scrolling as the keys do: Up, Down, PgUp, PgDn, Home, End, from the selected row
    // `selected` ...
    PageMove scroll(EventKind kind, int selected, int size, bool byCount);
    // ... and the same in a fully loaded list, where only the selection moves.
    static PageMove scrollWhole(EventKind kind, int selected, int rows, int pageRows);
    // The page at share `position` (1 to 99 of 100) of the rows: of the header order's ranks,
    // or, counting, of the table's rows.
    PageMove share(int position, int size);

private:
    BrowseCursor cursor() { return BrowseCursor(view_, index_.get(), page_); }
    PageMove bottom(int size, bool byCount);
    PageMove down(bool one, int selected, int size);
    PageMove up(bool one, int selected, int size);
    PageMove shareByCount(int position, int size);
    // Counted from the page back to the first row: only where the page's place is not known
    // from the paging that led to it.
    void rankFirstRow();

    data::View& view_;
    BrowsePage& page_;
    std::unique_ptr<data::RankedIndex> index_;
};

}  // namespace ui
