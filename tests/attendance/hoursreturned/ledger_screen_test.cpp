// The ledger, its hours entry and its transfer dialog drawn by the Qt front end on an X server
// of the test's own (Xvfb), in a demo installation. The screenshots stay in the build folder
// (screenshots/ledger_*.png).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <filesystem>
#include <string>
#include <thread>

#include "attendance/common/globals.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/shell/program.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tools/demo_env/demo_env.h"

// Under LeakSanitizer: Qt's platform plugin talks to D-Bus, whose library keeps a buffer it
// never frees, and the font configuration library drops caches at exit without freeing them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

void shoot(qtui::QtFrontEnd& fe, ui::WindowId w, const std::string& file) {
    fe.onGui([] {}, true);
    fe.onGui(
        [&] {
            QWidget* window = fe.windowWidget(w);
            ASSERT_NE(window, nullptr) << file;
            QApplication::processEvents();
            const QImage shot = window->grab().toImage();
            const fs::path folder = TARVO_SCREENSHOT_DIR;
            fs::create_directories(folder);
            EXPECT_TRUE(shot.save(QString::fromStdString((folder / file).string()), "PNG")) << file;
            EXPECT_GT(shot.width(), 100) << file;
            EXPECT_GT(shot.height(), 50) << file;
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 10) << file << ": texts and controls, not an empty window";
        },
        true);
}

TEST(LedgerScreen, TheLedgerItsHoursEntryAndItsTransferAreDrawnOnDemoData) {
    testsupport::Xvfb x;
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    testsupport::TempFolder dir("ledger-screen");
    demo::Options o;
    o.folder = dir.path();
    o.force = true;
    demo::Summary s;
    std::string error;
    ASSERT_TRUE(demo::build(o, s, error)) << error;
    core::appIni().close();
    core::appIni().open(dir.path() / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    attendance::installThreadHooks();
    attendance::GLO::resetGlobals();
    attendance::GLO::SEDE = 1;

    int argc = 1;
    char name[] = "ledger_screen_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Three windows one after another: the program goes on between them.
    app.setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    std::thread operatorThread([&] {
        try {
            const ui::WindowId w = op.waitForWindow(" CONTROL HORAS DEVOLUCION");
            op.type(w, "?EPD:COD1_SUE", "1023");
            op.waitIdle();
            EXPECT_EQ(op.control(w, "?BROWSE:1").rows.size(), 2u);
            shoot(fe, w, "ledger_browse_horadev.png");
            op.press(w, "?CLOSE");
            const ui::WindowId h = op.waitForWindow(" Conversion de HORAS y MINUTOS ");
            op.type(h, "?HTOTAL", "1");
            op.type(h, "?MTOTAL", "30", false);
            shoot(fe, h, "ledger_ingreso_hhmm.png");
            op.press(h, "?BUTTON3:2");
            const ui::WindowId t = op.waitForWindow(" TRANSFERIR DESDE SERVICIO ANTERIOR");
            shoot(fe, t, "ledger_transferir_hdlegajo.png");
            op.press(t, "?CANCEL");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ui::closeDown(std::chrono::seconds(30));
        }
    });
    EXPECT_EQ(fe.exec([] {
                  attendance::Browse_HoraDev();
                  attendance::IngresoHHMM();
                  attendance::Transferir_HDLegajo(2, 15);
              }),
              0);
    operatorThread.join();
}

}  // namespace
