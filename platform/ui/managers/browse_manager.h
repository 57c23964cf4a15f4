// The browse manager: a list over a view that pages by key position, with sort orders chosen by
// the tabs of a sheet, locators, a range, a filter, reset fields, header sorting, the update
// buttons and the update form, select and view modes, a right-click menu and the frame's
// toolbar. It takes the window's events and coordinates its parts, each in a file of its own:
// the page lent to the list queue (browse_page), the cursor and the pager that read it
// (browse_cursor, browse_pager), the orders with their ranges, filters and reset fields
// (browse_orders), the locators (browse_locators), the header order (header_order, its index
// in header_index), the thumb (browse_thumb), the update buttons (update_buttons) and the
// right-click menu (browse_menu).
//
// A header order ranks the rows in a temporary index and pages along it. When the view walks
// its whole table in file order and every header column shows a field of that table, the
// table's driver builds the index inside its own store (a keyed file copies the columns in
// short chunks of reads); otherwise the browse walks the rows once into an index of its own.
//
// The list shows a page of rows: the browse reads as many rows of the view as the list shows
// (and one more at a time when the operator scrolls), never the whole range. Each row of the
// list queue holds the fields in the order they were added, then a mark byte ("Mark") and the
// row's view position ("ViewPosition", up to 1024 characters, not padded) by which the row is
// read again.
//
//     data::View view(sedeFm);
//     ui::BrowseManager browse(manager, "?BROWSE:5", view);
//     browse.addField(sed.record(), SED::SED_Codigo);        // queue field 1
//     browse.addField(sed.record(), SED::SED_Descripcion);   // 2
//     browse.addField(sed.record(), SED::SED_Reloj);         // 3
//     browse.setSheet("?CURRENTTAB");
//     browse.addSortOrder({.key = SED::PK_SEDE_RELOJ, .locator = ui::LocatorKind::Incremental,
//                          .locatorControl = "?SED:SED_CODIGO"});
//     browse.addSortOrder({.key = SED::IX_Descripcion, .step = ui::StepKind::Text,
//                          .locator = ui::LocatorKind::Incremental, .locatorControl = "?SED:SED_DESCRIPCION"});
//     browse.setButtons("?INSERT:4", "?CHANGE:4", "?DELETE:4", "?SELECT:3");
//     browse.setUpdateForm([] { upPersonalSedes(); });
//     browse.setHeaderSort(true, {3});                        // "Reloj" cannot be sorted
//     browse.setRequest(manager.request);
//     window.open(); ... browse.open();                        // first page
//
// A procedure adds the browse to its window manager (the constructor does it) and may register
// it with its toolbar manager as a ui::ToolbarTarget. Everything runs on the window's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/queue.h"
#include "platform/core/value.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/use.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace data {
class FileManager;
class Record;
class RelationManager;
class View;
}  // namespace data

namespace ui {

struct PageMove;

// How a sort order maps its key to the scroll bar's thumb and a drag of the thumb back to a
// position: by the number or by the leading characters of the locator field.
enum class StepKind { Numeric, Text };

// How typing moves the list: not at all; to the first row whose field begins with the typed
// character (step); to the first row whose field begins with all that was typed, shown in the
// order's entry, BackSpace taking the last character off (incremental); or when the order's
// entry is accepted, to the first row not below its value (entry).
enum class LocatorKind { None, Step, Incremental, Entry };

struct SortOrder {
    int key = -1;  // a key of the view's primary table; -1 walks in file order
    StepKind step = StepKind::Numeric;
    LocatorKind locator = LocatorKind::None;
    // The entry that shows (incremental) or takes (entry) the locator's value; 0 none.
    ControlKey locatorControl = 0;
    // Entry locators: the variable the entry edits (LOC:LEGAJO). Unset: the browse keeps the
    // value itself.
    Use locatorValue = {};
    // The primary table's field the locator moves by; 0: the first key component after the
    // range.
    int locatorField = 0;
    // Range: the key's leading components are fixed to the values `range` returns each time the
    // list is read from its start (a value, a global, a parent's buffer).
    std::function<std::vector<core::Value>()> range = {};
    // Filter: a row is listed only while it returns true (the row is in the buffers).
    std::function<bool()> filter = {};
    // When any of these variables changes, the list is read again from its start.
    std::vector<Use> resetFields = {};
};

class BrowseManager : public WindowComponent, public ToolbarTarget {
public:
    // `list` is a list control of the manager's window, described before the browse is made.
    // The browse opens the view in open() and closes it in kill(). Adds itself to `manager`.
    BrowseManager(WindowManager& manager, const ControlKey& list, data::View& view);
    ~BrowseManager() override;
    BrowseManager(const BrowseManager&) = delete;
    BrowseManager& operator=(const BrowseManager&) = delete;

    // ---- Configuration (before open()) ---------------------------------------------------
    // A field of each row, read from a record buffer after the view reads the row (its queue
    // name, type and size come from the record's layout) ...
    int addField(data::Record& record, int field);
    // ... or the same field as `shown` gives it (a conversion for display only); its header
    // order is the stored field's ...
    int addField(data::Record& record, int field, Use shown);
    // ... or from a variable of the procedure's own. Returns the queue position (1, 2, ...).
    int addField(core::QueueField field, Use source);
    // ... or a value shown from a field of the primary table's record (a date read from its
    // stored text): its header order is the stored field's.
    int addField(core::QueueField field, Use source, data::Record& stored, int storedField);
    // Sort order n is chosen by tab n of the sheet (or is the only one).
    int addSortOrder(SortOrder order);
    void setSheet(const ControlKey& sheet);
    // The update buttons (0 for one the window does not have).
    void setButtons(const ControlKey& insert, const ControlKey& change, const ControlKey& remove,
                    const ControlKey& select = 0);
    // The update form, called on this thread with the thread's request value set (insert,
    // change, delete); it leaves its outcome in the thread's response value.
    void setUpdateForm(std::function<void()> form);
    // What carries out a request instead of a form (the edit-in-place list): returns the
    // response (completed or cancelled).
    void setUpdater(std::function<int(int request)> updater);
    // Every insert and every delete passes through the veto first, whatever started it
    // (button, toolbar, key, menu); returning false refuses it and nothing happens.
    void setVeto(std::function<bool(int request)> veto);
    // Called each time the list is read again from the table (a reset, a refresh, after an
    // update), before the page is filled: what the procedure keeps over the whole range (a
    // total) is brought up to date there. Scrolling reads rows but reloads nothing.
    void setOnReload(std::function<void()> reload);
    // Header sorting; `excludedColumns` (1-based list columns) cannot be sorted by their header.
    void setHeaderSort(bool on, std::vector<int> excludedColumns = {});
    // What the procedure was called for: select (4) shows the Select button and a double click
    // selects; view (6) hides Insert, Change and Delete; anything else is the normal browse.
    void setRequest(int request);

    // ---- Life -----------------------------------------------------------------------------
    // Opens the view, makes the first order current and reads the first page. Call after the
    // window has opened.
    void open();
    void kill() override;

    // ---- Reading the list -------------------------------------------------------------------
    // Reads the list again from its start in the current order.
    void resetFromStart();
    // Reads the list again with the row at `position` selected, on the same line as the
    // selected row was when possible.
    void resetAt(const std::string& position);
    // Reads the list again around the selected row (or from the start when it is gone).
    void refresh();
    // Makes the selected tab's order current, dropping any header order, and reads the list
    // from its start.
    void resetSort();
    // Moves to the first row whose locator field is not below `value`.
    void locate(const core::Value& value);

    // Fully loaded: the queue holds every row of the range (the export wants it); otherwise
    // it holds a page. Takes effect at the next reading.
    void setFullyLoaded(bool on);
    bool fullyLoaded() const { return fullyLoaded_; }

    // ---- Acting -----------------------------------------------------------------------------
    // Carries out insert, change, delete or select as the buttons do (veto, reget, form,
    // refill). Returns the response.
    int ask(int request);
    // Scrolling as the keys do: Up, Down, PgUp, PgDn, Home, End.
    void scroll(EventKind kind);
    // Selects row `row` (1-based) of the page.
    void select(int row);

    // ---- What the procedure reads --------------------------------------------------------------
    core::Queue& queue();
    int list() const { return list_; }
    int currentOrder() const;                    // 1-based
    int selected() const;                        // 1-based row of the page, 0 none
    std::size_t records() const;                 // rows in the queue
    // The selected row's view position; empty when none.
    std::string selectedPosition() const;
    // Reads the selected row again into the buffers; false (reported) when it has gone.
    bool regetSelected();
    // The header order as column numbers, negative for descending; empty when none.
    std::vector<int> headerOrder() const;
    // The current width of list column `column` as the operator sized it.
    int columnWidth(int column) const;
    // The queue field list column `column` shows (1-based).
    int fieldOfColumn(int column) const;
    // The value of field `field` in row `row` of the page; setCell() changes it in the page
    // and the queue and writes it back to where the field comes from (the record buffer).
    core::Value cell(int row, int field) const;
    // `show` false leaves the list's display to the caller (a use variable's setter must not
    // call the window runtime).
    void setCell(int row, int field, const core::Value& value, bool show = true);
    // A row for a record not yet stored, made of the fields' present values (a primed
    // record), shown at line `line` of the page (the page's last row gives way when full).
    void addPendingRow(int line);
    // The locator's text as typed (incremental and step locators).
    const std::string& locatorText() const;
    WindowManager& manager() { return manager_; }
    data::View& view() { return view_; }

    bool takeEvent(const Event& event) override;
    void setAlerts() override;
    bool takeToolbar(ToolbarButton button) override;

private:
    struct Parts;  // one of each part, in the browse's own source file
    int pageSize() const;
    void go(const PageMove& move);
    void rebuildIndex();
    void fillAround(const std::string& position, int line);
    // A list its program pages holds as many rows as it shows: once the window's resizer (which
    // must take the window's events before the browse) has given it another height, the page
    // is read again around the selected row, for the rows the list now shows.
    void fitPage();
    void show(int selected);
    void selectionChanged();
    void updateThumb();
    core::Value locatorValueOf(const std::string& text) const;
    void typeLocator(int keyCode);
    void clickHeader(int column, int modifiers);
    void applyHeaderOrder();
    void dragThumb(int position);
    // Orders without a value to measure: the thumb by the rows' count.
    bool byCount() const;
    void refillAtNeighbour();
    int finishUpdate(int request, int result, int line, const std::string& before, const std::string& neighbour,
                     int neighbourLine);
    bool takeListEvent(const Event& event);
    bool takeListKey(const Event& event);
    bool takeAccepted(const Event& event);
    void contextMenu();

    WindowManager& manager_;
    Window& window_;
    data::View& view_;
    int list_ = 0;
    bool fullyLoaded_ = false;
    int fittedRows_ = 0;  // the page size the list was last filled for
    std::unique_ptr<Parts> parts_;
};

}  // namespace ui
