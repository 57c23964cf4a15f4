// What the two payroll processes share: each walks the payroll's employee file in number
// order behind the runtime's progress window.
#pragma once

#include "platform/core/errors.h"

namespace data {
class View;
}
namespace ui {
class ProcessManager;
class Window;
}  // namespace ui

namespace attendance::payroll {

// With the process's files open: the progress window's controls ("Cancelar" with its icon),
// the walk by EPD:KEY1_SUE at a record per tick, the window opened with the caption
// "Processing Records" and an empty user line, then the process manager's own start and the
// quick scan of the payroll file. Returns the start's level.
core::Level startEmployeeWalk(ui::ProcessManager& process, ui::Window& window, data::View& view);

}  // namespace attendance::payroll
