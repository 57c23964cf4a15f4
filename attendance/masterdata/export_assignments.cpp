#include "attendance/masterdata/export_assignments.h"

namespace attendance::masterdata {

namespace {

// The list's columns as the export offers them: the site and place numbers are kept out.
const ListExportSpec& assignmentExport() {
    static const ListExportSpec spec{
        .title = "LEGAJOS ASIGNADOS A LA SEDE RELOJ",
        .campos = "1,2,3,4,5,6,",
        .columns = {{"ECNOEXPORT", "@n_3", 0},
                    {"Sede", "@s20", 0},
                    {"ECNOEXPORT", "@n_3", 0},
                    {"Lugar", "@s30", 0},
                    {"Legajo", "@n_4", 0},
                    {"Nombre", "@s30", 0}},
        .number = "2",
    };
    return spec;
}

}  // namespace

void setAssignmentExportObserver(std::function<void(const listexport::ExportRequest&)> o) {
    setListExportObserver(std::move(o));
}

void exportAssignments(ui::BrowseManager& browse, ui::Window& browseWindow) {
    exportList(browse, browseWindow, assignmentExport());
}

}  // namespace attendance::masterdata
