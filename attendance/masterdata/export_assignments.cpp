#include "attendance/masterdata/export_assignments.h"

#include <iterator>
#include <mutex>

#include "attendance/masterdata/pattern.h"
#include "export/window/export001.h"
#include "platform/core/errors.h"
#include "platform/ui/dialogs.h"

namespace attendance::masterdata {

namespace {

using ui::ControlType;

constexpr const char* kTitle = "LEGAJOS ASIGNADOS A LA SEDE RELOJ";

// The list's columns as the export offers them: the site and place numbers are kept out.
struct ColumnOffer {
    const char* title;
    const char* picture;
    int total;
};
constexpr ColumnOffer kColumns[] = {
    {"ECNOEXPORT", "@n_3", 0}, {"Sede", "@s20", 0},   {"ECNOEXPORT", "@n_3", 0},
    {"Lugar", "@s30", 0},      {"Legajo", "@n_4", 0}, {"Nombre", "@s30", 0},
};

std::mutex observerMutex;
std::function<void(const listexport::ExportRequest&)>& observer() {
    static std::function<void(const listexport::ExportRequest&)> o;
    return o;
}

}  // namespace

void setAssignmentExportObserver(std::function<void(const listexport::ExportRequest&)> o) {
    std::lock_guard lock(observerMutex);
    observer() = std::move(o);
}

void buildAssignmentExport(ui::BrowseManager& browse, AssignmentExport& out) {
    out.caller.app = "Tarvo";
    out.caller.procedure = core::appErrors().procedureName() + "2";

    core::Queue& p = out.parameters;
    p.free();
    const std::string rows[listexport::kLastParameterRow] = {
        "1,2,3,4,5,6,",
        ";",
        "Spanish",
        "",
        "1",
        "",
        "1",
        std::string("HTML|") + "EXCEL|" + "WORD|" + "ASCII|" + "XML|" + "PRT|",
        "All",
        " 0",
        "0",
        "1",
        "",
        "",
        "",
        "16",
        "1",
        "2",
        "2",
        "12",
        "0",
        std::to_string(out.caller.nroPage),
        "",
        "0",
    };
    for (const std::string& row : rows) listexport::addParameter(p, row);

    core::Queue& c = out.columns;
    c.free();
    const int columns = static_cast<int>(browse.manager().window().control(browse.list()).columns().size());
    for (int i = 1; i <= columns && i <= static_cast<int>(std::size(kColumns)); ++i) {
        const ColumnOffer& offer = kColumns[i - 1];
        c.clearBuffer();
        c.set(1, core::Value{std::int64_t{i}});
        c.set(2, core::Value{std::string(offer.title)});
        // Half the column's width as the operator left it.
        c.set(3, core::Value{std::int64_t{browse.columnWidth(i) / 2}});
        c.set(4, core::Value{std::string(offer.picture)});
        c.set(5, core::Value{std::int64_t{offer.total}});
        c.add();
    }

    out.request.title = kTitle;
    out.request.columns = &out.columns;
    out.request.data = &browse.queue();
    out.request.parameters = &out.parameters;
    out.request.landscape = 0;
    out.request.caller = &out.caller;
}

void exportAssignments(ui::BrowseManager& browse, ui::Window& browseWindow) {
    const std::string selected = browse.selectedPosition();
    const bool wasFullyLoaded = browse.fullyLoaded();
    {
        // While the rows are gathered.
        ui::Window wait(ui::WindowKind::Dialog, "");
        wait.font({"MS Sans Serif", 8}).at({0, 0, 160, 50});
        wait.add(ControlType::Image, "P1$GOL_WOI_2:IMAGE", {6, 8, 20, 20}, kIconClock);
        wait.add(ControlType::String, "P1$GOL_WOI_2:STRING1", {32, 8, 124, 10}, "Preparando datos para Exportacion");
        wait.add(ControlType::String, "P1$GOL_WOI_2:STRING2", {32, 24, 124, 10}, "Aguarde un instante por Favor...");
        wait.open();
        wait.display();
        ui::WaitCursor busy;
        if (!wasFullyLoaded) {
            // Every row of the site, in the current order (a header order too).
            browse.setFullyLoaded(true);
            browse.resetFromStart();
        }
        wait.close();
    }

    AssignmentExport out;
    buildAssignmentExport(browse, out);
    {
        std::lock_guard lock(observerMutex);
        if (observer()) observer()(out.request);
    }
    listexport::Export001(out.request);

    // Paging as before; the export may have re-sorted the rows already in the queue.
    if (!wasFullyLoaded) browse.setFullyLoaded(false);
    if (selected.empty()) browse.resetFromStart();
    else browse.resetAt(selected);
    browseWindow.display();
}

}  // namespace attendance::masterdata
