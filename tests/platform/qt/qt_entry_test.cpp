// Entries on the Qt front end (Xvfb): an entry the focus comes to by Tab has its whole text
// selected, so that typing replaces the old value; a refused text is said in a box and the
// entry gets its old value back, selected; and after a dialog the program opened over the
// window closes, the keys go to the entry that had them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/core/datetime.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui/keys.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"
#include "tests/support/qt_screen.h"

namespace {

// A window with two times; F2 on the second opens a dialog over it on the same thread, as the
// ledger opens its hours entry over the cell being edited.
class HoursWindow : public ui::WindowManager {
public:
    HoursWindow() : WindowManager(window_) {}

    core::Level init() override {
        WindowManager::init();
        window_.at({10, 10, 160, 60});
        window_.add(ui::ControlType::Prompt, "?PFROM", {4, 4, 30, 10}, "&Desde:");
        firstField = window_.add(ui::ControlType::Entry, "?FROM", {40, 4, 40, 10}).picture("@t1").use(ui::use(from_)).number();
        window_.add(ui::ControlType::Prompt, "?PTO", {4, 18, 30, 10}, "&Hasta:");
        window_.add(ui::ControlType::Entry, "?TO", {40, 18, 40, 10}).picture("@t1").use(ui::use(to_)).alert(1, ui::key::fn(2));
        cancelControl = window_.add(ui::ControlType::Button, "?CLOSE", {100, 40, 50, 14}, "&Cerrar").number();
        window_.open();
        return core::Level::Benign;
    }

    core::Level takeFieldEvent() override {
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::AlertKey && e.key == ui::key::fn(2)) hours();
        return WindowManager::takeFieldEvent();
    }

private:
    static void hours() {
        ui::Window d(ui::WindowKind::Dialog, "Horas");
        d.at({40, 40, 120, 40});
        d.add(ui::ControlType::Entry, "?H", {4, 4, 30, 10}).picture("@n_3b");
        const int ok = d.add(ui::ControlType::Button, "?ACEPTAR", {60, 20, 50, 14}, "ACEPTAR").number();
        d.open();
        ui::Event e;
        while (d.accept(e))
            if (e.kind == ui::EventKind::Accepted && e.control == ok) d.post(ui::Event{ui::EventKind::CloseWindow});
    }

    std::int64_t from_ = core::makeTime(8, 0);
    std::int64_t to_ = core::makeTime(17, 0);
    ui::Window window_{ui::WindowKind::Dialog, "Horario"};
};

// The window played from the operator's thread, step by step.
struct EntryRun : testsupport::OperatorRun {
    ui::WindowId w = 0;

    QLineEdit* entry(const char* id) { return qobject_cast<QLineEdit*>(fe.controlWidget(w, op.control(w, id).number)); }
    // The focused widget, once the window is the active one (the test's X server has no window
    // manager: the front end activates the window itself).
    QWidget* focused(ui::WindowId window) {
        QWidget* f = nullptr;
        gui([&] {
            QWidget* top = fe.windowWidget(window);
            ASSERT_NE(top, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(top, testsupport::kScreenWaitMs));
            f = QApplication::focusWidget();
        });
        return f;
    }

    // The steps in their order.
    void play() {
        testsupport::playSteps<EntryRun>(*this, {
            &EntryRun::tabIntoAFilledEntrySelectsItsText,
            &EntryRun::aTimeThatIsNoneIsRefusedInABox,
            &EntryRun::theKeysComeBackToTheEntryAfterADialog,
        });
    }

    // The first entry opens selected; Tab into a filled entry selects its text and typing
    // replaces it; Shift+Tab selects as Tab does.
    void tabIntoAFilledEntrySelectsItsText() {
        w = op.waitForWindow("Horario");
        settle();
        gui([&] { fe.windowWidget(w)->activateWindow(); });
        ASSERT_EQ(focused(w), entry("?FROM"));
        gui([&] { EXPECT_EQ(entry("?FROM")->selectedText(), "08:00") << "the first entry opens selected"; });

        // Tab into the filled entry: its text is selected and typing replaces it.
        gui([&] { QTest::keyClick(entry("?FROM"), Qt::Key_Tab); });
        settle();
        ASSERT_EQ(focused(w), entry("?TO"));
        gui([&] {
            EXPECT_EQ(entry("?TO")->selectedText(), "17:00");
            QTest::keyClicks(entry("?TO"), "09:15");
            EXPECT_EQ(entry("?TO")->text(), "09:15");
        });
        settle();
        gui([&] { QTest::keyClick(entry("?TO"), Qt::Key_Tab); });
        settle();
        EXPECT_EQ(op.text(w, "?TO"), "09:15");
        EXPECT_EQ(op.focus(w), op.control(w, "?CLOSE").number);
        gui([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier); });
        settle();
        ASSERT_EQ(focused(w), entry("?TO"));
        gui([&] { EXPECT_EQ(entry("?TO")->selectedText(), "09:15") << "Shift+Tab selects as Tab does"; });

    }

    // A time that is none: a box says why; the entry gets its value back, selected.
    void aTimeThatIsNoneIsRefusedInABox() {
        gui([&] {
            QTest::keyClicks(entry("?TO"), "25:00");
            QTest::keyClick(entry("?TO"), Qt::Key_Tab);
        });
        QMessageBox* box = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kScreenWaitMs);
        while (!box && std::chrono::steady_clock::now() < deadline) {
            gui([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) box = b;
            });
            if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(box, nullptr);
        gui([&] {
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Dato no válido"));
            EXPECT_EQ(box->text(), QString::fromUtf8("\"25:00\" no es una hora válida: escríbala como 08:30."));
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        settle();
        ASSERT_EQ(focused(w), entry("?TO"));
        gui([&] {
            EXPECT_EQ(entry("?TO")->text(), "09:15");
            EXPECT_EQ(entry("?TO")->selectedText(), "09:15") << "typed again, it replaces the value";
        });

    }

    // A dialog opened over the window: once it closes, the keys go to the entry again.
    void theKeysComeBackToTheEntryAfterADialog() {
        gui([&] { QTest::keyClick(entry("?TO"), Qt::Key_F2); });
        const ui::WindowId h = op.waitForWindow("Horas");
        EXPECT_FALSE(op.view(w).enabled);
        op.type(h, "?H", "2");
        op.press(h, "?ACEPTAR");
        op.waitForWindowClosed("Horas");
        settle();
        ASSERT_EQ(focused(w), entry("?TO")) << "the keys go where they went before the dialog";
        gui([&] {
            QTest::keyClicks(QApplication::focusWidget(), "1000");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        });
        settle();
        EXPECT_EQ(op.text(w, "?TO"), "10:00");
    }
};

TEST(QtEntries, TabSelectsARefusalIsSaidAndTheKeysComeBackAfterADialog) {
    testsupport::QtScreen qt("qt_entry_test");
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    EntryRun run{{fe, op}};
    std::thread operatorThread([&] {
        try {
            run.play();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // A box left open by a failure would keep the window's thread waiting.
        fe.onGui(
            [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) b->done(0);
            },
            true);
        if (run.w) ui::closeDown(std::chrono::seconds(30));
    });
    EXPECT_EQ(fe.exec([] { HoursWindow().run(); }), 0);
    operatorThread.join();
}

}  // namespace
