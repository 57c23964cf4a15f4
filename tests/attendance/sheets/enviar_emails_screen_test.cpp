// The e-mail dialog drawn by the Qt front end on an X server of the test's own (Xvfb), in a
// demo installation. The screenshot stays in the build folder (screenshots/enviar_emails.png).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "attendance/common/globals.h"
#include "attendance/sheets/enviar_emails.h"
#include "attendance/shell/program.h"
#include "platform/core/runtime_settings.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tools/demo_env/demo_env.h"

// Under LeakSanitizer: Qt's platform plugin talks to D-Bus, whose library keeps a buffer it
// never frees, and the font configuration library drops caches at exit without freeing them.
// Those are the libraries', not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

TEST(MailDialogScreen, DialogIsDrawnWithItsControls) {
    testsupport::Xvfb x;
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    testsupport::TempFolder dir("mail-screen");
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
    char name[] = "sheets_screen_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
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
                    const fs::path folder = TARVO_SCREENSHOT_DIR;
                    fs::create_directories(folder);
                    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "enviar_emails.png").string()), "PNG"));
                    EXPECT_GT(shot.width(), 200);
                    EXPECT_GT(shot.height(), 80);
                    QSet<QRgb> colours;
                    for (int y = 0; y < shot.height(); y += 2)
                        for (int x2 = 0; x2 < shot.width(); x2 += 2) colours.insert(shot.pixel(x2, y));
                    EXPECT_GT(colours.size(), 10) << "texts and controls, not an empty window";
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
