// The export of the staff-to-place assignment list: the browse's whole list of the current
// site, in its current order, handed to the export library's window.
#pragma once

#include <functional>

#include "attendance/masterdata/list_export.h"

namespace attendance::masterdata {

// The export routine of the browse's button (see exportList).
void exportAssignments(ui::BrowseManager& browse, ui::Window& browseWindow);

// For tests: sees each request just before it is handed to the export window. Empty: none.
void setAssignmentExportObserver(std::function<void(const listexport::ExportRequest&)> observer);

}  // namespace attendance::masterdata
