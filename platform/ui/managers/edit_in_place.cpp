/*
 * Edits a browse's rows in place, one list cell at a time, under a single entry control. The
 * browse calls edit through the updater set in the constructor. edit picks the row, adding a
 * pending row for an insert, then loops on runCell, which opens the entry over the current cell
 * and waits for a key or event saying how the cell was left. From that answer edit moves to
 * another editable column, saves the row through the file or relation manager, moves to the
 * neighbouring row, or gives up, and at the end it hides the entry. The settings in columns_ make
 * cells editable, required, upper-cased or read-only.
 */
#include "platform/ui/managers/edit_in_place.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/relation_manager.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// The alert slots of the cell entry.
constexpr int kEditorKeys[] = {key::Tab, key::ShiftTab, key::Enter, key::Esc, key::Up, key::Down};

// Zero numbers and texts that clip to empty count as blank.
bool blank(const core::Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n == 0;
    if (const auto* d = std::get_if<double>(&v)) return *d == 0;
    return core::clip(std::get<std::string>(v)).empty();
}

}  // namespace

EditInPlaceList::EditInPlaceList(BrowseManager& browse, data::FileManager& file, data::RelationManager* relations)
    : browse_(browse), window_(browse.manager().window()), file_(file), relations_(relations) {
    browse_.setUpdater([this](int request) { return edit(request); });
}

CellSettings& EditInPlaceList::column(int column) { return columns_[column]; }

bool EditInPlaceList::editable(int column) const {
    // A column needs a field behind it; a column without settings is editable.
    if (!browse_.fieldOfColumn(column)) return false;
    auto it = columns_.find(column);
    return it == columns_.end() || it->second.editable;
}

int EditInPlaceList::nextEditable(int from, int direction) const {
    const int count = static_cast<int>(window_.control(browse_.list()).columns().size());
    // Columns are 1-based: from 3 going back, 2 then 1 are tried; 0 means none.
    for (int c = from + direction; c >= 1 && c <= count; c += direction)
        if (editable(c)) return c;
    return 0;
}

int EditInPlaceList::firstEditable() const { return nextEditable(0, +1); }

core::Value EditInPlaceList::value(int column) const {
    return browse_.cell(line_, browse_.fieldOfColumn(column));
}

void EditInPlaceList::setValue(int column, const core::Value& value) {
    browse_.setCell(line_, browse_.fieldOfColumn(column), value);
    // The entry is redrawn when it is showing that very cell.
    if (editing_ && column == column_ && editor_) window_.control(editor_).display();
}

void EditInPlaceList::openCell() {
    const int list = browse_.list();
    if (!editor_) {
        // Made now, after the keyboard navigator installed its keys: these keys are its own.
        ControlRef ed = window_.add(ControlType::Entry, "?EditInPlace", window_.control(list).rect());
        int slot = 1;
        // Alert slots are numbered from 1 in kEditorKeys order; each key comes back as an AlertKey
        // event handled in runCell.
        for (int k : kEditorKeys) ed.alert(slot++, k);
        editor_ = ed.number();
    }
    const std::vector<ListColumn> cols = window_.control(list).columns();
    const CellSettings settings = columns_.count(column_) ? columns_.at(column_) : CellSettings{};
    const int field = browse_.fieldOfColumn(column_);
    const std::string picture =
        settings.picture.empty() ? cols.at(static_cast<std::size_t>(column_ - 1)).picture : settings.picture;
    const bool upper = settings.upper;
    // line and field are captured by value, so the use variable keeps the cell it was opened on
    // even if line_ changes.
    const int line = line_;
    ControlRef ed = window_.control(editor_);
    ed.picture(picture)
        .readOnly(settings.readOnlyWhen && settings.readOnlyWhen())
        .overCell(list, line_, column_)
        .unhide();
    Use cell([this, line, field] { return browse_.cell(line, field); },
             [this, line, field, upper](const core::Value& v) {
                 core::Value stored = v;
                 if (upper)
                     if (const auto* t = std::get_if<std::string>(&v)) stored = core::Value{core::upper(*t)};
                 browse_.setCell(line, field, stored, false);
             });
    if (settings.within) cell.within(settings.within->first, settings.within->second);
    ed.use(std::move(cell));
    window_.select(editor_);
    // Reset so the accepted_ callback runs once per opening of the cell.
    cellAccepted_ = false;
    if (selected_) selected_(column_);
}

void EditInPlaceList::closeCell(bool backToList) {
    if (!editor_) return;
    ControlRef ed = window_.control(editor_);
    // The entry is detached from the cell's value and hidden; the focus goes back to the list
    // unless the operator went elsewhere.
    ed.use(Use()).overCell(0, 0, 0).hide();
    if (backToList) window_.select(browse_.list());
}

bool EditInPlaceList::acceptCell() {
    ControlRef ed = window_.control(editor_);
    if (!ed.readBack()) {
        // The text does not read through the picture (or lies outside the cell's range): told
        // why, and the cell is typed again.
        tellRefused(ed);
        window_.select(editor_);
        return false;
    }
    window_.control(browse_.list()).display();
    ed.display();
    // Only the first acceptance after opening calls accepted_; later ones only redraw.
    if (!cellAccepted_) {
        cellAccepted_ = true;
        if (accepted_) accepted_(column_);
        window_.control(browse_.list()).display();
    }
    return true;
}

bool EditInPlaceList::requiredMissing(int* column) const {
    for (const auto& [c, s] : columns_)
        if (s.required && s.editable && blank(value(c))) {
            *column = c;
            return true;
        }
    return false;
}

bool EditInPlaceList::saveRow() {
    int missing = 0;
    if (requiredMissing(&missing)) {
        // The next runCell opens at the missing column.
        column_ = missing;
        return false;
    }
    // check_ can refuse the save.
    if (check_ && !check_()) return false;
    core::Level level;
    // A pending row is inserted; an existing one is updated through the relation manager when
    // there is one.
    if (inserting_) level = file_.insert();
    else level = relations_ ? relations_->update() : file_.update();
    if (level != core::Level::Benign) {
        // Another window or workstation changed the row since it was read: the row is shown
        // as it is stored now and stays in edit, to make the change again on it.
        if (!inserting_ && core::errorCode() == core::errc::kRecordChanged) showStoredRow();
        return false;
    }
    // Once inserted, the row is an existing one, so a later save updates it.
    inserting_ = false;
    return true;
}

void EditInPlaceList::showStoredRow() {
    const std::string position = file_.table().position();
    if (position.empty()) return;
    browse_.resetAt(position);
    // line_ moves only when the stored row is selected after the reset and reads again.
    if (browse_.selectedPosition() != position || !browse_.regetSelected()) return;
    line_ = browse_.selected();
}

EditInPlaceList::Leave EditInPlaceList::runCell() {
    openCell();
    const int list = browse_.list();
    Event e;
    while (window_.accept(e)) {
        if (e.control == editor_) {
            // The refused text is explained and the entry keeps the focus, so the cell is typed
            // again.
            if (e.kind == EventKind::Rejected) {
                tellRefused(window_.control(editor_));
                window_.select(editor_);
            } else if (e.kind == EventKind::Accepted) {
                acceptCell();  // the focus went elsewhere; what follows says where
            } else if (e.kind == EventKind::AlertKey) {
                switch (e.key) {
                    case key::Esc: return Leave::Abandon;
                    // Each navigation key leaves the cell only when its text is accepted;
                    // otherwise editing stays on it.
                    case key::Tab: if (acceptCell()) return Leave::Next; break;
                    case key::ShiftTab: if (acceptCell()) return Leave::Previous; break;
                    case key::Enter: if (acceptCell()) return Leave::Save; break;
                    case key::Up: if (acceptCell()) return Leave::Up; break;
                    case key::Down: if (acceptCell()) return Leave::Down; break;
                    default: break;
                }
            }
            continue;
        }
        if (e.kind == EventKind::CloseWindow || e.kind == EventKind::CloseDown) {
            // The window's own loop closes it once the row is given up.
            window_.cycle();
            window_.post(e);
            return Leave::Abandon;
        }
        if (e.isFieldEvent() && e.control != list &&
            (e.kind == EventKind::Selected || e.kind == EventKind::Accepted)) {
            // The operator went to another control: the row is saved and the event is theirs.
            window_.cycle();
            window_.post(e);
            return Leave::Elsewhere;
        }
    }
    return Leave::Abandon;
}

int EditInPlaceList::edit(int request) {
    if (request == request::Delete) {
        // A delete goes straight to the relation or file manager, without opening any cell.
        const core::Level level = relations_ ? relations_->deleteRecord() : file_.deleteRecord();
        return level == core::Level::Benign ? response::Completed : response::Cancelled;
    }
    if (request != request::Insert && request != request::Change) return response::Cancelled;
    column_ = firstEditable();
    // With no editable column nothing changes and the request is cancelled.
    if (!column_) return response::Cancelled;
    if (request == request::Insert) {
        file_.primeRecord();
        if (prime_) prime_();
        line_ = browse_.records() ? browse_.selected() + 1 : 1;
        browse_.addPendingRow(line_);
        line_ = browse_.selected();
        inserting_ = true;
    } else {
        line_ = browse_.selected();
        inserting_ = false;
    }
    editing_ = true;
    bool saved = false;
    bool elsewhere = false;
    for (bool done = false; !done;) {
        const Leave how = runCell();
        // Remembered so closeCell leaves the focus where the operator went.
        elsewhere = how == Leave::Elsewhere;
        switch (how) {
            case Leave::Next:
            case Leave::Previous: {
                const int next = nextEditable(column_, how == Leave::Next ? +1 : -1);
                // Tab past the last editable column saves the row; Shift+Tab before the first
                // reopens the same cell.
                if (next) {
                    column_ = next;
                } else if (how == Leave::Next) {
                    // Past the row's last cell: the row is complete.
                    if (saveRow()) {
                        saved = true;
                        done = true;
                    }
                }
                break;
            }
            case Leave::Save:
                if (saveRow()) {
                    saved = true;
                    done = true;
                }
                break;
            case Leave::Elsewhere:
                // Leaving for another control ends editing either way; `saved` also stays true
                // from an earlier save.
                saved = saveRow() || saved;
                done = true;
                break;
            case Leave::Abandon:
                done = true;
                break;
            case Leave::Up:
            case Leave::Down: {
                // A failed save keeps editing this row, at the missing required column if that was
                // the cause.
                if (!saveRow()) break;
                saved = true;
                // The same cell of the neighbouring row, as the list now shows it.
                const std::string written = file_.table().position();
                // The browse is read again at the row just written, then the selection moves one
                // row, scrolling at the list's edge.
                browse_.resetAt(written);
                const int sel = browse_.selected();
                if (how == Leave::Up) {
                    if (sel > 1) browse_.select(sel - 1);
                    else browse_.scroll(EventKind::ScrollUp);
                } else {
                    if (sel < static_cast<int>(browse_.records())) browse_.select(sel + 1);
                    else browse_.scroll(EventKind::ScrollDown);
                }
                // When the selection did not leave the written row, or the new row cannot be read
                // again, editing ends; otherwise the neighbour row is edited in the same column.
                if (browse_.selectedPosition() == written || !browse_.regetSelected()) {
                    done = true;
                    break;
                }
                line_ = browse_.selected();
                inserting_ = false;
                break;
            }
        }
    }
    closeCell(!elsewhere);
    editing_ = false;
    // Completed when any save succeeded during this edit, even if the last cell was abandoned.
    return saved ? response::Completed : response::Cancelled;
}

}  // namespace ui
