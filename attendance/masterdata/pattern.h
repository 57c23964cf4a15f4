// What the four master-data pairs share: the browse window of one table and the look of their
// update forms.
//
// A browse procedure derives MasterBrowse, describes its sheet, list and any controls of its own
// in describe(), configures the browse (fields, orders, form) in configure(), and overrides the
// few handlers it needs. The base carries the pattern: the procedure's name recorded while it
// runs, the request taken, the toolbar manager that receives the frame's buttons, the primary
// table opened through its relation manager, the update buttons, "&Cerrar", the resizer, the
// alert keys and the keyboard navigator, and the release in reverse order on closing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "attendance/common/keyboard_navigator.h"
#include "platform/core/errors.h"
#include "platform/data/opened.h"
#include "platform/data/relation_manager.h"
#include "platform/data/view.h"
#include "platform/ui/managers/browse_manager.h"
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

// Describes a master-data window: "MS Sans Serif", resizable, its designed size its minimum.
void describeWindow(ui::Window& window, const ui::Rect& rect);

// "&OK" and "&Cancel" of a form at the bottom-right corner of `rect` (the window's design);
// sets the manager's okControl and cancelControl and anchors both to that corner.
void addFormButtons(ui::WindowManager& form, ui::Resizer& resizer, const ui::Rect& rect);

class MasterBrowse : public ui::WindowManager {
public:
    MasterBrowse(ui::Window& window, data::RelationManager& primary, std::string name);
    ~MasterBrowse() override;

    core::Level init() override;
    core::Level kill() override;
    core::Level takeEvent() override;
    core::Level takeAccepted() override;

    ui::BrowseManager& browse() { return *browse_; }
    data::View& view() { return view_; }

protected:
    // Opens the browse's tables; the base opens the primary table through its relation
    // manager. closeFiles() closes them in reverse order.
    virtual core::Level openFiles();
    virtual void closeFiles();
    // The sheet "?CURRENTTAB", the list "?BROWSE:5" and the procedure's own controls, with
    // their anchors in resizer(); the update buttons and "&Cerrar" are added by the base at
    // `buttonsAt` (the top-left corner of the row of buttons).
    virtual void describe() = 0;
    // Fields, sort orders, update form, header sorting: the browse exists now.
    virtual void configure() = 0;
    // After the window opened and the first page was read.
    virtual void opened() {}

    // Where the row of update buttons starts.
    ui::Rect buttonsAt{0, 0, 0, 0};
    ui::Resizer& resizer() { return *resizer_; }
    attendance::KeyboardNavigator& navigator() { return *navigator_; }

private:
    void addButtons();

    data::RelationManager& primary_;
    std::string name_;
    data::View view_;
    std::unique_ptr<ui::BrowseManager> browse_;
    ui::ToolbarManager toolbar_;
    // Made in init(): the derived procedure's window exists only then.
    std::unique_ptr<ui::Resizer> resizer_;
    std::unique_ptr<attendance::KeyboardNavigator> navigator_;
    int close_ = 0;
    data::OpenedTables opened_;
    std::optional<core::ProcedureName> procedureName_;
};

}  // namespace attendance::masterdata
