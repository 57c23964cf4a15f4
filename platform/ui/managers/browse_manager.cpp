#include "platform/ui/managers/browse_manager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>

#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/view.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/header_index.h"
#include "platform/ui/runtime.h"
#include "platform/ui/managers/view_combo.h"

namespace ui {

namespace {

constexpr int kPositionSize = 1024;
// Alert slots of the list for the locator's typing (the keyboard navigator keeps 249..255).
constexpr int kFirstLocatorSlot = 100;
// Alert slots of the list for the update keys.
constexpr int kInsertSlot = 240;
constexpr int kDeleteSlot = 241;
constexpr int kChangeSlot = 242;

core::FieldType queueType(const data::FieldDecl& f) {
    switch (f.kind) {
        case data::FieldKind::Byte: return core::FieldType::Byte;
        case data::FieldKind::Short: return core::FieldType::Short;
        case data::FieldKind::Long: return core::FieldType::Long;
        case data::FieldKind::Date: return core::FieldType::Date;
        case data::FieldKind::Time: return core::FieldType::Time;
        case data::FieldKind::Decimal: return core::FieldType::Decimal;
        case data::FieldKind::CString: return core::FieldType::CString;
        default: return core::FieldType::String;
    }
}

// The character a locator key types, or 0.
char typedChar(int code) {
    const int b = key::base(code);
    const int mods = key::modifiers(code);
    if (mods & (key::Ctrl | key::Alt)) return 0;
    if (code & key::Char) return key::typedLetter(static_cast<unsigned char>(b)) ? static_cast<char>(b) : 0;
    if (b >= 'A' && b <= 'Z') return (mods & key::Shift) ? static_cast<char>(b) : static_cast<char>(b - 'A' + 'a');
    if (b >= '0' && b <= '9' && !(mods & key::Shift)) return static_cast<char>(b);
    if (b == key::Space && !mods) return ' ';
    return 0;
}

bool numericPicture(const std::string& picture) {
    auto p = core::parsePicture(picture);
    return p && p->kind == core::PictureKind::Number;
}

// A number for the thumb from the leading characters of a text.
double textMeasure(const std::string& text) {
    const std::string u = core::upper(text);
    double v = 0;
    for (int i = 0; i < 3; ++i) v = v * 256 + static_cast<unsigned char>(i < static_cast<int>(u.size()) ? u[i] : ' ');
    return v;
}

std::string measureText(double v) {
    std::string s(3, ' ');
    auto n = static_cast<long long>(std::max(0.0, v));
    for (int i = 2; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = static_cast<char>(n % 256);
        n /= 256;
    }
    return std::string(core::clip(s));
}

double numberOf(const core::Value& v) { return core::realOf(v, core::NumberRule::Whole); }

}  // namespace

struct BrowseManager::Impl {
    struct Field {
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
    // A row of the page. Once shown, its values live in the list queue's row at the row's
    // place on the page (`lent`): the queue holds each row once, and a page-down moves the rows
    // in instead of copying them.
    struct Row {
        std::vector<core::Value> values;
        std::string position;
        std::int64_t rank = 0;  // in the header order
        bool lent = false;
    };
    // Where the queue holds a lent value converted (a text padded to its field), the value as
    // read, because that is what goes back to the buffers when the row is selected.
    struct Kept {
        std::size_t row = 0;  // 0-based, on the page
        std::size_t field = 0;
        core::Value value;
    };

    std::vector<Field> fields;
    std::unique_ptr<core::Queue> queue;
    std::vector<SortOrder> orders;
    std::vector<std::string> locatorPictures;  // the locator entries' own pictures
    int sheet = 0;
    int insertButton = 0, changeButton = 0, deleteButton = 0, selectButton = 0;
    std::function<void()> form;
    std::function<int(int)> updater;
    std::function<bool(int)> veto;
    std::function<void()> reload;
    bool headerSort = false;
    std::set<int> excluded;
    std::vector<int> header;  // columns, negative descending
    std::unique_ptr<data::RankedIndex> index;
    int request = 0;
    bool opened = false;
    std::vector<core::Value> resetValues;

    std::vector<Row> page;
    // The queue's rows version when the page's rows were lent to it: another version means
    // someone else changed the queue's rows (an export sorting them) and they are no longer
    // the page's.
    std::uint64_t lentVersion = 0;
    std::vector<Kept> kept;
    std::vector<std::pair<std::size_t, core::Value>> given;  // scratch for the queue's appends
    // The reading cursor in the header order: rows of rank up to `gap` lie behind it.
    std::int64_t gap = 0;
    // Thumb limits of the current order (its first and last row's locator values).
    double low = 0, high = 0;
    std::string headerLocatorText;  // the entry locator's text while a header order holds
    // An order without a value to measure its rows by (the file's own order): the thumb
    // stands by counting, at the rank of the selected row among the rows of the table. The
    // rank of the page's first row follows the paging (0: not known); the count is the
    // table's, taken when the list is read again and at its end.
    std::int64_t firstRank = 0;
    std::int64_t counted = 0;
};

BrowseManager::BrowseManager(WindowManager& manager, const ControlKey& list, data::View& view)
    : manager_(manager), window_(manager.window()), view_(view), impl_(std::make_unique<Impl>()) {
    list_ = window_.control(list).number();
    manager_.addItem(*this);
}

BrowseManager::~BrowseManager() = default;

// ---- Configuration ------------------------------------------------------------------------------

int BrowseManager::addField(data::Record& record, int field) {
    const int n = addField(record, field, useField(record, field));
    impl_->fields.back().plain = &record;
    impl_->fields.back().plainField = field;
    return n;
}

int BrowseManager::addField(data::Record& record, int field, Use shown) {
    const data::FieldDecl& f = record.layout().field(field);
    core::QueueField q;
    q.name = record.layout().qualifiedName(field);
    q.type = queueType(f);
    q.size = static_cast<int>(f.kind == data::FieldKind::Decimal ? f.digits : f.size);
    q.places = f.kind == data::FieldKind::Decimal ? f.places : 0;
    return addField(std::move(q), std::move(shown), record, field);
}

int BrowseManager::addField(core::QueueField field, Use source, data::Record& stored, int storedField) {
    const int n = addField(std::move(field), std::move(source));
    impl_->fields.back().stored = &stored;
    impl_->fields.back().storedField = storedField;
    return n;
}

int BrowseManager::addField(core::QueueField field, Use source) {
    impl_->fields.push_back({std::move(field), std::move(source)});
    impl_->queue.reset();
    return static_cast<int>(impl_->fields.size());
}

int BrowseManager::addSortOrder(SortOrder order) {
    std::string picture;
    if (order.locatorControl.number || !order.locatorControl.name.empty())
        picture = window_.control(order.locatorControl).picture();
    impl_->locatorPictures.push_back(picture);
    impl_->orders.push_back(std::move(order));
    return static_cast<int>(impl_->orders.size());
}

void BrowseManager::setSheet(const ControlKey& sheet) { impl_->sheet = window_.control(sheet).number(); }

void BrowseManager::setButtons(const ControlKey& insert, const ControlKey& change, const ControlKey& remove,
                               const ControlKey& select) {
    auto number = [this](const ControlKey& k) {
        return k.number || !k.name.empty() ? window_.control(k).number() : 0;
    };
    impl_->insertButton = number(insert);
    impl_->changeButton = number(change);
    impl_->deleteButton = number(remove);
    impl_->selectButton = number(select);
}

void BrowseManager::setUpdateForm(std::function<void()> form) { impl_->form = std::move(form); }
void BrowseManager::setUpdater(std::function<int(int)> updater) { impl_->updater = std::move(updater); }
void BrowseManager::setVeto(std::function<bool(int)> veto) { impl_->veto = std::move(veto); }
void BrowseManager::setOnReload(std::function<void()> reload) { impl_->reload = std::move(reload); }

void BrowseManager::setHeaderSort(bool on, std::vector<int> excludedColumns) {
    impl_->headerSort = on;
    impl_->excluded = std::set<int>(excludedColumns.begin(), excludedColumns.end());
}

void BrowseManager::setRequest(int request) { impl_->request = request; }

core::Queue& BrowseManager::queue() {
    if (!impl_->queue) {
        std::vector<core::QueueField> q;
        for (auto& f : impl_->fields) q.push_back(f.decl);
        q.push_back({"Mark", core::FieldType::Byte, 0, 0});
        // Held as it is, not blank-padded: every row of every page carries it.
        q.push_back({"ViewPosition", core::FieldType::CString, kPositionSize + 1, 0});
        impl_->queue = std::make_unique<core::Queue>(std::move(q));
    }
    return *impl_->queue;
}

// ---- Life ----------------------------------------------------------------------------------------

void BrowseManager::open() {
    Impl& m = *impl_;
    if (m.orders.empty()) addSortOrder(SortOrder{});
    ControlRef l = window_.control(list_);
    l.from(queue()).immediate(!fullyLoaded_);
    const bool viewing = m.request == request::View;
    for (int b : {m.insertButton, m.changeButton, m.deleteButton})
        if (b) window_.control(b).hide(viewing);
    if (m.selectButton) window_.control(m.selectButton).hide(m.request != request::Select);
    view_.open();
    m.opened = true;
    order_ = 0;
    resetSort();
}

void BrowseManager::kill() {
    Impl& m = *impl_;
    m.index.reset();
    if (m.opened) view_.close();
    m.opened = false;
}

void BrowseManager::setAlerts() {
    ControlRef l = window_.control(list_);
    int slot = kFirstLocatorSlot;
    for (int c = 'A'; c <= 'Z'; ++c) {
        l.alert(slot++, c);
        l.alert(slot++, key::shift(c));
    }
    for (int c = '0'; c <= '9'; ++c) l.alert(slot++, c);
    l.alert(slot++, key::Space);
    l.alert(slot++, key::Backspace);
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (key::typedLetter(static_cast<unsigned char>(c))) l.alert(slot++, key::character(static_cast<unsigned char>(c)));
    l.alert(kInsertSlot, key::Insert);
    l.alert(kDeleteSlot, key::Delete);
    l.alert(kChangeSlot, key::ctrl(key::Enter));
}

// ---- Reading ---------------------------------------------------------------------------------------

namespace {

int pageSize(Window& w, int list, bool full) { return full ? INT_MAX : w.control(list).pageRows(); }

}  // namespace

// The cursor of the current order: the view, or the header order's index.
struct BrowseCursor {
    BrowseManager::Impl* m;
    data::View& view;
    const std::vector<BrowseManager::Impl::Field>& fields;

    void top() {
        if (m->index) m->gap = 0;
        else view.reset();
    }
    void bottom() {
        if (m->index) m->gap = m->index->count();
        else view.resetEnd();
    }
    void at(const BrowseManager::Impl::Row& row) {
        if (m->index) m->gap = (row.rank ? row.rank : m->index->rankOf(row.position)) - 1;
        else view.resetTo(row.position);
    }
    void atRank(std::int64_t rank) { m->gap = rank - 1; }

    bool read(bool forward, BrowseManager::Impl::Row& out) {
        if (m->index) {
            for (;;) {
                auto e = forward ? m->index->after(m->gap) : m->index->atOrBefore(m->gap);
                if (!e) return false;
                m->gap = forward ? e->rank : e->rank - 1;
                // A row deleted since the index was built is passed over. An index that
                // carries the row's bytes spares the read by position.
                if ((e->record ? view.adopt(e->position, *e->record) : view.reget(e->position)) != 0) continue;
                capture(out);
                out.position = e->position;
                out.rank = e->rank;
                return true;
            }
        }
        if ((forward ? view.next() : view.previous()) != 0) return false;
        capture(out);
        out.position = view.position();
        out.rank = 0;
        return true;
    }
    void capture(BrowseManager::Impl::Row& out) {
        out.values.clear();
        out.values.reserve(fields.size() + 2);  // room for the queue's mark and position
        for (auto& f : fields) out.values.push_back(f.plain ? f.plain->value(f.plainField) : f.source.get());
    }
    // Up to n rows in one direction; backward rows come nearest first.
    std::vector<BrowseManager::Impl::Row> many(bool forward, int n) {
        std::vector<BrowseManager::Impl::Row> rows;
        if (n <= 1024) rows.reserve(static_cast<std::size_t>(n));  // a page: its rows at once
        BrowseManager::Impl::Row r;
        while (static_cast<int>(rows.size()) < n && read(forward, r)) rows.push_back(std::move(r));
        return rows;
    }
};

namespace {

BrowseCursor cursorOf(BrowseManager::Impl* m, data::View& view) { return BrowseCursor{m, view, m->fields}; }

bool anyLent(const BrowseManager::Impl& m) {
    for (const BrowseManager::Impl::Row& r : m.page)
        if (r.lent) return true;
    return false;
}

// Gives the page's lent rows their values back out of the queue, leaving the queue without
// rows (the caller lends the page again). When the queue's rows were changed behind the
// browse, the rows are read again by their positions instead.
void reclaim(BrowseManager::Impl& m, core::Queue& q, data::View& view) {
    if (!anyLent(m)) return;
    const std::size_t nf = m.fields.size();
    if (q.rowsVersion() != m.lentVersion || q.records() != m.page.size()) {
        m.kept.clear();
        BrowseCursor cur = cursorOf(&m, view);
        for (BrowseManager::Impl::Row& r : m.page) {
            if (!r.lent) continue;
            r.lent = false;
            if (view.reget(r.position) == 0) {
                cur.capture(r);
                continue;
            }
            // Gone meanwhile: empty values of each field's kind.
            r.values.clear();
            for (std::size_t j = 0; j < nf; ++j) {
                switch (q.fields()[j].type) {
                    case core::FieldType::String:
                    case core::FieldType::CString: r.values.emplace_back(std::string()); break;
                    case core::FieldType::Real:
                    case core::FieldType::Decimal: r.values.emplace_back(0.0); break;
                    default: r.values.emplace_back(std::int64_t{0}); break;
                }
            }
        }
        return;
    }
    std::vector<std::vector<core::Value>> rows = q.takeRows();
    for (std::size_t i = 0; i < m.page.size(); ++i) {
        BrowseManager::Impl::Row& r = m.page[i];
        if (!r.lent) continue;
        r.values = std::move(rows[i]);
        r.values.resize(nf);  // without the mark and the position
        r.lent = false;
    }
    for (BrowseManager::Impl::Kept& k : m.kept) m.page[k.row].values[k.field] = std::move(k.value);
    m.kept.clear();
}

// Moves the page's rows into the queue, each followed by its mark and its position.
void lend(BrowseManager::Impl& m, core::Queue& q, data::View& view) {
    reclaim(m, q, view);
    const std::size_t nf = m.fields.size();
    q.free();
    m.kept.clear();
    for (std::size_t i = 0; i < m.page.size(); ++i) {
        BrowseManager::Impl::Row& r = m.page[i];
        r.values.resize(nf);
        r.values.emplace_back(std::int64_t{0});  // the mark
        r.values.emplace_back(r.position);
        m.given.clear();
        q.append(std::move(r.values), m.given);
        for (auto& [field, value] : m.given)
            if (field < nf) m.kept.push_back({i, field, std::move(value)});
        r.values = {};
        r.lent = true;
    }
    m.lentVersion = q.rowsVersion();
}

// Field `field` (0-based) of page row `row` (0-based), as it was read.
const core::Value& pageValue(BrowseManager::Impl& m, core::Queue& q, data::View& view, std::size_t row, std::size_t field) {
    if (m.page[row].lent && q.rowsVersion() != m.lentVersion) reclaim(m, q, view);
    const BrowseManager::Impl::Row& r = m.page[row];
    if (!r.lent) return r.values[field];
    for (const BrowseManager::Impl::Kept& k : m.kept)
        if (k.row == row && k.field == field) return k.value;
    return q.rowField(row + 1, static_cast<int>(field) + 1);
}

}  // namespace

void BrowseManager::resetSort() {
    Impl& m = *impl_;
    int wanted = 1;
    if (m.sheet) wanted = std::clamp(window_.control(m.sheet).choice(), 1, static_cast<int>(m.orders.size()));
    const bool changed = wanted != order_ || !m.header.empty();
    order_ = wanted;
    m.header.clear();
    m.index.reset();
    if (changed || locatorText_.empty()) locatorText_.clear();
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    view_.setOrder(o.key);
    if (o.range) view_.setRangeLimit(o.range);
    else view_.clearRange();
    view_.setFilter(o.filter);
    // The locator's entry shows what it locates by.
    if (o.locatorControl.number || !o.locatorControl.name.empty()) {
        ControlRef c = window_.control(o.locatorControl);
        c.picture(m.locatorPictures[static_cast<std::size_t>(order_ - 1)]);
        if (o.locator == LocatorKind::Entry) {
            if (o.locatorValue) c.use(o.locatorValue);
            else c.use(ui::use(m.headerLocatorText));
        } else if (o.locator != LocatorKind::None) {
            c.use(ui::use(locatorText_));
        }
    }
    resetFromStart();
}

void BrowseManager::resetFromStart() {
    Impl& m = *impl_;
    if (!m.opened) return;
    rebuildIndex();
    BrowseCursor cur = cursorOf(&m, view_);
    cur.top();
    m.page = cur.many(true, pageSize(window_, list_, fullyLoaded_));
    m.firstRank = 1;
    show(m.page.empty() ? 0 : 1);
}

void BrowseManager::resetAt(const std::string& position) {
    Impl& m = *impl_;
    if (!m.opened) return;
    const int line = std::max(1, selected());
    rebuildIndex();
    fillAround(position, line);
}

void BrowseManager::refresh() {
    const std::string pos = selectedPosition();
    if (pos.empty()) resetFromStart();
    else resetAt(pos);
}

void BrowseManager::rebuildIndex() {
    Impl& m = *impl_;
    m.index.reset();
    snapshotResets();
    if (m.reload) m.reload();
    if (m.header.empty()) {
        limits();
        if (byCount()) countRows();
        return;
    }
    const std::vector<ListColumn> cols = window_.control(list_).columns();
    std::vector<bool> descending;
    std::vector<int> fieldsOf;
    for (int h : m.header) {
        const int c = std::abs(h);
        descending.push_back(h < 0);
        const ListColumn& col = cols.at(static_cast<std::size_t>(c - 1));
        fieldsOf.push_back(col.field ? col.field : c);
    }
    if (auto stored = storeIndex(fieldsOf, descending)) {
        m.index = std::move(stored);
        m.low = 0;
        m.high = static_cast<double>(m.index->count());
        return;
    }
    auto index = std::make_unique<HeaderIndex>(descending);
    // One walk of the range in the tab's order: ties keep that order.
    if (view_.reset() == 0) {
        std::vector<core::Value> values(fieldsOf.size());
        while (view_.next() == 0) {
            for (std::size_t i = 0; i < fieldsOf.size(); ++i) {
                const std::size_t f = static_cast<std::size_t>(fieldsOf[i] - 1);
                values[i] = f < m.fields.size() ? m.fields[f].source.get() : core::Value{std::string()};
            }
            index->add(values, view_.position());
        }
    }
    index->finish();
    m.index = std::move(index);
    m.low = 0;
    m.high = static_cast<double>(m.index->count());
}

std::unique_ptr<data::RankedIndex> BrowseManager::storeIndex(const std::vector<int>& fields,
                                                             const std::vector<bool>& descending) {
    Impl& m = *impl_;
    if (!view_.walksWholeTable()) return nullptr;
    data::Record& primary = view_.primary().record();
    std::vector<data::SortColumn> columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t f = static_cast<std::size_t>(fields[i] - 1);
        if (f >= m.fields.size() || m.fields[f].stored != &primary) return nullptr;
        columns.push_back({m.fields[f].storedField, descending[i]});
    }
    return view_.primary().table().sortIndex(columns);
}

void BrowseManager::limits() {
    // The thumb's scale: the locator values of the range's first and last rows.
    Impl& m = *impl_;
    m.low = m.high = 0;
    const int field = locatorField();
    if (!field) return;
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    data::Record& r = view_.primary().record();
    auto measure = [&] {
        return o.step == StepKind::Text ? textMeasure(r.text(field)) : numberOf(r.value(field));
    };
    if (view_.reset() == 0 && view_.next() == 0) m.low = measure();
    if (view_.resetEnd() == 0 && view_.previous() == 0) m.high = measure();
}

int BrowseManager::locatorField() const {
    const Impl& m = *impl_;
    if (order_ < 1) return 0;
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    if (o.locatorField) return o.locatorField;
    if (o.key < 0) return 0;
    const data::KeyDecl& key = view_.primary().decl().keys.at(static_cast<std::size_t>(o.key));
    const std::size_t fixed = o.range ? o.range().size() : 0;
    return fixed < key.components.size() ? key.components[fixed] : 0;
}

void BrowseManager::fillAround(const std::string& position, int line) {
    Impl& m = *impl_;
    BrowseCursor cur = cursorOf(&m, view_);
    const int n = pageSize(window_, list_, fullyLoaded_);
    Impl::Row target;
    target.position = position;
    if (m.index) {
        target.rank = m.index->rankOf(position);
        if (!target.rank) {
            resetFromStart();
            return;
        }
    }
    if (fullyLoaded_) {
        cur.top();
        m.page = cur.many(true, n);
        int sel = m.page.empty() ? 0 : 1;
        for (std::size_t i = 0; i < m.page.size(); ++i)
            if (m.page[i].position == position) sel = static_cast<int>(i) + 1;
        show(sel);
        return;
    }
    line = std::clamp(line, 1, n);
    cur.at(target);
    std::vector<Impl::Row> back = cur.many(false, line - 1);
    cur.at(target);
    std::vector<Impl::Row> fwd = cur.many(true, n - static_cast<int>(back.size()));
    if (fwd.empty() && back.empty()) {
        resetFromStart();
        return;
    }
    const int total = static_cast<int>(back.size() + fwd.size());
    if (total < n && !back.empty()) {
        cur.at(back.back());
        std::vector<Impl::Row> more = cur.many(false, n - total);
        back.insert(back.end(), more.begin(), more.end());
    } else if (total < n && back.empty()) {
        cur.at(fwd.front());
        back = cur.many(false, n - total);
    }
    // Where the row stood on the old page tells the new page's rank without counting.
    std::int64_t oldLine = 0;
    if (byCount() && m.firstRank)
        for (std::size_t i = 0; i < m.page.size(); ++i)
            if (m.page[i].position == position) oldLine = static_cast<std::int64_t>(i) + 1;
    const std::int64_t oldFirst = m.firstRank;
    m.page.assign(back.rbegin(), back.rend());
    const int sel = fwd.empty() ? static_cast<int>(m.page.size()) : static_cast<int>(m.page.size()) + 1;
    m.page.insert(m.page.end(), fwd.begin(), fwd.end());
    if (byCount()) {
        if (oldLine && !fwd.empty()) m.firstRank = std::max<std::int64_t>(1, oldFirst + oldLine - sel);
        else rankFirstRow();
    }
    show(sel);
}

void BrowseManager::show(int sel) {
    Impl& m = *impl_;
    lend(m, queue(), view_);
    ControlRef l = window_.control(list_);
    l.immediate(!fullyLoaded_);
    l.display();
    l.selected(sel);
    selectionChanged();
    const bool any = !m.page.empty();
    if (m.changeButton) window_.control(m.changeButton).enable(any);
    if (m.deleteButton) window_.control(m.deleteButton).enable(any);
    if (m.selectButton) window_.control(m.selectButton).enable(any);
}

void BrowseManager::selectionChanged() {
    // The selected row's fields go back to where they came from, so that the buffers hold it.
    Impl& m = *impl_;
    const int sel = selected();
    if (sel < 1 || sel > static_cast<int>(m.page.size())) {
        updateThumb();
        return;
    }
    core::Queue& q = queue();
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        m.fields[i].source.set(pageValue(m, q, view_, static_cast<std::size_t>(sel - 1), i));
    updateThumb();
}

void BrowseManager::updateThumb() {
    Impl& m = *impl_;
    ControlRef l = window_.control(list_);
    const int sel = selected();
    if (fullyLoaded_ || sel < 1 || sel > static_cast<int>(m.page.size())) {
        l.thumb(fullyLoaded_ ? -1 : 0);
        return;
    }
    const Impl::Row& r = m.page[static_cast<std::size_t>(sel - 1)];
    double v = 0;
    if (m.index) {
        v = static_cast<double>(r.rank);
        m.low = 1;
    } else if (byCount()) {
        m.firstRank = std::max<std::int64_t>(1, m.firstRank);
        m.counted = std::max(m.counted, m.firstRank + static_cast<std::int64_t>(m.page.size()) - 1);
        m.low = 1;
        m.high = static_cast<double>(m.counted);
        v = static_cast<double>(m.firstRank + sel - 1);
    } else {
        const int field = locatorField();
        const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
        // The row's own value, as the queue holds it when the field is listed, else the buffer.
        data::Record& rec = view_.primary().record();
        v = o.step == StepKind::Text ? textMeasure(rec.text(field)) : numberOf(rec.value(field));
    }
    const double span = m.high - m.low;
    const int pos = span <= 0 ? 0 : static_cast<int>(std::clamp((v - m.low) * 100.0 / span, 0.0, 100.0));
    l.thumb(pos);
}

bool BrowseManager::byCount() const { return !impl_->index && order_ >= 1 && locatorField() == 0; }

void BrowseManager::countRows() {
    const std::int64_t n = view_.primary().table().records();
    impl_->counted = std::max<std::int64_t>(0, n);
}

void BrowseManager::rankFirstRow() {
    // Counted from the page back to the first row: only where the page's place is not known
    // from the paging that led to it.
    Impl& m = *impl_;
    m.firstRank = 1;
    if (m.page.empty() || view_.resetTo(m.page.front().position) != 0) return;
    while (view_.previous() == 0) ++m.firstRank;
}

void BrowseManager::dragByCount(int position) {
    // The row at that share of the count, walked to from the nearest of the first row, the
    // last row and the page.
    Impl& m = *impl_;
    countRows();
    if (m.counted <= 0) return;
    const std::int64_t target = std::clamp<std::int64_t>(1 + (m.counted - 1) * position / 100, 1, m.counted);
    const std::int64_t fromTop = target - 1;
    const std::int64_t fromEnd = m.counted - target;
    const std::int64_t fromPage = m.firstRank && !m.page.empty() ? std::abs(target - m.firstRank)
                                                                : std::numeric_limits<std::int64_t>::max();
    std::int64_t steps = 0;
    bool forward = true;
    int rc = 0;
    if (fromPage <= fromTop && fromPage <= fromEnd) {
        rc = view_.resetTo(m.page.front().position);
        forward = target >= m.firstRank;
        // Forward, the first read is the page's first row itself.
        steps = forward ? target - m.firstRank + 1 : m.firstRank - target;
    } else if (fromTop <= fromEnd) {
        rc = view_.reset();
        steps = target;
    } else {
        rc = view_.resetEnd();
        forward = false;
        steps = fromEnd + 1;
    }
    if (rc != 0) return;
    std::string found;
    for (std::int64_t i = 0; i < steps; ++i) {
        if ((forward ? view_.next() : view_.previous()) != 0) break;
        found = view_.position();
    }
    if (found.empty()) {
        scroll(forward ? EventKind::ScrollBottom : EventKind::ScrollTop);
        return;
    }
    locateRank(target, found);
}

void BrowseManager::snapshotResets() {
    Impl& m = *impl_;
    m.resetValues.clear();
    if (order_ < 1) return;
    for (const Use& u : m.orders[static_cast<std::size_t>(order_ - 1)].resetFields) m.resetValues.push_back(u.get());
}

bool BrowseManager::resetsChanged() {
    Impl& m = *impl_;
    if (order_ < 1) return false;
    const auto& fields = m.orders[static_cast<std::size_t>(order_ - 1)].resetFields;
    for (std::size_t i = 0; i < fields.size() && i < m.resetValues.size(); ++i)
        if (fields[i].get() != m.resetValues[i]) return true;
    return false;
}

void BrowseManager::setFullyLoaded(bool on) { fullyLoaded_ = on; }

// ---- Locating --------------------------------------------------------------------------------------

void BrowseManager::locate(const core::Value& value) {
    Impl& m = *impl_;
    if (!m.opened) return;
    BrowseCursor cur = cursorOf(&m, view_);
    if (m.index) {
        const std::int64_t rank = m.index->locate(value);
        if (!rank) {
            scroll(EventKind::ScrollBottom);
            return;
        }
        locateRank(rank, {});
        return;
    }
    const int field = locatorField();
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    if (!field || o.key < 0) return;
    data::Record& rec = view_.primary().record();
    const data::KeyDecl& key = view_.primary().decl().keys.at(static_cast<std::size_t>(o.key));
    rec.setValue(field, value);
    const auto at = std::find(key.components.begin(), key.components.end(), field);
    if (at != key.components.end())
        data::setKeyBound(rec, key, static_cast<std::size_t>(at - key.components.begin()) + 1, false);
    Impl::Row r;
    if (view_.seek() != 0 || !cur.read(true, r)) {
        scroll(EventKind::ScrollBottom);
        return;
    }
    locateRank(r.rank, r.position);
}

void BrowseManager::locateRank(std::int64_t rank, const std::string& position) {
    // The located row heads the page; near the end the page fills up from before it.
    Impl& m = *impl_;
    Impl::Row row;
    row.rank = rank;
    row.position = position;
    BrowseCursor cur = cursorOf(&m, view_);
    if (fullyLoaded_) {
        const std::string pos = row.position.empty() && m.index ? std::string() : row.position;
        cur.top();
        m.page = cur.many(true, INT_MAX);
        int sel = m.page.empty() ? 0 : 1;
        for (std::size_t i = 0; i < m.page.size(); ++i)
            if ((row.rank && m.page[i].rank == row.rank) || (!pos.empty() && m.page[i].position == pos)) {
                sel = static_cast<int>(i) + 1;
                break;
            }
        show(sel);
        return;
    }
    const int n = pageSize(window_, list_, false);
    if (m.index) cur.atRank(row.rank);
    else cur.at(row);
    std::vector<Impl::Row> fwd = cur.many(true, n);
    if (fwd.empty()) {
        scroll(EventKind::ScrollBottom);
        return;
    }
    std::vector<Impl::Row> back;
    if (static_cast<int>(fwd.size()) < n) {
        cur.at(fwd.front());
        back = cur.many(false, n - static_cast<int>(fwd.size()));
    }
    m.page.assign(back.rbegin(), back.rend());
    const int sel = static_cast<int>(m.page.size()) + 1;
    m.page.insert(m.page.end(), fwd.begin(), fwd.end());
    if (!m.index && row.rank) m.firstRank = std::max<std::int64_t>(1, row.rank - static_cast<std::int64_t>(back.size()));
    show(sel);
}

core::Value BrowseManager::locatorValueOf(const std::string& text) const {
    // The text read through the picture of what the locator now moves by.
    const Impl& m = *impl_;
    std::string picture;
    bool numeric = false;
    if (!m.header.empty()) {
        const std::vector<ListColumn> cols = window_.control(list_).columns();
        const ListColumn& col = cols.at(static_cast<std::size_t>(std::abs(m.header.front()) - 1));
        picture = col.picture;
        numeric = numericPicture(picture);
    } else {
        const int field = locatorField();
        if (field) {
            const data::FieldDecl& f = view_.primary().record().layout().field(field);
            numeric = f.kind != data::FieldKind::String && f.kind != data::FieldKind::CString;
        }
        picture = m.locatorPictures[static_cast<std::size_t>(order_ - 1)];
    }
    if (!numeric) return core::Value{text};
    if (!picture.empty() && numericPicture(picture)) {
        const core::PictureValue v = core::deformat(text, picture);
        return core::Value{toInteger(v)};
    }
    return core::Value{toInteger(core::Value{text})};
}

void BrowseManager::typeLocator(int code) {
    Impl& m = *impl_;
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    if (o.locator == LocatorKind::Entry) {
        // Typed characters go to the order's entry, which locates when it is accepted.
        if (o.locatorControl.number || !o.locatorControl.name.empty()) {
            window_.select(o.locatorControl);
            window_.pressKey(code);
        }
        return;
    }
    if (o.locator == LocatorKind::None) return;
    if (code == key::Backspace) {
        if (o.locator != LocatorKind::Incremental || locatorText_.empty()) return;
        locatorText_.pop_back();
    } else {
        const char ch = typedChar(code);
        if (!ch) return;
        if (o.locator == LocatorKind::Step) locatorText_.assign(1, ch);
        else locatorText_.push_back(ch);
    }
    if (o.locatorControl.number || !o.locatorControl.name.empty()) window_.display(o.locatorControl);
    locate(locatorValueOf(locatorText_));
}

// ---- Header order ------------------------------------------------------------------------------------

void BrowseManager::clickHeader(int column, int modifiers) {
    Impl& m = *impl_;
    if (!m.headerSort || m.excluded.count(column)) return;
    const int columns = static_cast<int>(window_.control(list_).columns().size());
    if (column < 1 || column > columns) return;
    std::vector<int>& h = m.header;
    const bool adding = (modifiers & (key::Ctrl | key::Shift)) != 0;
    auto at = std::find_if(h.begin(), h.end(), [column](int c) { return std::abs(c) == column; });
    if (at != h.end()) {
        // Again reverses it; a third time takes it off.
        if (*at > 0) *at = -column;
        else h.erase(at);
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
    applyHeaderOrder();
}

void BrowseManager::applyHeaderOrder() {
    Impl& m = *impl_;
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    const bool hasLocator = o.locator != LocatorKind::None &&
                            (o.locatorControl.number || !o.locatorControl.name.empty());
    locatorText_.clear();
    m.headerLocatorText.clear();
    if (m.header.empty()) {
        // An empty header order gives the tab its own order back.
        if (hasLocator) {
            ControlRef c = window_.control(o.locatorControl);
            c.picture(m.locatorPictures[static_cast<std::size_t>(order_ - 1)]);
            if (o.locator == LocatorKind::Entry && o.locatorValue) c.use(o.locatorValue);
        }
        resetFromStart();
        return;
    }
    if (hasLocator) {
        // The locator moves by the header order's first column and reads as that column does.
        const std::vector<ListColumn> cols = window_.control(list_).columns();
        const ListColumn& first = cols.at(static_cast<std::size_t>(std::abs(m.header.front()) - 1));
        ControlRef c = window_.control(o.locatorControl);
        c.picture(first.picture);
        c.use(o.locator == LocatorKind::Entry ? ui::use(m.headerLocatorText) : ui::use(locatorText_));
    }
    resetFromStart();
}

std::vector<int> BrowseManager::headerOrder() const { return impl_->header; }

// ---- Scrolling -----------------------------------------------------------------------------------------

void BrowseManager::scroll(EventKind kind) {
    Impl& m = *impl_;
    if (!m.opened) return;
    BrowseCursor cur = cursorOf(&m, view_);
    const int n = pageSize(window_, list_, fullyLoaded_);
    const int sel = selected();
    const int rows = static_cast<int>(m.page.size());
    if (fullyLoaded_) {
        // Everything is in the queue: only the selection moves.
        const int page = window_.control(list_).pageRows();
        int target = sel;
        switch (kind) {
            case EventKind::ScrollUp: target = sel - 1; break;
            case EventKind::ScrollDown: target = sel + 1; break;
            case EventKind::PageUp: target = sel - page; break;
            case EventKind::PageDown: target = sel + page; break;
            case EventKind::ScrollTop: target = 1; break;
            case EventKind::ScrollBottom: target = rows; break;
            default: return;
        }
        if (rows) select(std::clamp(target, 1, rows));
        return;
    }
    switch (kind) {
        case EventKind::ScrollTop: {
            cur.top();
            m.page = cur.many(true, n);
            m.firstRank = 1;
            show(m.page.empty() ? 0 : 1);
            return;
        }
        case EventKind::ScrollBottom: {
            cur.bottom();
            std::vector<Impl::Row> back = cur.many(false, n);
            m.page.assign(std::make_move_iterator(back.rbegin()), std::make_move_iterator(back.rend()));
            if (byCount()) {
                countRows();
                m.firstRank = std::max<std::int64_t>(1, m.counted - static_cast<std::int64_t>(m.page.size()) + 1);
            }
            show(static_cast<int>(m.page.size()));
            return;
        }
        case EventKind::ScrollDown:
        case EventKind::PageDown: {
            if (m.page.empty()) return;
            const bool one = kind == EventKind::ScrollDown;
            cur.at(m.page.back());
            Impl::Row skip;
            if (!cur.read(true, skip)) return;
            std::vector<Impl::Row> more = cur.many(true, one ? 1 : n);
            if (more.empty()) {
                // The page ends with the last row: that is the count.
                if (m.firstRank) m.counted = m.firstRank + rows - 1;
                select(rows);
                return;
            }
            // The rows that leave the page at its top.
            const std::int64_t gone =
                std::max<std::int64_t>(0, static_cast<std::int64_t>(rows) + static_cast<std::int64_t>(more.size()) - n);
            if (m.firstRank) m.firstRank += gone;
            if (static_cast<int>(more.size()) >= n) {
                // A whole page of new rows: the old page goes, rows and all.
                more.erase(more.begin(), more.begin() + (static_cast<int>(more.size()) - n));
                m.page = std::move(more);
            } else {
                reclaim(m, queue(), view_);
                m.page.insert(m.page.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
                if (static_cast<int>(m.page.size()) > n)
                    m.page.erase(m.page.begin(), m.page.begin() + (static_cast<int>(m.page.size()) - n));
            }
            // A row scrolled in: the selection stays with its row, or at the bottom when it was
            // there (the Down key at the last row).
            const int size = static_cast<int>(m.page.size());
            show(one ? (sel >= rows ? size : std::clamp(sel - 1, 1, size)) : std::clamp(sel, 1, size));
            return;
        }
        case EventKind::ScrollUp:
        case EventKind::PageUp: {
            if (m.page.empty()) return;
            const bool one = kind == EventKind::ScrollUp;
            cur.at(m.page.front());
            const int wanted = one ? 1 : n;
            std::vector<Impl::Row> more = cur.many(false, wanted);
            if (more.empty()) {
                m.firstRank = 1;
                select(1);
                return;
            }
            // Fewer rows than asked for: the page now begins with the first row.
            if (static_cast<int>(more.size()) < wanted) m.firstRank = 1;
            else if (m.firstRank) m.firstRank = std::max<std::int64_t>(1, m.firstRank - static_cast<std::int64_t>(more.size()));
            reclaim(m, queue(), view_);
            m.page.insert(m.page.begin(), std::make_move_iterator(more.rbegin()), std::make_move_iterator(more.rend()));
            if (static_cast<int>(m.page.size()) > n) m.page.resize(static_cast<std::size_t>(n));
            const int size = static_cast<int>(m.page.size());
            show(one ? (sel <= 1 ? 1 : std::clamp(sel + 1, 1, size)) : std::clamp(sel, 1, size));
            return;
        }
        default:
            return;
    }
}

void BrowseManager::dragThumb(int position) {
    Impl& m = *impl_;
    if (!m.opened || fullyLoaded_) return;
    if (position <= 0) {
        scroll(EventKind::ScrollTop);
        return;
    }
    if (position >= 100) {
        scroll(EventKind::ScrollBottom);
        return;
    }
    if (m.index) {
        const std::int64_t count = m.index->count();
        if (!count) return;
        locateRank(std::clamp<std::int64_t>(count * position / 100, 1, count), {});
        return;
    }
    if (byCount()) {
        dragByCount(position);
        return;
    }
    const double v = m.low + (m.high - m.low) * position / 100.0;
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    if (o.step == StepKind::Text) locate(core::Value{measureText(v)});
    else locate(core::Value{static_cast<std::int64_t>(v)});
}

void BrowseManager::select(int row) {
    ControlRef l = window_.control(list_);
    l.selected(row);
    selectionChanged();
}

int BrowseManager::selected() const {
    const int sel = window_.control(list_).selected();
    return sel <= static_cast<int>(impl_->page.size()) ? sel : 0;
}

std::size_t BrowseManager::records() const { return impl_->page.size(); }

std::string BrowseManager::selectedPosition() const {
    const int sel = selected();
    if (sel < 1) return {};
    return impl_->page[static_cast<std::size_t>(sel - 1)].position;
}

int BrowseManager::columnWidth(int column) const {
    const std::vector<ListColumn> cols = window_.control(list_).columns();
    return column >= 1 && column <= static_cast<int>(cols.size()) ? cols[static_cast<std::size_t>(column - 1)].width : 0;
}

int BrowseManager::fieldOfColumn(int column) const {
    const std::vector<ListColumn> cols = window_.control(list_).columns();
    if (column < 1 || column > static_cast<int>(cols.size())) return 0;
    const int field = cols[static_cast<std::size_t>(column - 1)].field;
    return field ? field : column;
}

core::Value BrowseManager::cell(int row, int field) const {
    const Impl& m = *impl_;
    if (row < 1 || row > static_cast<int>(m.page.size()) || field < 1 || field > static_cast<int>(m.fields.size()))
        return core::Value{std::string()};
    return pageValue(const_cast<Impl&>(m), const_cast<BrowseManager*>(this)->queue(), view_, static_cast<std::size_t>(row - 1),
                     static_cast<std::size_t>(field - 1));
}

void BrowseManager::setCell(int row, int field, const core::Value& value, bool show) {
    Impl& m = *impl_;
    if (row < 1 || row > static_cast<int>(m.page.size()) || field < 1 || field > static_cast<int>(m.fields.size()))
        return;
    const Impl::Field& f = m.fields[static_cast<std::size_t>(field - 1)];
    f.source.set(value);
    // What the source holds now: a value stored in a record field takes the field's form.
    core::Value held = f.source.get();
    core::Queue& q = queue();
    reclaim(m, q, view_);
    m.page[static_cast<std::size_t>(row - 1)].values[static_cast<std::size_t>(field - 1)] = std::move(held);
    lend(m, q, view_);
    if (show) window_.control(list_).display();
}

void BrowseManager::addPendingRow(int line) {
    Impl& m = *impl_;
    Impl::Row r;
    for (auto& f : m.fields) r.values.push_back(f.source.get());
    core::Queue& q = queue();
    reclaim(m, q, view_);
    const int n = pageSize(window_, list_, fullyLoaded_);
    line = std::clamp(line, 1, static_cast<int>(m.page.size()) + 1);
    m.page.insert(m.page.begin() + (line - 1), r);
    if (static_cast<int>(m.page.size()) > n) {
        if (line == static_cast<int>(m.page.size())) m.page.erase(m.page.begin());
        else m.page.pop_back();
        line = std::min(line, n);
    }
    // The row's values stay where they are: showing them must not write them back.
    lend(m, q, view_);
    ControlRef l = window_.control(list_);
    l.display();
    l.selected(line);
}

// ---- Asking ----------------------------------------------------------------------------------------------

bool BrowseManager::regetSelected() {
    const std::string pos = selectedPosition();
    if (pos.empty()) return false;
    if (view_.reget(pos) == 0) return true;
    // Gone meanwhile: say so, and show the list as it now is around the row's neighbour.
    core::setError(core::errc::kRecordNotFound);
    view_.primary().throwMessage(core::msg::kRetrieveError);
    refillAtNeighbour();
    return false;
}

void BrowseManager::refillAtNeighbour() {
    Impl& m = *impl_;
    const int sel = selected();
    const int rows = static_cast<int>(m.page.size());
    if (sel >= 1 && sel < rows) {
        const std::string next = m.page[static_cast<std::size_t>(sel)].position;
        rebuildIndex();
        fillAround(next, sel);
    } else if (sel > 1) {
        const std::string prev = m.page[static_cast<std::size_t>(sel - 2)].position;
        rebuildIndex();
        fillAround(prev, sel - 1);
    } else {
        resetFromStart();
    }
}

int BrowseManager::ask(int req) {
    Impl& m = *impl_;
    if (!m.opened) return response::Cancelled;
    const bool viewing = m.request == request::View;
    if (viewing && (req == request::Insert || req == request::Change || req == request::Delete))
        return response::Cancelled;
    if (req == request::Select) {
        if (m.request != request::Select || !regetSelected()) return response::Cancelled;
        manager_.setResponse(response::Completed);
        return response::Completed;
    }
    if (!m.form && !m.updater) return response::Cancelled;
    // The veto sees every insert and delete first, whatever started it.
    if ((req == request::Insert || req == request::Delete) && m.veto && !m.veto(req)) return response::Cancelled;
    const int line = std::max(1, selected());
    const std::string before = selectedPosition();
    if (req == request::Change || req == request::Delete) {
        if (before.empty() || !regetSelected()) return response::Cancelled;
    }
    // Where the list goes after a delete: the next row, or the previous one at the end.
    std::string neighbour;
    int neighbourLine = line;
    if (req == request::Delete) {
        const int sel = selected();
        if (sel < static_cast<int>(m.page.size())) {
            neighbour = m.page[static_cast<std::size_t>(sel)].position;
        } else if (sel > 1) {
            neighbour = m.page[static_cast<std::size_t>(sel - 2)].position;
            neighbourLine = line - 1;
        }
    }
    int result;
    if (m.updater) {
        result = m.updater(req);
    } else {
        ThreadValues& tv = threadValues();
        tv.request = req;
        tv.response = response::None;
        m.form();
        result = tv.response;
        tv.request = 0;
    }
    // The row just written is the table's current row.
    const std::string written =
        result == response::Completed && req != request::Delete ? view_.primary().table().position() : std::string();
    rebuildIndex();
    if (result == response::Completed && req == request::Delete) {
        if (neighbour.empty()) resetFromStart();
        else fillAround(neighbour, neighbourLine);
    } else if (result == response::Completed) {
        if (written.empty()) resetFromStart();
        else fillAround(written, line);
    } else if (!before.empty()) {
        fillAround(before, line);
    } else {
        resetFromStart();
    }
    return result;
}

// ---- Events ------------------------------------------------------------------------------------------------

bool BrowseManager::takeEvent(const Event& e) {
    Impl& m = *impl_;
    if (!m.opened) return false;
    if (resetsChanged()) resetFromStart();
    const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
    const int locatorControl =
        o.locatorControl.number || !o.locatorControl.name.empty() ? window_.control(o.locatorControl).number() : 0;
    if (e.control == list_) {
        switch (e.kind) {
            case EventKind::ScrollUp:
            case EventKind::ScrollDown:
            case EventKind::PageUp:
            case EventKind::PageDown:
            case EventKind::ScrollTop:
            case EventKind::ScrollBottom:
                scroll(e.kind);
                return true;
            case EventKind::ScrollDrag:
                dragThumb(e.code);
                return true;
            case EventKind::HeaderPressed:
                clickHeader(e.code, e.key);
                return true;
            case EventKind::NewSelection:
                selectionChanged();
                return false;
            case EventKind::Accepted:
                // A double click: select when selecting, otherwise change.
                if (m.request == request::Select) ask(request::Select);
                else if (m.changeButton && m.request != request::View) ask(request::Change);
                return true;
            case EventKind::ContextMenu:
                contextMenu();
                return true;
            case EventKind::AlertKey:
                if (e.key == key::Insert) {
                    if (m.insertButton) ask(request::Insert);
                    return true;
                }
                if (e.key == key::Delete) {
                    if (m.deleteButton) ask(request::Delete);
                    return true;
                }
                if (e.key == key::ctrl(key::Enter)) {
                    if (m.changeButton) ask(request::Change);
                    return true;
                }
                if (typedChar(e.key) || e.key == key::Backspace) {
                    typeLocator(e.key);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }
    if (e.kind == EventKind::Accepted && e.control) {
        if (e.control == m.insertButton) return ask(request::Insert), true;
        if (e.control == m.changeButton) return ask(request::Change), true;
        if (e.control == m.deleteButton) return ask(request::Delete), true;
        if (e.control == m.selectButton) return ask(request::Select), true;
        if (locatorControl && e.control == locatorControl && o.locator == LocatorKind::Entry) {
            if (m.header.empty() && o.locatorValue) locate(o.locatorValue.get());
            else locate(locatorValueOf(m.header.empty() ? window_.control(locatorControl).text() : m.headerLocatorText));
            snapshotResets();
            return false;
        }
    }
    if (e.kind == EventKind::NewSelection && m.sheet && e.control == m.sheet) {
        resetSort();
        return false;
    }
    return false;
}

void BrowseManager::contextMenu() {
    Impl& m = *impl_;
    const bool viewing = m.request == request::View;
    const bool any = !m.page.empty();
    std::vector<std::string> items;
    std::vector<std::function<void()>> actions;
    auto add = [&](std::string text, bool enabled, std::function<void()> action) {
        items.push_back(enabled ? std::move(text) : "~" + text);
        actions.push_back(std::move(action));
    };
    if (m.request == request::Select && m.selectButton) add("&Select", any, [this] { ask(request::Select); });
    if (!viewing && m.insertButton) add("&Insert", true, [this] { ask(request::Insert); });
    if (!viewing && m.changeButton) add("&Change", any, [this] { ask(request::Change); });
    if (!viewing && m.deleteButton) add("&Delete", any, [this] { ask(request::Delete); });
    if (!items.empty()) {
        items.push_back("-");
        actions.push_back({});
    }
    add("&First", any, [this] { scroll(EventKind::ScrollTop); });
    add("&Prior Page", any, [this] { scroll(EventKind::PageUp); });
    add("&Next Page", any, [this] { scroll(EventKind::PageDown); });
    add("&Last", any, [this] { scroll(EventKind::ScrollBottom); });
    const int chosen = popupMenu(items);
    if (chosen >= 1 && actions[static_cast<std::size_t>(chosen - 1)]) actions[static_cast<std::size_t>(chosen - 1)]();
}

bool BrowseManager::takeToolbar(ToolbarButton button) {
    Impl& m = *impl_;
    switch (button) {
        case ToolbarButton::Insert: return m.insertButton && ask(request::Insert) >= 0;
        case ToolbarButton::Change: return m.changeButton && ask(request::Change) >= 0;
        case ToolbarButton::Delete: return m.deleteButton && ask(request::Delete) >= 0;
        case ToolbarButton::First: scroll(EventKind::ScrollTop); return true;
        case ToolbarButton::PageUp: scroll(EventKind::PageUp); return true;
        case ToolbarButton::Up: {
            const int sel = selected();
            if (sel > 1 && !fullyLoaded_) select(sel - 1);
            else scroll(EventKind::ScrollUp);
            return true;
        }
        case ToolbarButton::Down: {
            const int sel = selected();
            if (sel >= 1 && sel < static_cast<int>(records()) && !fullyLoaded_) select(sel + 1);
            else scroll(EventKind::ScrollDown);
            return true;
        }
        case ToolbarButton::PageDown: scroll(EventKind::PageDown); return true;
        case ToolbarButton::Last: scroll(EventKind::ScrollBottom); return true;
        case ToolbarButton::Locate: {
            const SortOrder& o = m.orders[static_cast<std::size_t>(order_ - 1)];
            if (o.locatorControl.number || !o.locatorControl.name.empty()) window_.select(o.locatorControl);
            else window_.select(list_);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ui
