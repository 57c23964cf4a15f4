// Staff-to-place assignments: the browse of one site's assignments at a time, which hands its
// whole list to the export library, and the form of one assignment, whose site, place and
// employee are chosen from drop-down lists.
#include <memory>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/export_assignments.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/masterdata/pattern.h"
#include "platform/core/text.h"

namespace attendance {

namespace {

using masterdata::MasterBrowse;
using masterdata::MasterForm;


// The employee number of the payroll file: four characters with leading zeros.
data::Link employeeLink(int field) { return data::Link{field, EPD::RCOD1_SUE, data::digitsLink(4)}; }

class AssignmentsBrowse : public MasterBrowse {
public:
    AssignmentsBrowse()
        : MasterBrowse(window_, {0, 0, 364, 220}, dictionary().sedeRelojEmp.relate(), "PersonalUbicacionPersonal") {}

protected:
    void describe() override {
        ui::Window& w = window_;
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 356, 170}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:1", {}, "Sede Reloj", sheet).number();
        w.add(ControlType::Entry, "?NSEDE", {10, 20, 20, 10}, {}, tab).picture("@n_2").use(ui::use(nsede_));
        // As wide as its six columns side by side and its scroll bar: none is cut or squeezed.
        w.add(ControlType::List, "?BROWSE:5", {10, 34, 344, 132})
            .columns({{.header = "", .width = 17, .picture = "@n_3", .align = Align::Right},
                      {.header = "", .width = 78, .picture = "@s20"},
                      {.header = "", .width = 17, .picture = "@n_3", .align = Align::Right},
                      {.header = "", .width = 122, .picture = "@s30"},
                      // Blank when zero: an assignment whose employee is missing lists an empty "Leg".
                      {.header = "Leg", .width = 19, .picture = "@n_4b", .align = Align::Right, .headerAlign = Align::Left},
                      {.header = "Nombre", .width = 78, .picture = "@s30"}})
            .groups({{.header = "Sede", .first = 1, .last = 2}, {.header = "Lugar", .first = 3, .last = 4}});
        exportButton_ = w.add(ControlType::Button, "?QIVEXPORTAR", {4, 178, 80, 14}, "E&xportar / Imprimir")
                            .icon(masterdata::kIconExport)
                            .number();
        resizer().setAnchor(exportButton_, Anchor::Near, Anchor::Far);
        buttonsAt = {110, 198, 0, 0};
    }

    void configure() override {
        Dictionary& d = dictionary();
        data::Record& srl = d.sedeRelojEmp.record();
        data::Record& epd = d.emplea.record();
        data::Record& lug = d.lugar.record();
        data::Record& sed = d.sedeReloj.record();
        // Outer joins: an assignment is listed even when its employee, place or site is gone.
        view().addJoin(d.emplea.file(), EPD::KEY1_SUE, {employeeLink(SED2::SRL_Legajo)});
        view().addJoin(d.lugar.file(), LUG::PK_LUGAR, {data::Link{SED2::SRL_Lugar, LUG::LUG_Codigo, {}}});
        view().addJoin(d.sedeReloj.file(), SED::PK_SEDE_RELOJ, {data::Link{SED2::SRL_Sede, SED::SED_Codigo, {}}});
        ui::BrowseManager& b = browse();
        // The list shows fields 1 to 6; the whole queue is what the export receives.
        b.addField(srl, SED2::SRL_Sede);
        b.addField(sed, SED::SED_Descripcion);
        b.addField(srl, SED2::SRL_Lugar);
        b.addField(lug, LUG::LUG_Descripcion);
        b.addField(epd, EPD::COD1_SUE);
        b.addField(epd, EPD::NOMBRE_SUE);
        b.addField(srl, SED2::SRL_Legajo);
        b.addField(epd, EPD::RCOD1_SUE);
        b.addField(lug, LUG::LUG_Codigo);
        b.addField(sed, SED::SED_Codigo);
        b.addSortOrder({.key = SED2::PK_SEDE_RELOJ_EMP,
                        .range = [this] { return std::vector<core::Value>{core::Value{std::int64_t{nsede_}}}; },
                        .resetFields = {ui::use(nsede_)}});
        b.setUpdateForm(upPersonalUbicacionPersonal);
        b.setHeaderSort(true, {2, 3, 4});
    }

    Level takeAccepted() override {
        if (event().control == exportButton_) {
            window_.update();
            masterdata::exportAssignments(browse(), window_);
            return Level::Benign;
        }
        return MasterBrowse::takeAccepted();
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, " Asignacion de Legajos - Lugares"};
    std::int16_t nsede_ = 1;  // NSEDE: every new browse starts at site 1
    int exportButton_ = 0;
};

class AssignmentForm : public MasterForm {
public:
    AssignmentForm()
        : MasterForm(window_, {0, 0, 260, 90}, dictionary().sedeRelojEmp.relate(), "upPersonalUbicacionPersonal",
                     {&dictionary().emplea.relate(), &dictionary().lugar.relate()}),
          sites_(dictionary().sedeReloj.file()), places_(dictionary().lugar.file()), employees_(dictionary().emplea.file()) {}

protected:
    void describe() override {
        ui::Window& w = window_;
        Dictionary& d = dictionary();
        data::Record& srl = d.sedeRelojEmp.record();
        data::Record& sed = d.sedeReloj.record();
        data::Record& lug = d.lugar.record();
        data::Record& epd = d.emplea.record();
        const masterdata::FormRows rows{.promptX = 6, .promptWidth = 30, .entryX = 40};
        auto row = [&](int y, const char* prompt, const char* id, int field) {
            return entry(rows, y, prompt, id, 30, "@n-7", ui::useField(srl, field), field);
        };
        site_ = row(6, "Sede:", "?SED2:SRL_SEDE", SED2::SRL_Sede);
        firstField = site_;
        w.add(ControlType::DropCombo, "?SED:SED_DESCRIPCION", {74, 6, 180, 10})
            .picture("@s30")
            .use(ui::useField(sed, SED::SED_Descripcion))
            .columns({{.header = "SED Descripcion", .width = 200, .picture = "@s50"}});
        place_ = row(20, "Lugar:", "?SED2:SRL_LUGAR", SED2::SRL_Lugar);
        w.add(ControlType::DropCombo, "?LUG:LUG_DESCRIPCION", {74, 20, 180, 10})
            .picture("@s30")
            .use(ui::useField(lug, LUG::LUG_Descripcion))
            .columns({{.header = "LUG Descripcion", .width = 200, .picture = "@s50"}});
        // The assignment's own employee, shown only: it is chosen in the combo beside it.
        shown(rows, 34, "Legajo:", "?EPD:RCOD1_SUE", 30, "@n04b", ui::useField(srl, SED2::SRL_Legajo));
        w.add(ControlType::DropCombo, "?EPD:NOMBRE_SUE", {74, 34, 180, 10})
            .picture("@s30")
            .use(ui::useField(epd, EPD::NOMBRE_SUE))
            .columns({{.header = "nombre sue", .width = 120, .picture = "@s30"}});
        addFormButtons();

        sites_.setOrder(SED::IX_Descripcion);
        chooser("?SED:SED_DESCRIPCION", sites_, ui::useField(sed, SED::SED_Descripcion), ui::useField(sed, SED::SED_Codigo),
                ui::useField(srl, SED2::SRL_Sede), site_);
        // The places of every site.
        places_.setOrder(LUG::IX_Descripcion);
        chooser("?LUG:LUG_DESCRIPCION", places_, ui::useField(lug, LUG::LUG_Descripcion), ui::useField(lug, LUG::LUG_Codigo),
                ui::useField(srl, SED2::SRL_Lugar), place_);
        // Active employees only, in the payroll file's own order.
        masterdata::activeEmployees(employees_, epd);
        chooser("?EPD:NOMBRE_SUE", employees_, ui::useField(epd, EPD::NOMBRE_SUE), ui::useField(epd, EPD::RCOD1_SUE),
                ui::useField(srl, SED2::SRL_Legajo));
    }

    // Whatever was accepted, the employee number shown follows the assignment.
    Level takeEvent() override {
        const Level level = MasterForm::takeEvent();
        if (event().kind == ui::EventKind::Accepted) window_.display("?EPD:RCOD1_SUE");
        return level;
    }

    // The site and the place must exist (the table's checks of fields 1 and 2).
    Level validateControl(int control) override {
        data::FileManager& file = dictionary().sedeRelojEmp.file();
        if (control == site_) return file.validateField(SED2::SRL_Sede, true);
        if (control == place_) return file.validateField(SED2::SRL_Lugar, true);
        return Level::Benign;
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Asignacion - Legajo-Lugar"};
    data::View sites_;
    data::View places_;
    data::View employees_;
    int site_ = 0;
    int place_ = 0;
};

}  // namespace

void PersonalUbicacionPersonal() { AssignmentsBrowse().run(); }

void upPersonalUbicacionPersonal() { AssignmentForm().run(); }

}  // namespace attendance
