#include "platform/data/view.h"

#include <algorithm>
#include <utility>

namespace data {

namespace {
constexpr int kEnd = core::errc::kRecordNotAvailable;
}

int View::usable() {
    if (primary_.useFile() == Level::Benign) return 0;
    return core::errorCode() != 0 ? core::errorCode() : core::errc::kFileNotOpen;
}

View::View(FileManager& primary) : primary_(primary) {}

View::~View() { close(); }

void View::setOrder(int key) {
    order_ = key;
    rangeRecord_.reset();
    cursorValid_ = false;
}

void View::setRangeFromBuffer(int components) {
    rangeRecord_.reset();
    rangeLimit_ = nullptr;
    range_.clear();
    if (order_ >= 0) {
        // The values are those in the buffer now; they stay until the range is set again.
        const KeyDecl& key = primary_.decl().keys[static_cast<std::size_t>(order_)];
        for (int i = 0; i < components && i < static_cast<int>(key.components.size()); ++i)
            range_.push_back(primary_.record().value(key.components[static_cast<std::size_t>(i)]));
    }
    cursorValid_ = false;
}

void View::setRange(std::vector<core::Value> values) {
    rangeRecord_.reset();
    rangeLimit_ = nullptr;
    range_ = std::move(values);
    cursorValid_ = false;
}

void View::setRangeLimit(std::function<std::vector<core::Value>()> limit) {
    rangeRecord_.reset();
    rangeLimit_ = std::move(limit);
    range_.clear();
    cursorValid_ = false;
}

void View::clearRange() {
    rangeRecord_.reset();
    rangeLimit_ = nullptr;
    range_.clear();
    cursorValid_ = false;
}

int View::addJoin(FileManager& related, int relatedKey, std::vector<Link> links, int parent,
                  bool inner) {
    joins_.push_back(Join{&related, relatedKey, std::move(links), parent, inner});
    if (opened_) related.openLazy();
    return static_cast<int>(joins_.size());
}

int View::addJoin(const Relation& relation, int parent, bool inner) {
    return addJoin(relation.related->file(), relation.key, relation.links, parent, inner);
}

Level View::open() {
    if (opened_) return Level::Benign;
    if (Level l = primary_.open(); l != Level::Benign) return l;
    for (Join& j : joins_) j.file->openLazy();
    opened_ = true;
    return Level::Benign;
}

void View::close() {
    if (!opened_) return;
    for (auto it = joins_.rbegin(); it != joins_.rend(); ++it) it->file->close();
    primary_.close();
    opened_ = false;
    cursorValid_ = false;
}

// ---- Range -------------------------------------------------------------------------------------

void View::captureRange() {
    if (!rangeLimit_) return;
    range_ = rangeLimit_();
    rangeRecord_.reset();
}

void View::applyRange(Record& r) const {
    if (order_ < 0) return;
    const KeyDecl& key = primary_.decl().keys[static_cast<std::size_t>(order_)];
    for (std::size_t i = 0; i < range_.size() && i < key.components.size(); ++i)
        r.setValue(key.components[i], range_[i]);
}

bool View::walksWholeTable() const {
    if (order_ >= 0 || rangeLimit_ || !range_.empty() || filter_) return false;
    for (const Join& j : joins_)
        if (j.inner) return false;
    return true;
}

bool View::inRange() const {
    if (order_ < 0 || range_.empty()) return true;
    const KeyDecl& key = primary_.decl().keys[static_cast<std::size_t>(order_)];
    const Record& r = primary_.table().record();
    // The range's values in a record of their own, made again only when the range changes:
    // every row a walk reads is compared with it.
    if (!rangeRecord_) {
        rangeRecord_.emplace(r);
        applyRange(*rangeRecord_);
    }
    const Record& wanted = *rangeRecord_;
    for (std::size_t i = 0; i < range_.size() && i < key.components.size(); ++i)
        if (!sameValue(r, key.components[i], wanted, key.components[i], key.attributes & kNoCase))
            return false;
    return true;
}

// ---- Positioning -------------------------------------------------------------------------------

void View::forget() {
    cursorValid_ = false;
    edge_ = Edge::None;
    pendingRow_ = false;
    position_.clear();
    cursorPos_.clear();
}

int View::restart(bool forward) {
    if (const int rc = usable(); rc != 0) return rc;
    Table& t = primary_.table();
    forget();
    int rc;
    if (order_ < 0) {
        rc = forward ? t.set(-1, true) : t.setEnd(-1);
    } else if (range_.empty()) {
        rc = forward ? t.set(order_, true) : t.setEnd(order_);
    } else {
        // The range's values with the lowest (highest) values after them: SET finds the
        // range's first row, and PREVIOUS from there its last. The caller's buffer is kept.
        const KeyDecl& key = primary_.decl().keys[static_cast<std::size_t>(order_)];
        auto bytes = t.record().bytes();
        const std::vector<char> kept(bytes.begin(), bytes.end());
        applyRange(t.record());
        setKeyBound(t.record(), key, range_.size(), !forward);
        rc = t.set(order_);
        std::copy(kept.begin(), kept.end(), t.record().bytes().begin());
    }
    cursorValid_ = rc == 0;
    forward_ = forward;
    return rc;
}

int View::reset() {
    captureRange();
    return restart(true);
}

int View::resetEnd() {
    captureRange();
    return restart(false);
}

int View::seek() {
    if (order_ < 0) return reset();
    if (const int rc = usable(); rc != 0) return rc;
    Table& t = primary_.table();
    captureRange();
    forget();
    auto bytes = t.record().bytes();
    const std::vector<char> kept(bytes.begin(), bytes.end());
    applyRange(t.record());
    const int rc = t.set(order_);
    std::copy(kept.begin(), kept.end(), t.record().bytes().begin());
    cursorValid_ = rc == 0;
    forward_ = true;
    return rc;
}

int View::resetTo(std::string_view position) {
    if (const int rc = usable(); rc != 0) return rc;
    const Table& t = primary_.table();
    standing_ = cursorValid_ && edge_ == Edge::None && !cursorPos_.empty() && position == cursorPos_ &&
                t.serial() == serial_ && lastRow_.size() == t.record().bytes().size();
    if (position != cursorPos_) lastRow_.clear();
    position_.assign(position);
    cursorPos_.assign(position);
    edge_ = Edge::None;
    cursorValid_ = false;
    // The next read in either direction finds its place from the position.
    pendingRow_ = true;
    return 0;
}

// ---- Reading -----------------------------------------------------------------------------------

bool View::joinAll() {
    for (Join& j : joins_) {
        Record& parent = j.parent == 0 ? primary_.record()
                                       : joins_[static_cast<std::size_t>(j.parent - 1)].file->record();
        FileManager& rf = *j.file;
        bool found = false;
        if (rf.useFile() == Level::Benign) {
            Record& r = rf.record();
            r.clear();
            applyLinks(j.links, parent, r);
            const KeyDecl& key = rf.decl().keys[static_cast<std::size_t>(j.key)];
            if (j.links.size() >= key.components.size()) {
                found = rf.table().fetch(j.key) == 0;
            } else {
                // The links fix only the key's leading components: the first such row.
                const Record wanted = r;
                setKeyBound(r, key, j.links.size(), false);
                if (rf.table().set(j.key) == 0 && rf.table().next() == 0) {
                    found = true;
                    for (const Link& l : j.links)
                        if (!sameValue(r, l.relatedField, wanted, l.relatedField,
                                       key.attributes & kNoCase))
                            found = false;
                }
            }
        }
        if (!found) {
            rf.record().clear();
            if (j.inner) return false;
        }
    }
    return true;
}

bool View::resync(int& rc) {
    // Find the place of the row the walk last read. The driver places the walk on the row
    // itself; when the row is gone, its key values (kept when it was read) place the walk
    // where it stood.
    Table& t = primary_.table();
    rc = t.resetTo(order_, cursorPos_);
    if (rc == 0) return true;
    if (order_ < 0 || lastRow_.size() != t.record().bytes().size()) return false;
    auto bytes = t.record().bytes();
    const std::vector<char> kept(bytes.begin(), bytes.end());
    std::copy(lastRow_.begin(), lastRow_.end(), bytes.begin());
    rc = t.set(order_);
    std::copy(kept.begin(), kept.end(), t.record().bytes().begin());
    return false;
}

int View::read(bool forward) {
    if (const int rc = usable(); rc != 0) return rc;
    Table& t = primary_.table();
    // A row that the first read may give again because the walk stands on it.
    std::string skip;
    if (edge_ != Edge::None) {
        // A walk that ran off one end: on in the same direction there is nothing; back the
        // other way it starts again from that end.
        if ((edge_ == Edge::End) == forward) return kEnd;
        if (const int rc = restart(forward); rc != 0) return rc;
    } else if (pendingRow_ && standing_ && forward == forward_) {
        // After resetTo() to the row the walk stands on: NEXT gives that row again as it was
        // read, PREVIOUS goes on backwards from it.
        pendingRow_ = false;
        standing_ = false;
        cursorValid_ = true;
        if (forward) {
            std::copy(lastRow_.begin(), lastRow_.end(), t.record().bytes().begin());
            if (joinAll() && (!filter_ || filter_())) {
                position_ = cursorPos_;
                return 0;
            }
        }
    } else if (pendingRow_) {
        // After resetTo(): NEXT reads the row at the position, PREVIOUS the one before it.
        pendingRow_ = false;
        standing_ = false;
        int rc = 0;
        const bool onRow = resync(rc);
        if (rc != 0) return rc;
        if (onRow && !forward) skip = cursorPos_;
    } else if (!cursorValid_ || forward != forward_ ||
               // The table's position is asked only when the table was used since this walk
               // read it (each use moves its serial).
               (!cursorPos_.empty() && t.serial() != serial_ && t.position() != cursorPos_)) {
        if (cursorPos_.empty()) {
            if (const int rc = restart(forward); rc != 0) return rc;
        } else {
            int rc = 0;
            if (resync(rc)) skip = cursorPos_;
            if (rc != 0) return rc;
        }
    }
    for (;;) {
        const int rc = forward ? t.next() : t.previous();
        serial_ = t.serial();
        if (rc == 0 && !skip.empty()) {
            const bool same = t.position() == skip;
            skip.clear();
            if (same) continue;
        }
        if (rc == kEnd || (rc == 0 && !inRange())) {
            // Past the end in this direction (of the table or of the range).
            cursorValid_ = false;
            edge_ = forward ? Edge::End : Edge::Start;
            return kEnd;
        }
        if (rc != 0) {
            cursorValid_ = false;
            return rc;
        }
        forward_ = forward;
        cursorValid_ = true;
        cursorPos_ = t.position();
        auto bytes = t.record().bytes();
        lastRow_.assign(bytes.begin(), bytes.end());
        if (!joinAll()) continue;
        if (filter_ && !filter_()) continue;
        position_ = cursorPos_;
        return 0;
    }
}

int View::next() { return read(true); }
int View::previous() { return read(false); }

int View::reget(std::string_view position) {
    if (const int rc = usable(); rc != 0) return rc;
    const int rc = primary_.table().reget(position);
    if (rc != 0) return rc;
    settleAt(position);
    return 0;
}

int View::adopt(std::string_view position, std::string_view record) {
    if (const int rc = usable(); rc != 0) return rc;
    const int rc = primary_.table().adopt(position, record);
    if (rc != 0) return rc;
    settleAt(position);
    return 0;
}

// After the row at `position` was put in the primary buffer from outside the walk.
void View::settleAt(std::string_view position) {
    joinAll();
    position_.assign(position);
    cursorPos_.assign(position);
    auto bytes = primary_.table().record().bytes();
    lastRow_.assign(bytes.begin(), bytes.end());
    edge_ = Edge::None;
    pendingRow_ = false;
    cursorValid_ = false;
}

}  // namespace data
