// The drop-down combo over a view: a drop-down list whose rows are the rows of a view.
//
// The view gives the order (a key of its primary table), the filter (a C++ predicate that may
// read the program's current globals each time the list is read) and the joins. The combo
// reads chosen fields of each row into its list; the first list column is also what the entry
// part shows, formatted by its own picture. When the operator picks a row, every field that
// has a place to go back to is written back into it (the table buffers the row came from), and
// the fields the procedure asked for are copied into their targets ("choosing a place copies
// its code into LOC:SECTOR").
//
//     data::View places(lugar.file());
//     places.setOrder(LUG::IX_Descripcion);
//     places.setFilter([] { return lug.integer(LUG::LUG_SEDE) == GLO_SEDE || GLO_super; });
//     ui::ViewCombo combo(window, "?LUG:LUG_DESCRIPCION", places);
//     combo.addField(useField(lug, LUG::LUG_Descripcion));          // field 1: shown
//     combo.addField(useField(lug, LUG::LUG_SEDE));                 // field 2
//     const int code = combo.addField(useField(lug, LUG::LUG_Codigo));
//     combo.addUpdate(code, ui::use(sector));
//     manager.addItem(combo);
//
// The rows are read when the window opens, when the combo gets the focus and when the program
// calls reset(): an operator who reaches the combo sees the rows that the globals select now.
// Reading walks the view's tables, so the buffers of the primary table and of the tables named
// with keep() are saved before and restored after it; the record the procedure holds stays.
// Nothing is selected when the window opens unless setDefaultSelection(true) was called, or
// setFollowTarget(true) shows the row of the target's value. Typed text completes to the first
// row that begins with it, without regard to case; text that begins no row is never added,
// reaches no buffer and leaves the target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/row_source.h"
#include "platform/ui/use.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace data {
class FileManager;
class Record;
class View;
}  // namespace data

namespace ui {

// A use variable over field `field` of a record buffer, read and written by the record's rules.
Use useField(data::Record& record, int field);

// The rows of a view as a list's row source. Fields are read from the buffers after each row of
// the view is read.
class ViewRows : public RowSource {
public:
    explicit ViewRows(data::View& view);

    // Adds a field; returns its number (1, 2, ...).
    int addField(Use source);
    // Buffers to save and restore around a reading besides the view's primary table.
    void keep(data::FileManager& file);
    // The rows are read again at the next refresh.
    void invalidate() { stale_ = true; }
    // Reads the rows now.
    void load();

    void refresh() override;
    std::uint64_t version() const override { return version_; }
    std::size_t rows() const override { return rows_.size(); }
    core::Value cell(std::size_t row, int field) const override;
    const core::Value* heldCell(std::size_t row, int field) const override;
    // Writes the values of row `row` back into the fields' sources; false for no such row.
    bool restore(std::size_t row) const;

private:
    data::View& view_;
    std::vector<Use> fields_;
    std::vector<data::FileManager*> kept_;
    std::vector<std::vector<core::Value>> rows_;
    bool stale_ = true;
    std::uint64_t version_ = 1;  // grows whenever a reading finds other rows
};

class ViewCombo : public WindowComponent {
public:
    // `control` is a drop combo, drop list or combo of `window`; it is given its row source
    // here, so describe the control before making the combo. The view is opened by the combo
    // and closed by kill().
    ViewCombo(Window& window, const ControlKey& control, data::View& view);
    ~ViewCombo() override;

    // A field of each row (see ViewRows); the first field is the one the entry part shows.
    int addField(Use source) { return rows_->addField(std::move(source)); }
    void keep(data::FileManager& file) { rows_->keep(file); }
    // When the operator picks a row, field `field`'s value is copied into `target`.
    void addUpdate(int field, Use target);
    // The combo follows its target: on opening and on reset it shows the row whose carried
    // field (the first update's) equals the target's value, or nothing when no row does. The
    // buffers behind the combo are not touched when it shows nothing. Without it the entry part
    // shows whatever its variable holds.
    void setFollowTarget(bool on) { followTarget_ = on; }
    // Selects the first row when the window opens and nothing is chosen yet.
    void setDefaultSelection(bool on) { defaultSelection_ = on; }
    // Reads the rows again and shows the target's row.
    void reset();

    int control() const { return control_; }
    ViewRows& rows() { return *rows_; }

    // Picking a row (new selection, or text typed into the entry part that completes to a row)
    // writes the row back and copies the updates; opening the window and selecting the combo
    // read the rows again. Never consumes the event.
    bool takeEvent(const Event& event) override;
    void kill() override;

private:
    void take(int row);
    int rowOfTarget() const;
    void showTarget();
    // The first row whose shown text begins with `typed`, without regard to case; 0 for none.
    int completion(std::string_view typed) const;

    Window& window_;
    int control_ = 0;
    data::View& view_;
    std::shared_ptr<ViewRows> rows_;
    std::vector<std::pair<int, Use>> updates_;
    bool defaultSelection_ = false;
    bool open_ = false;
    Use shown_;                 // the control's own variable
    std::string typed_;         // the operator's text, until it is completed or dropped
    bool typedPending_ = false;
    bool followTarget_ = false;
    bool blank_ = false;        // no row is the target's
};

}  // namespace ui
