// The paper sheet through a real CUPS scheduler: CTest starts a private scheduler before these
// tests (the report engine's cups_fixture.sh) whose default queue writes each job to a file,
// and names its state file in TARVO_CUPS_STATE.
#include "attendance/sheets/armar_partes.h"
#include "attendance/sheets/parte_diario.h"
#include "tests/attendance/sheets/sheets_support.h"
#include "tests/support/cups_scheduler.h"

namespace {

using namespace sheetstest;

class SheetPrint : public SheetTest {
protected:
    void SetUp() override {
        if (!testsupport::CupsScheduler::started()) GTEST_SKIP() << "run through ctest, whose fixture starts the scheduler";
        ASSERT_TRUE(cups.connect());
        SheetTest::SetUp();
    }
    // The program threads end first: they may still be handing jobs over.
    void TearDown() override {
        SheetTest::TearDown();
        if (cups.connected()) cups.waitQueuesEmpty();
    }

    testsupport::CupsScheduler cups;
};

// One copy straight to the printer: one job, no preview, and the printed document reads back
// with the sheet's lines in order.
TEST_F(SheetPrint, ACopyGoesStraightToThePrinter) {
    const int before = cups.allJobs();
    const int done = cups.finishedJobs();
    ui::start([] { RelojArmarPartesPRT(kSheetDate, 11, 4, 1); });
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Vista Previa"));
    EXPECT_EQ(cups.allJobs(), before + 1);
    ASSERT_TRUE(cups.waitFinished(done + 1));
    const fs::path printed = cups.defaultOutput();
    ASSERT_TRUE(fs::exists(printed));
    EXPECT_EQ(bodyLines(printed),
              (std::vector<std::string>{"4002 BETA, BRUNO 07:58 00:00", "4003 GAMMA, GABRIELA 08:00 16:00"}));
}

// Three copies from the dialog: three runs, three jobs, no preview; the dialog closes.
TEST_F(SheetPrint, TheDialogPrintsEachCopyAsARun) {
    const int before = cups.allJobs();
    GLO::LugarComando = 10;
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow("  Imprimir Parte Diario");
    op.type(w, "?LOC:NCOPIAS", "3");
    op.press(w, "?OK");
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Vista Previa"));
    EXPECT_EQ(cups.allJobs(), before + 3);
}

// "Imprimir" pressed twice before the dialog took the first press: one run, one job.
TEST_F(SheetPrint, ADoublePressPrintsOnce) {
    const int before = cups.allJobs();
    GLO::LugarComando = 10;
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow("  Imprimir Parte Diario");
    op.type(w, "?LOC:NCOPIAS", "1");
    op.press(w, "?OK", 2);
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("  Imprimir Parte Diario"));
    EXPECT_EQ(cups.allJobs(), before + 1);
}

// A sheet printed from the dialog is the sheet of the place and the date the operator chose
// there, with that place's staff.
TEST_F(SheetPrint, TheDialogsSheetNamesTheChosenPlaceAndDate) {
    GLO::SEDE = 4;
    const int done = cups.finishedJobs();
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow("  Imprimir Parte Diario");
    op.type(w, "?LOC:FECHA", "05/03/2011");
    const ui::ControlView combo = op.control(w, "?LUG:LUG_DESCRIPCION");
    int row = 0;
    for (std::size_t i = 0; i < combo.rows.size(); ++i)
        if (core::clip(combo.rows[i].at(0)) == "Una marcada") row = static_cast<int>(i) + 1;
    ASSERT_GT(row, 0);
    op.pick(w, "?LUG:LUG_DESCRIPCION", row);
    EXPECT_EQ(op.text(w, "?LOC:SECTOR"), " 11");
    op.type(w, "?LOC:NCOPIAS", "1");
    op.press(w, "?OK");
    op.waitAllEnded();
    ASSERT_TRUE(cups.waitFinished(done + 1));
    const fs::path printed = cups.defaultOutput();
    const std::vector<std::string> all = reporttest::pdfLines(printed);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2], "Sede Sede de Pruebas 004 Fecha: 05/03/2011");
    EXPECT_EQ(all[3], "Sector Una marcada 011");
    EXPECT_EQ(bodyLines(printed),
              (std::vector<std::string>{"4002 BETA, BRUNO 07:58 00:00", "4003 GAMMA, GABRIELA 08:00 16:00"}));
}

}  // namespace
