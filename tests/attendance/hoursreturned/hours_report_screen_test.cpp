// The report's options dialog drawn by the Qt front end on an X server of the test's own (Xvfb),
// in a demo installation: empty as it opens, then filled in. The screenshots stay in the build
// folder (screenshots/informes_horasdev*.png).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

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

    // The dialog's texts and buttons, and the general printing's check box.
    const auto look = [](QWidget& window) {
        QStringList buttons;
        for (QPushButton* b : window.findChildren<QPushButton*>()) buttons << b->text();
        EXPECT_TRUE(buttons.contains("&Aceptar")) << buttons.join(",").toStdString();
        EXPECT_TRUE(buttons.contains("&Cancelar")) << buttons.join(",").toStdString();
        QStringList labels;
        for (QLabel* l : window.findChildren<QLabel*>()) labels << l->text();
        for (const char* prompt : {"LUGAR:", "EMPLEADO:", "DESDE:", "HASTA:", "DATOS ACTUALIZADOS AL DIA:"})
            EXPECT_TRUE(labels.contains(prompt)) << prompt << " in " << labels.join("|").toStdString();
        bool general = false;
        for (QCheckBox* c : window.findChildren<QCheckBox*>())
            if (c->text().contains("Habilitar Impresi")) general = true;
        EXPECT_TRUE(general);
    };
    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow(caption);
        testsupport::shoot(fe, w, "informes_horasdev.png", look);
        op.pick(w, "?LUG:LUG_DESCRIPCION", 2);
        op.type(w, "?LOC:FDESDE", "01/03/21");
        op.type(w, "?LOC:FHASTA", "31/03/21");
        op.type(w, "?GLO:FECHA", "31/03/2021");
        op.press(w, "?LOC:GENERAL");
        testsupport::shoot(fe, w, "informes_horasdev_filled.png", look);
        ui::input(w, ui::Input{ui::InputKind::Close});
    };
    EXPECT_EQ(testsupport::runOperated(fe, attendance::Informes_HorasDev, operate), 0);
}

}  // namespace
