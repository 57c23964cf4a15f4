// The payroll employee browse: the payroll's employee file as a read-only list in five key
// orders, optionally only the active employees, handed whole to the export library.
#include <cstdint>
#include <memory>
#include <string>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/list_export.h"
#include "attendance/masterdata/pattern.h"
#include "attendance/payroll/payroll.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/resizer.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace attendance {

namespace {

constexpr ui::Rect kWindowRect{0, 0, 420, 250};

// What the export offers: every list column, the birth date as six digits.
const masterdata::ListExportSpec& employeeExport() {
    // Built once, on the first call, and the same object is returned every time. Its nineteen
    // columns and the "campos" list 1 to 19 follow the list's columns in order. The birth date is
    // exported with a numeric six-place picture, while the list shows it with "@s06".
    static const masterdata::ListExportSpec spec{
        .title = "EMPLEADOS",
        .campos = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,",
        .columns = {{"Serv", "@n01", 0},     {"Legajo", "@n03", 0},    {"Nombre", "@s30", 0},
                    {"A", "@s1", 0},         {"Nrotar 1", "@n05", 0},  {"Nrotar 2", "@N05", 0},
                    {"Nrotar 3", "@N05", 0}, {"Tipo", "@n01", 0},      {"Sector", "@n02", 0},
                    {"Seccion", "@n01", 0},  {"Domicilio", "@s25", 0}, {"Localidad", "@s20", 0},
                    {"Sexo", "@s1", 0},      {"Cuil", "@n011", 0},     {"FecNac", "@n06", 0},
                    {"nobrso", "@n08", 0},   {"cobrso", "@n02", 0},    {"cobro", "@n01", 0},
                    {"Conven", "@n01", 0}},
        .number = "4",
    };
    return spec;
}

// A read-only browse of the payroll employee file. It owns its browse manager, toolbar and resizer
// directly instead of using the master browse pattern.
class BrowseEmplea : public WindowProcedure<> {
public:
    BrowseEmplea()
        : WindowProcedure("Browse_Emplea", {dictionary().emplea.relate()}, window_), emplea_(dictionary().emplea),
          view_(emplea_.file()), resizer_(window_, ui::ResizeStrategy::Spread, true) {}

protected:
    // The order matters. configure creates browse_, so the toolbar can only target it afterwards.
    // configure also looks up "?BROWSE:1", which describe must already have added. The window
    // opens before the browse loads rows into it, and the resizer is added last, once every
    // control exists.
    Level start() override {
        addItem(toolbar_);
        describe();
        configure();
        toolbar_.addTarget(*browse_);
        window_.open();
        browse_->open();
        addItem(resizer_);
        return Level::Benign;
    }

    // Close ends the procedure with a Completed response. Export first updates the window, then
    // hands the whole browse and the export spec to the export library. Every other accept goes to
    // the base procedure.
    Level takeAccepted() override {
        if (event().control == close_) {
            setResponse(ui::response::Completed);
            return Level::Benign;
        }
        if (event().control == export_) {
            window_.update();
            masterdata::exportList(*browse_, window_, employeeExport());
            return Level::Benign;
        }
        return WindowProcedure::takeAccepted();
    }

    // Destroys the browse manager when the procedure is released, ahead of the view and window
    // members it was built on.
    void release() override { browse_.reset(); }

private:
    void describe() {
        ui::Window& w = window_;
        masterdata::describeWindow(w, kWindowRect);
        w.add(ControlType::List, "?BROWSE:1", {4, 40, 412, 184})
            .columns({{.header = "Serv", .width = 22, .picture = "@n01", .align = Align::Center},
                      {.header = "Legajo", .width = 31, .picture = "@n03", .align = Align::Center},
                      {.header = "Nombre", .width = 120, .picture = "@s30"},
                      {.header = "A", .width = 11, .picture = "@s1", .align = Align::Center},
                      {.header = "Nrotar 1", .width = 35, .picture = "@n05", .align = Align::Center},
                      {.header = "Nrotar 2", .width = 35, .picture = "@N05", .align = Align::Center},
                      {.header = "Nrotar 3", .width = 35, .picture = "@N05", .align = Align::Center},
                      {.header = "Tipo", .width = 36, .picture = "@n01", .align = Align::Center},
                      {.header = "Sector", .width = 44, .picture = "@n02", .align = Align::Center},
                      {.header = "Seccion", .width = 48, .picture = "@n01", .align = Align::Center},
                      {.header = "Domicilio", .width = 100, .picture = "@s25", .align = Align::Center},
                      {.header = "Localidad", .width = 80, .picture = "@s20", .align = Align::Center},
                      {.header = "Sexo", .width = 21, .picture = "@s1", .align = Align::Center},
                      {.header = "Cuil", .width = 60, .picture = "@n011", .align = Align::Center},
                      {.header = "FecNac", .width = 40, .picture = "@s06", .align = Align::Center},
                      {.header = "nobrso", .width = 44, .picture = "@n08", .align = Align::Center},
                      {.header = "cobrso", .width = 29, .picture = "@n02", .align = Align::Center},
                      {.header = "cobro", .width = 23, .picture = "@n01", .align = Align::Center},
                      {.header = "Conven", .width = 4, .picture = "@n01", .align = Align::Center}});
        // The box stores "1" or "0" into factivos_, the two values the filter in configure tests.
        w.add(ControlType::Check, "?FACTIVOS", {4, 228, 80, 12}, " Filtrar ACTIVOS")
            .use(ui::use(factivos_))
            .values("1", "0");
        export_ = w.add(ControlType::Button, "?QIVEXPORTAR", {90, 228, 90, 16}, "E&xportar / Imprimir")
                      .icon(masterdata::kIconExport)
                      .number();
        // Five tabs, each with its own locator entry. They are listed in the same order as the
        // five sort orders in configure, for example the third tab "x COD.T2" with the KEYT2_SUE
        // order. setSheet ties the sheet to the browse.
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 412, 34}).number();
        struct Tab {
            const char* tab;
            const char* title;
            const char* locator;
            const char* picture;
            int width;
        };
        const Tab tabs[] = {
            {"?TAB:2", "x LEGAJO", "?EPD:RCOD1_SUE", "@n04", 30},
            {"?TAB:3", "x COD.T1", "?EPD:NROTAR1_SUE", "@n05", 34},
            {"?TAB:4", "x COD.T2", "?EPD:NROTAR2_SUE", "@N05", 34},
            {"?TAB:5", "x COD.T3", "?EPD:NROTAR3_SUE", "@N05", 34},
            {"?TAB:6", "x NOMBRE", "?EPD:NOMBRE_SUE", "@s30", 130},
        };
        for (const Tab& t : tabs) {
            const int tab = w.add(ControlType::Tab, t.tab, {}, t.title, sheet).number();
            w.add(ControlType::Entry, t.locator, {10, 20, t.width, 10}, {}, tab).picture(t.picture);
        }
        close_ = w.add(ControlType::Button, "?CLOSE", {366, 228, 50, 16}, "&Cerrar").icon(masterdata::kIconCancel).number();
        // Only the list stretches in both directions. The sheet widens with the window, and the
        // bottom row of controls stays at the bottom edge, with Close kept at the right.
        resizer_.setAnchor("?BROWSE:1", Anchor::Stretch, Anchor::Stretch);
        resizer_.setAnchor(sheet, Anchor::Stretch, Anchor::Near);
        resizer_.setAnchor("?FACTIVOS", Anchor::Near, Anchor::Far);
        resizer_.setAnchor(export_, Anchor::Near, Anchor::Far);
        resizer_.setAnchor(close_, Anchor::Far, Anchor::Far);
    }

    void configure() {
        data::Record& epd = emplea_.record();
        browse_ = std::make_unique<ui::BrowseManager>(*this, "?BROWSE:1", view_);
        ui::BrowseManager& b = *browse_;
        // The list queue: the nineteen columns, then the employee number the list carries.
        for (int field : {EPD::SERVIC_SUE, EPD::LEGAJO_SUE, EPD::NOMBRE_SUE, EPD::ACTIVO_SUE, EPD::NROTAR1_SUE,
                          EPD::NROTAR2_SUE, EPD::NROTAR3_SUE, EPD::TIPO_SUE, EPD::SECTOR_SUE, EPD::SECCION_SUE,
                          EPD::DOMICI_SUE, EPD::LOCALI_SUE, EPD::SEXO_SUE, EPD::CUIL_SUE, EPD::FENACI_SUE,
                          EPD::NOBRSO_SUE, EPD::COBRSO_SUE, EPD::COBRO_SUE, EPD::CONVEN_SUE, EPD::RCOD1_SUE})
            b.addField(epd, field);
        b.setSheet("?CURRENTTAB");
        // Every order lists all employees, or with the box ticked those marked "S" in either case.
        auto filter = [this, &epd] {
            // With the box ticked, the active flag is compared in upper case, so "s" passes like
            // "S". Any other value, or a blank flag, is left out.
            return factivos_ == 0 || (factivos_ == 1 && core::upper(epd.text(EPD::ACTIVO_SUE)) == "S");
        };
        struct Order {
            int key;
            const char* locator;
            ui::StepKind step;
        };
        // The card orders list, as their keys hold them, only employees with a card in that slot.
        const Order orders[] = {
            {EPD::KEY1_SUE, "?EPD:RCOD1_SUE", ui::StepKind::Numeric},
            {EPD::KEYT1_SUE, "?EPD:NROTAR1_SUE", ui::StepKind::Numeric},
            {EPD::KEYT2_SUE, "?EPD:NROTAR2_SUE", ui::StepKind::Numeric},
            {EPD::KEYT3_SUE, "?EPD:NROTAR3_SUE", ui::StepKind::Numeric},
            {EPD::KEY4_SUE, "?EPD:NOMBRE_SUE", ui::StepKind::Text},
        };
        // Each order uses an incremental locator on its own tab's entry. Each order resets when
        // factivos_ changes, so ticking or clearing the box rereads the list under the new filter.
        for (const Order& o : orders)
            b.addSortOrder({.key = o.key,
                            .step = o.step,
                            .locator = ui::LocatorKind::Incremental,
                            .locatorControl = o.locator,
                            .filter = filter,
                            .resetFields = {ui::use(factivos_)}});
        b.setRequest(request);
    }

    ui::Window window_{ui::WindowKind::MdiChild, "  DATOS EMPLEA.DAT"};
    DictionaryTable& emplea_;
    data::View view_;
    std::unique_ptr<ui::BrowseManager> browse_;
    ui::ToolbarManager toolbar_;
    ui::Resizer resizer_;
    // Zero at each opening, so a new browse starts by listing every employee.
    std::uint8_t factivos_ = 0;  // " Filtrar ACTIVOS"
    int export_ = 0;
    int close_ = 0;
};

}  // namespace

void Browse_Emplea() { BrowseEmplea().run(); }

}  // namespace attendance
