// What the four master-data pairs share: the browse window of one table and their update forms.
//
// A browse procedure derives MasterBrowse, describes its sheet, list and any controls of its own
// in describe(), configures the browse (fields, orders, form) in configure(), and overrides the
// few handlers it needs. The base carries the pattern: a window procedure (attendance/common/
// window_procedure.h) whose primary table opens through its relation manager after the other
// tables the procedure names, the window of the designed size, the toolbar manager that
// receives the frame's buttons, the background picture, the update buttons, "&Cerrar", and the
// resizer with the sheet and the list stretching.
//
// An update form derives MasterForm, describes its window in describe() and overrides the few
// form hooks it needs; the base opens the tables it names, gives the window its designed size
// and the background picture, carries the resizer and the keyboard navigator, and makes the
// rows of prompt and entry and the drop-down lists that choose a field's value (each following
// the entry beside it).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attendance/common/window_procedure.h"
#include "platform/core/errors.h"
#include "platform/data/relation_manager.h"
#include "platform/data/view.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/managers/form_manager.h"
#include "platform/ui/managers/procedure.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/resizer.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace attendance::masterdata {

// The pictures of the master-data windows (the program's own PNG files).
inline constexpr const char* kIconInsert = "wizIns.png";
inline constexpr const char* kIconChange = "wizEdit.png";
inline constexpr const char* kIconDelete = "wizDel.png";
inline constexpr const char* kIconOk = "wizOk.png";
inline constexpr const char* kIconCancel = "wizCncl.png";
inline constexpr const char* kIconExport = "export.png";
inline constexpr const char* kIconClock = "clock.png";
inline constexpr const char* kIconFingerprint = "huella.png";
inline constexpr const char* kIconRun = "run.png";
// Tiled behind the controls of every browse and form of the four pairs.
inline constexpr const char* kBackground = "wizBck02.png";

// Describes a master-data window: "MS Sans Serif", resizable, its designed size its minimum.
void describeWindow(ui::Window& window, const ui::Rect& rect);

// The active employees of the payroll file (`employee` is the record `view` reads), in the
// file's own order.
void activeEmployees(data::View& view, data::Record& employee);

// The tables a procedure opens besides its primary table: before it, whatever their opening
// answers (a list over a table that did not open is empty), and closed after it.
class OtherTables {
public:
    OtherTables(std::initializer_list<data::RelationManager*> tables) : tables_(tables) {}
    // What a browse opens: the others, whatever their answers, then `primary`, which must open.
    std::vector<ui::ProcedureTable> withPrimary(data::RelationManager& primary) const;
    // Opens the others, then `primary`; the primary table's answer.
    core::Level open(data::RelationManager& primary);
    void close(data::RelationManager& primary);

private:
    std::vector<data::RelationManager*> tables_;
};

class MasterBrowse : public WindowProcedure<> {
public:
    // `rect` is the window's design (describeWindow()).
    MasterBrowse(ui::Window& window, const ui::Rect& rect, data::RelationManager& primary, std::string name,
                 OtherTables others = {});
    ~MasterBrowse() override;

    core::Level takeAccepted() override;

    ui::BrowseManager& browse() { return *browse_; }
    data::View& view() { return view_; }

protected:
    // The sheet "?CURRENTTAB", the list "?BROWSE:5" and the procedure's own controls, with
    // their anchors in resizer() (the sheet and the list stretch both ways); the update buttons
    // and "&Cerrar" are added by the base at `buttonsAt` (the top-left corner of the row of
    // buttons).
    virtual void describe() = 0;
    // Fields, sort orders, update form, header sorting: the browse exists now.
    virtual void configure() = 0;

    // For a table listed by code and by description: the sheet "?CURRENTTAB" at `sheet` with
    // the tab `codeTab` holding the code's locator entry `codeEntry` and the tab "Descripcion"
    // holding the description's, `nameEntry` (in describe()).
    void describeCodeAndNameTabs(const ui::Rect& sheet, const char* codeTab, const char* codeEntry, const char* nameEntry);
    // Their sort orders, one a tab: by `codeKey` and by `nameKey`, each found as the operator
    // types into its locator entry (in configure()).
    void sortByCodeAndName(int codeKey, const char* codeEntry, int nameKey, const char* nameEntry);

    // Where the row of update buttons starts.
    ui::Rect buttonsAt{0, 0, 0, 0};
    ui::Resizer& resizer() { return *resizer_; }

private:
    core::Level start() override;
    void release() override;
    void addButtons();

    ui::Rect rect_;
    data::View view_;
    std::unique_ptr<ui::BrowseManager> browse_;
    ui::ToolbarManager toolbar_;
    // Made in start(): the derived procedure's window exists only then.
    std::unique_ptr<ui::Resizer> resizer_;
    int close_ = 0;
};

// Where a form's rows of prompt and entry stand: the prompts' left edge and width, the entries'
// left edge, and the tab that holds them (0: the window itself).
struct FormRows {
    int promptX = 0;
    int promptWidth = 0;
    int entryX = 0;
    int tab = 0;
};

class MasterForm : public Navigated<ui::FormManager> {
public:
    // `rect` is the window's design (describeWindow()).
    MasterForm(ui::Window& window, const ui::Rect& rect, data::RelationManager& primary, std::string name,
               OtherTables others = {});
    ~MasterForm() override;

    core::Level init() override;
    // Also lets the drop-down lists go: they reach into the window, which is the derived form's
    // and is gone before this base is.
    core::Level kill() override;
    // A value typed into the entry beside a drop-down list: the list shows that value's row,
    // or nothing.
    core::Level takeEvent() override;

protected:
    core::Level openFiles() override;
    void closeFiles() override;
    // The resizer follows the window once it has opened.
    void opened() override;

    // "&OK" and "&Cancel" at the bottom-right corner of the window's design, anchored to that
    // corner; they are the form's okControl and cancelControl.
    void addFormButtons();

    // On row `y` of `rows`: the prompt "<id>:PROMPT" saying `prompt` and the entry `id`,
    // `width` wide, showing `use` through `picture`; the history key restores `field` into it.
    // The entry's number.
    int entry(const FormRows& rows, int y, const char* prompt, const char* id, int width, const char* picture,
              ui::Use use, int field);
    // The same row showing `use` only, in a text the operator cannot type into.
    int shown(const FormRows& rows, int y, const char* prompt, const char* id, int width, const char* picture,
              ui::Use use);

    // A drop-down list of `view`'s rows showing `shown`: choosing a row copies its `carried`
    // into `target`, and the list shows the row of the target's value, also when the value is
    // typed into `entry` (the entry beside the list, 0 for none). Added to the form.
    ui::ViewCombo& chooser(const char* control, data::View& view, ui::Use shown, ui::Use carried, ui::Use target,
                           int entry = 0);

    ui::Resizer& resizer() { return *resizer_; }

private:
    int row(ui::ControlType type, const FormRows& rows, int y, const char* prompt, const char* id, int width,
            const char* picture, ui::Use use);

    data::RelationManager& primary_;
    OtherTables others_;
    // Made in init(): the derived procedure's window exists only then.
    std::unique_ptr<ui::Resizer> resizer_;
    ui::Rect rect_;
    std::vector<std::unique_ptr<ui::ViewCombo>> choosers_;
    // The entry beside each list that follows one.
    std::vector<std::pair<int, ui::ViewCombo*>> followers_;
};

}  // namespace attendance::masterdata
