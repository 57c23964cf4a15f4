// Views: a primary table walked along one of its keys (or in file order), with outer joins by
// key to related tables, a range, a filter and a position by which a row is fetched again.
//
// A view reads one row at a time through the tables' own cursors: a browse that shows twenty
// rows reads about twenty rows, whatever the size of the table. Each row read fills the
// primary table's buffer and, for every join, the related table's buffer with the row whose
// key the links give (or a cleared buffer when there is none: the join is outer unless it is
// declared inner, in which case the primary row is passed over).
//
// The view keeps its place across other use of the primary table's instance between two
// reads (a look-up, a save and restore, a write): when the row last read has changed it finds
// its place again from the position of its own last row. Code that starts a walk of its own on
// that instance between two reads should call resetTo(position()) before reading on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/data/relation_manager.h"

namespace data {

class View {
public:
    explicit View(FileManager& primary);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    FileManager& primary() { return primary_; }

    // The order: a key of the primary table; -1 walks in file order.
    void setOrder(int key);
    int order() const { return order_; }

    // Range: the leading components of the order key are fixed, to the values that the first
    // `components` of them hold in the primary buffer now (set the order first) ...
    void setRangeFromBuffer(int components);
    // ... to explicit values ...
    void setRange(std::vector<core::Value> values);
    // ... or to what `limit` returns at each reset(), resetEnd() and seek(): a range tied to
    // another table's buffer or to a global ("SEI:SEI_Sede = SED:SED_Codigo").
    void setRangeLimit(std::function<std::vector<core::Value>()> limit);
    void clearRange();

    // Filter: a row is shown only while the predicate returns true. It runs with the row (and
    // its joined rows) in the buffers, and may read any global of the caller's.
    void setFilter(std::function<bool()> filter) { filter_ = std::move(filter); }

    // Joins `related` by its key `relatedKey`: the links give the key's leading components
    // from the parent's buffer (0: the primary table, n: the n-th join). Returns the join's
    // number (1, 2, ...).
    int addJoin(FileManager& related, int relatedKey, std::vector<Link> links, int parent = 0,
                bool inner = false);
    // The same for a keyed relation that the primary table declares.
    int addJoin(const Relation& relation, int parent = 0, bool inner = false);

    // Opens the primary and joined tables (counted uses; closed by close() or destruction).
    Level open();
    void close();

    // Positioning. After reset() next() reads the first row of the range (previous() from
    // resetEnd(), the last). seek() positions before the first row whose key is not below
    // the key values in the primary buffer (the range's components taken from the range).
    // resetTo() positions so that next() reads the row at `position` and previous() the row
    // before it; when that row is gone and was the view's own last row, reading goes on from
    // where it stood, otherwise the read reports 35.
    int reset();
    int resetEnd();
    int seek();
    int resetTo(std::string_view position);

    // 0 when a row was read; 33 past either end; another code for a failure.
    int next();
    int previous();

    // Reads the row at `position` again with its joins (0, or 35 when it is gone).
    int reget(std::string_view position);
    // The same for a row whose stored bytes `record` the primary table's sort index handed
    // over: the joins are read, the row itself is not.
    int adopt(std::string_view position, std::string_view record);
    // The position of the row last read by the view.
    const std::string& position() const { return position_; }

    // Whether the primary buffer's key values lie in the range.
    bool inRange() const;
    // Whether the view reads every row of its primary table in file order: no range, no
    // filter, no inner join.
    bool walksWholeTable() const;

private:
    struct Join {
        FileManager* file = nullptr;
        int key = -1;
        std::vector<Link> links;
        int parent = 0;
        bool inner = false;
    };

    int usable();
    int read(bool forward);
    bool joinAll();
    void applyRange(Record& r) const;
    void captureRange();
    bool resync(int& rc);
    int restart(bool forward);
    void forget();
    void settleAt(std::string_view position);

    FileManager& primary_;
    int order_ = -1;
    std::function<std::vector<core::Value>()> rangeLimit_;
    std::vector<core::Value> range_;
    // The range's values set in a record, to compare each row read with.
    mutable std::optional<Record> rangeRecord_;
    std::function<bool()> filter_;
    std::vector<Join> joins_;
    bool opened_ = false;
    std::string position_;
    // Where the table's cursor stands for the view: a walk continues from the row last read
    // only while nobody else moved the cursor; otherwise the view finds its place again.
    bool cursorValid_ = false;
    bool forward_ = true;
    // resetTo() was called: the next read starts from position_.
    bool pendingRow_ = false;
    // ... and the walk stood on that very row, read by the view and untouched since: the read
    // goes on from there instead of finding its place again (a list paging on).
    bool standing_ = false;
    // The primary table's serial when the view last moved its walk.
    std::uint64_t serial_ = 0;
    // Where the table's cursor last read a row (also rows the filter passed over).
    std::string cursorPos_;
    // A walk that ran off an end stays there until it turns back or is reset.
    enum class Edge { None, Start, End };
    Edge edge_ = Edge::None;
    // The bytes of the row last read, to find its place when it has gone.
    std::vector<char> lastRow_;
};

}  // namespace data
