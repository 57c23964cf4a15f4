// Menus of MDI children and of dialogs, drawn by the Qt front end on an X server of the test's
// own (Xvfb): each window shows its menu bar above its controls, its items as the model gives
// them, and choosing an item by the mouse, by its key or by its letter reaches the window's own
// thread, while the frame keeps its menus and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <vector>
#include <string>

#include "platform/qt/qt_front_end.h"
#include "platform/ui/keys.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/qt_screen.h"

namespace {

using uitest::Log;

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction* actionNamed(QWidget* within, const char* id) {
    return within ? within->findChild<QAction*>(QString::fromLatin1(id)) : nullptr;
}

// "&File" and its items: the frame uses Ctrl+P and the letters A and V itself.
void buildFileMenu(ui::Window& w) {
    const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
    const int file = w.add(ui::ControlType::Menu, "?FILEMENU", {}, "&File", bar).number();
    w.add(ui::ControlType::Item, "?FILEPRINT", {}, "&Print", file).key(ui::key::ctrl('P')).tip("Print the report");
    w.add(ui::ControlType::Item, "?LINE", {}, "-", file);
    w.add(ui::ControlType::Item, "?MARK", {}, "&Marked", file).checked(true);
    w.add(ui::ControlType::Item, "?GREY", {}, "&Grey", file).disable();
    w.add(ui::ControlType::Item, "?SAVE", {}, "&Save", file).key(ui::key::ctrl('S'));
    w.add(ui::ControlType::Item, "?EXIT", {}, "E&xit", file).std(ui::StdAction::Close);
    const int view = w.add(ui::ControlType::Menu, "?VIEWMENU", {}, "&Vista", bar).number();
    w.add(ui::ControlType::Item, "?ZOOM", {}, "&Zoom", view);
}

// A menu a failure left open.
void closeMenus() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The marked item changes its mark when chosen, as a program does.
void toggleMark(ui::Window& w, const ui::Event& e) {
    if (e.kind == ui::EventKind::Accepted && e.control == w.number("?MARK"))
        w.control("?MARK").checked(!w.control("?MARK").checked());
}

// The frame of the test's own with its menus; a child with its File menu opens in it.
void framedChildProgram(Log& frameLog, Log& childLog) {
    ui::Window frame(ui::WindowKind::MdiFrame, "Marco");
    frame.at({0, 0, 520, 300});
    frame.mdiTabs(false);
    const int bar = frame.add(ui::ControlType::Menubar, "?MENUBAR").number();
    const int file = frame.add(ui::ControlType::Menu, "?ARCHIVO", {}, "&Archivo", bar).number();
    frame.add(ui::ControlType::Item, "?FRAMEPRINT", {}, "&Imprimir", file).key(ui::key::ctrl('P'));
    const int win = frame.add(ui::ControlType::Menu, "?VENTANA", {}, "&Ventana", bar).number();
    frame.add(ui::ControlType::Item, "?CASCADE", {}, "&Cascada", win).std(ui::StdAction::Cascade);
    frame.open();
    ui::Event e;
    while (frame.accept(e)) {
        frameLog.add(uitest::describe(frame, e));
        if (e.kind == ui::EventKind::OpenWindow)
            uitest::startWindow(
                childLog, ui::WindowKind::MdiChild, "Vista",
                [](ui::Window& w) {
                    w.at({10, 10, 200, 90});
                    buildFileMenu(w);
                    w.add(ui::ControlType::Button, "?OK", {8, 8, 50, 14}, "Aceptar");
                },
                toggleMark);
    }
}

// The child in the frame played from the operator's thread, step by step.
struct FramedChildRun : testsupport::OperatorRun {
    Log& frameLog;
    Log& childLog;
    ui::WindowId frame = 0;
    ui::WindowId child = 0;
    QMenuBar* childBar = nullptr;
    QMenu* childFile = nullptr;


    // The steps in their order.
    void play() {
        testsupport::playSteps<FramedChildRun>(*this, {
            &FramedChildRun::theChildShowsItsOwnMenuBarAboveItsControls,
            &FramedChildRun::itemsChosenWithTheMouseReachTheChildsThread,
            &FramedChildRun::theChildsKeysAndTheFramesKeysBothWork,
            &FramedChildRun::theMenusLettersOpenTheirMenus,
            &FramedChildRun::exitClosesTheChild,
        });
    }

    void theChildShowsItsOwnMenuBarAboveItsControls() {
        frame = op.waitForWindow("Marco");
        child = op.waitForWindow("Vista");
        gui([] {});
        gui([&] {
            QWidget* top = fe.windowWidget(child);
            ASSERT_NE(qobject_cast<QMdiSubWindow*>(top), nullptr) << "the child sits in the frame";
            childBar = top->findChild<QMenuBar*>();
            ASSERT_NE(childBar, nullptr);
            EXPECT_TRUE(childBar->isVisible());
            EXPECT_EQ(texts(childBar->actions()), (QStringList{"&File", "&Vista"}));
            childFile = top->findChild<QMenu*>("?FILEMENU");
            ASSERT_NE(childFile, nullptr);
            EXPECT_EQ(texts(childFile->actions()), (QStringList{"&Print", "-", "&Marked", "&Grey", "&Save", "E&xit"}));
            QAction* mark = actionNamed(top, "?MARK");
            EXPECT_TRUE(mark->isCheckable() && mark->isChecked());
            EXPECT_FALSE(actionNamed(top, "?GREY")->isEnabled());
            EXPECT_TRUE(actionNamed(top, "?EXIT")->isEnabled());
            EXPECT_EQ(actionNamed(top, "?SAVE")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
            EXPECT_TRUE(actionNamed(top, "?FILEPRINT")->shortcut().isEmpty()) << "Ctrl+P stays the frame's";
            EXPECT_EQ(actionNamed(top, "?FILEPRINT")->toolTip(), "Print the report");

            // The bar stands above the controls, whose place the window keeps whole.
            auto* ok = fe.controlWidget(child, op.control(child, "?OK").number);
            ASSERT_NE(ok, nullptr);
            const QPoint okAt = ok->mapTo(top, QPoint(0, 0));
            const QRect barAt(childBar->mapTo(top, QPoint(0, 0)), childBar->size());
            EXPECT_GE(okAt.y(), barAt.bottom()) << "the controls start below the bar";
            EXPECT_TRUE(ok->visibleRegion().boundingRect().size() == ok->size()) << "the button is not covered";

            // The frame keeps its own menus: the child's are not added to them.
            EXPECT_EQ(texts(fe.frame()->menuBar()->actions()), (QStringList{"&Archivo", "&Ventana"}));
        });

    }

    void itemsChosenWithTheMouseReachTheChildsThread() {
        // Items chosen with the mouse reach the child's thread, as the headless front end has them.
        gui([&] { actionNamed(fe.windowWidget(child), "?FILEPRINT")->trigger(); });
        op.waitIdle();
        EXPECT_TRUE(childLog.contains("Accepted ?FILEPRINT"));
        gui([&] { actionNamed(fe.windowWidget(child), "?MARK")->trigger(); });
        op.waitIdle();
        gui([] {});
        EXPECT_TRUE(childLog.contains("Accepted ?MARK"));
        gui([&] {
            QAction* mark = actionNamed(fe.windowWidget(child), "?MARK");
            EXPECT_FALSE(mark->isChecked()) << "the program took the mark off";
        });
        EXPECT_FALSE(op.control(child, "?MARK").checked);

    }

    void theChildsKeysAndTheFramesKeysBothWork() {
        // The keyboard, with the focus in the child: its own key, the frame's key, and the
        // letters of the menus.
        gui([&] {
            fe.frame()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(fe.frame(), testsupport::kScreenWaitMs));
            QTest::mouseClick(fe.controlWidget(child, op.control(child, "?OK").number), Qt::LeftButton);
        });
        op.waitIdle();
        childLog.clear();
        frameLog.clear();
        gui([&] {
            QWidget* ok = fe.controlWidget(child, op.control(child, "?OK").number);
            ASSERT_TRUE(ok->hasFocus());
            QTest::keyClick(ok, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(ok, Qt::Key_P, Qt::ControlModifier);
        });
        op.waitIdle();
        EXPECT_TRUE(childLog.contains("Accepted ?SAVE"));
        EXPECT_TRUE(frameLog.contains("Accepted ?FRAMEPRINT")) << "the frame's key works over a child";
        EXPECT_FALSE(childLog.contains("Accepted ?FILEPRINT"));

    }

    void theMenusLettersOpenTheirMenus() {
        // Alt+F opens the child's File menu; P then chooses Print in it.
        gui([&] {
            QTest::keyClick(fe.controlWidget(child, op.control(child, "?OK").number), Qt::Key_F, Qt::AltModifier);
        });
        gui([&] {
            EXPECT_EQ(QApplication::activePopupWidget(), childFile) << "Alt+F opens the child's File menu";
            QApplication::processEvents();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(testsupport::saveScreenshot(screen, "menu_mdi_child.png"));
            if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_P);
        });
        op.waitIdle();
        EXPECT_TRUE(childLog.contains("Accepted ?FILEPRINT"));
        // Alt+V is a letter of both: the frame's Ventana opens, each time.
        for (int round = 0; round < 2; ++round) {
            gui([&] {
                // Qt takes alike keys in turn; the focus in the child each time makes both match.
                QWidget* ok = fe.controlWidget(child, op.control(child, "?OK").number);
                ok->setFocus();
                ASSERT_TRUE(ok->hasFocus());
                QTest::keyClick(ok, Qt::Key_V, Qt::AltModifier);
            });
            gui([&] {
                QWidget* popup = QApplication::activePopupWidget();
                EXPECT_EQ(popup, fe.frame()->findChild<QMenu*>("?VENTANA")) << "round " << round;
                if (popup) QTest::keyClick(popup, Qt::Key_Escape);
                if (QWidget* still = QApplication::activePopupWidget()) QTest::keyClick(still, Qt::Key_Escape);
            });
        }
        gui([&] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            QTest::keyClick(fe.controlWidget(child, op.control(child, "?OK").number), Qt::Key_A, Qt::AltModifier);
        });
        gui([&] {
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_EQ(popup, fe.frame()->findChild<QMenu*>("?ARCHIVO")) << "Alt+A opens the frame's Archivo";
            if (popup) popup->close();
        });

    }

    void exitClosesTheChild() {
        // Exit closes the child through the model.
        gui([&] { actionNamed(fe.windowWidget(child), "?EXIT")->trigger(); });
        op.waitForWindowClosed("Vista");
        EXPECT_TRUE(childLog.contains("CloseWindow"));
    }
};

TEST(QtMenus, AChildInTheFrameShowsItsOwnMenuBarAndItsChoicesReachItsThread) {
    testsupport::QtScreen qt("qt_menu_test");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    Log frameLog, childLog;
    FramedChildRun run{{fe, op}, frameLog, childLog};
    EXPECT_EQ(testsupport::runOperated(
                  fe, [&] { framedChildProgram(frameLog, childLog); },
                  [&] {
                      run.play();
                      run.gui(closeMenus);
                      // The program ends with its frame.
                      if (run.frame) ui::input(run.frame, ui::Input{ui::InputKind::Close});
                  }),
              0);
    EXPECT_EQ(ui::liveThreads(), 0);
}

// Window > Arrange Icons lines the minimised children up along the bottom of the workspace, side
// by side in the order they were opened, wherever they had been left; a child that is not
// minimised stays where it is, as it is.
TEST(QtMenus, ArrangeIconsLinesTheMinimisedChildrenUpAlongTheBottomAndLeavesTheOthers) {
    testsupport::QtScreen qt("qt_menu_arrange_test");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    Log log;
    const std::vector<std::string> children = {"Uno", "Dos", "Tres"};
    auto program = [&] {
        ui::Window frame(ui::WindowKind::MdiFrame, "Marco");
        frame.at({0, 0, 520, 300});
        frame.mdiTabs(false);
        const int bar = frame.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int win = frame.add(ui::ControlType::Menu, "?VENTANA", {}, "&Ventana", bar).number();
        frame.add(ui::ControlType::Item, "?ARRANGE", {}, "&Organizar iconos", win).std(ui::StdAction::ArrangeIcons);
        frame.open();
        ui::Event e;
        while (frame.accept(e))
            if (e.kind == ui::EventKind::OpenWindow)
                for (std::size_t i = 0; i < children.size(); ++i)
                    uitest::startWindow(log, ui::WindowKind::MdiChild, children[i], [i](ui::Window& w) {
                        w.at({10 + 30 * static_cast<int>(i), 10 + 20 * static_cast<int>(i), 160, 80}).resizable(true);
                        w.add(ui::ControlType::Button, "?OK", {8, 8, 50, 14}, "Aceptar");
                    });
    };
    auto operate = [&] {
        const ui::WindowId frame = op.waitForWindow("Marco");
        std::vector<ui::WindowId> ids;
        for (const std::string& c : children) ids.push_back(op.waitForWindow(c));
        auto sub = [&](std::size_t i) { return qobject_cast<QMdiSubWindow*>(fe.windowWidget(ids[i])); };
        QRect dos;
        fe.onGui([] {}, true);
        fe.onGui(
            [&] {
                for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_NE(sub(i), nullptr) << children[i];
                // "Uno" and "Tres" minimised and left high up, the later one to the left.
                sub(0)->showMinimized();
                sub(2)->showMinimized();
                sub(0)->move(300, 40);
                sub(2)->move(20, 10);
                sub(1)->move(150, 60);
            },
            true);
        // The program has taken the children's new places before the clerk arranges them.
        op.waitIdle();
        fe.onGui([] {}, true);
        fe.onGui([&] { dos = sub(1)->geometry(); }, true);
        op.press(frame, "?ARRANGE");
        op.waitIdle();
        fe.onGui([] {}, true);
        op.waitIdle();
        fe.onGui([] {}, true);
        fe.onGui(
            [&] {
                QMdiArea* area = sub(0)->mdiArea();
                const QRect room = area->viewport()->rect();
                EXPECT_TRUE(sub(0)->isMinimized() && sub(2)->isMinimized()) << "arranged, not restored";
                // The children open on threads of their own: the workspace knows in which order.
                QList<QMdiSubWindow*> minimised;
                for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
                    if (s->isMinimized()) minimised << s;
                ASSERT_EQ(minimised.size(), 2);
                const QRect first = minimised[0]->geometry(), second = minimised[1]->geometry();
                EXPECT_EQ(first.bottom(), room.bottom()) << "on the workspace's bottom";
                EXPECT_EQ(second.bottom(), room.bottom()) << "on the workspace's bottom";
                EXPECT_EQ(first.left(), room.left()) << "the first opened first";
                EXPECT_EQ(second.left(), first.right() + 1) << "side by side";
                EXPECT_FALSE(first.intersects(second));
                EXPECT_TRUE(room.contains(first) && room.contains(second));
                EXPECT_FALSE(sub(1)->isMinimized());
                EXPECT_EQ(sub(1)->geometry(), dos) << "\"Dos\" is left where it was";
                EXPECT_TRUE(testsupport::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                                        "menu_arrange_icons.png"));
            },
            true);
        for (ui::WindowId w : ids) op.close(w);
        ui::input(frame, ui::Input{ui::InputKind::Close});
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
    EXPECT_EQ(ui::liveThreads(), 0);
}

TEST(QtMenus, ADialogShowsItsMenuBarAndKeepsItsFixedSize) {
    testsupport::QtScreen qt("qt_menu_dialog_test");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    Log log;
    auto gui = [&](const std::function<void()>& f) { fe.onGui(f, true); };

    auto program = [&] {
        ui::Window w(ui::WindowKind::Dialog, "Opciones");
        w.at({20, 20, 180, 70});
        buildFileMenu(w);
        w.add(ui::ControlType::Button, "?OK", {8, 40, 50, 14}, "Aceptar");
        uitest::runWindow(w, log, toggleMark);
    };

    auto script = [&] {
        const ui::WindowId dialog = op.waitForWindow("Opciones");
        gui([] {});
        gui([&] {
            QWidget* top = fe.windowWidget(dialog);
            ASSERT_NE(top, nullptr);
            EXPECT_TRUE(top->isWindow());
            auto* bar = top->findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(texts(bar->actions()), (QStringList{"&File", "&Vista"}));
            EXPECT_EQ(actionNamed(top, "?FILEPRINT")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")))
                << "a dialog has no frame to share keys with";
            // Fixed: the window is its controls' room plus the bar, and the operator cannot change it.
            QWidget* ok = fe.controlWidget(dialog, op.control(dialog, "?OK").number);
            QWidget* content = ok->parentWidget();
            EXPECT_EQ(top->minimumSize(), top->maximumSize());
            EXPECT_EQ(top->height(), content->height() + bar->height());
            EXPECT_EQ(content->mapTo(top, QPoint(0, 0)).y(), bar->height());
            top->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(top, testsupport::kScreenWaitMs));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        op.waitIdle();
        gui([&] {
            QWidget* ok = fe.controlWidget(dialog, op.control(dialog, "?OK").number);
            QTest::keyClick(ok, Qt::Key_P, Qt::ControlModifier);
        });
        op.waitIdle();
        EXPECT_TRUE(log.contains("Accepted ?FILEPRINT"));
        gui([&] {
            QTest::keyClick(fe.controlWidget(dialog, op.control(dialog, "?OK").number), Qt::Key_F, Qt::AltModifier);
        });
        gui([&] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "Alt+F opens the File menu";
            EXPECT_EQ(popup->objectName(), "?FILEMENU");
            QApplication::processEvents();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(testsupport::saveScreenshot(screen, "menu_dialog.png"));
            QTest::keyClick(popup, Qt::Key_M);
        });
        op.waitIdle();
        EXPECT_TRUE(log.contains("Accepted ?MARK"));
        EXPECT_FALSE(op.control(dialog, "?MARK").checked);
        gui([&] { actionNamed(fe.windowWidget(dialog), "?EXIT")->trigger(); });
        op.waitForWindowClosed("Opciones");
    };

    EXPECT_EQ(testsupport::runOperated(fe, program,
                                       [&] {
                                           script();
                                           // The program, and with it the GUI loop, ends with
                                           // its dialog: only a dialog that a failure left open
                                           // still has a loop to close its menu and itself.
                                           if (op.findWindow("Opciones")) {
                                               gui(closeMenus);
                                               ui::closeDown(std::chrono::seconds(30));
                                           }
                                       }),
              0);
    EXPECT_EQ(ui::liveThreads(), 0);
}

}  // namespace
