// The export of the staff-to-place assignment list: the browse's whole list of the current
// site, in its current order, handed to the export library's window with the request that
// the library reads.
#pragma once

#include <functional>
#include <string>

#include "export/window/request.h"
#include "platform/core/queue.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/window.h"

namespace attendance::masterdata {

// The request's parts as the assignment list builds them; the queues are the caller's.
struct AssignmentExport {
    core::Queue parameters = listexport::makeParameterQueue("Q2:FIELDPAR");  // Qparametros
    core::Queue columns{{{"QHL2:ID", core::FieldType::Short, 0},
                         {"QHL2:NOMBRE", core::FieldType::String, 100},
                         {"QHL2:LONGITUD", core::FieldType::Short, 0},
                         {"QHL2:PICT", core::FieldType::String, 50},
                         {"QHL2:TOT", core::FieldType::Byte, 0}}};  // QHL2
    listexport::CallerGroup caller;                                 // QIV
    listexport::ExportRequest request;
};

// Fills `out` from the browse, whose queue is fully loaded by then: the 24 parameter rows,
// one column descriptor per list column (half the column's current width) and the caller
// group.
void buildAssignmentExport(ui::BrowseManager& browse, AssignmentExport& out);

// The export routine of the browse's button: loads the whole list behind a small window,
// builds the request, calls the export window on this thread, and reads the list again at the
// selected row (the export window may have re-sorted the queue).
void exportAssignments(ui::BrowseManager& browse, ui::Window& browseWindow);

// For tests: sees each request just before it is handed to the export window. Empty: none.
void setAssignmentExportObserver(std::function<void(const listexport::ExportRequest&)> observer);

}  // namespace attendance::masterdata
