// Lists and drop-down lists drawn by the Qt front end on an X server of the test's own (Xvfb),
// in a demo installation: the punch viewer in the file's own order has its scroll bar and
// scrolls by the wheel and by the bar; the assignment list's columns show their values whole,
// without "..." for the blanks that pad them; the place combos of the daily-sheet and e-mail
// dialogs drop down with both their columns. The screenshots stay in the build folder
// (screenshots/lists_*.png).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "attendance/dictionary/tables.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"
#include "attendance/sheets/enviar_emails.h"
#include "platform/core/text.h"
#include "platform/data/table.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

void expectWhole(qtui::QtFrontEnd& fe, ui::WindowId w) {
    for (const std::string& fault : testsupport::layoutFaults(fe, w)) ADD_FAILURE() << fault;
}

// The operator's thread waits for the program to have taken what the screen sent and for the
// screen to show the program's answer.
void settle(qtui::QtFrontEnd& fe, ui::Operator& op) {
    op.waitIdle();
    fe.onGui([] { QApplication::processEvents(); }, true);
    op.waitIdle();
}

TEST(ListsScreen, ThePunchViewerScrollsByWheelAndBarInTheFilesOwnOrder) {
    testsupport::QtScreen qt("lists_screen_test");
    const attendance::testing::DemoInstallation demo("lists-viewer");
    std::int64_t punches = 0;
    {
        data::Table reloj(attendance::relojDecl());
        ASSERT_EQ(reloj.open(), 0);
        punches = reloj.records();
    }
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow("Marcadas Solo Vista");
        const ui::ControlView list = op.control(w, "?LIST");
        const Rows first = list.rows;
        ASSERT_GT(punches, static_cast<std::int64_t>(first.size()) + 6) << "more punches than the list shows";
        ASSERT_GE(first.size(), 6u);
        EXPECT_EQ(list.thumb, 0) << "the program places the thumb";
        QTreeWidget* tree = nullptr;
        int lines = 0;
        testsupport::onWindow(fe, w, [&](QWidget&) {
            tree = qobject_cast<QTreeWidget*>(fe.controlWidget(w, list.number));
            ASSERT_NE(tree, nullptr);
            auto* bar = tree->findChild<QScrollBar*>("thumb");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible()) << "a scroll bar while rows lie beyond the page";
            EXPECT_EQ(bar->value(), 0);
            EXPECT_TRUE(tree->rect().contains(bar->geometry())) << "the bar lies inside the list";
            EXPECT_GE(bar->geometry().height(), tree->viewport()->height() - 2);
            lines = QApplication::wheelScrollLines();
        });
        ASSERT_NE(tree, nullptr);
        ASSERT_GE(lines, 1);
        expectWhole(fe, w);

        // A notch of the wheel down scrolls the desktop's lines, one up brings them back.
        auto wheel = [&](int delta) {
            fe.onGui(
                [&] {
                    QWidget* port = tree->viewport();
                    const QPointF at = port->rect().center();
                    QWheelEvent e(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                    QApplication::sendEvent(port, &e);
                },
                true);
            settle(fe, op);
        };
        wheel(-QWheelEvent::DefaultDeltasPerStep);
        Rows rows = op.control(w, "?LIST").rows;
        ASSERT_EQ(rows.size(), first.size());
        EXPECT_EQ(rows.front(), first.at(static_cast<std::size_t>(lines))) << "the wheel scrolled " << lines << " rows";
        wheel(QWheelEvent::DefaultDeltasPerStep);
        EXPECT_EQ(op.control(w, "?LIST").rows, first) << "and back";

        // The bar's trough pages down; its thumb follows.
        fe.onGui([&] { tree->findChild<QScrollBar*>("thumb")->triggerAction(QAbstractSlider::SliderPageStepAdd); }, true);
        settle(fe, op);
        rows = op.control(w, "?LIST").rows;
        EXPECT_NE(rows.front(), first.front());
        EXPECT_EQ(std::find(first.begin(), first.end(), rows.back()), first.end()) << "a page further";
        const int paged = op.control(w, "?LIST").thumb;
        EXPECT_GT(paged, 0);
        EXPECT_LT(paged, 100);

        // The thumb dragged to the bottom shows the file's last punches, the thumb there.
        fe.onGui(
            [&] {
                auto* bar = tree->findChild<QScrollBar*>("thumb");
                bar->setSliderDown(true);
                bar->setSliderPosition(100);
                bar->setSliderDown(false);
            },
            true);
        settle(fe, op);
        EXPECT_EQ(op.control(w, "?LIST").thumb, 100);
        testsupport::shoot(fe, w, "lists_punch_viewer_end.png", [&](QWidget&) {
            EXPECT_EQ(tree->findChild<QScrollBar*>("thumb")->value(), 100);
            EXPECT_EQ(tree->topLevelItemCount(), static_cast<int>(first.size()));
        });
        // Dragged to the middle: the punches about halfway through the file.
        fe.onGui(
            [&] {
                auto* bar = tree->findChild<QScrollBar*>("thumb");
                bar->setSliderDown(true);
                bar->setSliderPosition(50);
                bar->setSliderDown(false);
            },
            true);
        settle(fe, op);
        EXPECT_NEAR(op.control(w, "?LIST").thumb, 50, 2);
        testsupport::shoot(fe, w, "lists_punch_viewer_middle.png");
        op.close(w);
    };
    EXPECT_EQ(testsupport::runOperated(fe, attendance::VerMarcadas, operate), 0);
}

// Whether the list's delegate would cut `text` in a column `width` pixels wide.
bool cut(const QTreeWidget& tree, const QString& text, int width) {
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    // The delegate lays the text out at its fractional width.
    return QFontMetricsF(tree.font()).horizontalAdvance(text) > width - 2 * margin;
}

TEST(ListsScreen, TheAssignmentListShowsNumbersWholeAndNoDotsForBlanks) {
    testsupport::QtScreen qt("lists_screen_test");
    const attendance::testing::DemoInstallation demo("lists-assignments");
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow(" Asignacion de Legajos - Lugares");
        op.waitIdle();
        const ui::ControlView list = op.control(w, "?BROWSE:5");
        ASSERT_FALSE(list.rows.empty());
        ASSERT_EQ(list.columns.at(4).header, "Leg");
        bool padded = false;
        for (const auto& r : list.rows) padded = padded || r.at(5).back() == ' ';
        EXPECT_TRUE(padded) << "the names come padded to their field";
        testsupport::shoot(fe, w, "lists_assignments.png", [&](QWidget&) {
            auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(w, list.number));
            ASSERT_NE(tree, nullptr);
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                const auto& model = list.rows.at(static_cast<std::size_t>(row));
                for (int col = 0; col < tree->columnCount(); ++col) {
                    const QString text = tree->topLevelItem(row)->text(col);
                    EXPECT_EQ(text.toStdString(), qtui::toQt(core::clip(model.at(static_cast<std::size_t>(col)))).toStdString())
                        << "row " << row << " column " << col << ": the text without its padding";
                    // Numbers are never cut.
                    if (col == 0 || col == 2 || col == 4) {
                        EXPECT_FALSE(cut(*tree, text, tree->columnWidth(col)))
                            << "\"" << text.toStdString() << "\" cut in column " << col;
                    }
                }
            }
            // The widest employee number fits, whatever the rows hold.
            EXPECT_FALSE(cut(*tree, "0000", tree->columnWidth(4)));
            EXPECT_FALSE(cut(*tree, "000", tree->columnWidth(0)));
        });
        expectWhole(fe, w);
        op.press(w, "?CLOSE");
    };
    EXPECT_EQ(testsupport::runOperated(fe, attendance::PersonalUbicacionPersonal, operate), 0);
}

// Each master-data list shows its columns whole at its designed size: side by side they fit
// the list, with no scroll bar across it and no column cut at its right edge, each at least its
// declared width.
TEST(ListsScreen, EveryMasterListsColumnsFitTheList) {
    struct Case {
        const char* caption;
        void (*procedure)();
    };
    const std::vector<Case> cases = {
        {"Lugar del Personal", attendance::PersonalLugar},
        {"Sedes de los Relojes", attendance::PersonalSedes},
        {" Asignacion de Legajos - Lugares", attendance::PersonalUbicacionPersonal},
        {"Asignaci\xF3n de Tarjetas a Legajos", attendance::PersonalTarjetas},
    };
    testsupport::QtScreen qt("lists_screen_test");
    qt.app().setQuitOnLastWindowClosed(false);  // one list after another
    const attendance::testing::DemoInstallation demo("lists-fit");
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        for (const Case& c : cases) {
            const ui::WindowId w = op.waitForWindow(c.caption);
            const ui::ControlView list = op.control(w, "?BROWSE:5");
            testsupport::onWindow(fe, w, [&](QWidget&) {
                auto* tree = qobject_cast<QTreeWidget*>(fe.controlWidget(w, list.number));
                ASSERT_NE(tree, nullptr) << c.caption;
                const qtui::Units u = qtui::Units::of(tree->font());
                const int last = tree->columnCount() - 1;
                ASSERT_EQ(last + 1, static_cast<int>(list.columns.size())) << c.caption;
                EXPECT_FALSE(tree->horizontalScrollBar()->isVisible()) << c.caption << ": a scroll bar across the list";
                EXPECT_LE(tree->header()->sectionPosition(last) + tree->header()->sectionSize(last),
                          tree->viewport()->width())
                    << c.caption << ": the last column, \"" << list.columns.back().header << "\", cut at the list's edge";
                for (int col = 0; col <= last; ++col)
                    EXPECT_GE(tree->columnWidth(col), u.px(list.columns[static_cast<std::size_t>(col)].width))
                        << c.caption << ": column " << col << " narrower than declared";
            });
            op.press(w, "?CLOSE");
            op.waitForWindowClosed(c.caption);
        }
    };
    // The lists one after another, each until the operator closes it.
    EXPECT_EQ(testsupport::runOperated(fe, [&] { for (const Case& c : cases) c.procedure(); }, operate), 0);
}

// The place combo of a dialog: a table of description and site under their headers, with the
// dialog's rows, each column wide enough for its texts; shot with its list dropped down.
void checkPlaceCombo(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId w, const std::string& shot) {
    const ui::ControlView combo = op.control(w, "?LUG:LUG_DESCRIPCION");
    ASSERT_FALSE(combo.rows.empty());
    ASSERT_EQ(combo.columns.size(), 2u);
    QComboBox* box = nullptr;
    testsupport::onWindow(fe, w, [&](QWidget&) {
        box = qobject_cast<QComboBox*>(fe.controlWidget(w, combo.number));
        ASSERT_NE(box, nullptr);
        auto* table = qobject_cast<QTreeView*>(box->view());
        ASSERT_NE(table, nullptr) << "a list of two columns";
        QAbstractItemModel* model = box->model();
        ASSERT_EQ(model->columnCount(), 2);
        ASSERT_EQ(model->rowCount(), static_cast<int>(combo.rows.size()));
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Descripcion");
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "LUG Sede");
        EXPECT_FALSE(table->isHeaderHidden());
        EXPECT_EQ(box->modelColumn(), 0) << "the entry shows the description";
        const QFontMetrics fm = table->fontMetrics();
        int total = 0;
        for (int col = 0; col < 2; ++col) {
            total += table->header()->sectionSize(col);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, col).data().toString();
                EXPECT_EQ(text.toStdString(),
                          qtui::toQt(core::clip(combo.rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col))))
                              .toStdString());
                EXPECT_LT(fm.horizontalAdvance(text), table->header()->sectionSize(col)) << text.toStdString();
            }
        }
        EXPECT_GE(table->minimumWidth(), total) << "the list as wide as its columns";
        EXPECT_EQ(box->itemText(0), model->index(0, 0).data().toString());
        box->showPopup();
    });
    ASSERT_NE(box, nullptr);
    settle(fe, op);
    fe.onGui(
        [&] {
            EXPECT_TRUE(box->view()->isVisible());
            EXPECT_TRUE(testsupport::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), shot));
            box->hidePopup();
        },
        true);
    expectWhole(fe, w);
}

TEST(ListsScreen, ThePlaceCombosOfTheSheetAndMailDialogsShowDescriptionAndSite) {
    testsupport::QtScreen qt("lists_screen_test");
    const attendance::testing::DemoInstallation demo("lists-combos");
    attendance::GLO::super = 1;  // every place, of every site
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId sheet = op.waitForWindow("  Imprimir Parte Diario");
        checkPlaceCombo(fe, op, sheet, "lists_sheet_place_combo.png");
        op.press(sheet, "?CANCEL");
        op.waitForWindowClosed("  Imprimir Parte Diario");

        const ui::WindowId mail = op.waitForWindow("  Enviar Partes Diarios por eMail");
        checkPlaceCombo(fe, op, mail, "lists_mail_place_combo.png");
        // Picking a row takes its place, and the entry shows its description.
        op.pick(mail, "?LUG:LUG_DESCRIPCION", 2);
        EXPECT_EQ(core::clip(op.text(mail, "?LUG:LUG_DESCRIPCION")),
                  core::clip(op.control(mail, "?LUG:LUG_DESCRIPCION").rows.at(1).at(0)));
        EXPECT_NE(op.text(mail, "?LOC:SECTOR"), "0");
        op.press(mail, "?CANCEL");
    };
    const auto program = [] {
        attendance::RelojArmarPartes();
        attendance::RelojEnviarEmails();
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

}  // namespace
