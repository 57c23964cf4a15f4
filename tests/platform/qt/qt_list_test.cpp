// Lists on the Qt front end (Xvfb): a header click with Ctrl, a column dragged wider, accented
// letters typed on the list, a right click and its popup menu, the scroll bar of a list its
// program pages, column groups over a two-row header, the header's own alignment, and an entry
// laid over a list cell; with a screenshot to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_front_end.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/support/qt_screen.h"
#include "tests/support/temp_folder.h"

namespace {

std::mutex logMutex;
std::vector<std::string> events;
// The icon file of the popup's last item, drawn by the test.
std::string popupIcon;

void logEvent(std::string s) {
    std::lock_guard g(logMutex);
    events.push_back(std::move(s));
}

bool logged(const std::string& s) {
    std::lock_guard g(logMutex);
    return std::find(events.begin(), events.end(), s) != events.end();
}

// A window with a list its program "pages" (the rows are fixed; the thumb stands at 40) and an
// entry the program lays over cell (2, 2).
void listWindow() {
    ui::Window w(ui::WindowKind::Dialog, "Lists");
    w.at({10, 10, 300, 160});
    w.add(ui::ControlType::List, "?LIST", {4, 4, 290, 100})
        .lineHeight(10)
        .items("1001|1002|1003|1004")
        .columns({{"Sede", 40, "", ui::Align::Right, 1, true, true, ui::Align::Left},
                  {"", 60, "", ui::Align::Left, 1},
                  {"Nombre", 80, "", ui::Align::Left, 1, true, true, ui::Align::Center}})
        .groups({{"Grupo", 1, 2}})
        .immediate()
        .thumb(40)
        // Typed accented letters, as a locator takes them.
        .alert(1, ui::key::character(0xF1))
        .alert(2, ui::key::character(0xD1));
    w.add(ui::ControlType::Entry, "?CELL", {4, 120, 60, 10}).text("edit");
    w.add(ui::ControlType::Button, "?CLOSE", {240, 130, 40, 14}, "&Close");
    w.open();
    w["?CELL"].overCell(w.number("?LIST"), 2, 2);
    ui::Event e;
    while (w.accept(e)) {
        std::string s(ui::eventName(e.kind));
        if (e.kind == ui::EventKind::HeaderPressed || e.kind == ui::EventKind::ColumnResized ||
            e.kind == ui::EventKind::ScrollDrag || e.kind == ui::EventKind::ContextMenu)
            s += " " + std::to_string(e.code);
        if (e.kind == ui::EventKind::HeaderPressed) s += " mods=" + std::to_string(e.key);
        if (e.kind == ui::EventKind::AlertKey) s += " " + ui::key::name(e.key);
        logEvent(s);
        if (e.kind == ui::EventKind::ContextMenu) logEvent("menu " + std::to_string(ui::popupMenu({"&Uno", "-", "&Dos"}, {"", "", popupIcon})));
        if (e.kind == ui::EventKind::Accepted && e.control == w.number("?CLOSE")) w.close();
    }
}

// The list's row picture for the popup's second item: a small file of the test's own.
void writePopupIcon(const testsupport::TempFolder& folder) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    popupIcon = (folder.path() / "dos.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(popupIcon)));
}

// The list window played from the operator's thread, step by step.
struct ListRun : testsupport::OperatorRun {
    ui::WindowId w = 0;

    QTreeWidget* tree() { return qobject_cast<QTreeWidget*>(fe.controlWidget(w, op.control(w, "?LIST").number)); }

    // The steps in their order.
    void play() {
        testsupport::playSteps<ListRun>(*this, {
            &ListRun::headersThumbAndCellEntryAreWhereTheProgramPutThem,
            &ListRun::aResizedColumnReachesTheModel,
            &ListRun::accentedLettersComeAsTheCharacterTyped,
            &ListRun::theScrollBarsArrowAndDragGoToTheProgram,
            &ListRun::aRightClickSelectsTheRowAndOpensThePopupMenu,
        });
    }

    // The alignments, the group's two header rows, the program's thumb and the entry over a
    // cell; a Ctrl+click on a header reaches the program with its modifier.
    void headersThumbAndCellEntryAreWhereTheProgramPutThem() {
        w = op.waitForWindow("Lists");
        settle();
        gui([&] {
            QTreeWidget* t = tree();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->headerItem()->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft)
                << "the header's own alignment";
            EXPECT_EQ(t->topLevelItem(0)->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_EQ(t->headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            EXPECT_GT(t->header()->height(), 30) << "two header rows for the group";
            // The program's scroll bar, with the thumb where the program put it.
            auto* thumb = t->findChild<QScrollBar*>("thumb");
            ASSERT_NE(thumb, nullptr);
            EXPECT_TRUE(thumb->isVisible());
            EXPECT_EQ(thumb->value(), 40);
            // The entry covers cell (2, 2).
            QWidget* cell = fe.controlWidget(w, op.control(w, "?CELL").number);
            ASSERT_NE(cell, nullptr);
            const QRect row = t->visualItemRect(t->topLevelItem(1));
            const QPoint at = t->viewport()->mapTo(cell->parentWidget(),
                                                   QPoint(t->header()->sectionViewportPosition(1), row.top()));
            EXPECT_EQ(cell->geometry().topLeft(), at);
            EXPECT_EQ(cell->width(), t->header()->sectionSize(1));

            // Ctrl+click on the third header.
            QHeaderView* h = t->header();
            const QPoint third(h->sectionViewportPosition(2) + 10, h->height() - 5);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier, third);
        });
        settle();
        EXPECT_TRUE(logged("HeaderPressed 3 mods=" + std::to_string(ui::key::Ctrl)));

    }

    void aResizedColumnReachesTheModel() {
        gui([&] { tree()->header()->resizeSection(2, 200); });
        settle();
        EXPECT_TRUE(logged("ColumnResized 3"));
        EXPECT_GT(op.control(w, "?LIST").columns.at(2).width, 80) << "the model has the operator's width";

    }

    // An accented letter has no key code of its own: it comes as the character typed, in
    // the program's code page, its case in the character rather than in Shift.
    void accentedLettersComeAsTheCharacterTyped() {
        gui([&] {
            QTest::sendKeyEvent(QTest::Click, tree(), Qt::Key_Ntilde, QString::fromUtf8("\u00f1"), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, tree(), Qt::Key_Ntilde, QString::fromUtf8("\u00d1"), Qt::ShiftModifier);
        });
        settle();
        EXPECT_TRUE(logged("AlertKey \xF1"));
        EXPECT_TRUE(logged("AlertKey \xD1"));

    }

    // The scroll bar's arrow and a drag go to the program.
    void theScrollBarsArrowAndDragGoToTheProgram() {
        gui([&] {
            auto* thumb = tree()->findChild<QScrollBar*>("thumb");
            thumb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        });
        settle();
        EXPECT_TRUE(logged("ScrollDown"));
        gui([&] {
            auto* thumb = tree()->findChild<QScrollBar*>("thumb");
            EXPECT_EQ(thumb->value(), 40) << "the thumb waits for the program";
            thumb->setSliderDown(true);
            thumb->setSliderPosition(75);
            thumb->setSliderDown(false);
        });
        settle();
        EXPECT_TRUE(logged("ScrollDrag 75"));

    }

    // A right click on row 3 selects it and the program's popup menu comes up.
    void aRightClickSelectsTheRowAndOpensThePopupMenu() {
        gui([&] {
            QTreeWidget* t = tree();
            const QPoint p = t->visualItemRect(t->topLevelItem(2)).center();
            QContextMenuEvent ev(QContextMenuEvent::Mouse, p, t->viewport()->mapToGlobal(p));
            QApplication::sendEvent(t->viewport(), &ev);
        });
        // The program thread answers the click with the menu; a loaded machine may take a while.
        QMenu* menu = nullptr;
        const auto menuDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kScreenWaitMs);
        while (!menu && std::chrono::steady_clock::now() < menuDeadline) {
            gui([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible() && m->objectName() == "popup") menu = m;
            });
            if (!menu) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(op.control(w, "?LIST").selected, 3);
        gui([&] {
            ASSERT_EQ(menu->actions().size(), 3);
            EXPECT_EQ(menu->actions().at(2)->text(), "&Dos");
            // Only the item given an icon shows one.
            EXPECT_FALSE(menu->actions().at(2)->icon().isNull());
            EXPECT_TRUE(menu->actions().at(0)->icon().isNull());
            // The screenshot shows the list with its menu open.
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            testsupport::saveScreenshot(shot, "qt_lists.png");
            menu->actions().at(2)->trigger();
        });
        settle();
        EXPECT_TRUE(logged("ContextMenu 3"));
        EXPECT_TRUE(logged("menu 3"));
    }
};

TEST(QtLists, HeaderScrollBarMenuGroupsAndACellEntry) {
    testsupport::QtScreen qt("qt_list_test");
    qtui::QtFrontEnd fe;
    ui::Operator op;
    const testsupport::TempFolder iconFolder("qt_list");
    writePopupIcon(iconFolder);
    if (HasFatalFailure()) return;
    ListRun run{{fe, op}};
    std::thread operatorThread([&] {
        try {
            run.play();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (run.w) op.press(run.w, "?CLOSE");
        else ui::closeDown(std::chrono::seconds(30));
    });
    EXPECT_EQ(fe.exec(listWindow), 0);
    operatorThread.join();
}

}  // namespace
