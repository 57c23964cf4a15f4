// The hours-returned report printed from its previewer through a real CUPS scheduler: CTest
// starts a private scheduler before these tests (the report engine's cups_fixture.sh) whose
// default queue writes each job to a file, and names its state file in TARVO_CUPS_STATE. The
// printed PDF is read back with pdftotext.
#include "tests/attendance/hoursreturned/hours_report_support.h"
#include "tests/support/cups_scheduler.h"

namespace {

using namespace hourstest;

std::string dateText(core::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", core::dayOf(d), core::monthOf(d), core::yearOf(d));
    return buf;
}

class HoursReportPrint : public HoursTest {
protected:
    void SetUp() override {
        if (!testsupport::CupsScheduler::started()) GTEST_SKIP() << "run through ctest, whose fixture starts the scheduler";
        ASSERT_TRUE(cups.connect());
        HoursTest::SetUp();
    }
    // The program threads end first: they may still be handing jobs over.
    void TearDown() override {
        HoursTest::TearDown();
        if (cups.connected()) cups.waitQueuesEmpty();
    }

    // Runs the report, prints it from the previewer and returns the printed lines.
    std::vector<std::string> printed(std::int32_t place, std::int32_t employee, core::Date from, core::Date to,
                                     std::uint8_t general) {
        const int done = cups.finishedJobs();
        ui::start([=] { HorasDevPRT(place, employee, from, to, general); });
        const ui::WindowId w = op.waitForWindow("Vista Previa");
        EXPECT_EQ(op.text(w, "?PREVIEW:ZOOM"), "100%");
        op.press(w, "?PREVIEW:PRINT");
        op.waitAllEnded();
        EXPECT_TRUE(cups.waitFinished(done + 1)) << "the job did not finish";
        return reporttest::pdfLines(cups.defaultOutput());
    }

    // Expects `wanted` among `lines` in this order.
    static void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
        int at = 0;
        for (const std::string& w : wanted) {
            const int found = reporttest::findLine(lines, w, at);
            ASSERT_GE(found, 0) << "missing or out of order: " << w;
            at = found + 1;
        }
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    testsupport::CupsScheduler cups;
};

// The ledger's call for one employee up to today: the balance runs 1:30, 1:00, -0:30 and no
// grand total is printed. The statement went to the clipboard.
TEST_F(HoursReportPrint, AnEmployeesRunningBalance) {
    GLO::FECHA = day2021(3, 31);
    const auto lines = printed(0, 5101, 0, core::today(), 0);
    expectInOrder(lines, {"V E L M A R O - Informe Control Devolución Horas", "Datos Actualizados a la fecha: 31/03/2021",
                          "Legajo Fecha Horario Tipo Horas Saldo Observaciones", "Taller PEREZ, PABLO",
                          "5101 01/03/2021 08:00 09:30 Trabajadas 1:30 1:30 Inventario",
                          "5101 02/03/2021 10:00 10:30 Devolución -0:30 1:00 Tramite",
                          "5101 03/03/2021 14:00 15:30 Devolución -1:30 -0:30 Medico", "Página 01"});
    EXPECT_FALSE(contains(lines, "Total General:"));
    char call[80];
    std::snprintf(call, sizeof call, "CALL PERSONAL..HORASDEV(0000,5101,00000,%05d)", core::today());
    EXPECT_EQ(session.frontEnd().clipboardText(), call);
}

// A place with the general print: two employees, the second one's balance starting again; the
// markers show as question marks and move no balance; the grand total of the rows printed
// ("-0:46", not a remainder taken the wrong way).
TEST_F(HoursReportPrint, TwoEmployeesMarkersAndTheGrandTotal) {
    const auto lines = printed(21, 0, day2021(1, 1), day2021(12, 31), 1);
    expectInOrder(lines, {"Taller PEREZ, PABLO", "5101 03/03/2021 14:00 15:30 Devolución -1:30 -0:30 Medico",
                          "Taller GOMEZ, GRACIELA", "5102 01/03/2021 07:00 08:00 Trabajadas 1:00 1:00 Guardia",
                          "5102 02/03/2021 10:00 08:00 Trabajadas ??????? 1:00 Al reves",
                          "5102 03/03/2021 10:00 08:00 Devolución ??????? 1:00 Al reves D",
                          "5102 04/03/2021 09:00 10:16 Devolución -1:16 -0:16 Banco", "Total General: -0:46"});
}

// Everybody with the general print: the sum of every row, balances of more than a thousand
// hours uncut; with an employee chosen, or from the ledger, no grand total.
TEST_F(HoursReportPrint, GrandTotalOnlyForAGeneralReportWithoutEmployee) {
    auto lines = printed(0, 0, day2021(1, 1), day2021(12, 31), 1);
    expectInOrder(lines, {"SOSA, SILVIA", "5104 01/05/2021 18:00 18:30 Trabajadas 0:30 0:30 Cierre", "Oficina RUIZ, ROSA",
                          "5103 01/04/2021 00:00 00:00 Devolución -533:20 -533:20 Licencia",
                          "5103 02/04/2021 00:00 00:00 Devolución -483:20 -1016:40 Licencia 2", "Taller PEREZ, PABLO",
                          "Taller GOMEZ, GRACIELA", "Total General: -1016:56"});
    lines = printed(0, 5101, 0, 0, 1);
    EXPECT_TRUE(contains(lines, "PEREZ, PABLO"));
    EXPECT_FALSE(contains(lines, "Total General:")) << "an employee was chosen";
}

// A row dated 99999 prints today's date; a balance of nearly a hundred thousand hours has room.
TEST_F(HoursReportPrint, TheDate99999IsTodayAndLongBalancesAreWhole) {
    auto lines = printed(0, 5105, 0, 0, 0);
    expectInOrder(lines, {"Oficina", "5105 " + dateText(core::today()) + " 09:00 09:15 Trabajadas 0:15 0:15 Sin fecha"});
    lines = printed(0, 5106, 0, 0, 0);
    expectInOrder(lines, {"Archivo DIAZ, DORA", "5106 " + dateText(core::makeDate(1, 1, 2022)) +
                                                    " 00:00 00:00 Devolución -546:07 -546:07 Anual",
                          "5106 " + dateText(core::makeDate(1, 1, 2022) + 182) +
                              " 00:00 00:00 Devolución -546:07 -99939:21 Anual"});
}

// Minutes as the report prints a span and a balance: "1:05", "-0:30", "-1016:40".
std::string hoursText(int minutes) {
    const int whole = minutes < 0 ? -minutes : minutes;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d:%02d", minutes < 0 ? "-" : "", whole / 60, whole % 60);
    return buf;
}

// A report longer than the rows its work queue keeps in memory, and than the pages kept in
// memory: each row prints once, in date order, with its own running balance written back into
// the queue as it prints, across every page.
TEST_F(HoursReportPrint, ALongReportPrintsEveryRowOnceWithItsBalance) {
    constexpr int kRows = 3300;
    const core::Date first = core::makeDate(1, 1, 2023);
    auto minutesOf = [](int i) { return i % 5 == 0 ? -(i % 97 + 1) : i % 61 + 1; };
    const std::string error = attendance::testing::writeTestData([&](Dictionary& d, const auto& fail) {
        attendance::testing::openTestTables({&d.empleados, &d.sedeRelojEmp, &d.horadev}, fail);
        attendance::testing::addTestEmployee(d, 5107, "LOPEZ, LUIS", fail);
        attendance::testing::addTestAssignment(d, 1, 23, 5107, fail);
        data::Table& ledger = d.horadev.table();
        ledger.begin();
        for (int i = 0; i < kRows; ++i) {
            data::Record& r = d.horadev.record();
            r.clear();
            r.setText(HSD::SERVILEG, "5107");
            r.setInteger(HSD::FECHA, first + i);
            r.setInteger(HSD::HDESDE, 0);
            r.setInteger(HSD::HHASTA, 0);
            r.setText(HSD::TIPO, minutesOf(i) < 0 ? "D" : "T");
            r.setInteger(HSD::MINUTOS, minutesOf(i));
            r.setText(HSD::OBSERVACION, "Fila " + std::to_string(i));
            if (ledger.add() != 0) fail("ledger row " + std::to_string(i));
        }
        ledger.commit();
    });
    ASSERT_EQ(error, "");

    const auto lines = printed(0, 5107, first, first + kRows, 0);
    std::vector<std::string> rows;
    int pages = 0;
    for (const std::string& l : lines) {
        if (l.rfind("5107 ", 0) == 0) rows.push_back(l);
        if (l.rfind("Página ", 0) == 0) ++pages;
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    EXPECT_GT(pages, 16);
    int balance = 0;
    for (int i = 0; i < kRows; ++i) {
        const int m = minutesOf(i);
        balance += m;
        const std::string wanted = "5107 " + dateText(first + i) + " 00:00 00:00 " +
                                   (m < 0 ? "Devolución " : "Trabajadas ") + hoursText(m) + " " + hoursText(balance) +
                                   " Fila " + std::to_string(i);
        ASSERT_EQ(rows[static_cast<std::size_t>(i)], wanted) << "row " << i;
    }
}

}  // namespace
