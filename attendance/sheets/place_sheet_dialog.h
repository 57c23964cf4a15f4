// The form the daily-sheet dialogs share: the date of the sheet with its calendar button, when
// the clock of the place's site was last read, the place by its code or chosen by description
// (the places of the workstation's site, or of every site for the supervisor site), and the
// place's mail address. The place last chosen stays in GLO:LugarComando for every thread.
//
// A dialog derives from it, adds its own controls (among them "?OK" and "?CANCEL") in
// describeOwn(), sets itself up once the window shows in opened(), and prints or sends the
// sheets in deliver(), which the OK button calls:
//
//     class ArmarPartes : public PlaceSheetDialog {
//     public:
//         ArmarPartes() : PlaceSheetDialog("RelojArmarPartes", "  Imprimir Parte Diario",
//                                          {0, 0, 232, 112}, ui::ResizeStrategy::Fixed) {}
//     private:
//         void describeOwn(ui::Window& w) override { w.add(ControlType::Button, "?OK", ...); ... }
//         void deliver() override { ... RelojArmarPartesPRT(fecha_, sector_, sede_, copies) ... }
//     };
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/resizer.h"

namespace attendance {

// The sheet's default date: the Friday before on a Monday, otherwise the day before.
core::Date defaultSheetDate(core::Date today);

class PlaceSheetDialog : public WindowProcedure<> {
public:
    // A place chosen by any means becomes the process's place and is shown.
    core::Level takeEvent() override;
    // OK delivers the sheets (a dialog called to select completes nothing); the calendar
    // button picks the date; every other control goes to the window manager.
    core::Level takeAccepted() override;

protected:
    PlaceSheetDialog(const char* procedure, const char* caption, const ui::Rect& at, ui::ResizeStrategy strategy);

    // With the place table open: describes the form and opens the window with the default date.
    core::Level start() override;
    // The dialog's own controls, after the shared ones; the place combo exists by now.
    virtual void describeOwn(ui::Window& w) = 0;
    // The window is open.
    virtual void opened() {}
    // OK was pressed, the screen read: the sheets of the chosen date and place go out.
    virtual void deliver() = 0;
    // Reads the chosen place and shows it; see readPlace() and showPlace().
    virtual void refreshPlace();
    // Takes GLO:LugarComando as the place (when set) and reads its site and address; a code
    // without a row leaves nothing of the place looked at before.
    void readPlace();
    // Shows the place's code, address and description, and when its clock was last read.
    void showPlace();

    ui::Window window_;
    DictionaryTable& lugar_;
    data::View places_;
    std::unique_ptr<ui::ViewCombo> combo_;
    ui::Resizer resizer_;

    core::Date fecha_ = 0;          // LOC:FECHA
    std::int16_t sector_ = 0;       // LOC:SECTOR
    std::int16_t sede_ = 0;         // LOC:SEDE
    core::FixedString<30> email_;   // LOC:EMAIL
    core::FixedString<20> ufecha_;  // LOC:UFECHA

private:
    void describe();

    ui::Rect at_;
};

}  // namespace attendance
