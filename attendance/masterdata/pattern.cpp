/*
 * Implements the shared browse and form of the master-data windows. A MasterBrowse builds
 * everything in start(): the toolbar, the resizer, the window's design, the derived describe(),
 * the buttons, the browse manager over its view and then the derived configure(); after that it
 * opens the window and the browse. A MasterForm creates its resizer in init() and adds it once the
 * window has opened. Its row helpers put a prompt and a control on a tab, and chooser() ties a
 * drop-down list to a target field and, when asked, to the entry beside it, which takeEvent()
 * watches. OtherTables opens its tables before the primary table and closes them after it, in
 * reverse order.
 */
#include "attendance/masterdata/pattern.h"

#include "attendance/dictionary/tables.h"
#include "platform/core/text.h"
#include "platform/ui/runtime.h"

namespace attendance::masterdata {

using core::Level;
using ui::Anchor;
using ui::ControlType;

// The minimum size is the design's own width and height, so the window can grow but never shrink
// below its design.
void describeWindow(ui::Window& window, const ui::Rect& rect) {
    window.font({"MS Sans Serif", 8}).at(rect);
    window.resizable(true, {0, 0, rect.width, rect.height});
}

// The filter clips and uppercases ACTIVO_SUE before comparing, so "s" passes as well as "S". It
// reads `employee` by reference, so that record must outlive every read of the view.
void activeEmployees(data::View& view, data::Record& employee) {
    view.setOrder(-1);
    view.setFilter([&employee] { return core::upper(core::clip(employee.text(EPD::ACTIVO_SUE))) == "S"; });
}

// The other tables come first, in their listed order, each wrapped as optional so that a failure
// to open does not stop the procedure; the primary table is added last and not wrapped.
std::vector<ui::ProcedureTable> OtherTables::withPrimary(data::RelationManager& primary) const {
    std::vector<ui::ProcedureTable> tables;
    for (data::RelationManager* t : tables_) tables.push_back(ui::optionalTable(*t));
    tables.emplace_back(primary);
    return tables;
}

// The other tables' answers are discarded; only the primary table's answer decides the result.
Level OtherTables::open(data::RelationManager& primary) {
    for (data::RelationManager* t : tables_) t->open();
    return primary.open();
}

// Closing mirrors opening: the primary table first, then the others from last to first.
void OtherTables::close(data::RelationManager& primary) {
    primary.close();
    for (auto t = tables_.rbegin(); t != tables_.rend(); ++t) (*t)->close();
}

MasterBrowse::MasterBrowse(ui::Window& window, const ui::Rect& rect, data::RelationManager& primary, std::string name,
                           OtherTables others)
    : WindowProcedure(std::move(name), others.withPrimary(primary), window), rect_(rect), view_(primary.file()) {}

MasterBrowse::~MasterBrowse() = default;

// The order matters. describe() must create "?CURRENTTAB" and "?BROWSE:5" before they are
// anchored. addButtons() needs resizer_ and must create the buttons that setButtons() names.
// configure() needs browse_ to exist. The window opens before the list's line height is set and
// before the browse starts reading.
Level MasterBrowse::start() {
    addItem(toolbar_);
    resizer_ = std::make_unique<ui::Resizer>(window_, ui::ResizeStrategy::Spread, true);
    // Before the browse: the list has its new size when the browse reads the rows it shows.
    addItem(*resizer_);
    window_.background(kBackground);
    describeWindow(window_, rect_);
    describe();
    resizer_->setAnchor("?CURRENTTAB", Anchor::Stretch, Anchor::Stretch);
    resizer_->setAnchor("?BROWSE:5", Anchor::Stretch, Anchor::Stretch);
    addButtons();
    browse_ = std::make_unique<ui::BrowseManager>(*this, "?BROWSE:5", view_);
    browse_->setButtons("?INSERT:6", "?CHANGE:6", "?DELETE:6", "?SELECT:3");
    browse_->setRequest(request);
    configure();
    toolbar_.addTarget(*browse_);

    window_.open();
    window_.control("?BROWSE:5").lineHeight(10);
    browse_->open();
    return Level::Benign;
}

// Both locator entries share the same position, 10,20, each on its own tab, so only the entry of
// the current tab is visible.
void MasterBrowse::describeCodeAndNameTabs(const ui::Rect& sheet, const char* codeTab, const char* codeEntry,
                                           const char* nameEntry) {
    ui::Window& w = window_;
    const int tabs = w.add(ControlType::Sheet, "?CURRENTTAB", sheet).number();
    const int byCode = w.add(ControlType::Tab, "?TAB:1", {}, codeTab, tabs).number();
    const int byName = w.add(ControlType::Tab, "?TAB:2", {}, "Descripcion", tabs).number();
    w.add(ControlType::Entry, codeEntry, {10, 20, 40, 10}, {}, byCode).picture("@n_3b");
    w.add(ControlType::Entry, nameEntry, {10, 20, 200, 10}, {}, byName).picture("@s50");
}

// Tying the browse to the sheet pairs the sort orders with the tabs in the order they are added:
// the code order goes with the first tab and the name order with the second.
void MasterBrowse::sortByCodeAndName(int codeKey, const char* codeEntry, int nameKey, const char* nameEntry) {
    browse_->setSheet("?CURRENTTAB");
    browse_->addSortOrder({.key = codeKey, .locator = ui::LocatorKind::Incremental, .locatorControl = codeEntry});
    browse_->addSortOrder(
        {.key = nameKey, .step = ui::StepKind::Text, .locator = ui::LocatorKind::Incremental, .locatorControl = nameEntry});
}

// Five buttons 48 wide stand 50 apart from buttonsAt, all anchored to the bottom-right corner; for
// example, with x 6 they start at 6, 56, 106, 156 and 206.
void MasterBrowse::addButtons() {
    ui::Window& w = window_;
    const ui::Rect at = buttonsAt;
    struct Button {
        const char* id;
        const char* text;
        const char* icon;
        int x;
    };
    const Button buttons[] = {
        {"?INSERT:6", "&Insertar", kIconInsert, 0},
        {"?CHANGE:6", "&Cambiar", kIconChange, 50},
        {"?DELETE:6", "&Borrar", kIconDelete, 100},
        {"?SELECT:3", "&Select", kIconOk, 150},
        {"?CLOSE", "&Cerrar", kIconCancel, 200},
    };
    for (const Button& b : buttons) {
        const int n = w.add(ControlType::Button, b.id, {at.x + b.x, at.y, 48, 14}, b.text).icon(b.icon).number();
        resizer_->setAnchor(n, Anchor::Far, Anchor::Far);
    }
    // This number is kept so that takeAccepted() can recognise "&Cerrar".
    close_ = w.number("?CLOSE");
    // Carries the browse's toolbox command; never shown, and left where it is.
    w.add(ControlType::Button, "?TOOLBOX:4", {at.x, at.y + 16, 48, 14}, "&Toolbox").hide();
}

// After this call browse() must not be used, because the manager it refers to has been destroyed.
void MasterBrowse::release() { browse_.reset(); }

// When the procedure was opened to select a row, "&Cerrar" reports Cancelled, since no row was
// chosen; otherwise it reports Completed. Every other accepted control goes to the base.
Level MasterBrowse::takeAccepted() {
    if (event().control == close_) {
        setResponse(request == ui::request::Select ? ui::response::Cancelled : ui::response::Completed);
        return Level::Benign;
    }
    return WindowProcedure::takeAccepted();
}

MasterForm::MasterForm(ui::Window& window, const ui::Rect& rect, data::RelationManager& primary, std::string name,
                       OtherTables others)
    : Navigated(window, primary, std::move(name)), primary_(primary), others_(std::move(others)), rect_(rect) {}

MasterForm::~MasterForm() = default;

// The resizer is created before Navigated::init(), so it exists for the anchors that the derived
// describe() sets.
Level MasterForm::init() {
    resizer_ = std::make_unique<ui::Resizer>(window_, ui::ResizeStrategy::Spread, true);
    window_.background(kBackground);
    describeWindow(window_, rect_);
    return Navigated::init();
}

// followers_ is cleared along with choosers_, because it holds plain pointers into the lists that
// choosers_ owns.
Level MasterForm::kill() {
    const Level level = Navigated::kill();
    followers_.clear();
    choosers_.clear();
    return level;
}

// The base handles the event first; an entry accepted with a followed list then resets that list,
// which searches again for the target's new value.
Level MasterForm::takeEvent() {
    const Level level = Navigated::takeEvent();
    if (event().kind == ui::EventKind::Accepted)
        for (const auto& [entry, chooser] : followers_)
            if (event().control == entry) chooser->reset();
    return level;
}

Level MasterForm::openFiles() { return others_.open(primary_); }

void MasterForm::closeFiles() { others_.close(primary_); }

void MasterForm::opened() { addItem(*resizer_); }

// The buttons sit 20 above the bottom edge; for example, a 260 by 150 design puts "&OK" at 156,130
// and "&Cancel" at 208,130, ending at 256.
void MasterForm::addFormButtons() {
    ui::Window& w = window_;
    const int y = rect_.height - 20;
    okControl = w.add(ControlType::Button, "?OK", {rect_.width - 104, y, 48, 14}, "&OK")
                    .icon(kIconOk)
                    .msg("Accept data and close the window")
                    .tip("Accept data and close the window")
                    .defaultButton()
                    .number();
    cancelControl = w.add(ControlType::Button, "?CANCEL", {rect_.width - 52, y, 48, 14}, "&Cancel")
                        .icon(kIconCancel)
                        .msg("Cancel operation")
                        .tip("Cancel operation")
                        .number();
    resizer_->setAnchor(okControl, Anchor::Far, Anchor::Far);
    resizer_->setAnchor(cancelControl, Anchor::Far, Anchor::Far);
}

// The prompt's id is the control's id with ":PROMPT" added, for example "?LUG:LUG_CODIGO:PROMPT";
// both controls are 10 high and share the tab given in `rows`.
int MasterForm::row(ui::ControlType type, const FormRows& rows, int y, const char* prompt, const char* id, int width,
                    const char* picture, ui::Use use) {
    window_.add(ControlType::Prompt, std::string(id) + ":PROMPT", {rows.promptX, y, rows.promptWidth, 10}, prompt, rows.tab);
    return window_.add(type, id, {rows.entryX, y, width, 10}, {}, rows.tab).picture(picture).use(std::move(use)).number();
}

int MasterForm::entry(const FormRows& rows, int y, const char* prompt, const char* id, int width, const char* picture,
                      ui::Use use, int field) {
    const int n = row(ControlType::Entry, rows, y, prompt, id, width, picture, std::move(use));
    addHistoryField(n, field);
    return n;
}

int MasterForm::shown(const FormRows& rows, int y, const char* prompt, const char* id, int width, const char* picture,
                      ui::Use use) {
    return row(ControlType::String, rows, y, prompt, id, width, picture, std::move(use));
}

// The index returned for the carried field tells addUpdate() which value to copy into the target.
// The list is owned by choosers_, and followers_ gets a plain pointer to it only when `entry` is
// nonzero.
ui::ViewCombo& MasterForm::chooser(const char* control, data::View& view, ui::Use shown, ui::Use carried, ui::Use target,
                                   int entry) {
    auto& c = choosers_.emplace_back(std::make_unique<ui::ViewCombo>(window_, control, view));
    c->addField(std::move(shown));
    const int field = c->addField(std::move(carried));
    c->addUpdate(field, std::move(target));
    c->setFollowTarget(true);
    addItem(*c);
    if (entry) followers_.emplace_back(entry, c.get());
    return *c;
}

}  // namespace attendance::masterdata
