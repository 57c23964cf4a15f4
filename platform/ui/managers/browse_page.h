// The page a browse shows: the rows read for it and the list queue they are lent to.
//
// Each row of the list queue holds the browse's fields in the order they were added, then a
// mark byte ("Mark") and the row's view position ("ViewPosition") by which the row is read
// again. Once shown, a row's values live in the queue's row at the row's place on the page
// ("lent"): the queue holds each row once, and a page-down moves the rows in instead of
// copying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/queue.h"
#include "platform/core/value.h"
#include "platform/ui/use.h"

namespace data {
class Record;
class View;
}  // namespace data

namespace ui {

// A field of each row and where its value comes from when a row is read.
struct BrowseField {
    core::QueueField decl;
    Use source;
    // The stored field the value comes from, for header orders built by the driver.
    data::Record* stored = nullptr;
    int storedField = 0;
    // A field shown as the record holds it is read from the record without the use
    // variable's call: every row of every page reads it.
    const data::Record* plain = nullptr;
    int plainField = 0;
};

// A row of the page, as read; while lent its values are in the queue.
struct BrowseRow {
    std::vector<core::Value> values;
    std::string position;
    std::int64_t rank = 0;  // in the header order
    bool lent = false;
};

class BrowsePage {
public:
    explicit BrowsePage(data::View& view);

    // Adds a field to every row; returns its queue position (1, 2, ...).
    int addField(BrowseField field);
    const std::vector<BrowseField>& fields() const { return fields_; }
    BrowseField& field(std::size_t i) { return fields_[i]; }

    // The list queue of the fields, made when first asked for.
    core::Queue& queue();

    // The rows of the page, top first. Whoever changes them reclaims first and lends after.
    std::vector<BrowseRow> rows;

    // The fields' values as the buffers hold them now.
    void capture(BrowseRow& out) const;
    // Gives the page's lent rows their values back out of the queue, leaving the queue without
    // rows. When the queue's rows were changed behind the browse (an export sorting them), the
    // rows are read again by their positions instead.
    void reclaim();
    // Moves the page's rows into the queue, each followed by its mark and its position.
    void lend();
    // Field `field` (0-based) of page row `row` (0-based), as it was read.
    const core::Value& value(std::size_t row, std::size_t field);
    // Sets field `field` (0-based) of row `row` (0-based) and lends the page again.
    void set(std::size_t row, std::size_t field, core::Value value);
    // Puts a row made of the fields' present values at line `line` (1-based) of a page of at
    // most `size` rows, the page's last row giving way when full. Returns the row's line.
    int insertPending(int line, int size);

private:
    bool anyLent() const;
    void readAgain();

    // Where the queue holds a lent value converted (a text padded to its field), the value as
    // read, because that is what goes back to the buffers when the row is selected.
    struct Kept {
        std::size_t row = 0;  // 0-based, on the page
        std::size_t field = 0;
        core::Value value;
    };

    data::View& view_;
    std::vector<BrowseField> fields_;
    std::unique_ptr<core::Queue> queue_;
    // The queue's rows version when the page's rows were lent to it: another version means
    // someone else changed the queue's rows and they are no longer the page's.
    std::uint64_t lentVersion_ = 0;
    std::vector<Kept> kept_;
    std::vector<std::pair<std::size_t, core::Value>> given_;  // scratch for the queue's appends
};

}  // namespace ui
