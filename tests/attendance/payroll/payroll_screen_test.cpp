// The payroll bridge's windows drawn by the Qt front end on an X server of the test's own
// (Xvfb), in a demo installation: the employee browse, the punch viewer sorted by a header,
// and the progress windows of the employee copy and the card write-back, each shot while a
// box of its run waits. The screenshots stay in the build folder (screenshots/payroll_*.png).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <optional>
#include <string>
#include <thread>

#include "attendance/dictionary/tables.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "platform/data/table.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

using namespace std::chrono_literals;

// The message box on screen, if any: its text, and a press of its first button with `press`.
std::string messageBox(qtui::QtFrontEnd& fe, bool press) {
    std::string text;
    fe.onGui(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->buttons().isEmpty()) continue;
                text = box->text().toStdString();
                if (press) box->buttons().first()->click();
                return;
            }
        },
        true);
    return text;
}

// Shoots a process's progress window while the first box of its run waits, then answers every
// box until the run ends.
void shootProgress(qtui::QtFrontEnd& fe, ui::Operator& op, const std::string& file) {
    // The run's thread waits on its box, so the program never settles: the window is looked
    // for, not waited for.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<ui::WindowId> w;
    while (!(w = op.findWindow("Processing Records"))) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no progress window for " + file);
        std::this_thread::sleep_for(20ms);
    }
    while (messageBox(fe, false).empty()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no box during " + file);
        std::this_thread::sleep_for(20ms);
    }
    testsupport::shoot(fe, *w, file);
    // Until this run's window closes (the next run opens one of the same caption).
    auto open = [&] {
        for (const auto& v : ui::windowViews())
            if (v.id == *w) return true;
        return false;
    };
    while (open()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the run of " + file + " did not end");
        messageBox(fe, true);
        std::this_thread::sleep_for(20ms);
    }
}

TEST(PayrollScreen, BrowseViewerAndProgressWindowsAreDrawnOnDemoData) {
    testsupport::QtScreen qt("payroll_screen_test");
    const attendance::testing::DemoInstallation demo("payroll-screen");
    {
        // One employee missing from EMPLEADOS, so that the copy stops at its "Nuevo Registro"
        // box; one payroll record whose slots its cards do not give, for the write-back's box.
        data::Table empleados(attendance::empleadosDecl());
        ASSERT_EQ(empleados.open(), 0);
        ASSERT_EQ(empleados.set(-1, true), 0);
        ASSERT_EQ(empleados.next(), 0);
        ASSERT_EQ(empleados.remove(), 0);
        data::Table emplea(attendance::empleaDecl());
        ASSERT_EQ(emplea.open(), 0);
        ASSERT_EQ(emplea.set(-1, true), 0);
        bool changed = false;
        while (!changed && emplea.next() == 0) {
            if (emplea.record().text(attendance::EPD::ACTIVO_SUE) == "N") continue;
            emplea.record().setText(attendance::EPD::COD3_SUE, "912349123491234");
            ASSERT_EQ(emplea.put(), 0);
            changed = true;
        }
        ASSERT_TRUE(changed);
    }
    // Four windows one after another: the program goes on between them.
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId browse = op.waitForWindow("  DATOS EMPLEA.DAT");
        EXPECT_FALSE(op.control(browse, "?BROWSE:1").rows.empty());
        testsupport::shoot(fe, browse, "payroll_browse_emplea.png");
        op.press(browse, "?CLOSE");

        const ui::WindowId viewer = op.waitForWindow("Marcadas Solo Vista");
        op.clickHeader(viewer, "?LIST", 4);
        EXPECT_FALSE(op.control(viewer, "?LIST").rows.empty());
        testsupport::shoot(fe, viewer, "payroll_ver_marcadas_sorted.png");
        op.close(viewer);

        shootProgress(fe, op, "payroll_progress_pasar_datos_emplea.png");
        shootProgress(fe, op, "payroll_progress_exportar_datos_tarjetas.png");
    };
    const auto program = [] {
        attendance::Browse_Emplea();
        attendance::VerMarcadas();
        attendance::Pasar_Datos_Emplea();
        attendance::Exportar_Datos_Tarjetas();
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

}  // namespace
