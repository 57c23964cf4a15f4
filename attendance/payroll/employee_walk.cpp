/*
 * Prepares a progress window for a process that walks the payroll employee file in employee-number
 * order. It adds cancel and progress controls, opens the window and runs the process manager's own
 * init. Unless init fails, it then turns on the employee table's quick scan.
 */
#include "attendance/payroll/employee_walk.h"

#include "attendance/dictionary/dictionary.h"
#include "platform/data/view.h"
#include "platform/ui/managers/process_manager.h"
#include "platform/ui/window.h"

namespace attendance::payroll {

core::Level startEmployeeWalk(ui::ProcessManager& process, ui::Window& window, data::View& view) {
    ui::addProgressControls(window, "Cancelar", "Cancel Process");
    window.control(ui::kProgressCancel).icon("WACANCEL.ICO");
    view.setOrder(EPD::KEY1_SUE);
    process.setTimer(10);
    window.open();
    window.setCaption("Processing Records");
    window.control(ui::kProgressUserString).text("");
    // Calls the base ProcessManager::init by qualified name. On a Fatal result the function
    // returns before sending QUICKSCAN, so a failed start leaves the table's mode untouched.
    const core::Level level = process.ui::ProcessManager::init();
    if (level == core::Level::Fatal) return level;
    dictionary().emplea.table().send("QUICKSCAN=on");
    return level;
}

}  // namespace attendance::payroll
