// The e-mail dialog drawn by the Qt front end on an X server of the test's own (Xvfb), in a
// demo installation. The screenshot stays in the build folder (screenshots/enviar_emails.png).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "attendance/sheets/enviar_emails.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

TEST(MailDialogScreen, DialogIsDrawnWithItsControls) {
    testsupport::QtScreen qt("sheets_screen_test");
    const attendance::testing::DemoInstallation demo("mail-screen");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    const char* caption = "  Enviar Partes Diarios por eMail";

    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow(caption);
        testsupport::shoot(fe, w, "enviar_emails.png", [](QWidget& window) {
            QStringList buttons;
            for (QPushButton* b : window.findChildren<QPushButton*>()) buttons << b->text();
            EXPECT_TRUE(buttons.contains("Enviar eMail")) << buttons.join(",").toStdString();
            EXPECT_TRUE(buttons.contains("&Cancelar")) << buttons.join(",").toStdString();
            bool general = false;
            for (QLabel* l : window.findChildren<QLabel*>())
                if (l->text().contains("ENVIO GENERAL")) general = true;
            EXPECT_TRUE(general) << "the address shows the general send";
        });
        ui::input(w, ui::Input{ui::InputKind::Close});
    };
    EXPECT_EQ(testsupport::runOperated(fe, attendance::RelojEnviarEmails, operate), 0);
}

}  // namespace
