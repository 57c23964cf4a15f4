/*
 * Keeps a browse page's rows and moves their values into and out of a list queue whose rows hold
 * the page's fields, then a mark, then a view position. lend moves every row's values into the
 * queue and flags the rows lent. reclaim takes the values back, or reads the rows again by
 * position when the queue's rows version or record count no longer matches the lend. value reads
 * from the row, from a kept as-read value, or from the queue. set and insertPending each reclaim,
 * change the rows and lend again.
 */
#include "platform/ui/managers/browse_page.h"

#include <algorithm>

#include "platform/core/invariant.h"
#include "platform/data/view.h"

namespace ui {

namespace {

// Position fields hold up to this many characters, not padded: every row of every page
// carries one.
constexpr int kPositionSize = 1024;

}  // namespace

BrowsePage::BrowsePage(data::View& view) : view_(view) {}

int BrowsePage::addField(BrowseField field) {
    fields_.push_back(std::move(field));
    // Dropping the queue makes the next queue() call rebuild it with the new field, so the queue's
    // layout keeps matching fields_.
    queue_.reset();
    // The new count is the field's 1-based queue position; the third field added returns 3.
    return static_cast<int>(fields_.size());
}

core::Queue& BrowsePage::queue() {
    // Built lazily, with field j of a row at queue column j+1, and the mark and position at nf+1
    // and nf+2.
    if (!queue_) {
        std::vector<core::QueueField> q;
        for (auto& f : fields_) q.push_back(f.decl);
        q.push_back({"Mark", core::FieldType::Byte, 0, 0});
        q.push_back({"ViewPosition", core::FieldType::CString, kPositionSize + 1, 0});
        queue_ = std::make_unique<core::Queue>(std::move(q));
    }
    return *queue_;
}

void BrowsePage::capture(BrowseRow& out) const {
    out.values.clear();
    out.values.reserve(fields_.size() + 2);  // room for the queue's mark and position
    // A plain field is read straight from its record; any other field takes its use variable's
    // current value.
    for (auto& f : fields_) out.values.push_back(f.plain ? f.plain->value(f.plainField) : f.source.get());
}

bool BrowsePage::anyLent() const {
    return std::any_of(rows.begin(), rows.end(), [](const BrowseRow& r) { return r.lent; });
}

// Kept values belonged to the old lend, so they are dropped before each lent row is fetched again
// by its stored position.
void BrowsePage::readAgain() {
    const std::size_t nf = fields_.size();
    const core::Queue& q = queue();
    kept_.clear();
    for (BrowseRow& r : rows) {
        if (!r.lent) continue;
        r.lent = false;
        // A nonzero result from reget counts as the row no longer being there.
        if (view_.reget(r.position) == 0) {
            capture(r);
            continue;
        }
        // Gone meanwhile: empty values of each field's kind.
        r.values.clear();
        for (std::size_t j = 0; j < nf; ++j) {
            // The type comes from the queue's declaration of column j, so a vanished row still
            // gets one value per field.
            switch (q.fields()[j].type) {
                case core::FieldType::String:
                case core::FieldType::CString: r.values.emplace_back(std::string()); break;
                case core::FieldType::Real:
                case core::FieldType::Decimal: r.values.emplace_back(0.0); break;
                default: r.values.emplace_back(std::int64_t{0}); break;
            }
        }
    }
}

void BrowsePage::reclaim() {
    if (!anyLent()) return;
    core::Queue& q = queue();
    // An export sorting the queue changes its rows version, and added or removed rows change
    // records(); either way queue row i may no longer be page row i.
    if (q.rowsVersion() != lentVersion_ || q.records() != rows.size()) {
        readAgain();
        return;
    }
    const std::size_t nf = fields_.size();
    // Queue row i was appended from page row i in lend, so taken[i] belongs to rows[i].
    std::vector<std::vector<core::Value>> taken = q.takeRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        BrowseRow& r = rows[i];
        if (!r.lent) continue;
        r.values = std::move(taken[i]);
        r.values.resize(nf);  // without the mark and the position
        r.lent = false;
    }
    // The as-read values replace the converted copies that came back from the queue.
    for (Kept& k : kept_) rows[k.row].values[k.field] = std::move(k.value);
    kept_.clear();
}

void BrowsePage::lend() {
    reclaim();
    CORE_INVARIANT(!anyLent(), "a page is lent again only once every row is back");
    core::Queue& q = queue();
    const std::size_t nf = fields_.size();
    // Emptying the queue first makes its records equal the page's rows after the loop, as the
    // invariant checks.
    q.free();
    kept_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        BrowseRow& r = rows[i];
        r.values.resize(nf);
        r.values.emplace_back(std::int64_t{0});  // the mark
        r.values.emplace_back(r.position);
        given_.clear();
        // given_ receives the as-read values of fields the queue stored converted; indexes of nf
        // or more (mark, position) are not kept.
        q.append(std::move(r.values), given_);
        for (auto& [field, value] : given_)
            if (field < nf) kept_.push_back({i, field, std::move(value)});
        r.values = {};
        r.lent = true;
    }
    CORE_INVARIANT(q.records() == rows.size(), "the queue holds each row of the page once");
    lentVersion_ = q.rowsVersion();
}

const core::Value& BrowsePage::value(std::size_t row, std::size_t field) {
    core::Queue& q = queue();
    // A changed version means the queue's rows are no longer the page's, so they are brought back
    // before reading.
    if (rows[row].lent && q.rowsVersion() != lentVersion_) reclaim();
    const BrowseRow& r = rows[row];
    if (!r.lent) return r.values[field];
    CORE_INVARIANT(row < q.records(), "a lent row lies in the queue at its place on the page");
    for (const Kept& k : kept_)
        if (k.row == row && k.field == field) return k.value;
    // Queue rows and fields are 1-based: page row 0, field 2 is queue row 1, field 3.
    return q.rowField(row + 1, static_cast<int>(field) + 1);
}

void BrowsePage::set(std::size_t row, std::size_t field, core::Value value) {
    reclaim();
    rows[row].values[field] = std::move(value);
    lend();
}

int BrowsePage::insertPending(int line, int size) {
    BrowseRow r;
    for (auto& f : fields_) r.values.push_back(f.source.get());
    reclaim();
    line = std::clamp(line, 1, static_cast<int>(rows.size()) + 1);
    rows.insert(rows.begin() + (line - 1), r);
    if (static_cast<int>(rows.size()) > size) {
        if (line == static_cast<int>(rows.size())) rows.erase(rows.begin());
        else rows.pop_back();
        line = std::min(line, size);
    }
    // The row's values stay where they are: showing them must not write them back.
    lend();
    return line;
}

}  // namespace ui
