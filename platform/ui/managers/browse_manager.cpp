/*
 * Drives a browse list window control over a data view, with the page, pager, orders, locators,
 * header order, thumb and update buttons all held in Parts. After configuration (fields, sort
 * orders, buttons, callbacks), open binds the list to the page queue, opens the view and fills the
 * first page. Every refill goes through rebuildIndex, then a pager call whose PageMove go carries
 * out. Window events come in through takeEvent and takeToolbar. They lead to scrolling, locating,
 * header-order changes, or update requests through ask, after which finishUpdate refills around
 * the affected row.
 */
#include "platform/ui/managers/browse_manager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/core/errors.h"
#include "platform/data/file_manager.h"
#include "platform/data/ranked_index.h"
#include "platform/data/view.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/browse_locators.h"
#include "platform/ui/managers/browse_menu.h"
#include "platform/ui/managers/browse_orders.h"
#include "platform/ui/managers/browse_page.h"
#include "platform/ui/managers/browse_pager.h"
#include "platform/ui/managers/browse_thumb.h"
#include "platform/ui/managers/header_order.h"
#include "platform/ui/managers/update_buttons.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/runtime.h"

namespace ui {

namespace {

// Alert slots of the list for the locator's typing (the keyboard navigator keeps 249..255).
constexpr int kFirstLocatorSlot = 100;
// Alert slots of the list for the update keys.
constexpr int kInsertSlot = 240;
// Locator slots run from 100: 52 letters with and without Shift, 10 digits, Space, BackSpace and
// 62 typed letters, ending at 225. That stays below these slots.
constexpr int kDeleteSlot = 241;
constexpr int kChangeSlot = 242;

// Every other field kind goes into the queue as a string.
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

}  // namespace

// page is declared before pager, and the pager takes a reference to it. The declaration order
// makes page exist first.
struct BrowseManager::Parts {
    Parts(Window& window, data::View& view) : page(view), pager(view, page), locators(window), buttons(window) {}

    BrowsePage page;
    BrowsePager pager;
    BrowseOrders orders;
    BrowseLocators locators;
    HeaderOrder header;
    BrowseThumb thumb;
    UpdateButtons buttons;
    int sheet = 0;
    std::function<void()> reload;
    bool opened = false;
};

// The list control's number is resolved once here. Every later access goes through list_.
BrowseManager::BrowseManager(WindowManager& manager, const ControlKey& list, data::View& view)
    : manager_(manager), window_(manager.window()), view_(view), parts_(std::make_unique<Parts>(window_, view)) {
    list_ = window_.control(list).number();
    manager_.addItem(*this);
}

BrowseManager::~BrowseManager() = default;

// ---- Configuration ------------------------------------------------------------------------------

int BrowseManager::addField(data::Record& record, int field) {
    // Records the plain record and field on the page entry after adding it, so the field is known
    // to come straight from a record.
    const int n = addField(record, field, useField(record, field));
    BrowseField& f = parts_->page.field(static_cast<std::size_t>(n - 1));
    f.plain = &record;
    f.plainField = field;
    return n;
}

int BrowseManager::addField(data::Record& record, int field, Use shown) {
    const data::FieldDecl& f = record.layout().field(field);
    core::QueueField q;
    q.name = record.layout().qualifiedName(field);
    q.type = queueType(f);
    // A decimal's queue size is its digit count, and only decimals keep places.
    q.size = static_cast<int>(f.kind == data::FieldKind::Decimal ? f.digits : f.size);
    q.places = f.kind == data::FieldKind::Decimal ? f.places : 0;
    return addField(std::move(q), std::move(shown), record, field);
}

int BrowseManager::addField(core::QueueField field, Use source, data::Record& stored, int storedField) {
    return parts_->page.addField({std::move(field), std::move(source), &stored, storedField});
}

int BrowseManager::addField(core::QueueField field, Use source) {
    return parts_->page.addField({std::move(field), std::move(source)});
}

int BrowseManager::addSortOrder(SortOrder order) {
    // The picture goes in before the order itself, so the locator pictures stay indexed by order
    // number.
    parts_->locators.add(order);
    return parts_->orders.add(std::move(order));
}

void BrowseManager::setSheet(const ControlKey& sheet) { parts_->sheet = window_.control(sheet).number(); }

void BrowseManager::setButtons(const ControlKey& insert, const ControlKey& change, const ControlKey& remove,
                               const ControlKey& select) {
    parts_->buttons.set(insert, change, remove, select);
}

void BrowseManager::setUpdateForm(std::function<void()> form) { parts_->buttons.setForm(std::move(form)); }
void BrowseManager::setUpdater(std::function<int(int)> updater) { parts_->buttons.setUpdater(std::move(updater)); }
void BrowseManager::setVeto(std::function<bool(int)> veto) { parts_->buttons.setVeto(std::move(veto)); }
void BrowseManager::setOnReload(std::function<void()> reload) { parts_->reload = std::move(reload); }

void BrowseManager::setHeaderSort(bool on, std::vector<int> excludedColumns) {
    parts_->header.enable(on, std::move(excludedColumns));
}

void BrowseManager::setRequest(int request) { parts_->buttons.setRequest(request); }

void BrowseManager::setFullyLoaded(bool on) { fullyLoaded_ = on; }

core::Queue& BrowseManager::queue() { return parts_->page.queue(); }

int BrowseManager::currentOrder() const { return parts_->orders.current(); }

const std::string& BrowseManager::locatorText() const { return parts_->locators.text(); }

// ---- Life ----------------------------------------------------------------------------------------

void BrowseManager::open() {
    Parts& p = *parts_;
    // A browse with no orders still gets one default order, so order() always has something to
    // return.
    if (p.orders.empty()) addSortOrder(SortOrder{});
    ControlRef l = window_.control(list_);
    // The list loads rows as needed unless the whole result sits in the queue.
    l.from(queue()).immediate(!fullyLoaded_);
    p.buttons.showForMode();
    view_.open();
    p.opened = true;
    // choose(0) leaves no order current. resetSort then always sees a different order and starts
    // the locator fresh.
    p.orders.choose(0);
    fittedRows_ = pageSize();
    resetSort();
}

void BrowseManager::kill() {
    Parts& p = *parts_;
    // The index is dropped before the view closes. close runs only for a view that open actually
    // opened.
    p.pager.setIndex(nullptr);
    if (p.opened) view_.close();
    p.opened = false;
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

int BrowseManager::pageSize() const { return fullyLoaded_ ? INT_MAX : window_.control(list_).pageRows(); }

void BrowseManager::go(const PageMove& move) {
    switch (move.kind) {
        case PageMove::Kind::Show: show(move.row); return;
        case PageMove::Kind::Select: select(move.row); return;
        case PageMove::Kind::FromStart: resetFromStart(); return;
        case PageMove::Kind::Top: scroll(EventKind::ScrollTop); return;
        case PageMove::Kind::Bottom: scroll(EventKind::ScrollBottom); return;
        case PageMove::Kind::Nothing: return;
    }
}

void BrowseManager::resetSort() {
    Parts& p = *parts_;
    int wanted = 1;
    // The sheet's tab picks the order, clamped so a tab beyond the orders, or 0, still names a
    // valid one.
    if (p.sheet) wanted = std::clamp(window_.control(p.sheet).choice(), 1, p.orders.count());
    // The locator text restarts when the order changes or when a header order is being dropped.
    const bool fresh = wanted != p.orders.current() || !p.header.empty();
    p.orders.choose(wanted);
    p.header.clear();
    p.pager.setIndex(nullptr);
    p.orders.apply(view_);
    p.locators.bind(p.orders.order(), wanted, fresh);
    resetFromStart();
}

void BrowseManager::resetFromStart() {
    if (!parts_->opened) return;
    rebuildIndex();
    go(parts_->pager.fromStart(pageSize()));
}

void BrowseManager::resetAt(const std::string& position) {
    if (!parts_->opened) return;
    const int line = std::max(1, selected());
    rebuildIndex();
    fillAround(position, line);
}

void BrowseManager::refresh() {
    const std::string pos = selectedPosition();
    if (pos.empty()) resetFromStart();
    else resetAt(pos);
}

// Rebuilds whatever the current ordering needs for paging and the thumb. The reload callback runs
// after the reset values are snapshotted. With no header order, the thumb is scaled over the
// range's locator values, and rows are counted when the order has no locator field. A header order
// builds a ranked index instead, and the thumb spans its rank count.
void BrowseManager::rebuildIndex() {
    Parts& p = *parts_;
    p.pager.setIndex(nullptr);
    p.orders.snapshotResets();
    if (p.reload) p.reload();
    if (p.header.empty()) {
        // The thumb's scale: the locator values of the range's first and last rows.
        const StepKind step = p.orders.current() >= 1 ? p.orders.order().step : StepKind::Numeric;
        p.thumb.measureRange(view_, p.orders.locatorField(view_), step);
        if (byCount()) p.pager.countRows();
        return;
    }
    p.pager.setIndex(p.header.build(view_, p.page.fields(), window_.control(list_).columns()));
    p.thumb.ranks(p.pager.index()->count());
}

void BrowseManager::fillAround(const std::string& position, int line) {
    go(parts_->pager.around(position, line, pageSize(), fullyLoaded_, byCount()));
}

void BrowseManager::fitPage() {
    // Runs only when the list's visible row count actually changed. A fully loaded list never
    // refits.
    if (!parts_->opened || fullyLoaded_ || pageSize() == fittedRows_) return;
    fittedRows_ = pageSize();
    const std::string position = selectedPosition();
    if (position.empty()) resetFromStart();
    else fillAround(position, std::min(selected(), fittedRows_));
}

// Hands the page's rows to the list and redisplays it. It then places the selection, loads that
// row into the buffers and enables the update buttons by whether any rows remain.
void BrowseManager::show(int sel) {
    Parts& p = *parts_;
    p.page.lend();
    ControlRef l = window_.control(list_);
    l.immediate(!fullyLoaded_);
    l.display();
    l.selected(sel);
    selectionChanged();
    p.buttons.enableForRows(!p.page.rows.empty());
}

void BrowseManager::selectionChanged() {
    // The selected row's fields go back to where they came from, so that the buffers hold it.
    BrowsePage& page = parts_->page;
    const int sel = selected();
    if (sel >= 1 && sel <= static_cast<int>(page.rows.size()))
        for (std::size_t i = 0; i < page.fields().size(); ++i)
            page.field(i).source.set(page.value(static_cast<std::size_t>(sel - 1), i));
    updateThumb();
}

void BrowseManager::updateThumb() {
    Parts& p = *parts_;
    ControlRef l = window_.control(list_);
    const int sel = selected();
    // A fully loaded list hides the thumb (-1). Without a selected row it sits at 0.
    if (fullyLoaded_ || sel < 1 || sel > static_cast<int>(p.page.rows.size())) {
        l.thumb(fullyLoaded_ ? -1 : 0);
        return;
    }
    double v = 0;
    if (p.pager.index()) {
        v = static_cast<double>(p.page.rows[static_cast<std::size_t>(sel - 1)].rank);
        p.thumb.low = 1;
    } else if (byCount()) {
        BrowsePager& pg = p.pager;
        pg.firstRank = std::max<std::int64_t>(1, pg.firstRank);
        pg.counted = std::max(pg.counted, pg.firstRank + static_cast<std::int64_t>(p.page.rows.size()) - 1);
        p.thumb.low = 1;
        p.thumb.high = static_cast<double>(pg.counted);
        v = static_cast<double>(pg.firstRank + sel - 1);
    } else {
        // The selected row is in the buffers: its own locator value.
        v = BrowseThumb::measure(view_.primary().record(), p.orders.locatorField(view_), p.orders.order().step);
    }
    l.thumb(p.thumb.place(v));
}

// Position comes from counting rows only when there is no header index and the current order has
// no locator field to measure.
bool BrowseManager::byCount() const {
    const Parts& p = *parts_;
    return !p.pager.index() && p.orders.current() >= 1 && p.orders.locatorField(view_) == 0;
}

// ---- Locating --------------------------------------------------------------------------------------

void BrowseManager::locate(const core::Value& value) {
    Parts& p = *parts_;
    if (!p.opened) return;
    go(p.pager.locate(value, p.orders.order().key, p.orders.locatorField(view_), pageSize(), fullyLoaded_));
}

core::Value BrowseManager::locatorValueOf(const std::string& text) const {
    const Parts& p = *parts_;
    if (!p.header.empty()) {
        const std::vector<ListColumn> cols = window_.control(list_).columns();
        // The sign of the header column number is dropped to get the column. at() throws when the
        // number is outside the list's columns.
        const ListColumn& first = cols.at(static_cast<std::size_t>(std::abs(p.header.columns().front()) - 1));
        return p.locators.valueOf(text, p.orders.current(), &first, nullptr);
    }
    const int field = p.orders.locatorField(view_);
    const data::FieldDecl* decl = field ? &view_.primary().record().layout().field(field) : nullptr;
    return p.locators.valueOf(text, p.orders.current(), nullptr, decl);
}

void BrowseManager::typeLocator(int code) {
    Parts& p = *parts_;
    if (p.locators.type(p.orders.order(), code)) locate(locatorValueOf(p.locators.text()));
}

// ---- Header order ------------------------------------------------------------------------------------

void BrowseManager::clickHeader(int column, int modifiers) {
    const int columns = static_cast<int>(window_.control(list_).columns().size());
    // Refills only when the click changed the header order.
    if (parts_->header.click(column, modifiers, columns)) applyHeaderOrder();
}

void BrowseManager::applyHeaderOrder() {
    Parts& p = *parts_;
    if (p.header.empty()) {
        p.locators.bindHeader(p.orders.order(), p.orders.current(), nullptr);
    } else {
        const std::vector<ListColumn> cols = window_.control(list_).columns();
        const ListColumn& first = cols.at(static_cast<std::size_t>(std::abs(p.header.columns().front()) - 1));
        p.locators.bindHeader(p.orders.order(), p.orders.current(), &first);
    }
    resetFromStart();
}

std::vector<int> BrowseManager::headerOrder() const { return parts_->header.columns(); }

// ---- Scrolling -----------------------------------------------------------------------------------------

void BrowseManager::scroll(EventKind kind) {
    Parts& p = *parts_;
    if (!p.opened) return;
    if (fullyLoaded_) {
        // Everything is in the queue: only the selection moves.
        go(BrowsePager::scrollWhole(kind, selected(), static_cast<int>(p.page.rows.size()),
                                    window_.control(list_).pageRows()));
        return;
    }
    go(p.pager.scroll(kind, selected(), pageSize(), byCount()));
}

// A position of 0 or less jumps to the top and 100 or more to the bottom. Between them, a header
// index or row count moves by share of the rows; otherwise the browse locates the locator value at
// that point of the thumb's scale.
void BrowseManager::dragThumb(int position) {
    Parts& p = *parts_;
    if (!p.opened || fullyLoaded_) return;
    if (position <= 0) {
        scroll(EventKind::ScrollTop);
        return;
    }
    if (position >= 100) {
        scroll(EventKind::ScrollBottom);
        return;
    }
    if (p.pager.index() || byCount()) {
        go(p.pager.share(position, pageSize()));
        return;
    }
    locate(p.thumb.valueAt(position, p.orders.order().step));
}

void BrowseManager::select(int row) {
    ControlRef l = window_.control(list_);
    l.selected(row);
    selectionChanged();
}

int BrowseManager::selected() const {
    const int sel = window_.control(list_).selected();
    // A list selection beyond the page's rows counts as no selection (0).
    return sel <= static_cast<int>(parts_->page.rows.size()) ? sel : 0;
}

std::size_t BrowseManager::records() const { return parts_->page.rows.size(); }

std::string BrowseManager::selectedPosition() const {
    const int sel = selected();
    if (sel < 1) return {};
    return parts_->page.rows[static_cast<std::size_t>(sel - 1)].position;
}

int BrowseManager::columnWidth(int column) const {
    const std::vector<ListColumn> cols = window_.control(list_).columns();
    return column >= 1 && column <= static_cast<int>(cols.size()) ? cols[static_cast<std::size_t>(column - 1)].width : 0;
}

int BrowseManager::fieldOfColumn(int column) const {
    const std::vector<ListColumn> cols = window_.control(list_).columns();
    if (column < 1 || column > static_cast<int>(cols.size())) return 0;
    const int field = cols[static_cast<std::size_t>(column - 1)].field;
    // A column without a field of its own maps to the field of its own number.
    return field ? field : column;
}

core::Value BrowseManager::cell(int row, int field) const {
    BrowsePage& page = parts_->page;
    // Out-of-range rows or fields read as an empty string, never an error.
    if (row < 1 || row > static_cast<int>(page.rows.size()) || field < 1 || field > static_cast<int>(page.fields().size()))
        return core::Value{std::string()};
    return page.value(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(field - 1));
}

void BrowseManager::setCell(int row, int field, const core::Value& value, bool show) {
    BrowsePage& page = parts_->page;
    if (row < 1 || row > static_cast<int>(page.rows.size()) || field < 1 || field > static_cast<int>(page.fields().size()))
        return;
    const BrowseField& f = page.field(static_cast<std::size_t>(field - 1));
    f.source.set(value);
    // What the source holds now: a value stored in a record field takes the field's form.
    page.set(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(field - 1), f.source.get());
    if (show) window_.control(list_).display();
}

void BrowseManager::addPendingRow(int line) {
    // The pending row's line comes back adjusted to the page, and the selection goes there.
    line = parts_->page.insertPending(line, pageSize());
    ControlRef l = window_.control(list_);
    l.display();
    l.selected(line);
}

// ---- Asking ----------------------------------------------------------------------------------------------

bool BrowseManager::regetSelected() {
    const std::string pos = selectedPosition();
    if (pos.empty()) return false;
    // A reget result of 0 means the row is still there and is now in the buffers.
    if (view_.reget(pos) == 0) return true;
    // Gone meanwhile: say so, and show the list as it now is around the row's neighbour.
    core::setError(core::errc::kRecordNotFound);
    view_.primary().throwMessage(core::msg::kRetrieveError);
    refillAtNeighbour();
    return false;
}

// Positions are copied out before rebuildIndex and fillAround, because both can replace the page
// that `page` refers to. The next row keeps the line, the last row falls back to the previous one
// a line up, and a lone row restarts from the top.
void BrowseManager::refillAtNeighbour() {
    const std::vector<BrowseRow>& page = parts_->page.rows;
    const int sel = selected();
    const int rows = static_cast<int>(page.size());
    if (sel >= 1 && sel < rows) {
        const std::string next = page[static_cast<std::size_t>(sel)].position;
        rebuildIndex();
        fillAround(next, sel);
    } else if (sel > 1) {
        const std::string prev = page[static_cast<std::size_t>(sel - 2)].position;
        rebuildIndex();
        fillAround(prev, sel - 1);
    } else {
        resetFromStart();
    }
}

// Checks run in this order: opened, view-only mode, Select handled on its own, update allowed,
// veto, and a fresh reget for Change and Delete. Line and position are taken before the update so
// the list can come back to them. Cancelled at any step leaves the list as it was.
int BrowseManager::ask(int req) {
    Parts& p = *parts_;
    if (!p.opened) return response::Cancelled;
    if (p.buttons.viewing() && (req == request::Insert || req == request::Change || req == request::Delete))
        return response::Cancelled;
    if (req == request::Select) {
        if (!p.buttons.selecting() || !regetSelected()) return response::Cancelled;
        manager_.setResponse(response::Completed);
        return response::Completed;
    }
    if (!p.buttons.canUpdate()) return response::Cancelled;
    // The veto sees every insert and delete first, whatever started it.
    if (!p.buttons.allows(req)) return response::Cancelled;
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
        const std::vector<BrowseRow>& page = p.page.rows;
        // sel is 1-based, so page[sel] is the row after the selection. When the last row is
        // deleted, page[sel-2] is the one before it, shown a line higher.
        if (sel < static_cast<int>(page.size())) {
            neighbour = page[static_cast<std::size_t>(sel)].position;
        } else if (sel > 1) {
            neighbour = page[static_cast<std::size_t>(sel - 2)].position;
            neighbourLine = line - 1;
        }
    }
    const int result = p.buttons.carryOut(req);
    return finishUpdate(req, result, line, before, neighbour, neighbourLine);
}

int BrowseManager::finishUpdate(int req, int result, int line, const std::string& before, const std::string& neighbour,
                                int neighbourLine) {
    // The row just written is the table's current row.
    const std::string written =
        result == response::Completed && req != request::Delete ? view_.primary().table().position() : std::string();
    rebuildIndex();
    // A completed delete goes to the neighbour and a completed write to the written row. An
    // unfinished request returns to the row selected before, and with none the list starts from
    // the top.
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
    Parts& p = *parts_;
    if (!p.opened) return false;
    // Checked before any other handling, so changed reset values refill the list whatever the
    // event is.
    if (p.orders.resetsChanged()) resetFromStart();
    if (e.kind == EventKind::Sized) fitPage();
    if (e.control == list_) return takeListEvent(e);
    if (e.kind == EventKind::Accepted && e.control) return takeAccepted(e);
    if (e.kind == EventKind::NewSelection && p.sheet && e.control == p.sheet) resetSort();
    return false;
}

bool BrowseManager::takeListEvent(const Event& e) {
    const UpdateButtons& b = parts_->buttons;
    switch (e.kind) {
        case EventKind::ScrollUp:
        case EventKind::ScrollDown:
        case EventKind::PageUp:
        case EventKind::PageDown:
        case EventKind::ScrollTop:
        case EventKind::ScrollBottom: scroll(e.kind); return true;
        case EventKind::ScrollDrag: dragThumb(e.code); return true;
        case EventKind::HeaderPressed: clickHeader(e.code, e.key); return true;
        // Returned false so the window's other handlers still see the selection change.
        case EventKind::NewSelection: selectionChanged(); return false;
        case EventKind::Accepted:
            // A double click: select when selecting, otherwise change.
            if (b.selecting()) ask(request::Select);
            else if (b.change() && !b.viewing()) ask(request::Change);
            return true;
        case EventKind::ContextMenu: contextMenu(); return true;
        case EventKind::AlertKey: return takeListKey(e);
        default: return false;
    }
}

bool BrowseManager::takeListKey(const Event& e) {
    const UpdateButtons& b = parts_->buttons;
    // Update keys are consumed even when their button is missing, so they do nothing else in the
    // list.
    if (e.key == key::Insert) {
        if (b.insert()) ask(request::Insert);
        return true;
    }
    if (e.key == key::Delete) {
        if (b.remove()) ask(request::Delete);
        return true;
    }
    if (e.key == key::ctrl(key::Enter)) {
        if (b.change()) ask(request::Change);
        return true;
    }
    if (typedChar(e.key) || e.key == key::Backspace) {
        typeLocator(e.key);
        return true;
    }
    return false;
}

bool BrowseManager::takeAccepted(const Event& e) {
    Parts& p = *parts_;
    if (const int req = p.buttons.requestOf(e.control)) {
        ask(req);
        return true;
    }
    // An entry locator moves when its entry is accepted.
    const SortOrder& o = p.orders.order();
    if (o.locator != LocatorKind::Entry || !namesControl(o.locatorControl)) return false;
    const int entry = window_.control(o.locatorControl).number();
    if (e.control != entry) return false;
    // With no header order, an entry bound to its own value locates by that value. Otherwise it
    // locates by the entry's text, or by the header text while a header order holds.
    if (p.header.empty() && o.locatorValue) locate(o.locatorValue.get());
    else locate(locatorValueOf(p.header.empty() ? window_.control(entry).text() : p.locators.headerText()));
    // Snapshotting after the locate keeps what the entry just changed from counting as a reset
    // change at the next event.
    p.orders.snapshotResets();
    return false;
}

void BrowseManager::contextMenu() {
    switch (browseMenu(parts_->buttons, !parts_->page.rows.empty())) {
        case BrowseCommand::Select: ask(request::Select); return;
        case BrowseCommand::Insert: ask(request::Insert); return;
        case BrowseCommand::Change: ask(request::Change); return;
        case BrowseCommand::Delete: ask(request::Delete); return;
        case BrowseCommand::First: scroll(EventKind::ScrollTop); return;
        case BrowseCommand::PriorPage: scroll(EventKind::PageUp); return;
        case BrowseCommand::NextPage: scroll(EventKind::PageDown); return;
        case BrowseCommand::Last: scroll(EventKind::ScrollBottom); return;
        case BrowseCommand::None: return;
    }
}

bool BrowseManager::takeToolbar(ToolbarButton button) {
    const UpdateButtons& b = parts_->buttons;
    switch (button) {
        // Toolbar update buttons count as handled only when the button exists and ask returns a
        // non-negative response.
        case ToolbarButton::Insert: return b.insert() && ask(request::Insert) >= 0;
        case ToolbarButton::Change: return b.change() && ask(request::Change) >= 0;
        case ToolbarButton::Delete: return b.remove() && ask(request::Delete) >= 0;
        case ToolbarButton::First: scroll(EventKind::ScrollTop); return true;
        case ToolbarButton::PageUp: scroll(EventKind::PageUp); return true;
        case ToolbarButton::Up: {
            const int sel = selected();
            // The selection steps within the page when it can. At the page's edge, or when fully
            // loaded, the list scrolls instead.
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
            const SortOrder& o = parts_->orders.order();
            // Focus goes to the order's locator entry, or to the list when the order names none.
            if (namesControl(o.locatorControl)) window_.select(o.locatorControl);
            else window_.select(list_);
            return true;
        }
        default: return false;
    }
}

}  // namespace ui
