// The ledger, its hours entry and its transfer dialog drawn by the Qt front end on an X server
// of the test's own (Xvfb), in a demo installation. The screenshots stay in the build folder
// (screenshots/ledger_*.png).
#include <gtest/gtest.h>

#include <string>

#include "attendance/hoursreturned/ledger.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

TEST(LedgerScreen, TheLedgerItsHoursEntryAndItsTransferAreDrawnOnDemoData) {
    testsupport::QtScreen qt("ledger_screen_test");
    const attendance::testing::DemoInstallation demo("ledger-screen");
    // Three windows one after another: the program goes on between them.
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow(" CONTROL HORAS DEVOLUCION");
        op.type(w, "?EPD:COD1_SUE", "1023");
        op.waitIdle();
        EXPECT_EQ(op.control(w, "?BROWSE:1").rows.size(), 2u);
        testsupport::shoot(fe, w, "ledger_browse_horadev.png");
        op.press(w, "?CLOSE");
        const ui::WindowId h = op.waitForWindow(" Conversion de HORAS y MINUTOS ");
        op.type(h, "?HTOTAL", "1");
        op.type(h, "?MTOTAL", "30", false);
        testsupport::shoot(fe, h, "ledger_ingreso_hhmm.png");
        op.press(h, "?BUTTON3:2");
        const ui::WindowId t = op.waitForWindow(" TRANSFERIR DESDE SERVICIO ANTERIOR");
        testsupport::shoot(fe, t, "ledger_transferir_hdlegajo.png");
        op.press(t, "?CANCEL");
    };
    const auto program = [] {
        attendance::Browse_HoraDev();
        attendance::IngresoHHMM();
        attendance::Transferir_HDLegajo(2, 15);
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

}  // namespace
