// The e-mail dialog drawn by the Qt front end on an X server of the test's own (Xvfb), in a
// demo installation. The screenshot stays in the build folder (screenshots/enviar_emails.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <thread>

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

    std::thread operatorThread([&] {
        ui::WindowId w = 0;
        try {
            w = op.waitForWindow(caption);
            fe.onGui([] {}, true);
            fe.onGui(
                [&] {
                    QWidget* window = fe.windowWidget(w);
                    ASSERT_NE(window, nullptr);
                    QApplication::processEvents();
                    QStringList buttons;
                    for (QPushButton* b : window->findChildren<QPushButton*>()) buttons << b->text();
                    EXPECT_TRUE(buttons.contains("Enviar eMail")) << buttons.join(",").toStdString();
                    EXPECT_TRUE(buttons.contains("&Cancelar")) << buttons.join(",").toStdString();
                    bool general = false;
                    for (QLabel* l : window->findChildren<QLabel*>())
                        if (l->text().contains("ENVIO GENERAL")) general = true;
                    EXPECT_TRUE(general) << "the address shows the general send";

                    const QImage shot = window->grab().toImage();
                    EXPECT_TRUE(testsupport::saveScreenshot(shot, "enviar_emails.png"));
                    testsupport::expectDrawn(shot, "enviar_emails.png");
                },
                true);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (w) ui::input(w, ui::Input{ui::InputKind::Close});
        else ui::closeDown(std::chrono::seconds(30));
    });
    EXPECT_EQ(fe.exec(attendance::RelojEnviarEmails), 0);
    operatorThread.join();
}

}  // namespace
