// The report's options dialog and the report's ways of ending without pages, headless.
#include <fstream>

#include "attendance/hoursreturned/ledger.h"

#include "tests/attendance/hoursreturned/hours_report_support.h"

namespace {

using namespace hourstest;

const std::string kDialog = core::utf8ToCp1252(" INFORME HORAS DEVOLUCIÓN");
constexpr const char* kCaption = " MENSAJE EL OPERADOR";

class HoursReportDialog : public HoursTest {
protected:
    // Opens the dialog and fills it; an empty text leaves an entry as it is.
    ui::WindowId open(const char* desde, const char* hasta, const char* fecha = "") {
        ui::start(Informes_HorasDev);
        const ui::WindowId w = op.waitForWindow(kDialog);
        if (*desde) op.type(w, "?LOC:FDESDE", desde);
        if (*hasta) op.type(w, "?LOC:FHASTA", hasta);
        if (*fecha) op.type(w, "?GLO:FECHA", fecha);
        return w;
    }

    // Picks the combo row whose text begins with `name`.
    void choose(ui::WindowId w, const char* combo, const std::string& name) {
        const ui::ControlView c = op.control(w, combo);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            if (!c.rows[i].empty() && core::clip(c.rows[i][0]).rfind(name, 0) == 0) {
                op.pick(w, combo, static_cast<int>(i) + 1);
                return;
            }
        }
        ADD_FAILURE() << name << " not in " << combo;
    }

    // Presses "&Aceptar" and expects the refusal `text`; the dialog stays.
    void expectRefused(ui::WindowId w, const std::string& text) {
        op.press(w, "?OK");
        auto box = op.waitForDialog();
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->caption, kCaption);
        op.answer(box, 1);
        EXPECT_TRUE(op.isOpen(w)) << text;
        EXPECT_FALSE(op.findWindow("Imprimiendo..."));
    }
};

TEST_F(HoursReportDialog, OpensEmptyWithItsControls) {
    GLO::FECHA = core::makeDate(6, 30, 2021);
    const ui::WindowId w = open("", "");
    EXPECT_EQ(core::clip(op.text(w, "?LUG:LUG_DESCRIPCION")), "") << "no place chosen by itself";
    EXPECT_EQ(core::clip(op.text(w, "?EPD:NOMBRE_SUE")), "") << "no employee chosen by itself";
    EXPECT_EQ(core::clip(op.text(w, "?LUG:LUG_CODIGO")), "");
    EXPECT_EQ(core::clip(op.text(w, "?EPD:RCOD1_SUE")), "");
    EXPECT_EQ(op.text(w, "?GLO:FECHA"), "30/06/2021");
    EXPECT_EQ(core::clip(op.text(w, "?LOC:FDESDE")), "");
    // The places in code order; only the active employees.
    const ui::ControlView places = op.control(w, "?LUG:LUG_DESCRIPCION");
    ASSERT_GE(places.rows.size(), 9u);
    EXPECT_EQ(core::clip(places.rows[6][0]), "Taller");
    EXPECT_EQ(core::clip(places.rows[8][0]), "Archivo");
    choose(w, "?LUG:LUG_DESCRIPCION", "Oficina");
    EXPECT_EQ(op.text(w, "?LUG:LUG_CODIGO"), " 22");
    op.press(w, "?CANCEL");
    op.waitAllEnded();
    EXPECT_EQ(GLO::FECHA.load(), core::makeDate(6, 30, 2021));
}

TEST_F(HoursReportDialog, RefusesWhatCannotBePrinted) {
    struct Case {
        const char* what;
        const char* place;  // a place name to choose, or ""
        bool general;
        const char* desde;
        const char* hasta;
        const char* fecha;
        const char* message;
    };
    const Case cases[] = {
        {"neither place nor employee", "", false, "01/03/21", "31/03/21", "", "VERIFIQUE PARAMETROS"},
        {"equal dates", "Taller", false, "01/03/21", "01/03/21", "", "VERIFIQUE PARAMETROS"},
        {"from after to", "Taller", false, "02/03/21", "01/03/21", "", "VERIFIQUE PARAMETROS"},
        {"updated after the period", "Taller", false, "01/03/21", "31/03/21", "01/04/2021",
         "FECHA DE ACTUALIZACION INCORRECTA"},
        {"the general print skips the place and date tests, not the update date", "", true, "31/03/21", "01/03/21",
         "01/04/2021", "FECHA DE ACTUALIZACION INCORRECTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::WindowId w = open(c.desde, c.hasta, c.fecha);
        if (*c.place) choose(w, "?LUG:LUG_DESCRIPCION", c.place);
        if (c.general) op.press(w, "?LOC:GENERAL");
        expectRefused(w, c.message);
        op.press(w, "?CANCEL");
        op.waitAllEnded();
    }
}

// An accepted dialog runs the report for the chosen employee and period; the update date
// equal to the period's end is accepted and stays for later reports.
TEST_F(HoursReportDialog, RunsTheReportForTheChosenEmployee) {
    const ui::WindowId w = open("01/03/21", "31/03/21", "31/03/2021");
    const ui::ControlView employees = op.control(w, "?EPD:NOMBRE_SUE");
    ASSERT_FALSE(employees.rows.empty());
    op.pick(w, "?EPD:NOMBRE_SUE", 1);
    const std::string number = op.text(w, "?EPD:RCOD1_SUE");
    ASSERT_EQ(number.size(), 4u) << number;
    op.press(w, "?OK");
    // The demo employee has no rows in March 2021.
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "No Records");
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Vista Previa")) << "no rows, no previewer";
    char call[80];
    std::snprintf(call, sizeof call, "CALL PERSONAL..HORASDEV(0000,%s,%05d,%05d)", number.c_str(), day2021(3, 1),
                  day2021(3, 31));
    EXPECT_EQ(session.frontEnd().clipboardText(), call);
    EXPECT_EQ(GLO::FECHA.load(), day2021(3, 31));
}

TEST_F(HoursReportDialog, TheCalendarsSetTheirDates) {
    GLO::FECHA = 0;
    const ui::WindowId w = open("01/03/21", "");
    op.press(w, "?CALENDAR");
    auto calendar = op.waitForDialog();
    EXPECT_EQ(calendar->caption, "Seleccione Fecha");
    EXPECT_EQ(calendar->date, day2021(3, 1));
    op.answerDate(calendar, day2021(3, 5));
    EXPECT_EQ(op.text(w, "?LOC:FDESDE"), "05/03/21");
    op.press(w, "?CALENDAR:2");
    op.answerDate(op.waitForDialog(), std::nullopt);
    EXPECT_EQ(core::clip(op.text(w, "?LOC:FHASTA")), "") << "a cancelled pick stores nothing";
    op.press(w, "?CALENDAR:4");
    calendar = op.waitForDialog();
    EXPECT_EQ(calendar->caption, "Select a Date");
    op.answerDate(calendar, day2021(4, 30));
    EXPECT_EQ(op.text(w, "?GLO:FECHA"), "30/04/2021");
    EXPECT_EQ(GLO::FECHA.load(), day2021(4, 30));
    op.press(w, "?CANCEL");
    op.waitAllEnded();
}

// Over ODBC towards the SQLite ODBC source the program's own procedure runs on that connection;
// a source without the procedure refuses the call, whose text shows in the stop box; with
// Ignore the report goes on with no rows: "No Records", no previewer.
TEST_F(HoursReportDialog, ARefusedCallReachesTheStopBox) {
    const fs::path ini = dir / "Tarvo.INI";
    const std::string saved = reporttest::readFile(ini);
    static std::once_flag once;
    std::call_once(once, [] {
        const fs::path sys = testsupport::scratchRoot() / ("odbc-" + std::to_string(::getpid()));
        fs::create_directories(sys);
        std::ofstream(sys / "odbcinst.ini") << "[TarvoSQLite]\nDescription=SQLite 3 for the tests\nDriver="
                                           << SQLITE_ODBC_DRIVER << "\nThreading=2\n";
        std::ofstream(sys / "odbc.ini") << "";
        ::setenv("ODBCSYSINI", sys.c_str(), 1);
        ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
        ::setenv("ODBCINI", (sys / "odbc.ini").c_str(), 1);
    });
    core::appIni().update("Database", "Driver", "odbc");
    core::appIni().update("Database", "OdbcDriver", "TarvoSQLite");
    core::appIni().update("Database", "Options",
                          std::string("Timeout=10000;LoadExt=") + TARVO_SQLITE_EXTENSION_PATH + ";");
    for (const char* role : {"Database.Personnel", "Database.Settings", "Database.ClockLog", "Database.General"}) {
        core::appIni().update(role, "User", "tarvo");
        core::appIni().update(role, "Password", "");
    }
    core::applyRuntimeSettings(core::appIni());

    // The procedure runs on the ODBC connection: the place's rows, as on SQLite.
    std::thread([] {
        ThreadDataDictionary managers;
        DictionaryTable& tum = dictionary().tmpUsosMultiples;
        ASSERT_EQ(tum.file().open(), core::Level::Benign);
        ASSERT_EQ(tum.table().setSql(horasDevStatement(21, 0, 0, 0)), 0) << core::threadErrors().fileText;
        std::vector<std::string> employees;
        while (tum.table().next() == 0) employees.push_back(tum.record().text(TUM::COL02));
        EXPECT_EQ(employees, (std::vector<std::string>{"5101", "5101", "5101", "5102", "5102", "5102", "5102"}));
        tum.file().close();
    }).join();

    // A server without the procedure refuses the call.
    data::unregisterProcedure("HORASDEV");
    ui::start([] { HorasDevPRT(0, 5101, 0, 80000, 0); });
    auto stop = op.waitForDialog();
    EXPECT_EQ(stop->caption, "Stop");
    EXPECT_NE(stop->text.find("HORASDEV"), std::string::npos) << stop->text;
    EXPECT_EQ(session.frontEnd().clipboardText(), "CALL PERSONAL..HORASDEV(0000,5101,00000,80000)");
    op.answer(stop, "&Ignore");
    auto none = op.waitForDialog();
    EXPECT_EQ(none->caption, "No Records");
    op.answer(none, 1);
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Vista Previa"));

    registerHorasDevProcedure();
    core::appIni().close();
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << saved;
}

// The ledger's "&Imprimir" prints the report of the employee chosen in the ledger up to today,
// even when the ledger's row buffer still holds a row of the employee shown before.
TEST_F(HoursReportDialog, TheLedgerPrintsTheChosenEmployee) {
    ui::start(Browse_HoraDev);
    const ui::WindowId w = op.waitForWindow(" CONTROL HORAS DEVOLUCION");
    op.type(w, "?EPD:COD1_SUE", "1023");
    ASSERT_GE(op.control(w, "?BROWSE:1").rows.size(), 2u) << "the demo's rows of 1023";
    // An active employee of the payroll file without rows.
    const std::string other = "2040";
    op.type(w, "?EPD:COD1_SUE", other);
    op.press(w, "?IMPRIMIR");
    auto none = op.waitForDialog();
    EXPECT_EQ(none->caption, "No Records");
    op.answer(none, 1);
    op.waitIdle();
    char call[80];
    std::snprintf(call, sizeof call, "CALL PERSONAL..HORASDEV(0000,%s,00000,%05d)", other.c_str(), core::today());
    EXPECT_EQ(session.frontEnd().clipboardText(), call);

    op.type(w, "?EPD:COD1_SUE", "1023");
    op.press(w, "?IMPRIMIR");
    const ui::WindowId preview = op.waitForWindow("Vista Previa");
    std::snprintf(call, sizeof call, "CALL PERSONAL..HORASDEV(0000,1023,00000,%05d)", core::today());
    EXPECT_EQ(session.frontEnd().clipboardText(), call);
    op.press(preview, "?PREVIEW:EXIT");
    op.waitForWindowClosed("Vista Previa");
    op.close(w);
    op.waitAllEnded();
}

}  // namespace
