// A window's background picture on the Qt front end (Xvfb): tiled over an MDI child and a
// dialog from their top-left corner, showing through prompts and group frames but not through
// entries; a window whose picture is missing keeps the plain window colour. With screenshots to
// look at (screenshots/background_child.png, screenshots/background_dialog.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/support/qt_screen.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kFrame = "Marco";
constexpr const char* kChild = "Hija con fondo";
constexpr const char* kDialog = "Dialogo con fondo";
constexpr const char* kMissing = "Dialogo sin archivo";

// A tile whose four quarters differ from each other and from every colour of the style, so a
// pixel tells both that the picture is there and which part of it lies at that point.
constexpr int kTile = 16;
QImage tile() {
    QImage t(kTile, kTile, QImage::Format_RGB32);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const bool right = x >= kTile / 2, bottom = y >= kTile / 2;
            t.setPixel(x, y, !bottom ? (right ? qRgb(40, 160, 60) : qRgb(200, 40, 40))
                                     : (right ? qRgb(210, 190, 30) : qRgb(40, 60, 200)));
        }
    return t;
}

// A window with the picture behind a prompt, an entry and a group frame, open until closed.
void pictureWindow(ui::WindowKind kind, const char* caption, const char* picture) {
    ui::Window w(kind, caption);
    w.font({"MS Sans Serif", 8}).at({10, 10, 200, 100}).background(picture);
    w.add(ui::ControlType::Prompt, "?PROMPT", {8, 8, 150, 10}, "&Nombre:");
    w.add(ui::ControlType::Entry, "?ENTRY", {8, 22, 150, 12});
    w.add(ui::ControlType::Group, "?GROUP", {8, 40, 150, 40}, "Grupo");
    w.open();
    ui::Event e;
    while (w.accept(e)) {
    }
}

// The widget the controls of window `w` sit on.
QWidget* contentOf(qtui::QtFrontEnd& fe, ui::WindowId w) {
    QWidget* top = fe.windowWidget(w);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top)) return sub->widget();
    return top;
}

// Points of the content where its background shows: one clear of every control, one in the
// prompt's own area past its text, one inside the group frame.
struct Points {
    QPoint clear, prompt, group, entry;
};

Points pointsOf(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId w, QWidget* content) {
    auto* label = qobject_cast<QLabel*>(fe.controlWidget(w, op.control(w, "?PROMPT").number));
    auto* entry = qobject_cast<QLineEdit*>(fe.controlWidget(w, op.control(w, "?ENTRY").number));
    auto* group = qobject_cast<QGroupBox*>(fe.controlWidget(w, op.control(w, "?GROUP").number));
    EXPECT_TRUE(label && entry && group);
    if (!label || !entry || !group) return {};
    const QRect l = label->geometry(), g = group->geometry();
    EXPECT_LT(label->fontMetrics().horizontalAdvance(label->text()) + 10, l.width()) << "room past the text";
    return {QPoint(content->width() - 6, content->height() - 6), QPoint(l.right() - 3, l.center().y()), g.center(),
            entry->geometry().center()};
}

// The window's content as drawn: the picture in the clear area, in the prompt and in the group,
// tiled from the content's corner; the entry keeps its own background.
void expectPicture(qtui::QtFrontEnd& fe, ui::Operator& op, ui::WindowId w, const std::string& shot) {
    fe.onGui([] {}, true);
    fe.onGui(
        [&] {
            QApplication::processEvents();
            QWidget* content = contentOf(fe, w);
            ASSERT_NE(content, nullptr) << shot;
            const QImage image = content->grab().toImage();
            EXPECT_TRUE(testsupport::saveScreenshot(image, shot));
            const Points p = pointsOf(fe, op, w, content);
            const QImage t = tile();
            for (const auto& [what, at] : {std::pair{"clear area", p.clear}, std::pair{"prompt", p.prompt}}) {
                EXPECT_EQ(QColor(image.pixel(at)), QColor(t.pixel(at.x() % kTile, at.y() % kTile)))
                    << shot << ": the picture in the " << what << " at " << at.x() << "," << at.y();
            }
            // The style lays a faint shade over a group's inside: the picture shows through it.
            const QColor inGroup(image.pixel(p.group));
            const QColor expected(t.pixel(p.group.x() % kTile, p.group.y() % kTile));
            EXPECT_LE(std::max({std::abs(inGroup.red() - expected.red()), std::abs(inGroup.green() - expected.green()),
                                std::abs(inGroup.blue() - expected.blue())}),
                      6)
                << shot << ": the picture in the group at " << p.group.x() << "," << p.group.y();
            const QColor base = fe.controlWidget(w, op.control(w, "?ENTRY").number)->palette().color(QPalette::Base);
            EXPECT_EQ(QColor(image.pixel(p.entry)), base) << shot << ": the entry keeps its own background";
        },
        true);
}

TEST(QtBackground, TiledBehindChildAndDialogAndShownThroughPromptsAndGroups) {
    testsupport::QtScreen qt("qt_background_test");
    const testsupport::TempFolder pictures("qt_background");
    ASSERT_TRUE(tile().save(QString::fromStdString((pictures.path() / "tile.png").string())));
    qtui::setIconFolder(pictures.path());
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&](ui::WindowId) {
        const ui::WindowId child = op.waitForWindow(kChild);
        EXPECT_EQ(op.view(child).background, "tile.png");
        expectPicture(fe, op, child, "background_child.png");
        const ui::WindowId dialog = op.waitForWindow(kDialog);
        expectPicture(fe, op, dialog, "background_dialog.png");

        // A picture that is not there: the plain window colour, as without one.
        const ui::WindowId missing = op.waitForWindow(kMissing);
        fe.onGui([] {}, true);
        fe.onGui(
            [&] {
                QApplication::processEvents();
                QWidget* content = contentOf(fe, missing);
                ASSERT_NE(content, nullptr);
                const QImage image = content->grab().toImage();
                const Points p = pointsOf(fe, op, missing, content);
                const QColor plain = content->palette().color(QPalette::Window);
                EXPECT_EQ(QColor(image.pixel(p.clear)), plain);
                EXPECT_EQ(QColor(image.pixel(p.prompt)), plain);
            },
            true);
    };
    const auto program = [] {
        ui::Window w(ui::WindowKind::MdiFrame, kFrame);
        w.at({0, 0, 500, 300});
        w.mdiTabs(false);
        w.open();
        ui::start([] { pictureWindow(ui::WindowKind::MdiChild, kChild, "tile.png"); });
        ui::start([] { pictureWindow(ui::WindowKind::Dialog, kDialog, "tile.png"); });
        ui::start([] { pictureWindow(ui::WindowKind::Dialog, kMissing, "missing.png"); });
        ui::Event e;
        while (w.accept(e)) {
        }
    };
    EXPECT_EQ(testsupport::runInFrame(fe, op, kFrame, program, operate), 0);
}

}  // namespace
