// The program's background pictures on screen (Qt front end on Xvfb, demo installation): the
// sites' browse and form show the master-data picture and the about box its own, tiled from
// the window's corner where no control lies, and through the prompts, strings and sheets. The
// pictures come from one folder, as in an installed program. The screenshots stay in the build
// folder (screenshots/background_*.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "attendance/masterdata/masterdata.h"
#include "attendance/shell/about_window.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/support/qt_screen.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBrowse = "Sedes de los Relojes";
constexpr const char* kForm = "Sede del Reloj";

// A point of `area` (in `content`) with no visible control but `except` within three pixels,
// searched from the bottom-right corner.
std::optional<QPoint> clearPoint(QWidget* content, const QRect& area, const QWidget* except = nullptr) {
    const auto controls = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int y = area.bottom() - 3; y >= area.top() + 3; y -= 3)
        for (int x = area.right() - 3; x >= area.left() + 3; x -= 3) {
            const QRect around(x - 3, y - 3, 7, 7);
            bool covered = false;
            for (QWidget* c : controls)
                covered = covered || (c != except && c->isVisible() && c->geometry().intersects(around));
            if (!covered) return QPoint(x, y);
        }
    return std::nullopt;
}

// A point on the page of the window's sheet, below its tabs and inside its border, with no
// other control near; nothing when the window has no sheet.
std::optional<QPoint> onSheetPage(QWidget* content) {
    for (QTabWidget* s : content->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!s->isVisible()) continue;
        const QRect page = s->geometry().adjusted(6, s->tabBar()->height() + 6, -6, -6);
        return clearPoint(content, page, s);
    }
    return std::nullopt;
}

// A point inside a visible label of `content` past the end of its text, in the label's
// middle, that no other control but a sheet covers: there the label shows what lies beneath
// it. With `onSheet`, only a label that lies on a sheet.
std::optional<QPoint> pastLabelText(QWidget* content, bool onSheet) {
    const auto sheets = content->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly);
    const auto controls = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QLabel* l : content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        QString text = l->text();
        text.remove(QChar('&'));
        const QRect g = l->geometry();
        if (l->fontMetrics().horizontalAdvance(text) + 8 >= g.width()) continue;
        const QPoint at(g.right() - 2, g.center().y());
        if (std::any_of(controls.begin(), controls.end(), [&](QWidget* c) {
                return c != l && c->isVisible() && !qobject_cast<QTabWidget*>(c) && c->geometry().contains(at);
            }))
            continue;
        const bool overSheet = std::any_of(sheets.begin(), sheets.end(), [&](QTabWidget* s) {
            return s->isVisible() && s->geometry().adjusted(4, 4, -4, -4).contains(at);
        });
        if (overSheet == onSheet) return at;
    }
    return std::nullopt;
}

enum class Label { None, OnSheet, OnWindow };

// Window `w`'s content as drawn shows `picture` (tiled from its corner) at a point without
// controls, on its sheet's page when it has a sheet, and past the text of a label (`label`).
void expectPicture(qtui::QtFrontEnd& fe, ui::WindowId w, const QImage& picture, Label label, const std::string& shot) {
    testsupport::onWindow(fe, w, [&](QWidget& top) {
        auto* sub = qobject_cast<QMdiSubWindow*>(&top);
        QWidget* content = sub ? sub->widget() : &top;
        const QImage image = content->grab().toImage();
        EXPECT_TRUE(testsupport::saveScreenshot(image, shot)) << shot;
        const QColor plain = content->palette().color(QPalette::Window);
        auto expectAt = [&](const std::optional<QPoint>& at, const char* what) {
            ASSERT_TRUE(at.has_value()) << shot << ": no " << what;
            const QColor drawn(image.pixel(*at));
            EXPECT_EQ(drawn, QColor(picture.pixel(at->x() % picture.width(), at->y() % picture.height())))
                << shot << ": the picture " << what << " at " << at->x() << "," << at->y();
            EXPECT_NE(drawn, plain) << shot << ": not the plain window colour " << what;
        };
        expectAt(clearPoint(content, content->rect()), "where no control lies");
        if (!content->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            expectAt(onSheetPage(content), "on the sheet's page");
        if (label != Label::None)
            expectAt(pastLabelText(content, label == Label::OnSheet),
                     label == Label::OnSheet ? "through a prompt on the sheet" : "through a string");
    });
}

TEST(BackgroundScreen, MasterDataWindowsAndTheAboutBoxShowTheirPictures) {
    testsupport::QtScreen qt("background_screen_test");
    const attendance::testing::DemoInstallation demo("background-screen");
    // One folder with the program's pictures, as the installed program has.
    const testsupport::TempFolder icons("background-icons");
    for (const char* folder : {TARVO_MASTERDATA_ICONS, TARVO_SHELL_ICONS})
        for (const auto& e : fs::directory_iterator(folder)) fs::copy_file(e.path(), icons.path() / e.path().filename());
    const QImage masterData(QString::fromStdString((icons.path() / "wizBck02.png").string()));
    const QImage about(QString::fromStdString((icons.path() / attendance::kAboutBackground).string()));
    ASSERT_FALSE(masterData.isNull());
    ASSERT_FALSE(about.isNull());
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(icons.path());
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        const ui::WindowId browse = attendance::testing::findMasterWindow(kBrowse, false);
        op.waitIdle();
        expectPicture(fe, browse, masterData, Label::None, "background_sedes.png");
        op.press(browse, "?CHANGE:6");
        const ui::WindowId form = attendance::testing::findMasterWindow(kForm, true);
        op.waitIdle();
        expectPicture(fe, form, masterData, Label::OnSheet, "background_up_sedes.png");
        op.press(form, "?CANCEL");
        op.waitIdle();
        op.press(browse, "?CLOSE");

        const ui::WindowId box = op.waitForWindow(attendance::kAboutCaption);
        expectPicture(fe, box, about, Label::OnWindow, "background_about.png");
        op.press(box, "?Close");
    };
    const auto program = [] {
        attendance::PersonalSedes();
        attendance::AboutWindow();
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

}  // namespace
