// The program as a clerk uses it, on a 1280 x 1024 screen under an ordinary window manager
// (openbox), with the Qt front end, in a demo installation: the places' list maximised, a new
// place's form over it, Escape out of the form, the list restored, then two lists tiled. At
// every step each window is whole: no control outside its window or behind another, a form
// inside the frame's workspace at its declared size, and the frame inside the screen. The
// screenshots stay in the build folder (screenshots/clerk_*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/procedures.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"
#include "attendance/shell/main_frame.h"
#include "attendance/shell/program.h"
#include "platform/core/datetime.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/attendance/shell/shell_test_support.h"
#include "tests/support/qt_screen.h"

namespace {

using attendance::testing::findMasterWindow;

constexpr const char* kPlaces = "Lugar del Personal";
constexpr const char* kSites = "Sedes de los Relojes";

std::string lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const auto& f : faults) out += "\n  " + f;
    return out;
}

void shootScreen(qtui::QtFrontEnd& fe, const std::string& file) {
    fe.onGui(
        [&] {
            QApplication::processEvents();
            EXPECT_TRUE(testsupport::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), file));
        },
        true);
}

QMdiSubWindow* subWindow(qtui::QtFrontEnd& fe, ui::WindowId w) { return qobject_cast<QMdiSubWindow*>(fe.windowWidget(w)); }

// The frame's own area (menu, toolbars, workspace) whole on the screen's work area. Its window
// manager's border is left out: a maximised window's border may lie just off the screen's edge.
void expectFrameOnScreen(qtui::QtFrontEnd& fe, const char* when) {
    fe.onGui(
        [&] {
            QMainWindow* frame = fe.frame();
            ASSERT_NE(frame, nullptr);
            const QRect screen = frame->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(frame->geometry()))
                << when << ": the frame at " << frame->geometry().x() << "," << frame->geometry().y() << " "
                << frame->geometry().width() << "x" << frame->geometry().height() << " on a screen of "
                << screen.width() << "x" << screen.height();
        },
        true);
}

// Waits until the window's model has taken the size its window shows (the resizer has run).
void waitLaidOut(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId w) {
    for (int i = 0; i < 600; ++i) {
        op.waitIdle();
        bool same = false;
        const ui::WindowView v = op.view(w);
        fe.onGui(
            [&] {
                QMdiSubWindow* sub = subWindow(fe, w);
                if (!sub || !sub->widget()) return;
                const qtui::Units u = qtui::Units::of(sub->widget()->font());
                QWidget* content = sub->widget()->findChild<QWidget*>(QStringLiteral("content"));
                if (!content) content = sub->widget();
                same = std::abs(u.px(v.rect.width) - content->width()) <= 2 && std::abs(u.py(v.rect.height) - content->height()) <= 2;
            },
            true);
        if (same) return;
        QTest::qWait(50);
    }
    ADD_FAILURE() << "window " << op.view(w).caption << " never took its new size";
}

// The window's layout faults, and its controls that another window covers, once the window
// manager and the resizer have had their say: a tiling reaches the two lists one after the
// other, so a first look can fall between them. Waits up to ten seconds for none, then gives
// what is still wrong.
std::string settledLayoutFaults(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId w) {
    std::string faults;
    for (int i = 0; i < 200; ++i) {
        op.waitIdle();
        faults = lines(testsupport::layoutFaults(fe, w)) + lines(testsupport::coveredControls(fe, w));
        if (faults.empty()) break;
        QTest::qWait(50);
    }
    return faults;
}

// The procedures the frame starts by name, as the program registers them.
void registerProcedures() {
    app::registerProgramProcedures();
}

// The first open window that has control `id`; waits for it up to a minute.
ui::WindowId windowWith(const char* id) {
    ui::WindowId found = 0;
    ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views)
                if (v.control(id)) found = v.id;
            return found != 0;
        },
        std::chrono::seconds(60));
    if (!found) throw std::runtime_error(std::string("no window with ") + id);
    return found;
}

void gui(qtui::QtFrontEnd& fe, const std::function<void()>& f) { fe.onGui(f, true); }

// The clerk gives the frame the whole screen: the window manager takes its time, and the test
// waits until the frame fills the work area.
void maximiseFrame(qtui::QtFrontEnd& fe) {
    gui(fe, [&] { fe.frame()->showMaximized(); });
    bool whole = false;
    for (int i = 0; i < 1200 && !whole; ++i) {
        gui(fe, [&] {
            QMainWindow* frame = fe.frame();
            whole = frame->isMaximized() && frame->frameGeometry().contains(frame->screen()->availableGeometry());
        });
        if (!whole) QTest::qWait(50);
    }
    EXPECT_TRUE(whole) << "the frame never filled the screen";
    expectFrameOnScreen(fe, "maximised frame");
}

// The places' list opened from the frame, then maximised.
ui::WindowId openPlacesMaximised(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId frame) {
    op.press(frame, "?RLUGAR");
    const ui::WindowId list = findMasterWindow(kPlaces, false);
    op.waitIdle();
    EXPECT_EQ(lines(testsupport::layoutFaults(fe, list)), "") << "the places' list as it opens";

    gui(fe, [&] { subWindow(fe, list)->showMaximized(); });
    waitLaidOut(fe, op, list);
    EXPECT_EQ(lines(testsupport::layoutFaults(fe, list)), "") << "the maximised list";
    shootScreen(fe, "clerk_places_maximised.png");
    return list;
}

// Insert, as the clerk presses it on the list: the form opens at its own, declared size.
ui::WindowId insertOverTheList(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId list) {
    op.select(list, "?BROWSE:5");
    op.waitIdle();
    const int listControl = op.control(list, "?BROWSE:5").number;
    gui(fe, [&] {
        QWidget* l = fe.controlWidget(list, listControl);
        ASSERT_NE(l, nullptr);
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Insert);
    });
    const ui::WindowId form = findMasterWindow(kPlaces, true);
    op.waitIdle();
    const ui::WindowView formView = op.view(form);
    gui(fe, [&] {
        QMdiSubWindow* sub = subWindow(fe, form);
        ASSERT_NE(sub, nullptr);
        EXPECT_FALSE(sub->isMaximized()) << "the form opens at its own size";
        const qtui::Units u = qtui::Units::of(sub->widget()->font());
        QWidget* content = sub->widget()->findChild<QWidget*>(QStringLiteral("content"));
        if (!content) content = sub->widget();
        EXPECT_EQ(content->size(), QSize(u.px(formView.rect.width), u.py(formView.rect.height)))
            << "the form's declared size";
    });
    EXPECT_EQ(lines(testsupport::layoutFaults(fe, form)), "") << "the form over the maximised list";
    shootScreen(fe, "clerk_place_form_over_maximised_list.png");
    return form;
}

// Escape leaves the form as Cancel does: nothing was typed, so nothing is asked.
void escapeOutOfTheForm(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId list, ui::WindowId form) {
    const int first = op.view(form).focus;
    gui(fe, [&] {
        QWidget* f = fe.controlWidget(form, first);
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key_Escape);
    });
    ASSERT_TRUE(ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views)
                if (v.id == form) return false;
            return true;
        },
        std::chrono::seconds(60)))
        << "Escape closes the form";
    waitLaidOut(fe, op, list);
    EXPECT_EQ(lines(testsupport::layoutFaults(fe, list)), "") << "the list after the form";
    shootScreen(fe, "clerk_places_after_form.png");
}

// Restored, the list lays itself out for its normal size again: its buttons are there.
void restoreTheList(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId list) {
    gui(fe, [&] { subWindow(fe, list)->showNormal(); });
    waitLaidOut(fe, op, list);
    EXPECT_EQ(lines(testsupport::layoutFaults(fe, list)), "") << "the restored list";
    for (const char* button : {"?INSERT:6", "?CHANGE:6", "?DELETE:6", "?CLOSE"}) {
        const int n = op.control(list, button).number;
        gui(fe, [&] {
            QWidget* b = fe.controlWidget(list, n);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isVisible()) << button;
            EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << button << " inside the restored list";
        });
    }
    shootScreen(fe, "clerk_places_restored.png");
}

// A second list, then both tiled one above the other and side by side; both lists close.
void tileWithTheSites(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId frame, ui::WindowId list) {
    op.press(frame, "?RSEDE");
    const ui::WindowId sites = findMasterWindow(kSites, false);
    op.waitIdle();
    QRect frameBefore;
    gui(fe, [&] { frameBefore = fe.frame()->frameGeometry(); });
    for (const char* tile : {"?TILEHORIZONTAL", "?TILEVERTICAL"}) {
        op.press(frame, tile);
        waitLaidOut(fe, op, list);
        waitLaidOut(fe, op, sites);
        expectFrameOnScreen(fe, tile);
        gui(fe, [&] { EXPECT_EQ(fe.frame()->frameGeometry(), frameBefore) << tile << " leaves the frame as it was"; });
        EXPECT_EQ(settledLayoutFaults(fe, op, list), "") << "the places' list after " << tile;
        EXPECT_EQ(settledLayoutFaults(fe, op, sites), "") << "the sites' list after " << tile;
        shootScreen(fe, std::string("clerk_") + (tile[5] == 'H' ? "tile_horizontal" : "tile_vertical") + ".png");
    }
    op.press(sites, "?CLOSE");
    op.press(list, "?CLOSE");
    op.waitIdle();
}

TEST(ClerkScreen, AFormOverAMaximisedListOpensWholeAndTheListKeepsItsLayout) {
    testsupport::QtScreen qt("clerk_screen_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);
    shelltest::DemoInstallation inst;
    shelltest::WorkingFolder here(inst.path());
    registerProcedures();
    qtui::setIconFolder(TARVO_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&](ui::WindowId frame) {
        maximiseFrame(fe);
        const ui::WindowId list = openPlacesMaximised(fe, op, frame);
        const ui::WindowId form = insertOverTheList(fe, op, list);
        escapeOutOfTheForm(fe, op, list, form);
        restoreTheList(fe, op, list);
        tileWithTheSites(fe, op, frame, list);
    };
    const std::vector<std::string> arguments{std::to_string(inst.launchCode())};
    EXPECT_EQ(testsupport::runInFrame(fe, op, attendance::kFrameCaption, [&] { attendance::ProgramMain(arguments); },
                                      operate),
              0);
}

// The punch viewer is its list: maximised, the list fills the window but for the band its
// hidden buttons keep at the bottom, as designed, and the browse reads as many punches as the
// list then shows, so no room is left empty below them; restored, it is its design again.
TEST(ClerkScreen, ThePunchViewerMaximisedIsAListFullOfPunches) {
    testsupport::QtScreen qt("clerk_screen_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);
    shelltest::DemoInstallation inst(1, 14);  // more punches than a maximised list shows
    shelltest::WorkingFolder here(inst.path());
    registerProcedures();
    qtui::setIconFolder(TARVO_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&](ui::WindowId frame) {
        maximiseFrame(fe);
        op.press(frame, "?RELOJVERMARCADAS");
        const ui::WindowId viewer = op.waitForWindow("Marcadas Solo Vista");
        op.waitIdle();
        const ui::WindowView design = op.view(viewer);
        const ui::ControlView designedList = op.control(viewer, "?LIST");
        const int band = design.rect.height - (designedList.rect.y + designedList.rect.height);
        ASSERT_EQ(designedList.rows.size(), 18u) << "the designed list's page";
        const std::vector<std::string> firstRows = [&] {
            std::vector<std::string> r;
            for (const auto& row : designedList.rows) r.push_back(row.at(0) + row.at(1) + row.at(3));
            return r;
        }();
        for (bool maximised : {true, false}) {
            const char* how = maximised ? "maximised" : "restored";
            gui(fe, [&] { maximised ? subWindow(fe, viewer)->showMaximized() : subWindow(fe, viewer)->showNormal(); });
            waitLaidOut(fe, op, viewer);
            op.waitIdle();
            EXPECT_EQ(lines(testsupport::layoutFaults(fe, viewer)), "") << how;
            const ui::WindowView v = op.view(viewer);
            const ui::ControlView list = op.control(viewer, "?LIST");
            EXPECT_EQ(v.rect.height - (list.rect.y + list.rect.height), band) << how << ": the list reaches down to the designed band";
            EXPECT_EQ(list.rect.width, v.rect.width - (design.rect.width - designedList.rect.width)) << how << ": and across";
            if (maximised) {
                EXPECT_GT(v.rect.height, design.rect.height);
                EXPECT_GT(list.rows.size(), designedList.rows.size()) << "more punches for the taller list";
            } else {
                EXPECT_EQ(v.rect.height, design.rect.height);
                EXPECT_EQ(list.rows.size(), designedList.rows.size()) << "the designed page again";
            }
            // The punches from the first on, each once.
            for (std::size_t i = 0; i < list.rows.size() && i < firstRows.size(); ++i)
                EXPECT_EQ(list.rows[i].at(0) + list.rows[i].at(1) + list.rows[i].at(3), firstRows[i]) << how << " row " << i;
            gui(fe, [&] {
                auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(viewer, list.number));
                ASSERT_NE(tree, nullptr);
                QWidget* content = tree->parentWidget();
                ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(list.rows.size()));
                // The window below the list: the designed band and no more.
                const qtui::Units u = qtui::Units::of(content->font());
                EXPECT_LE(content->height() - tree->geometry().bottom() - 1, u.py(band) + 2) << how;
                // Inside the list, the rows of the full page run down to its bottom.
                const QRect last = tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
                const int rowHeight = last.height();
                EXPECT_EQ(last.bottom() + 1, tree->viewport()->height())
                    << how << ": " << tree->topLevelItemCount() << " rows, the last of " << rowHeight << " px, in "
                    << tree->viewport()->height() << " px";
            });
            shootScreen(fe, std::string("clerk_punch_viewer_") + how + ".png");
        }
        op.close(viewer);
        op.waitIdle();
    };
    const std::vector<std::string> arguments{std::to_string(inst.launchCode())};
    EXPECT_EQ(testsupport::runInFrame(fe, op, attendance::kFrameCaption, [&] { attendance::ProgramMain(arguments); },
                                      operate),
              0);
}

// The export window prints the assignments' list: while the pages show, the export window (a
// dialog, which stays above the frame) waits out of sight; it comes back when the previewer
// closes.
TEST(ClerkScreen, TheExportWindowStepsAsideForItsPreviewer) {
    testsupport::QtScreen qt("clerk_screen_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);
    shelltest::DemoInstallation inst;
    shelltest::WorkingFolder here(inst.path());
    registerProcedures();
    qtui::setIconFolder(TARVO_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    auto gui = [&](const std::function<void()>& f) { fe.onGui(f, true); };

    const auto operate = [&](ui::WindowId frame) {
        op.press(frame, "?RUBICACION");
        const ui::WindowId list = windowWith("?QIVEXPORTAR");
        op.waitIdle();
        // Maximised and restored, the site's number entry stays above the list.
        for (bool maximised : {true, false}) {
            gui([&] { maximised ? subWindow(fe, list)->showMaximized() : subWindow(fe, list)->showNormal(); });
            waitLaidOut(fe, op, list);
            EXPECT_EQ(lines(testsupport::layoutFaults(fe, list)), "") << "the assignments' list, maximised " << maximised;
            if (maximised) shootScreen(fe, "clerk_assignments_maximised.png");
        }
        op.press(list, "?QIVEXPORTAR");
        const ui::WindowId exportWindow = windowWith("?IMPRIME");
        op.waitIdle();
        EXPECT_EQ(lines(testsupport::layoutFaults(fe, exportWindow)), "") << "the export window";
        shootScreen(fe, "clerk_export_window.png");
        op.press(exportWindow, "?IMPRIME");
        const ui::WindowId preview = windowWith("?TOGGLEPRINTBUTTON");
        op.waitIdle();
        testsupport::onWindow(fe, preview, [&](QWidget& previewer) {
            const QRect shown(previewer.mapToGlobal(QPoint(0, 0)), previewer.size());
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w == fe.frame() || w->windowType() == Qt::ToolTip) continue;
                EXPECT_FALSE(w->frameGeometry().intersects(shown))
                    << "\"" << w->windowTitle().toStdString() << "\" covers the previewer";
            }
            QWidget* exporter = fe.windowWidget(exportWindow);
            ASSERT_NE(exporter, nullptr);
            EXPECT_FALSE(exporter->isVisible()) << "the export window waits behind its previewer";
        });
        QTest::qWait(500);
        shootScreen(fe, "clerk_export_preview.png");
        op.press(preview, "?CANCELBUTTON");
        ASSERT_TRUE(ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.id == preview) return false;
                return true;
            },
            std::chrono::seconds(60)));
        op.waitIdle();
        gui([] {});
        gui([&] {
            QWidget* exporter = fe.windowWidget(exportWindow);
            ASSERT_NE(exporter, nullptr);
            EXPECT_TRUE(exporter->isVisible()) << "the export window is back once the pages have gone";
        });
        shootScreen(fe, "clerk_export_after_preview.png");
        op.press(exportWindow, "?SALIR");
        op.waitIdle();
        op.press(list, "?CLOSE");
        op.waitIdle();
    };
    const std::vector<std::string> arguments{std::to_string(inst.launchCode())};
    EXPECT_EQ(testsupport::runInFrame(fe, op, attendance::kFrameCaption, [&] { attendance::ProgramMain(arguments); },
                                      operate),
              0);
}

// The hours report's options dialog runs its report: while the pages show, the dialog waits out
// of sight.
TEST(ClerkScreen, TheReportOptionsDialogStepsAsideForItsPreviewer) {
    testsupport::QtScreen qt("clerk_screen_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);
    shelltest::DemoInstallation inst;
    shelltest::WorkingFolder here(inst.path());
    registerProcedures();
    qtui::setIconFolder(TARVO_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    auto gui = [&](const std::function<void()>& f) { fe.onGui(f, true); };

    const auto operate = [&](ui::WindowId frame) {
        op.press(frame, "?RELOJINFORMESHORASDEVOLUCI\xD3N");
        const ui::WindowId options = windowWith("?LOC:GENERAL");
        op.waitIdle();
        // The demo's employee with returned hours, over the last years up to today.
        const std::size_t employees = op.control(options, "?EPD:NOMBRE_SUE").rows.size();
        for (std::size_t i = 1; i <= employees && op.text(options, "?EPD:RCOD1_SUE") != "1023"; ++i)
            op.pick(options, "?EPD:NOMBRE_SUE", static_cast<int>(i));
        ASSERT_EQ(op.text(options, "?EPD:RCOD1_SUE"), "1023");
        const core::CivilDate today = core::civilFromDate(core::today());
        char shortToday[16], longToday[16];
        std::snprintf(shortToday, sizeof shortToday, "%02d/%02d/%02d", today.day, today.month, today.year % 100);
        std::snprintf(longToday, sizeof longToday, "%02d/%02d/%04d", today.day, today.month, today.year);
        op.type(options, "?LOC:FDESDE", "01/01/20");
        op.type(options, "?LOC:FHASTA", shortToday);
        op.type(options, "?GLO:FECHA", longToday);
        EXPECT_EQ(lines(testsupport::layoutFaults(fe, options)), "") << "the options dialog";
        op.press(options, "?OK");
        const ui::WindowId preview = op.waitForWindow("Vista Previa");
        op.waitIdle();
        testsupport::onWindow(fe, preview, [&](QWidget& previewer) {
            const QRect shown(previewer.mapToGlobal(QPoint(0, 0)), previewer.size());
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w == fe.frame() || w->windowType() == Qt::ToolTip) continue;
                EXPECT_FALSE(w->frameGeometry().intersects(shown))
                    << "\"" << w->windowTitle().toStdString() << "\" covers the previewer";
            }
            QWidget* dialog = fe.windowWidget(options);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->isVisible()) << "the options dialog waits behind its previewer";
        });
        shootScreen(fe, "clerk_hours_report_preview.png");
        op.press(preview, "?PREVIEW:EXIT");
        op.waitForWindowClosed("Vista Previa");
        op.waitIdle();
        // The dialog ends with its report; were it to stay, it would be back in sight.
        if (op.isOpen(options)) {
            gui([] {});
            gui([&] {
                QWidget* dialog = fe.windowWidget(options);
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(dialog->isVisible()) << "the options dialog is back once the pages have gone";
            });
            op.press(options, "?CANCEL");
            op.waitIdle();
        }
    };
    const std::vector<std::string> arguments{std::to_string(inst.launchCode())};
    EXPECT_EQ(testsupport::runInFrame(fe, op, attendance::kFrameCaption, [&] { attendance::ProgramMain(arguments); },
                                      operate),
              0);
}

}  // namespace
