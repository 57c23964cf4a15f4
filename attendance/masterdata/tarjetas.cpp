// Card codes: the browse of every card of every employee, with the two payroll bridge
// processes, and the form of one card.
//
// A card code is stored in a SHORT, but the clocks and the punch import read its 16 bits as an
// unsigned number: the list and the form show and take 0..65535, storing the low 16 bits.
#include <cstdint>
#include <memory>

#include "attendance/common/procedures.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/masterdata/pattern.h"
#include "platform/core/text.h"
#include "platform/ui/managers/view_combo.h"

namespace attendance {

namespace {

using masterdata::MasterBrowse;
using masterdata::MasterForm;


// The names under which the two payroll bridge processes are registered.
constexpr const char* kExportarDatosTarjetas = "Exportar_Datos_Tarjetas";
constexpr const char* kPasarDatosEmplea = "Pasar_Datos_Emplea";

// TAR:TAR_Codigo as the unsigned number the clocks punch.
ui::Use useCardCode(data::Record& tar) {
    return ui::Use([&tar] { return core::Value{static_cast<std::int64_t>(static_cast<std::uint16_t>(tar.integer(TAR::TAR_Codigo)))}; },
                   [&tar](const core::Value& v) { tar.setInteger(TAR::TAR_Codigo, ui::toInteger(v) & 0xFFFF); })
        .within(0, 0xFFFF);
}

class CardsBrowse : public MasterBrowse {
public:
    CardsBrowse()
        : MasterBrowse(window_, {0, 0, 300, 220}, dictionary().tarjeta.relate(), "PersonalTarjetas",
                       {&dictionary().emplea2.relate()}),
          employees_(dictionary().emplea2.file()) {}

protected:
    void describe() override {
        ui::Window& w = window_;
        data::Record& emp2 = dictionary().emplea2.record();
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 292, 170}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:1", {}, "", sheet).number();
        w.add(ControlType::Prompt, "?PROMPT:LEGAJO", {10, 20, 30, 10}, " Legajo:", tab);
        locator_ = w.add(ControlType::Entry, "?LOC:LEGAJO", {42, 20, 30, 10}, {}, tab).picture("@n_4b").use(ui::use(legajo_)).number();
        w.add(ControlType::Prompt, "?PROMPT:NOMBRE", {80, 20, 30, 10}, "Nombre:", tab);
        w.add(ControlType::DropCombo, "?EMP2:NOMBRE_SUE", {112, 20, 176, 10}, {}, tab)
            .picture("@s30")
            .use(ui::useField(emp2, EPD::NOMBRE_SUE))
            .columns({{.header = "nombre sue", .width = 120, .picture = "@s30"}});
        w.add(ControlType::List, "?BROWSE:5", {10, 36, 280, 132})
            .columns({{.header = "Legajo", .width = 29, .picture = "@n04", .align = Align::Center},
                      {.header = "Nombre", .width = 123, .picture = "@s30"},
                      {.header = "Reloj", .width = 29, .picture = "@n02", .align = Align::Center, .headerAlign = Align::Center},
                      {.header = "CodigoT", .width = 40, .picture = "@n_5"}});
        syncCards_ = w.add(ControlType::Button, "?BTN_SINCRONIZAR:2", {4, 178, 140, 14}, "Sincronizar Codigos Tarjetas-Huellas")
                         .icon(masterdata::kIconFingerprint)
                         .tip("Exporta los numeros de tarjetas(huellas) al sistemaCOBOL")
                         .number();
        syncEmployees_ = w.add(ControlType::Button, "?BTN_SINCRONIZAR", {148, 178, 120, 14}, "Sincronizar Datos Empleados")
                             .icon(masterdata::kIconRun)
                             .tip("Actualiza Lista de Empleados para impresion partes ")
                             .number();
        resizer().setAnchor(syncCards_, Anchor::Near, Anchor::Far);
        resizer().setAnchor(syncEmployees_, Anchor::Near, Anchor::Far);
        buttonsAt = {46, 198, 0, 0};

        // The employee combo copies nothing itself: a choice moves the list (see takeEvent).
        masterdata::activeEmployees(employees_, emp2);
        combo_ = std::make_unique<ui::ViewCombo>(w, "?EMP2:NOMBRE_SUE", employees_);
        combo_->addField(ui::useField(emp2, EPD::NOMBRE_SUE));
        number_ = combo_->addField(ui::useField(emp2, EPD::RCOD1_SUE));
        addItem(*combo_);
    }

    void configure() override {
        Dictionary& d = dictionary();
        data::Record& tar = d.tarjeta.record();
        data::Record& epd = d.emplea.record();
        // Every card, also one whose employee is missing from the payroll file.
        if (const data::Relation* employee = d.tarjeta.relate().relationTo(d.emplea.relate())) view().addJoin(*employee);
        ui::BrowseManager& b = browse();
        b.addField(tar, TAR::TAR_Legajo);
        b.addField(epd, EPD::NOMBRE_SUE);
        b.addField(tar, TAR::TAR_Reloj);
        b.addField({"TAR:TAR_Codigo", core::FieldType::Long, 0, 0}, useCardCode(tar));
        b.addField(epd, EPD::RCOD1_SUE);
        b.addSortOrder({.key = TAR::PK_TARJETA,
                        .locator = ui::LocatorKind::Entry,
                        .locatorControl = locator_,
                        .locatorValue = ui::use(legajo_),
                        .locatorField = TAR::TAR_Legajo});
        b.setUpdateForm(upPersonalTarjetas);
        b.setHeaderSort(true);
    }

    Level takeEvent() override {
        const ui::Event& e = event();
        // An employee is chosen by a pick from the drop-down or by text typed into the combo
        // (completed or whole): either way the combo has selected the employee's row by now.
        const bool chosen = combo_ && e.control == combo_->control() &&
                            (e.kind == ui::EventKind::NewSelection || e.kind == ui::EventKind::Accepted);
        const Level level = MasterBrowse::takeEvent();
        if (chosen) {
            const int row = window_.control(combo_->control()).selected();
            if (row > 0) showEmployee(ui::toInteger(combo_->rows().cell(static_cast<std::size_t>(row), number_)));
        }
        return level;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == syncCards_ || c == syncEmployees_) {
            window_.update();
            // The process runs on a thread of its own; the browse does not wait for it.
            startProcedure(c == syncCards_ ? kExportarDatosTarjetas : kPasarDatosEmplea);
            browse().refresh();
            window_.display();
            return Level::Benign;
        }
        return MasterBrowse::takeAccepted();
    }

private:
    // The chosen employee's codes: the number goes to " Legajo:", whose locator moves the list
    // there. A header order would point that locator at its own first column (a name, a site),
    // where an employee number finds another person's card: the list goes back to its order by
    // employee first, so that the card selected is always the chosen employee's.
    void showEmployee(std::int64_t number) {
        legajo_ = static_cast<std::int16_t>(number);
        if (!browse().headerOrder().empty()) browse().resetSort();
        window_.display(locator_);
        window_.post(ui::Event{ui::EventKind::Accepted, locator_});
    }

    ui::Window window_{ui::WindowKind::MdiChild, "Asignaci\xF3n de Tarjetas a Legajos"};
    data::View employees_;
    std::unique_ptr<ui::ViewCombo> combo_;
    std::int16_t legajo_ = 0;  // LOC:LEGAJO
    int locator_ = 0;
    int number_ = 0;
    int syncCards_ = 0;
    int syncEmployees_ = 0;
};

class CardForm : public MasterForm {
public:
    CardForm()
        : MasterForm(window_, {0, 0, 280, 110}, dictionary().tarjeta.relate(), "upPersonalTarjetas",
                     {&dictionary().emplea.relate(), &dictionary().sedeReloj.relate()}),
          employees_(dictionary().emplea.file()), sites_(dictionary().sedeReloj.file()) {}

protected:
    void describe() override {
        ui::Window& w = window_;
        Dictionary& d = dictionary();
        data::Record& tar = d.tarjeta.record();
        data::Record& epd = d.emplea.record();
        data::Record& sed = d.sedeReloj.record();
        const masterdata::FormRows rows{.promptX = 6, .promptWidth = 50, .entryX = 60};
        // Four digits without a thousands comma: "@n4" would need five places for 4001 and
        // show "####" for every employee from 1000 on.
        legajo_ = entry(rows, 6, "Legajo:", "?TAR:TAR_LEGAJO", 30, "@n_4", ui::useField(tar, TAR::TAR_Legajo),
                        TAR::TAR_Legajo);
        firstField = legajo_;
        w.add(ControlType::DropCombo, "?EPD:NOMBRE_SUE", {94, 6, 180, 10})
            .picture("@s30")
            .use(ui::useField(epd, EPD::NOMBRE_SUE))
            .columns({{.header = "nombre sue", .width = 120, .picture = "@s30"}});
        const int reloj = entry(rows, 20, "Reloj:", "?TAR:TAR_RELOJ", 30, "@n_4", ui::useField(tar, TAR::TAR_Reloj),
                                TAR::TAR_Reloj);
        w.add(ControlType::DropCombo, "?SED:SED_DESCRIPCION", {94, 20, 180, 10})
            .picture("@s20")
            .use(ui::useField(sed, SED::SED_Descripcion))
            .columns({{.header = "SED Descripcion", .width = 200, .picture = "@s50"}});
        entry(rows, 34, "Codigo:", "?TAR:TAR_CODIGO", 40, "@n-7", useCardCode(tar), TAR::TAR_Codigo);
        const int remark = entry(rows, 48, "Observaciones:", "?TAR:TAR_OBSERVACIONES", 200, "@s50",
                                 ui::useField(tar, TAR::TAR_OBSERVACIONES), TAR::TAR_OBSERVACIONES);
        addFormButtons();
        for (int n : {legajo_, reloj, remark}) resizer().setAnchor(n, Anchor::Stretch, Anchor::Near);

        masterdata::activeEmployees(employees_, epd);
        chooser("?EPD:NOMBRE_SUE", employees_, ui::useField(epd, EPD::NOMBRE_SUE), ui::useField(epd, EPD::RCOD1_SUE),
                ui::useField(tar, TAR::TAR_Legajo), legajo_);
        // A card's "Reloj" is the site's number, not its clock's.
        sites_.setOrder(SED::IX_Descripcion);
        chooser("?SED:SED_DESCRIPCION", sites_, ui::useField(sed, SED::SED_Descripcion), ui::useField(sed, SED::SED_Codigo),
                ui::useField(tar, TAR::TAR_Reloj), reloj);
    }

    // The employee must be in the payroll file.
    Level validateControl(int control) override {
        if (control != legajo_) return Level::Benign;
        return dictionary().tarjeta.file().validateField(TAR::TAR_Legajo, true);
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Asignaci\xF3n C\xF3" "digo Tarjeta"};
    data::View employees_;
    data::View sites_;
    int legajo_ = 0;
};

}  // namespace

void PersonalTarjetas() { CardsBrowse().run(); }

void upPersonalTarjetas() { CardForm().run(); }

}  // namespace attendance
