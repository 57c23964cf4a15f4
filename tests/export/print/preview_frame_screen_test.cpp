// The list previewer inside the program's frame, drawn by the Qt front end on Xvfb: a child of
// the frame with its own File menu, which the keyboard opens and chooses from while the frame
// keeps its menus. The screenshot stays in the build folder (screenshots/list_preview_menu.png).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <string>

#include "export/print/imprimir_queue.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/export/export_support.h"
#include "tests/support/qt_screen.h"

namespace exporttest {
namespace {

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << a->text();
    return out;
}

TEST(ListPreviewInFrame, ThePreviewersFileMenuOpensWithAltFAndExitLeavesWithoutPrinting) {
    testsupport::QtScreen qt("preview_frame_screen_test");
    qtui::setIconFolder(EXPORT_PRINT_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    auto gui = [&](const std::function<void()>& f) { fe.onGui(f, true); };

    core::Queue data = staffRows(70, 2000, "PERSONAL DE GUARDIA", 7, 3);
    core::Queue descriptors = staffDescriptors();
    listexport::ExportContext context = staffPrintContext(data, descriptors, "GUARDIAS DE LA SEDE NORTE");
    listexport::ListPrintResult result;

    // A frame with a File menu of its own ("&Archivo") and a window menu whose letter, F, is
    // not the previewer's.
    auto program = [&] {
        ui::Window frame(ui::WindowKind::MdiFrame, "Marco de prueba");
        frame.at({0, 0, 600, 380});
        const int bar = frame.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int file = frame.add(ui::ControlType::Menu, "?ARCHIVO", {}, "&Archivo", bar).number();
        frame.add(ui::ControlType::Item, "?ABORT", {}, "&Salir", file).std(ui::StdAction::Close);
        frame.open();
        ui::Event e;
        while (frame.accept(e))
            if (e.kind == ui::EventKind::OpenWindow) ui::start([&] { result = listexport::printList(context); });
    };

    ui::WindowId frame = 0;
    auto script = [&] {
        frame = op.waitForWindow("Marco de prueba");
        const ui::WindowId preview = op.waitForWindow(context.title);
        op.waitIdle();
        gui([] {});
        gui([&] {
            QWidget* top = fe.windowWidget(preview);
            ASSERT_NE(qobject_cast<QMdiSubWindow*>(top), nullptr) << "the previewer is a child of the frame";
            auto* bar = top->findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(texts(bar->actions()), (QStringList{"&File"}));
            EXPECT_EQ(texts(fe.frame()->menuBar()->actions()), (QStringList{"&Archivo"}));
            fe.frame()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(fe.frame(), testsupport::kScreenWaitMs));
        });
        // The previewer puts the focus on its toggle button when it opens.
        gui([&] {
            QWidget* toggle = fe.controlWidget(preview, op.control(preview, "?TOGGLEPRINTBUTTON").number);
            ASSERT_NE(toggle, nullptr);
            toggle->setFocus();
            QTest::keyClick(toggle, Qt::Key_F, Qt::AltModifier);
        });
        gui([&] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "Alt+F opens the previewer's File menu";
            EXPECT_EQ(popup->objectName(), "?FILEMENU");
            EXPECT_EQ(texts(popup->actions()), (QStringList{"&Print", "E&xit"}));
            QApplication::processEvents();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(testsupport::saveScreenshot(screen, "list_preview_menu.png"));
            testsupport::expectDrawn(screen, "list_preview_menu.png");
            QTest::keyClick(popup, Qt::Key_X);  // E&xit
        });
        op.waitForWindowClosed(context.title);
    };

    EXPECT_EQ(testsupport::runOperated(fe, program,
                                       [&] {
                                           script();
                                           gui([] {
                                               if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                                           });
                                           // A previewer a failure left open closes with the frame.
                                           if (frame) ui::input(frame, ui::Input{ui::InputKind::Close});
                                       }),
              0);
    EXPECT_EQ(result.answer, 2) << "Exit does not print";
    EXPECT_EQ(result.pagesSent, 0);
    EXPECT_GT(result.pages, 1);
}

}  // namespace
}  // namespace exporttest
