// The report's options dialog drawn by the Qt front end on an X server of the test's own (Xvfb),
// in a demo installation: empty as it opens, then filled in. The screenshots stay in the build
// folder (screenshots/informes_horasdev*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <thread>

#include "attendance/hoursreturned/horasdev_report.h"
#include "platform/core/codepage.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

TEST(HoursReportScreen, OptionsDialogIsDrawnWithItsControls) {
    testsupport::QtScreen qt("hours_report_screen_test");
    const attendance::testing::DemoInstallation demo("hours-screen");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    const std::string caption = core::utf8ToCp1252(" INFORME HORAS DEVOLUCIÓN");

    std::thread operatorThread([&] {
        ui::WindowId w = 0;
        try {
            w = op.waitForWindow(caption);
            auto shoot = [&](const char* file) {
                fe.onGui([] {}, true);
                fe.onGui(
                    [&] {
                        QWidget* window = fe.windowWidget(w);
                        ASSERT_NE(window, nullptr);
                        QApplication::processEvents();
                        QStringList buttons;
                        for (QPushButton* b : window->findChildren<QPushButton*>()) buttons << b->text();
                        EXPECT_TRUE(buttons.contains("&Aceptar")) << buttons.join(",").toStdString();
                        EXPECT_TRUE(buttons.contains("&Cancelar")) << buttons.join(",").toStdString();
                        QStringList labels;
                        for (QLabel* l : window->findChildren<QLabel*>()) labels << l->text();
                        for (const char* prompt : {"LUGAR:", "EMPLEADO:", "DESDE:", "HASTA:", "DATOS ACTUALIZADOS AL DIA:"})
                            EXPECT_TRUE(labels.contains(prompt)) << prompt << " in " << labels.join("|").toStdString();
                        bool general = false;
                        for (QCheckBox* c : window->findChildren<QCheckBox*>())
                            if (c->text().contains("Habilitar Impresi")) general = true;
                        EXPECT_TRUE(general);
                        const QImage shot = window->grab().toImage();
                        EXPECT_TRUE(testsupport::saveScreenshot(shot, file));
                        testsupport::expectDrawn(shot, file);
                    },
                    true);
            };
            shoot("informes_horasdev.png");
            op.pick(w, "?LUG:LUG_DESCRIPCION", 2);
            op.type(w, "?LOC:FDESDE", "01/03/21");
            op.type(w, "?LOC:FHASTA", "31/03/21");
            op.type(w, "?GLO:FECHA", "31/03/2021");
            op.press(w, "?LOC:GENERAL");
            shoot("informes_horasdev_filled.png");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (w) ui::input(w, ui::Input{ui::InputKind::Close});
        else ui::closeDown(std::chrono::seconds(30));
    });
    EXPECT_EQ(fe.exec(attendance::Informes_HorasDev), 0);
    operatorThread.join();
}

}  // namespace
