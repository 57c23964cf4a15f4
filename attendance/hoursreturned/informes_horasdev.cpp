// The options of the hours-returned report: a place or an employee, the period, the date up to
// which the ledger is current and whether the general print is allowed.
#include <memory>

#include "attendance/common/globals.h"
#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "platform/core/codepage.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/managers/view_combo.h"

namespace attendance {

namespace {

// Caption of the two messages the OK button shows when it refuses the chosen parameters.
constexpr const char* kCaption = " MENSAJE EL OPERADOR";

// The report's options dialog: start() clears the buffers, lays out the window and builds both
// combos, takeAccepted() stores calendar picks, and only the OK path checks the parameters and
// then prints through HorasDevPRT.
class InformesHorasDev : public WindowProcedure<> {
public:
    // The two views are built on the files of the LUGAR and Emplea tables, so the combos walk the
    // same files whose record buffers they fill.
    InformesHorasDev()
        : WindowProcedure("Informes_HorasDev", {dictionary().lugar.relate(), dictionary().emplea.relate()}, window_),
          lugar_(dictionary().lugar),
          emplea_(dictionary().emplea),
          places_(lugar_.file()),
          employees_(emplea_.file()) {}

protected:
    // The order matters: fecha_ must hold GLO::FECHA before describe() binds its entry, and
    // describe() must create the combos before addItem dereferences them.
    Level start() override {
        // Both buffers start empty: no place and no employee chosen.
        lugar_.record().clear();
        emplea_.record().clear();
        // The dialog works on a copy; GLO::FECHA itself is written back only by the third calendar
        // button or by OK.
        fecha_ = GLO::FECHA.load();
        describe();
        // The numbers of OK and CANCEL go into the base's fields, and takeAccepted compares
        // against okControl.
        okControl = window_.number("?OK");
        cancelControl = window_.number("?CANCEL");
        addItem(*placeCombo_);
        addItem(*employeeCombo_);
        // The window opens only after every control and combo exists.
        window_.open();
        return Level::Benign;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == window_.number("?CALENDAR")) {
            pickDate("Seleccione Fecha", desde_, "?LOC:FDESDE");
            return WindowProcedure::takeAccepted();
        }
        if (c == window_.number("?CALENDAR:2")) {
            pickDate("Seleccione Fecha", hasta_, "?LOC:FHASTA");
            return WindowProcedure::takeAccepted();
        }
        // The global date is set even when the calendar is cancelled: pickDate's update() has
        // already taken whatever is typed in the entry into fecha_.
        if (c == window_.number("?CALENDAR:4")) {
            pickDate("Select a Date", fecha_, "?GLO:FECHA");
            GLO::FECHA = fecha_;
            window_.display();
            return WindowProcedure::takeAccepted();
        }
        if (c == okControl) {
            // Typed dates, the date up to which the data are current, and the check box are read
            // into their fields before any test.
            window_.update();
            GLO::FECHA = fecha_;
            // The LUGAR buffer was cleared at start, so the code is 0 until a place is chosen in
            // the combo.
            const std::int64_t place = lugar_.record().integer(LUG::LUG_Codigo);
            const std::int64_t employee = employeeNumber();
            // Without the general print the operator needs a place or an employee and a period in
            // which from comes strictly before to. For example, the same day in both dates is
            // refused. With general_ at 1, none of this is checked.
            if (general_ == 0 && ((place == 0 && employee == 0) || desde_ >= hasta_)) {
                ui::message("VERIFIQUE PARAMETROS", kCaption);
                return Level::Benign;
            }
            // This check holds even for the general print. For example, a period ending on the
            // 31st with data current to the 1st of the next month is refused.
            if (fecha_ > hasta_) {
                ui::message("FECHA DE ACTUALIZACION INCORRECTA", kCaption);
                return Level::Benign;
            }
            // The base handles the accept first; then the report runs on this thread, and the
            // dialog returns the base's level.
            const Level level = WindowProcedure::takeAccepted();
            HorasDevPRT(static_cast<std::int32_t>(place), static_cast<std::int32_t>(employee), desde_, hasta_, general_);
            // The dialog is shown again once the preview has closed.
            window_.display();
            return level;
        }
        return WindowProcedure::takeAccepted();
    }

private:
    // The employee chosen: the four characters of EPD:COD1_SUE read as a number.
    std::int64_t employeeNumber() const { return core::textToInteger(emplea_.record().text(EPD::COD1_SUE)); }

    // The calendar on `date`; only a completed pick is stored and shown.
    void pickDate(std::string_view caption, core::Date& date, const char* control) {
        // A date typed into the entry is taken first, so the calendar opens on it and the entry
        // keeps it if the pick is cancelled.
        window_.update();
        if (const auto chosen = ui::calendar(caption, date)) {
            date = *chosen;
            // Only the one entry is redrawn.
            window_.display(control);
        }
    }

    // The dialog's controls are laid out, and both combos are built over their views.
    void describe() {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8});
        w.at({0, 0, 244, 148});
        w.add(ControlType::String, "?STRING2", {8, 10, 40, 10}, "LUGAR:");
        w.add(ControlType::DropCombo, "?LUG:LUG_DESCRIPCION", {52, 9, 150, 11})
            .picture("@s50")
            .use(ui::useField(lugar_.record(), LUG::LUG_Descripcion))
            .columns({{"LUG Descripcion", 200, "@s50", ui::Align::Left, 1}});
        w.add(ControlType::String, "?LUG:LUG_CODIGO", {208, 10, 24, 10})
            .picture("@n_3B")
            .use(ui::useField(lugar_.record(), LUG::LUG_Codigo));
        w.add(ControlType::String, "?STRING2:2", {8, 28, 40, 10}, "EMPLEADO:");
        w.add(ControlType::DropCombo, "?EPD:NOMBRE_SUE", {52, 27, 150, 11})
            .picture("@s30")
            .use(ui::useField(emplea_.record(), EPD::NOMBRE_SUE))
            .columns({{"nombre sue", 120, "@s30", ui::Align::Left, 1}});
        // This string shows EPD:RCOD1_SUE; the report's employee number comes from EPD:COD1_SUE.
        w.add(ControlType::String, "?EPD:RCOD1_SUE", {208, 28, 24, 10})
            .picture("@n04b")
            .use(ui::useField(emplea_.record(), EPD::RCOD1_SUE));
        w.add(ControlType::Prompt, "?LOC:FDESDE:PROMPT", {8, 48, 40, 10}, "DESDE:");
        w.add(ControlType::Entry, "?LOC:FDESDE", {52, 47, 50, 11}).picture("@d05b").use(ui::use(desde_));
        w.add(ControlType::Button, "?CALENDAR", {104, 46, 14, 13}, "...").icon("calendar.png").tip("Calendario");
        w.add(ControlType::Prompt, "?LOC:FHASTA:PROMPT", {128, 48, 30, 10}, "HASTA:");
        w.add(ControlType::Entry, "?LOC:FHASTA", {160, 47, 50, 11}).picture("@d05b").use(ui::use(hasta_));
        w.add(ControlType::Button, "?CALENDAR:2", {212, 46, 14, 13}, "...").icon("calendar.png").tip("Calendario");
        w.add(ControlType::Button, "?OK", {120, 124, 56, 16}, "&Aceptar").icon("wizOk.png").defaultButton();
        w.add(ControlType::Button, "?CANCEL", {180, 124, 56, 16}, "&Cancelar").icon("wizCncl.png");
        w.add(ControlType::Prompt, "?GLO:FECHA:PROMPT", {8, 70, 108, 10}, "DATOS ACTUALIZADOS AL DIA:");
        w.add(ControlType::Entry, "?GLO:FECHA", {120, 69, 56, 11}).picture("@d06b").use(ui::use(fecha_));
        w.add(ControlType::Button, "?CALENDAR:4", {178, 68, 14, 13}, "...").icon("calendar.png").tip("Calendario");
        // The check stores 1 when ticked and 0 when not; the caption goes to code page 1252
        // because of its accented letter.
        w.add(ControlType::Check, "?LOC:GENERAL", {8, 94, 140, 10}, core::utf8ToCp1252(" Habilitar Impresión General"))
            .use(ui::use(general_))
            .values("1", "0");

        // Every place, by code; choosing one puts its row into the LUGAR buffer.
        places_.setOrder(LUG::PK_LUGAR);
        // The combo writes into this buffer, which is where takeAccepted reads LUG_Codigo.
        data::Record& lug = lugar_.record();
        placeCombo_ = std::make_unique<ui::ViewCombo>(w, "?LUG:LUG_DESCRIPCION", places_);
        placeCombo_->addField(ui::useField(lug, LUG::LUG_Descripcion));
        placeCombo_->addField(ui::useField(lug, LUG::LUG_Codigo));

        // The active employees by number; choosing one puts the record into the Emplea buffer.
        employees_.setOrder(EPD::KEY1_SUE);
        data::Record& epd = emplea_.record();
        // The filter tests the row the view has just loaded into the Emplea buffer, which it
        // captures by reference. Only rows whose ACTIVO_SUE is "S" once clipped are listed.
        employees_.setFilter([&epd] { return core::clip(epd.text(EPD::ACTIVO_SUE)) == "S"; });
        employeeCombo_ = std::make_unique<ui::ViewCombo>(w, "?EPD:NOMBRE_SUE", employees_);
        employeeCombo_->addField(ui::useField(epd, EPD::NOMBRE_SUE));
        // Copying COD1_SUE into the buffer is what gives employeeNumber() its value.
        employeeCombo_->addField(ui::useField(epd, EPD::COD1_SUE));
    }

    // The title passes through code page 1252 because of its accented letter.
    ui::Window window_{ui::WindowKind::Dialog, core::utf8ToCp1252(" INFORME HORAS DEVOLUCIÓN")};
    DictionaryTable& lugar_;
    DictionaryTable& emplea_;
    data::View places_;
    data::View employees_;
    // Both combos stay null until describe() runs in start().
    std::unique_ptr<ui::ViewCombo> placeCombo_;
    std::unique_ptr<ui::ViewCombo> employeeCombo_;

    // With both dates at 0, desde_ >= hasta_ holds, so OK is refused until dates are given or the
    // general print is ticked.
    core::Date desde_ = 0;     // LOC:FDESDE
    core::Date hasta_ = 0;     // LOC:FHASTA
    core::Date fecha_ = 0;     // GLO:FECHA while the dialog is open
    std::uint8_t general_ = 0; // LOC:GENERAL
};

}  // namespace

// The dialog runs to completion on the caller's thread and is destroyed on return.
void Informes_HorasDev() { InformesHorasDev().run(); }

}  // namespace attendance
