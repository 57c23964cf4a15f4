// The Qt front end on a real X server (Xvfb, started by the test on a free display): the demo
// program's frame and list, driven through real widgets, and a screenshot that must show them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/qt/qt_front_end.h"
#include "platform/core/settings.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/report_previewer.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/qt_screen.h"
#include "tools/ui_demo/demo.h"

namespace {

// The share of pixels of `part` that equal the pixels of `screen` at `at`.
double sameShare(const QImage& screen, const QImage& part, QPoint at) {
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = part.convertToFormat(QImage::Format_RGB32);
    long same = 0, all = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QPoint p(at.x() + x, at.y() + y);
            if (!a.rect().contains(p)) continue;
            ++all;
            if (a.pixel(p) == b.pixel(x, y)) ++same;
        }
    return all ? static_cast<double>(same) / static_cast<double>(all) : 0.0;
}

int colours(const QImage& image, const QRect& r) {
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom() && y < image.height(); y += 2)
        for (int x = r.left(); x <= r.right() && x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// The demo program on the front end, played step by step from the operator's thread.
struct DemoRun : testsupport::OperatorRun {
    ui::WindowId frame = 0;
    ui::WindowId list = 0;

    int number(ui::WindowId w, const char* id) { return op.control(w, id).number; }

    // The steps in their order.
    void play() {
        testsupport::playSteps<DemoRun>(*this, {
            &DemoRun::frameHasItsMenusAndToolbarsAndOpensTheList,
            &DemoRun::typingAndButtonsReachTheListsThread,
            &DemoRun::tabGoesToTheModelAndTheScreenFollows,
            &DemoRun::theClipboardIsTheDesktops,
            &DemoRun::aToolbarButtonOfTheFrameReachesTheList,
            &DemoRun::theScreenShowsTheFrame,
            &DemoRun::aMessageBoxWaitsForItsAnswerOnScreen,
            &DemoRun::theCalendarAnswersWithThePickedDay,
            &DemoRun::thePreviewerFillsTheFrame,
        });
    }

    // The frame: menus and two toolbar rows.
    void frameHasItsMenusAndToolbarsAndOpensTheList() {
        frame = op.waitForWindow(demo::kFrameCaption);
        gui([] {});
        gui([&] {
            QMainWindow* main = fe.frame();
            ASSERT_NE(main, nullptr);
            QStringList menus;
            for (QAction* a : main->menuBar()->actions()) menus << a->text();
            EXPECT_EQ(menus, (QStringList{"&Archivo", "&Edicion", "&Demo", "&Window", "&Help"}));
            EXPECT_EQ(main->findChildren<QToolBar*>().size(), 2);
            EXPECT_EQ(main->windowTitle(), QString::fromUtf8(demo::kFrameCaption));
            auto* open = main->findChild<QToolButton*>("?OPENLIST");
            ASSERT_NE(open, nullptr);
            QTest::mouseClick(open, Qt::LeftButton);
        });
        list = op.waitForWindow(demo::kListCaption);
        gui([] {});
    }

    // Typing and pressing a button go through the model to the list's thread and back.
    void typingAndButtonsReachTheListsThread() {
        gui([&] {
            auto* entry = qobject_cast<QLineEdit*>(fe.controlWidget(list, number(list, "?NOMBRE")));
            ASSERT_NE(entry, nullptr);
            QTest::mouseClick(entry, Qt::LeftButton);
            QTest::keyClicks(entry, "Pedro Lopez");
        });
        op.waitIdle();
        EXPECT_EQ(op.text(list, "?NOMBRE"), "Pedro Lopez");
        gui([&] {
            auto* add = qobject_cast<QPushButton*>(fe.controlWidget(list, number(list, "?ADD")));
            ASSERT_NE(add, nullptr);
            QTest::mouseClick(add, Qt::LeftButton);
        });
        op.waitIdle();
        gui([] {});
        auto rows = op.control(list, "?LIST").rows;
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3][0].substr(0, 11), "Pedro Lopez");
        EXPECT_EQ(rows[3][1], "1004");
        gui([&] {
            auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(list, number(list, "?LIST")));
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->topLevelItemCount(), 4);
            EXPECT_TRUE(tree->topLevelItem(3)->text(0).startsWith("Pedro Lopez"));
            // Pick the first row with the mouse, then the alerted Delete key removes it.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        });
        op.waitIdle();
        EXPECT_EQ(op.control(list, "?LIST").selected, 1);
        gui([&] {
            auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(list, number(list, "?LIST")));
            QTest::keyClick(tree, Qt::Key_Delete);
        });
        op.waitIdle();
        rows = op.control(list, "?LIST").rows;
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0].substr(0, 10), "Luis Gomez");
    }

    // Tab goes to the model, which moves the focus; the screen follows.
    void tabGoesToTheModelAndTheScreenFollows() {
        gui([&] {
            // Without a window manager the test activates the frame itself; keyboard focus
            // exists only in the active window.
            fe.frame()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(fe.frame(), testsupport::kScreenWaitMs));
            auto* entry = fe.controlWidget(list, number(list, "?NOMBRE"));
            QTest::mouseClick(entry, Qt::LeftButton);
        });
        op.waitIdle();
        EXPECT_EQ(op.focus(list), number(list, "?NOMBRE"));
        gui([&] { QTest::keyClick(fe.controlWidget(list, number(list, "?NOMBRE")), Qt::Key_Tab); });
        op.waitIdle();
        EXPECT_EQ(op.focus(list), number(list, "?LIST"));
        gui([] {});
        gui([&] { EXPECT_EQ(QApplication::focusWidget(), fe.controlWidget(list, number(list, "?LIST"))); });
    }

    // The clipboard is the desktop's.
    void theClipboardIsTheDesktops() {
        ui::setClipboardText("Legajo 1001 \xd1");  // Windows-1252 inside the program
        EXPECT_EQ(ui::clipboardText(), "Legajo 1001 \xd1");
        gui([] { EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Legajo 1001 \u00d1")); });
    }

    // A standard toolbar button of the frame reaches the list's thread.
    void aToolbarButtonOfTheFrameReachesTheList() {
        gui([&] {
            auto* last = fe.frame()->findChild<QToolButton*>("?Toolbar:Bottom");
            ASSERT_NE(last, nullptr);
            QTest::mouseClick(last, Qt::LeftButton);
        });
        op.waitIdle();
        EXPECT_EQ(op.control(list, "?LIST").selected, 3);
        gui([&] {
            auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(list, number(list, "?LIST")));
            EXPECT_EQ(tree->indexOfTopLevelItem(tree->currentItem()), 2);
        });
    }

    // The screen shows the frame as Qt drew it.
    void theScreenShowsTheFrame() {
        gui([&] {
            QMainWindow* main = fe.frame();
            QApplication::processEvents();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const std::filesystem::path file = testsupport::screenshotPath("ui_demo.png");
            EXPECT_TRUE(screen.save(QString::fromStdString(file.string()), "PNG"));
            const QImage own = main->grab().toImage();
            const QPoint at = main->mapToGlobal(QPoint(0, 0));
            EXPECT_GT(sameShare(screen, own, at), 0.95) << "the screen shows the frame where Qt put it";
            EXPECT_GT(colours(screen, QRect(at, own.size())), 20) << "not an empty window";
            EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), screen.size());
        });
    }

    // A message box holds the frame's thread until the operator answers it on screen.
    void aMessageBoxWaitsForItsAnswerOnScreen() {
        gui([&] {
            auto* about = fe.frame()->findChild<QAction*>("?ABOUT");
            ASSERT_NE(about, nullptr);
            about->trigger();
        });
        op.waitIdle();
        gui([&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "About...");
            EXPECT_EQ(box->text(), "Demostracion del runtime de ventanas.");
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        op.waitIdle();
    }

    // The calendar answers with the day the operator picked.
    void theCalendarAnswersWithThePickedDay() {
        gui([&] { fe.frame()->findChild<QAction*>("?DATE")->trigger(); });
        op.waitIdle();
        gui([&] {
            QDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "calendar" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Seleccione Fecha");
            dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 12, 31));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        op.waitIdle();
        EXPECT_EQ(op.view(frame).status, "Fecha elegida: 31/12/2024");
    }

    // The report previewer fills the frame and shows the page at its own size, with scroll bars
    // for what does not fit.
    void thePreviewerFillsTheFrame() {
        report::Report r;
        report::Band& band = r.detail("line", 250);
        long n = 0;
        band.string({0, 0, 3000, 250}, "@n04", report::use(n));
        for (n = 1; n <= 80; ++n) r.print("line");
        const report::Document document = r.close();
        core::Settings unbound;  // the window's position goes nowhere
        ui::start([&document, &unbound] { ui::ReportPreviewer(document, "Preview", &unbound).run(); });
        const ui::WindowId preview = op.waitForWindow("Vista Previa");
        gui([] {});
        pageShown(preview, QSize(794, 1123));
        op.press(preview, "?PREVIEW:ZOOMIN");
        op.waitIdle();
        gui([] {});
        pageShown(preview, QSize(1191, 1684));
        gui([&] {
            QApplication::processEvents();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(testsupport::saveScreenshot(screen, "preview.png"));
        });
        op.press(preview, "?PREVIEW:EXIT");
        op.waitIdle();
    }

    // The previewer's page at `expected` size in a maximised child that fills the workspace.
    void pageShown(ui::WindowId preview, QSize expected) {
        gui([&] {
            auto* area = qobject_cast<QScrollArea*>(fe.controlWidget(preview, number(preview, "?PREVIEW:IMAGE")));
            ASSERT_NE(area, nullptr);
            auto* picture = qobject_cast<QLabel*>(area->widget());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->pixmap().size(), expected);
            EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "a page is taller than the frame";
            QMdiSubWindow* sub = nullptr;
            for (QMdiSubWindow* s : fe.frame()->findChildren<QMdiSubWindow*>())
                if (s->isAncestorOf(area)) sub = s;
            ASSERT_NE(sub, nullptr);
            EXPECT_TRUE(sub->isMaximized());
            const QRect room = sub->mdiArea()->viewport()->rect();
            EXPECT_EQ(sub->geometry(), room);
            EXPECT_GE(area->width(), room.width() * 9 / 10) << "the page's room follows the window";
            EXPECT_GE(area->height(), room.height() * 7 / 10);
        });
    }

    // After the steps, however they ended: a box left open by a failure would keep its thread,
    // and so the program, waiting; closing the frame closes the list on its own thread first,
    // then the program ends.
    void closeDown() {
        gui([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
                    box->done(0);
                }
        });
        if (frame) ui::input(frame, ui::Input{ui::InputKind::Close});
        else ui::closeDown(std::chrono::seconds(30));
    }
};

TEST(QtFrontEnd, DemoOnAnXServer) {
    testsupport::QtScreen qt("qt_front_end_test");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    DemoRun run{{fe, op}};
    std::thread operatorThread([&] {
        try {
            run.play();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        run.closeDown();
    });
    EXPECT_EQ(fe.exec(demo::frame), 0);
    operatorThread.join();
    EXPECT_EQ(ui::liveThreads(), 0);
}

}  // namespace
