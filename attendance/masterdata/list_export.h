// The export of a staff list: the browse's whole list, in its current order and filter, handed
// to the export library's window with the request that the library reads. The assignment list
// and the payroll employee list build it alike; each gives its title, the columns it offers
// and the number that names its queues, its wait window and its caller group.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/window/request.h"
#include "platform/core/queue.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/window.h"

namespace attendance::masterdata {

// One list column as the export offers it: its title (or "ECNOEXPORT" to keep it out), the
// picture of its values and its total flag.
struct OfferedColumn {
    std::string title;
    std::string picture;
    int total = 0;
};

struct ListExportSpec {
    std::string title;
    // Parameter row 1: the column numbers offered, each followed by a comma.
    std::string campos;
    // One per list column, in column order.
    std::vector<OfferedColumn> columns;
    // "2", "4": the queues QHL<n> and Q<n>:FIELDPAR, the wait window P1$GOL_WOI_<n> and the
    // caller group's procedure, the registered name followed by it.
    std::string number;
};

// The request's parts as a list builds them; the queues are the caller's.
struct ListExport {
    explicit ListExport(const std::string& number);
    core::Queue parameters;  // Qparametros
    core::Queue columns;     // QHL<n>
    listexport::CallerGroup caller;
    listexport::ExportRequest request;
};

// Fills `out` from the browse, whose queue is fully loaded by then: the 24 parameter rows, one
// column descriptor per list column (half the column's current width) and the caller group.
void buildListExport(ui::BrowseManager& browse, const ListExportSpec& spec, ListExport& out);

// The export routine of a list's button: loads the whole list behind a small window, builds
// the request, calls the export window on this thread, and reads the list again at the
// selected row (the export window may have re-sorted the queue).
void exportList(ui::BrowseManager& browse, ui::Window& browseWindow, const ListExportSpec& spec);

// For tests: sees each request just before it is handed to the export window. Empty: none.
void setListExportObserver(std::function<void(const listexport::ExportRequest&)> observer);

}  // namespace attendance::masterdata
