// The edit-in-place list: a browse whose rows are inserted, changed and deleted in the list
// itself, an entry opened over each cell in turn, instead of through an update form.
//
// Keys while a cell is edited: Tab and Shift+Tab move along the row; Up and Down save the row
// and go on editing the same cell of the previous or next row; Enter saves the row and ends;
// Esc leaves the row unsaved and ends. Leaving the list for another control saves the row.
// A row that another window or workstation changed after it was read is not saved: the list
// shows it as it is stored now and the row stays in edit, to make the change again.
// A delete removes the selected row at once, without asking (a procedure that wants a
// question or a rule puts it in the browse's veto).
//
// The cell entry is made the first time a row is edited, after the window's keyboard
// navigator has installed its keys: the entry's keys are its own. While a row is edited the
// list's own accept loop runs, so the procedure's handlers see nothing until editing ends.
//
//     ui::EditInPlaceList settings(browse, seiFm);  // becomes the browse's updater
//     settings.onPrime([&] { sei.setInteger(SEI::SEI_Sede, sed.integer(SED::SED_Codigo)); });
//     settings.column(4).upper = true;
//     settings.onCellAccepted([&](int column) { ... });
#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/value.h"
#include "platform/ui/managers/browse_manager.h"

namespace data {
class FileManager;
class RelationManager;
}  // namespace data

namespace ui {

// How one list column is edited.
struct CellSettings {
    bool editable = true;
    // Read-only while this returns true, asked when the cell's entry opens.
    std::function<bool()> readOnlyWhen = {};
    // A row is not saved while this cell is blank (or zero); the cell is edited again.
    bool required = false;
    // What is typed is stored in upper case.
    bool upper = false;
    // The entry's picture; empty: the column's.
    std::string picture = {};
    // The whole numbers the cell takes (also dates and times); a value outside is refused
    // like text the picture cannot read, and the cell stays as typed. Unset: any.
    std::optional<std::pair<std::int64_t, std::int64_t>> within = {};
};

class EditInPlaceList {
public:
    // Rows are written through `file` (the browse view's primary table); deletes and changes
    // go through `relations` instead when given, so that its rules apply.
    EditInPlaceList(BrowseManager& browse, data::FileManager& file, data::RelationManager* relations = nullptr);

    // The settings of list column `column` (1-based), made on first use.
    CellSettings& column(int column);

    // A new row: after the file manager primed the record, before its cells are edited.
    void onPrime(std::function<void()> prime) { prime_ = std::move(prime); }
    // A cell's value was stored in the row (and the record): column number.
    void onCellAccepted(std::function<void(int)> hook) { accepted_ = std::move(hook); }
    // A cell's entry opened (it is selected): column number.
    void onCellSelected(std::function<void(int)> hook) { selected_ = std::move(hook); }
    // Before a row is written: false keeps the row in edit (the check says why).
    void onRowCheck(std::function<bool()> check) { check_ = std::move(check); }

    // The value of column `column` in the row being edited, and changing it (from a hook).
    core::Value value(int column) const;
    void setValue(int column, const core::Value& value);

    bool editing() const { return editing_; }
    // The cell being edited (column), 0 when none.
    int currentColumn() const { return editing_ ? column_ : 0; }
    int editorControl() const { return editor_; }

    // Carries out a request of the browse: the response.
    int edit(int request);

private:
    enum class Leave { Next, Previous, Up, Down, Save, Abandon, Elsewhere };
    bool editable(int column) const;
    int firstEditable() const;
    int nextEditable(int from, int direction) const;
    void openCell();
    void closeCell(bool backToList);
    bool acceptCell();
    bool requiredMissing(int* column) const;
    bool saveRow();
    void showStoredRow();
    Leave runCell();

    BrowseManager& browse_;
    Window& window_;
    data::FileManager& file_;
    data::RelationManager* relations_;
    std::map<int, CellSettings> columns_;
    std::function<void()> prime_;
    std::function<void(int)> accepted_;
    std::function<void(int)> selected_;
    std::function<bool()> check_;
    int editor_ = 0;
    bool editing_ = false;
    bool inserting_ = false;
    bool cellAccepted_ = false;
    int line_ = 0;
    int column_ = 0;
};

}  // namespace ui
