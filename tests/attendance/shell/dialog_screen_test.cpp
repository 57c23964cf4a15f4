// The clock selection and the daily-sheet dialog drawn by the Qt front end as MDI children of a
// frame, on an X server of the test's own (Xvfb), in a demo installation: each opens at its
// declared size (not as a bare title bar), no label, prompt or button is cut, the place combo's
// list shows whole descriptions, and a previewed sheet is not covered by its progress window.
// The screenshots stay in the build folder (screenshots/clock_selection.png,
// screenshots/daily_sheet_dialog.png, screenshots/daily_sheet_preview.png).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

#include <string>

#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/qt_screen.h"

namespace {

constexpr const char* kFrame = "Marco de prueba";
constexpr const char* kClockSelection = " Seleccionar Reloj a Procesar";
constexpr const char* kSheetDialog = "  Imprimir Parte Diario";

void save(const QImage& image, const std::string& file) { EXPECT_TRUE(testsupport::saveScreenshot(image, file)) << file; }

QMdiSubWindow* subWindowOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<QMdiSubWindow*>(p)) return s;
    return nullptr;
}

// The dialog as an MDI child at its declared size, with every text inside its control.
void checkOpenedWhole(qtui::QtFrontEnd& fe, const ui::WindowView& view, const std::string& shot) {
    testsupport::onWindow(fe, view.id, [&](QWidget& top) {
        QMdiSubWindow* sub = subWindowOf(&top);
        ASSERT_NE(sub, nullptr) << "an MDI child of the frame";
        QWidget* content = sub->widget();
        ASSERT_NE(content, nullptr);
        const qtui::Units units = qtui::Units::of(content->font());
        const QSize declared(units.px(view.rect.width), units.py(view.rect.height));
        EXPECT_EQ(content->size(), declared) << "the controls' room is the declared size";
        EXPECT_GE(sub->height(), declared.height()) << "more than a title bar";
        EXPECT_GE(sub->width(), declared.width());
        EXPECT_TRUE(sub->isVisible());
        EXPECT_EQ(content->font().family(), "Liberation Sans") << "the dialog font's metric-compatible face";

        for (QLabel* l : content->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            QString text = l->text();
            if (l->textFormat() != Qt::PlainText) text.remove(QChar('&'));
            EXPECT_LE(l->fontMetrics().horizontalAdvance(text), l->contentsRect().width())
                << "cut label \"" << text.toStdString() << "\" in " << view.caption;
        }
        for (QAbstractButton* b : content->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            if (b->text().isEmpty()) continue;
            QString text = b->text();
            text.remove(QChar('&'));
            // A picture shown beside the caption takes its room.
            const int picture = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            EXPECT_LE(b->fontMetrics().horizontalAdvance(text) + picture, b->width() - 4)
                << "cut button \"" << text.toStdString() << "\" in " << view.caption;
        }
        save(sub->grab().toImage(), shot);
    });
}

TEST(DialogScreen, ClockSelectionAndSheetDialogOpenWholeInTheFrame) {
    testsupport::QtScreen qt("dialog_screen_test");
    const attendance::testing::DemoInstallation demo("dialog-screen");
    qtui::setIconFolder(TARVO_ICON_DIR);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&](ui::WindowId frame) {
        // The clock selection: a fixed-size child.
        op.press(frame, "?SRELOJ");
        const ui::WindowId clock = op.waitForWindow(kClockSelection);
        checkOpenedWhole(fe, op.view(clock), "clock_selection.png");
        op.press(clock, "?OKBUTTON:2");
        op.waitForWindowClosed(kClockSelection);

        // The daily-sheet dialog: a resizable child.
        op.press(frame, "?PARTES");
        const ui::WindowId sheet = op.waitForWindow(kSheetDialog);
        checkOpenedWhole(fe, op.view(sheet), "daily_sheet_dialog.png");
        const int comboNumber = op.control(sheet, "?LUG:LUG_DESCRIPCION").number;
        const int spinNumber = op.control(sheet, "?LOC:NCOPIAS").number;
        fe.onGui(
            [&] {
                // The place list: whole descriptions without their padding, as wide as the
                // longest of them.
                auto* combo = qobject_cast<QComboBox*>(fe.controlWidget(sheet, comboNumber));
                ASSERT_NE(combo, nullptr);
                ASSERT_GT(combo->count(), 0);
                int widest = 0;
                for (int i = 0; i < combo->count(); ++i) {
                    EXPECT_FALSE(combo->itemText(i).endsWith(' ')) << combo->itemText(i).toStdString();
                    widest = std::max(widest, combo->view()->fontMetrics().horizontalAdvance(combo->itemText(i)));
                }
                EXPECT_GE(combo->view()->minimumWidth(), widest);
                EXPECT_EQ(combo->view()->textElideMode(), Qt::ElideNone);
                // "Copias" is a spin box with the model's range.
                auto* spin = qobject_cast<QSpinBox*>(fe.controlWidget(sheet, spinNumber));
                ASSERT_NE(spin, nullptr);
                EXPECT_EQ(spin->minimum(), 0);
                EXPECT_EQ(spin->maximum(), 3);
                EXPECT_EQ(spin->singleStep(), 1);
                EXPECT_EQ(spin->value(), 2);
            },
            true);

        // A previewed sheet: the progress window is gone when the pages show.
        op.pick(sheet, "?LUG:LUG_DESCRIPCION", 1);
        op.type(sheet, "?LOC:NCOPIAS", "0");
        op.press(sheet, "?OK");
        const ui::WindowId preview = op.waitForWindow("Vista Previa");
        testsupport::onWindow(fe, preview, [&](QWidget& previewer) {
            const QRect shown(previewer.mapToGlobal(QPoint(0, 0)), previewer.size());
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w == fe.frame() || w->windowType() == Qt::ToolTip) continue;
                EXPECT_FALSE(w->frameGeometry().intersects(shown))
                    << "\"" << w->windowTitle().toStdString() << "\" covers the previewer";
            }
            save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "daily_sheet_preview.png");
        });
        op.press(preview, "?PREVIEW:EXIT");
        op.waitForWindowClosed(kSheetDialog);
    };
    // A frame of the test's own with the two buttons that start the dialogs, each on a thread
    // of its own as the program's frame starts them.
    const auto program = [] {
        ui::Window w(ui::WindowKind::MdiFrame, kFrame);
        w.at({0, 0, 600, 360});
        w.mdiTabs(false);  // as the program's frame: children as windows, not tabs
        const int bar = w.add(ui::ControlType::Toolbar, "?TOOLBAR").number();
        const int clock = w.add(ui::ControlType::Button, "?SRELOJ", {}, "Reloj", bar).number();
        const int sheet = w.add(ui::ControlType::Button, "?PARTES", {}, "Partes", bar).number();
        w.open();
        ui::Event e;
        while (w.accept(e)) {
            if (e.kind != ui::EventKind::Accepted) continue;
            if (e.control == clock) ui::start(attendance::SeleccionarReloj);
            if (e.control == sheet) ui::start(attendance::RelojArmarPartes);
        }
    };
    EXPECT_EQ(testsupport::runInFrame(fe, op, kFrame, program, operate), 0);
}

}  // namespace
