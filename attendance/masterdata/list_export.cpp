/*
 * Turns a browse's list into an export request and hands it to the export window. exportList shows
 * a wait window while the browse loads every row, then buildListExport writes one parameter row
 * and one column row per offered list column. After Export001 returns, the earlier paging and
 * selection come back. A test observer, guarded by a mutex, sees each request first.
 */
#include "attendance/masterdata/list_export.h"

#include <mutex>

#include "attendance/masterdata/pattern.h"
#include "export/window/export001.h"
#include "platform/core/errors.h"
#include "platform/ui/dialogs.h"

namespace attendance::masterdata {

namespace {

using ui::ControlType;

// The same lock covers setting the observer and calling it, so an observer cannot be replaced
// while it runs.
std::mutex observerMutex;
std::function<void(const listexport::ExportRequest&)>& observer() {
    static std::function<void(const listexport::ExportRequest&)> o;
    return o;
}

}  // namespace

// The queue names carry the spec's number: "2" gives "Q2:FIELDPAR" and "QHL2:ID".
ListExport::ListExport(const std::string& number)
    : parameters(listexport::makeParameterQueue(("Q" + number + ":FIELDPAR").c_str())),
      columns({{"QHL" + number + ":ID", core::FieldType::Short, 0},
               {"QHL" + number + ":NOMBRE", core::FieldType::String, 100},
               {"QHL" + number + ":LONGITUD", core::FieldType::Short, 0},
               {"QHL" + number + ":PICT", core::FieldType::String, 50},
               {"QHL" + number + ":TOT", core::FieldType::Byte, 0}}) {}

void setListExportObserver(std::function<void(const listexport::ExportRequest&)> o) {
    std::lock_guard lock(observerMutex);
    observer() = std::move(o);
}

void buildListExport(ui::BrowseManager& browse, const ListExportSpec& spec, ListExport& out) {
    out.caller.app = "Tarvo";
    // The export is told its caller is the running procedure with the spec's number appended.
    out.caller.procedure = core::appErrors().procedureName() + spec.number;

    const listexport::RequestParameters rows{
        .campos = spec.campos, .separator = ";", .lenguaje = "Spanish", .pathOutput = "", .preview = 1, .fileName = "",
        .ignored7 = 1, .salidaFiles = "HTML|EXCEL|WORD|ASCII|XML|PRT|",
        .salidaDirecta = "All",                   // no direct output: the window opens
        .conOrden = listexport::RowNumber(0, 2),  // in two places, as the lists have always sent it
        .excelInicio = 0, .createExcel = 1, .pathImagen = "", .header1 = "", .header2 = "", .autoformato = 16,
        .tTextColor = 1, .tTextBack = 2, .tTextFont = "2", .tTextFontSize = 12, .ignored21 = 0,
        .nroPagina = out.caller.nroPage, .encodingXml = "", .oo = 0};
    listexport::writeParameters(rows, out.parameters);

    core::Queue& c = out.columns;
    c.free();
    const int columns = static_cast<int>(browse.manager().window().control(browse.list()).columns().size());
    // The loop stops at whichever runs out first, the list's columns or the offered ones. For
    // example, a list of 8 columns with 6 offers gives 6 rows, numbered 1 to 6.
    for (int i = 1; i <= columns && i <= static_cast<int>(spec.columns.size()); ++i) {
        const OfferedColumn& offer = spec.columns[static_cast<std::size_t>(i - 1)];
        c.clearBuffer();
        c.set(1, core::Value{std::int64_t{i}});
        c.set(2, core::Value{offer.title});
        // Half the column's width as the operator left it.
        c.set(3, core::Value{std::int64_t{browse.columnWidth(i) / 2}});
        c.set(4, core::Value{offer.picture});
        c.set(5, core::Value{std::int64_t{offer.total}});
        c.add();
    }

    out.request.title = spec.title;
    // The request points into out and into the browse's queue, so both must live until Export001
    // returns.
    out.request.columns = &out.columns;
    out.request.data = &browse.queue();
    out.request.parameters = &out.parameters;
    out.request.landscape = 0;
    out.request.caller = &out.caller;
}

void exportList(ui::BrowseManager& browse, ui::Window& browseWindow, const ListExportSpec& spec) {
    // The selection is saved before the reload so it can be restored after the export.
    const std::string selected = browse.selectedPosition();
    const bool wasFullyLoaded = browse.fullyLoaded();
    {
        // While the rows are gathered.
        const std::string wait = "P1$GOL_WOI_" + spec.number;
        ui::Window window(ui::WindowKind::Dialog, "");
        window.font({"MS Sans Serif", 8}).at({0, 0, 160, 50});
        window.add(ControlType::Image, wait + ":IMAGE", {6, 8, 20, 20}, kIconClock);
        window.add(ControlType::String, wait + ":STRING1", {32, 8, 124, 10}, "Preparando datos para Exportacion");
        window.add(ControlType::String, wait + ":STRING2", {32, 24, 124, 10}, "Aguarde un instante por Favor...");
        window.open();
        window.display();
        ui::WaitCursor busy;
        // A browse already fully loaded is left as it is, and its rows are exported as they stand.
        if (!wasFullyLoaded) {
            // Every row that passes the filter, in the current order (a header order too),
            // wherever a locator had moved the page.
            browse.setFullyLoaded(true);
            browse.resetFromStart();
        }
        window.close();
    }

    ListExport out(spec.number);
    buildListExport(browse, spec, out);
    {
        std::lock_guard lock(observerMutex);
        // The observer runs under the lock, so it must not call setListExportObserver.
        if (observer()) observer()(out.request);
    }
    listexport::Export001(out.request);

    // Paging as before; the export may have re-sorted the rows already in the queue.
    if (!wasFullyLoaded) browse.setFullyLoaded(false);
    // With no earlier selection the list restarts from the top; otherwise it repositions on the
    // saved row.
    if (selected.empty()) browse.resetFromStart();
    else browse.resetAt(selected);
    browseWindow.display();
}

}  // namespace attendance::masterdata
