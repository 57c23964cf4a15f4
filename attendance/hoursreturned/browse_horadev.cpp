// The hours-returned ledger: one employee's rows at a time, added, changed and deleted in the
// list itself, with each row's length as hours and minutes and the total of the employee's
// rows.
//
// Rules the ledger keeps, whatever the order the operator types a row in:
// - a row's minutes take the sign of its type (worked positive, returned negative) each time
//   its times, its minutes or its type are accepted;
// - a span whose end lies before its start keeps the marker 9999 (-9999 returned), reads as
//   question marks and counts nothing in the total;
// - a row is deleted only when its observation, as stored, reads "BORRAR", whichever way the
//   delete is asked for (button, key, right-click menu, the frame's toolbar); nothing is added
//   while no employee is chosen.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/core/datetime.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/managers/edit_in_place.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resizer.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace attendance {

namespace {

constexpr ui::Rect kWindowRect{0, 0, 532, 236};

// Times are hundredths of a second since midnight plus one; the end of the day is 8640001.
constexpr std::int64_t kEndOfDay = 8640001;
constexpr std::int64_t kHundredthsPerMinute = 6000;
// The time entries take 00:00 to 23:59.
constexpr std::int64_t kLastMinuteOfDay = 23 * 360000 + 59 * 6000 + 1;
// The minutes of a row are a 16-bit number.
constexpr std::int64_t kMostMinutes = 32767;

// List columns (1-based), as the edit-in-place list knows them.
enum Column {
    kServicio = 1, kLegajo, kFecha, kDesde, kHasta, kTipo, kMinutos, kHoras, kObservacion,
};

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Minutes with the sign of the row's type: worked rows positive, returned rows negative; a
// row without a type yet keeps what it has.
std::int64_t signedByType(std::int64_t minutes, std::string_view type) {
    const std::int64_t size = minutes < 0 ? -minutes : minutes;
    if (type == "D") return -size;
    if (type == "T") return size;
    return minutes;
}

class HoursReturnedLedger : public WindowProcedure<> {
public:
    HoursReturnedLedger()
        : WindowProcedure("Browse_HoraDev",
                          {dictionary().emplea.relate(), dictionary().horadev.relate(),
                           dictionary().tmpUsosMultiples.relate()},
                          window_),
          view_(dictionary().horadev.file()), employees_(dictionary().emplea.file()),
          resizer_(window_, ui::ResizeStrategy::Spread, true) {}

protected:
    Level start() override {
        addItem(toolbar_);
        describe();
        configureList();
        configureEmployees();
        toolbar_.addTarget(*browse_);

        window_.open();
        window_.control(list_).lineHeight(10);
        browse_->open();
        addItem(resizer_);
        return Level::Benign;
    }

    void release() override {
        combo_.reset();
        editor_.reset();
        browse_.reset();
    }

    Level takeWindowEvent() override {
        // The combo has chosen its first employee by now when nobody was in the buffer: the
        // whole record of that employee is loaded.
        if (event().kind == ui::EventKind::OpenWindow) {
            loadChosenEmployee();
            browse_->resetFromStart();
        }
        return WindowProcedure::takeWindowEvent();
    }

    Level takeNewSelection() override {
        if (event().control == employeeCombo_) {
            loadChosenEmployee();
            scrollToLatest();
        }
        return WindowProcedure::takeNewSelection();
    }

    Level takeAccepted() override {
        const int control = event().control;
        if (control == employeeCombo_) {
            loadChosenEmployee();
            scrollToLatest();
        } else if (control == employeeEntry_) {
            employeeTyped();
        } else if (control == print_) {
            if (!employeeChosen()) return Level::Notify;
            window_.update();
            printEmployee();
        } else if (control == transfer_) {
            if (!employeeChosen()) return Level::Notify;
            window_.update();
            transferFromPreviousNumber();
        } else if (control == close_) {
            setResponse(request == ui::request::Select ? ui::response::Cancelled : ui::response::Completed);
        }
        return WindowProcedure::takeAccepted();
    }

private:
    void describe() {
        ui::Window& w = window_;
        data::Record& epd = dictionary().emplea.record();
        w.font({"MS Sans Serif", 8}).at(kWindowRect);
        w.resizable(true, {0, 0, kWindowRect.width, kWindowRect.height});
        const int y = kWindowRect.height - 20;
        w.add(ControlType::Button, "?INSERT:3", {4, y, 48, 14}, "&Agregar").icon("wizIns.png");
        w.add(ControlType::Button, "?CHANGE:3", {56, y, 48, 14}, "&Modificar").icon("wizEdit.png");
        w.add(ControlType::Button, "?DELETE:3", {108, y, 48, 14}, "&Borrar").icon("wizDel.png");
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 524, 208}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:2", {}, "", sheet).number();
        employeeCombo_ = w.add(ControlType::DropCombo, "?EPD:NOMBRE_SUE", {98, 20, 140, 10}, {}, tab)
                             .picture("@s30")
                             .use(ui::useField(epd, EPD::NOMBRE_SUE))
                             .columns({{.header = "", .width = 120, .picture = "@s30"}})
                             .number();
        print_ = w.add(ControlType::Button, "?IMPRIMIR", {268, 18, 50, 14}, "&Imprimir", tab).number();
        w.add(ControlType::Prompt, "?STRING1", {10, 20, 32, 10}, "LEGAJO:", tab);
        employeeEntry_ = w.add(ControlType::Entry, "?EPD:COD1_SUE", {44, 20, 28, 10}, {}, tab)
                             .picture("@n04b")
                             .use(employeeNumber())
                             .number();
        transfer_ = w.add(ControlType::Button, "?BTN_TR", {242, 18, 18, 14}, {}, tab).icon("run.png").number();
        w.add(ControlType::String, "?XTOTAL", {230, y + 2, 44, 10}).use(ui::use(XTOTAL)).font({"MS Sans Serif", 8, true});
        w.add(ControlType::String, "?STRING3", {206, y + 2, 22, 10}, "Total");
        close_ = w.add(ControlType::Button, "?CLOSE", {kWindowRect.width - 52, y, 48, 14}, "&Cerrar").icon("wizCncl.png").number();
        list_ = w.add(ControlType::List, "?BROWSE:1", {8, 36, 516, 172}, {}, tab)
                    .columns({{.header = "SERVICIO", .width = 36, .picture = "@n1", .align = Align::Right},
                              {.header = "LEGAJO", .width = 35, .picture = "@n_3", .align = Align::Right},
                              {.header = "FECHA", .width = 50, .picture = "@d06b", .align = Align::Center},
                              {.header = "HDESDE", .width = 35, .picture = "@T01", .align = Align::Center},
                              {.header = "HHASTA", .width = 35, .picture = "@T01", .align = Align::Center},
                              {.header = "TIPO", .width = 25, .picture = "@s1", .align = Align::Center},
                              {.header = "MIN", .width = 28, .picture = "@n-_6", .align = Align::Right},
                              {.header = "HORAS", .width = 35, .picture = "@s7", .align = Align::Right},
                              {.header = "OBSERVACION", .width = 80, .picture = "@s20"},
                              {.header = "Fecha-Hora", .width = 45, .picture = "@d05b", .align = Align::Right},
                              {.header = "ALTA", .width = 25, .picture = "@t01b"},
                              {.header = "Fecha-Hora", .width = 40, .picture = "@d05b", .align = Align::Right},
                              {.header = "MODIF", .width = 30, .picture = "@t01b"}})
                    .number();
        resizer_.setAnchor(sheet, Anchor::Stretch, Anchor::Stretch);
        resizer_.setAnchor(list_, Anchor::Stretch, Anchor::Stretch);
        for (const char* id : {"?INSERT:3", "?CHANGE:3", "?DELETE:3", "?XTOTAL", "?STRING3"})
            resizer_.setAnchor(id, Anchor::Near, Anchor::Far);
        resizer_.setAnchor(close_, Anchor::Far, Anchor::Far);
    }

    // The "LEGAJO:" entry edits the employee number of the Emplea buffer as a number.
    ui::Use employeeNumber() {
        data::Record& epd = dictionary().emplea.record();
        return ui::Use([&epd] { return core::Value{core::textToInteger(core::clip(epd.text(EPD::RCOD1_SUE)))}; },
                       [&epd](const core::Value& v) { epd.setText(EPD::RCOD1_SUE, core::format(ui::toInteger(v), "@n04")); })
            .within(0, 9999);
    }

    void configureList() {
        Dictionary& d = dictionary();
        data::Record& hsd = d.horadev.record();
        data::Record& epd = d.emplea.record();
        browse_ = std::make_unique<ui::BrowseManager>(*this, list_, view_);
        ui::BrowseManager& b = *browse_;
        for (int field : {HSD::SERVICIO, HSD::LEGAJO, HSD::FECHA, HSD::HDESDE, HSD::HHASTA, HSD::TIPO, HSD::MINUTOS})
            b.addField(hsd, field);
        // Each row's hours text is made as the row is read: no row waits for the next event
        // to show it. What is typed in the column is never stored.
        // A text put into the cell while a row is edited is the cell's until the row is read
        // again. It is taken back at once by the cell it was put into; a text handed to the
        // variable otherwise (the list giving the selected row's fields back to their sources
        // as the selection moves) is no row's and never reaches a row read later: a row read
        // from the table always shows the text of its own minutes.
        data::Table& horadev = d.horadev.table();
        b.addField(core::QueueField{"QTOTAL", core::FieldType::String, 7, 0},
                   ui::Use(
                       [this, &hsd, &horadev] {
                           auto put = std::exchange(QTOTAL, std::nullopt);
                           if (put && put->read == horadev.serial()) return core::Value{put->text};
                           return core::Value{core::spanText(static_cast<int>(hsd.integer(HSD::MINUTOS)))};
                       },
                       [this, &horadev](const core::Value& v) {
                           if (editor_ && editor_->editing()) QTOTAL = PutHours{ui::toText(v), horadev.serial()};
                       }));
        for (int field : {HSD::OBSERVACION, HSD::FEC_ALTA, HSD::HOR_ALTA, HSD::FEC_MODIF, HSD::HOR_MODIF, HSD::SERVILEG})
            b.addField(hsd, field);
        // The rows of the employee in the Emplea buffer, by date and start time.
        b.addSortOrder({.key = HSD::PK_HORADEV,
                        .locator = ui::LocatorKind::Step,
                        .locatorField = HSD::FECHA,
                        .range = [&epd] { return std::vector<core::Value>{core::Value{epd.text(EPD::RCOD1_SUE)}}; },
                        .resetFields = {ui::useField(epd, EPD::RCOD1_SUE)}});
        b.setButtons("?INSERT:3", "?CHANGE:3", "?DELETE:3");
        b.setRequest(request);
        b.setVeto([this](int asked) { return allowed(asked); });
        b.setOnReload([this] { recomputeTotal(); });

        editor_ = std::make_unique<ui::EditInPlaceList>(b, d.horadev.file());
        ui::EditInPlaceList& e = *editor_;
        e.column(kServicio).editable = false;
        e.column(kLegajo).editable = false;
        e.column(kFecha) = {.required = true, .picture = "@D06b"};
        e.column(kDesde) = {.picture = "@T02", .within = std::pair<std::int64_t, std::int64_t>{0, kLastMinuteOfDay}};
        e.column(kHasta) = {.picture = "@T02", .within = std::pair<std::int64_t, std::int64_t>{0, kLastMinuteOfDay}};
        e.column(kTipo) = {.required = true, .upper = true};
        e.column(kMinutos) = {.readOnlyWhen = [this] { return rowHasTimes(); },
                              .picture = "@n-_6",
                              .within = std::pair<std::int64_t, std::int64_t>{-kMostMinutes, kMostMinutes}};
        e.column(kObservacion).upper = true;
        for (int c = kObservacion + 1; c <= kObservacion + 4; ++c) e.column(c).editable = false;
        e.onPrime([&hsd, &epd] { hsd.setText(HSD::SERVILEG, epd.text(EPD::RCOD1_SUE)); });
        e.onCellSelected([this](int column) {
            if (column == kMinutos && !rowHasTimes()) minutesOrHours();
        });
        e.onCellAccepted([this](int column) { cellAccepted(column); });
    }

    void configureEmployees() {
        Dictionary& d = dictionary();
        data::Record& epd = d.emplea.record();
        employees_.setOrder(EPD::KEY1_SUE);
        employees_.setFilter([&epd] {
            return epd.text(EPD::ACTIVO_SUE) == "S" || core::textToInteger(core::clip(epd.text(EPD::RCOD1_SUE))) == 0;
        });
        combo_ = std::make_unique<ui::ViewCombo>(window_, employeeCombo_, employees_);
        combo_->addField(ui::useField(epd, EPD::NOMBRE_SUE));
        const int number = combo_->addField(ui::useField(epd, EPD::RCOD1_SUE));
        combo_->addUpdate(number, ui::useField(epd, EPD::RCOD1_SUE));
        combo_->setFollowTarget(true);
        combo_->setDefaultSelection(true);
        addItem(*combo_);
    }

    // ---- The employee ------------------------------------------------------------------------

    bool employeeChosen() const {
        return core::textToInteger(core::clip(dictionary().emplea.record().text(EPD::RCOD1_SUE))) != 0;
    }

    void loadChosenEmployee() {
        Dictionary& d = dictionary();
        if (allDigits(d.emplea.record().text(EPD::RCOD1_SUE))) d.emplea.file().tryFetch(EPD::KEY1_SUE);
    }

    void scrollToLatest() {
        ui::Event e;
        e.kind = ui::EventKind::ScrollBottom;
        e.control = list_;
        window_.post(e);
    }

    void employeeTyped() {
        Dictionary& d = dictionary();
        data::Record& epd = d.emplea.record();
        const bool found = d.emplea.file().tryFetch(EPD::KEY1_SUE) == Level::Benign;
        if (found && epd.text(EPD::ACTIVO_SUE) == "S") {
            combo_->reset();
        } else {
            ui::message("LEGAJO NO EXISTE O INACTIVO", " MENSAJE AL OPERADOR");
            epd.clear();
            epd.setText(EPD::RCOD1_SUE, "0000");
            window_.control(employeeCombo_).selected(0);
        }
        scrollToLatest();
    }

    void printEmployee() {
        // The report of the chosen employee's rows up to today: the employee in the Emplea
        // buffer, never the number of whatever row another employee left in the ledger's buffer.
        const std::int64_t employee = core::textToInteger(core::clip(dictionary().emplea.record().text(EPD::RCOD1_SUE)));
        HorasDevPRT(0, static_cast<std::int32_t>(employee), 0, core::today(), 0);
    }

    void transferFromPreviousNumber() {
        const std::string number = dictionary().emplea.record().text(EPD::RCOD1_SUE);
        Transferir_HDLegajo(static_cast<std::int16_t>(number[0] - '0'),
                            static_cast<std::int16_t>(core::textToInteger(number.substr(1, 3))));
        browse_->resetFromStart();
    }

    // ---- Rows --------------------------------------------------------------------------------

    bool allowed(int asked) {
        if (asked == ui::request::Insert) return employeeChosen();
        if (asked != ui::request::Delete) return true;
        // The row as stored, which is the row then deleted.
        if (!browse_->regetSelected()) return false;
        return dictionary().horadev.record().text(HSD::OBSERVACION) == core::padTo("BORRAR", 20);
    }

    bool rowHasTimes() const {
        return ui::toInteger(editor_->value(kDesde)) != 0 || ui::toInteger(editor_->value(kHasta)) != 0;
    }

    std::string rowType() const { return std::string(core::clip(ui::toText(editor_->value(kTipo)))); }

    void setMinutes(std::int64_t minutes) {
        editor_->setValue(kMinutos, core::Value{minutes});
        editor_->setValue(kHoras, core::Value{core::spanText(static_cast<int>(minutes))});
    }

    // The row's minutes from its times; the minutes typed stand when both times are equal.
    void minutesFromTimes() {
        const std::int64_t from = ui::toInteger(editor_->value(kDesde));
        const std::int64_t to = ui::toInteger(editor_->value(kHasta));
        std::int64_t minutes = ui::toInteger(editor_->value(kMinutos));
        if (to != from) {
            minutes = ((to == 0 ? kEndOfDay : to) - from) / kHundredthsPerMinute;
            if (minutes < 0) minutes = core::kReversedSpanMinutes;
        }
        setMinutes(signedByType(minutes, rowType()));
        if (to == from) editor_->setValue(kHoras, core::Value{std::string()});
    }

    void cellAccepted(int column) {
        switch (column) {
            case kDesde:
            case kHasta:
            case kMinutos:
                minutesFromTimes();
                break;
            case kTipo:
                setMinutes(signedByType(ui::toInteger(editor_->value(kMinutos)), rowType()));
                break;
            case kObservacion:
                if (!rowHasTimes() && core::clip(ui::toText(editor_->value(kObservacion))).empty())
                    editor_->setValue(kObservacion, core::Value{std::string(20, '?')});
                break;
            default:
                break;
        }
    }

    // A row without times: its length typed as minutes, or as hours and minutes.
    void minutesOrHours() {
        const int choice = ui::message("Opciones de ingreso", " Seleccione las opciones de ingreso", ui::Icon::Question,
                                       "&Minutos|&Horas", 2);
        if (choice != 2) return;
        const std::int16_t minutes = IngresoHHMM();
        // A cancelled entry leaves the row's minutes as they were.
        if (ui::threadValues().response != ui::response::Completed) return;
        setMinutes(signedByType(minutes, rowType()));
    }

    // The total of the employee's rows, markers counted as nothing, in one statement.
    void recomputeTotal() {
        Dictionary& d = dictionary();
        const std::string employee = d.emplea.record().text(EPD::RCOD1_SUE);
        std::int64_t total = 0;
        if (allDigits(employee)) {
            data::Table& tum = d.tmpUsosMultiples.table();
            // A failed reading leaves the previous total.
            if (tum.setSql(ledgerTotalStatement(employee)) != 0 || tum.next() != 0) return;
            total = core::textToInteger(core::clip(tum.record().text(TUM::COL01)));
        }
        totalMinutes_ = total;
        XTOTAL = core::hoursMinutesText(static_cast<int>(total));
    }

    ui::Window window_{ui::WindowKind::MdiChild, " CONTROL HORAS DEVOLUCION"};
    data::View view_;
    data::View employees_;
    std::unique_ptr<ui::BrowseManager> browse_;
    std::unique_ptr<ui::EditInPlaceList> editor_;
    std::unique_ptr<ui::ViewCombo> combo_;
    ui::ToolbarManager toolbar_;
    ui::Resizer resizer_;
    std::int64_t totalMinutes_ = 0;
    std::string XTOTAL;
    // The hours text just put into the row being edited, until the list takes it, with the
    // ledger table's serial when it was put: a row read since is another row.
    struct PutHours {
        std::string text;
        std::uint64_t read = 0;
    };
    std::optional<PutHours> QTOTAL;
    int list_ = 0, employeeCombo_ = 0, employeeEntry_ = 0, print_ = 0, transfer_ = 0, close_ = 0;
};

}  // namespace

void Browse_HoraDev() { HoursReturnedLedger().run(); }

}  // namespace attendance
