// The update-form manager: the window through which a browse inserts, changes or deletes one
// record of its primary table.
//
// The browse sets the thread's request (ui::request) and calls the form's procedure on its own
// thread; the form works on the primary table's record buffer, which the browse has loaded
// for a change or delete, and leaves its answer in the thread's response (ui::response):
//
//   - opening saves the primary buffer, closing restores it;
//   - an insert primes a new record (FileManager::primeRecord, then primeFields());
//   - a delete asks "Are you sure you want to delete the highlighted record?" ("Confirm
//     Delete") and deletes through the relation manager under its delete rules, without
//     opening the window;
//   - OK runs the accept-all pass (every field's check in control order; a failing check
//     selects its control and nothing is saved), then adds or rewrites the record; a write
//     that fails keeps the window open with the operator's values, to be offered again; a
//     change refused because another window or workstation changed the row since the form
//     read it ("Record Changed") shows the row as it is stored now, to make the change again;
//   - Cancel, Escape, or closing the window (also when the program closes), with changes asks
//     "Do you want to save the changes to this record?" ("Save Record"; Yes saves as OK does,
//     No closes, Cancel goes back and keeps the program open);
//   - the history key (Ctrl+', 734) and the frame's History button restore the focused
//     field from the thread's copy of the last record this form saved.
//
// A procedure derives its form, describes its window in describe() and overrides the few
// hooks it needs:
//
//     class SiteForm : public ui::FormManager {
//     public:
//         SiteForm() : FormManager(window_, dictionary().sedeReloj.relate(), "upPersonalSedes") {}
//     protected:
//         void describe() override { ... add controls; okControl = ...; addHistoryField(...); }
//         void opened() override { ... resizer, alert keys, keyboard navigator ... }
//     private:
//         ui::Window window_{ui::WindowKind::MdiChild, "Sede del Reloj"};
//     };
//     void upPersonalSedes() { SiteForm().run(); }
#pragma once

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/data/relation_manager.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace ui {

// The history key: Ctrl+'.
constexpr int kHistoryKey = 734;

// What the last form of the calling thread saved: the record and its table position, so that
// the browse that called it can show the saved row.
struct FormSave {
    std::vector<char> record;
    std::string position;
};
FormSave& lastFormSave();

class FormManager : public WindowManager, public ToolbarTarget {
public:
    // `name` is the procedure's name, recorded with the error manager while the form runs; it
    // also names the thread's history copy.
    FormManager(Window& window, data::RelationManager& primary, std::string name);
    ~FormManager() override;

    core::Level init() override;
    core::Level kill() override;
    core::Level takeEvent() override;
    core::Level takeAccepted() override;
    core::Level takeCloseEvent() override;
    bool takeToolbar(ToolbarButton button) override;

    // A field that the history key restores: `control` shows field `field` of the primary
    // record.
    void addHistoryField(const ControlKey& control, int field);

    // The accept-all pass: reads the screen into the variables, then offers every field to
    // validateControl() in control order. False (and the failing control selected) at the
    // first failure.
    bool acceptAll();
    // Adds (insert) or rewrites (change) the primary record; Benign when written.
    core::Level save();
    // Whether the primary record differs from the record as the form loaded it.
    bool changed();

    data::RelationManager& primary() { return primary_; }
    const std::string& name() const { return name_; }

protected:
    // Hooks, in the order init() calls them.
    // Opens the form's tables; the base opens the primary table through its relation manager.
    virtual core::Level openFiles();
    // Closes them in reverse order (kill() calls it); the base closes the primary table.
    virtual void closeFiles();
    // The form's own defaults of a new record, after the platform's priming.
    virtual void primeFields() {}
    // Adds the window's controls; sets okControl and cancelControl.
    virtual void describe() = 0;
    // After the window has opened: resizer, lists and combos, alert keys, keyboard navigator.
    virtual void opened() {}
    // The check of one control's field (a table's field check); Benign when it passes. Runs
    // when the control is accepted and in the accept-all pass.
    virtual core::Level validateControl(int /*control*/) { return core::Level::Benign; }

    ToolbarManager& toolbar() { return toolbar_; }

private:
    // Asks whether to save changes before closing; true when the window may close.
    bool mayClose();
    void closeWith(int response);
    void restoreHistory(int control);
    std::vector<char>& history();

    data::RelationManager& primary_;
    std::string name_;
    ToolbarManager toolbar_;
    std::vector<std::pair<int, int>> historyFields_;  // control, field
    std::vector<char> savedBuffer_;
    std::vector<char> loaded_;
    bool named_ = false;
    bool filesOpen_ = false;
    bool closing_ = false;
};

}  // namespace ui
