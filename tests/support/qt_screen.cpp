/*
 * Runs a Qt application on a private X display for tests, and checks what it shows. QtScreen
 * points DISPLAY and the xcb platform at that display before it makes the QApplication. onWindow
 * underlies every check: it runs code on a window through the front end's onGui, and shoot,
 * layoutFaults and coveredControls build on it to grab images or list faults as text.
 * waitForTopLevel polls for a window until a deadline. runOperated and runInFrame run the operator
 * on a thread of its own while fe.exec runs the program on the calling thread, and join that
 * thread once exec returns.
 */
#include "tests/support/qt_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/ui/resizer.h"
#include "platform/ui/runtime.h"

// Under LeakSanitizer: Qt's platform plugin talks to D-Bus, whose library keeps a buffer it
// never frees, and the font configuration library drops caches at exit without freeing them.
// Those are the libraries', not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace testsupport {

// Qt chooses its platform and display when the QApplication is made, so both variables are set
// first. argv_[0] points into program_'s buffer, and QApplication requires argc and argv to stay
// valid for its lifetime, so program_ must outlive app_.
QtScreen::QtScreen(std::string program, ScreenSetup setup) : x_(setup.width, setup.height), program_(std::move(program)) {
    if (setup.windowManager) windowManager_ = std::make_unique<WindowManager>(x_.display());
    ::setenv("DISPLAY", x_.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    argv_[0] = program_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

QtScreen::~QtScreen() = default;

// Creates the screenshot folder on every call; create_directories throws if it cannot.
std::filesystem::path screenshotPath(const std::string& file) {
    const std::filesystem::path folder = TARVO_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    return folder / file;
}

bool saveScreenshot(const QImage& image, const std::string& file) {
    return image.save(QString::fromStdString(screenshotPath(file).string()), "PNG");
}

// Samples every second pixel in each direction: a 400x200 image gives 200x100 samples. The count
// of distinct colours must exceed minColours, and the image must be wider than 200 and taller than
// 80.
void expectDrawn(const QImage& shot, const std::string& what, int minColours) {
    EXPECT_GT(shot.width(), 200) << what;
    EXPECT_GT(shot.height(), 80) << what;
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), minColours) << what << ": texts and controls, not an empty window";
}

// ASSERT_NE returns only from the inner lambda, so when the window is missing the test fails and
// `look` is never called.
void onWindow(qtui::QtFrontEnd& fe, ui::WindowId w, const std::function<void(QWidget& window)>& look) {
    // The first round lets the GUI thread show what the program changed before this call; the
    // second finds the window and has Qt draw it.
    fe.onGui([] {}, true);
    fe.onGui(
        [&] {
            QWidget* window = fe.windowWidget(w);
            ASSERT_NE(window, nullptr) << "window " << w << " is not shown";
            QApplication::processEvents();
            look(*window);
        },
        true);
}

// `look` runs before the grab so it can change the window first. If the window was not found, the
// returned image is a null QImage.
QImage shoot(qtui::QtFrontEnd& fe, ui::WindowId w, const std::string& file,
             const std::function<void(QWidget& window)>& look, int minColours) {
    QImage shot;
    onWindow(fe, w, [&](QWidget& window) {
        if (look) look(window);
        shot = window.grab().toImage();
        EXPECT_TRUE(saveScreenshot(shot, file)) << file;
        expectDrawn(shot, file, minColours);
    });
    return shot;
}

namespace {

// Gives "x,y WxH", for example "10,20 300x40".
std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

}  // namespace

// An empty result means no faults. A sub-window must lie wholly in its workspace's viewport, and
// any other window's frame must lie within the screen's available area. Controls that are missing,
// hidden, without a parent or inside a toolbar are skipped.
std::vector<std::string> layoutFaults(qtui::QtFrontEnd& fe, ui::WindowId w) {
    std::vector<std::string> faults;
    const auto view = ui::windowView(w);
    if (!view) return {"window " + std::to_string(w) + " is not open"};
    onWindow(fe, w, [&](QWidget& top) {
        const QRect screen = top.screen()->availableGeometry();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(&top)) {
            QMdiArea* area = sub->mdiArea();
            if (area && !area->viewport()->rect().contains(sub->geometry()))
                faults.push_back("\"" + view->caption + "\" at " + describe(sub->geometry()) +
                                 " is not whole in the frame's workspace " + describe(area->viewport()->rect()));
        } else if (!screen.contains(top.frameGeometry())) {
            faults.push_back("\"" + view->caption + "\" at " + describe(top.frameGeometry()) +
                             " is not whole on the screen " + describe(screen));
        }
        struct Shown {
            const ui::ControlView* control;
            QWidget* widget;
        };
        std::vector<Shown> shown;
        for (const ui::ControlView& c : view->controls) {
            QWidget* widget = fe.controlWidget(w, c.number);
            if (!widget || !widget->isVisible() || !widget->parentWidget() || qobject_cast<QToolBar*>(widget->parentWidget()))
                continue;
            const QWidget* room = widget->parentWidget();
            if (!room->rect().contains(widget->geometry()))
                faults.push_back(c.id + " at " + describe(widget->geometry()) + " lies outside its window " +
                                 describe(room->rect()));
            if (!ui::holdsOthers(c.type)) shown.push_back({&c, widget});
            // The '&' mnemonic markers are removed before measuring, and an icon adds its width
            // plus 4. For example, text 60 px wide with a 16 px icon needs 80, which fails in an
            // 82 px button because the limit is 82 - 4 = 78.
            if (auto* b = qobject_cast<QPushButton*>(widget); b && !b->text().isEmpty()) {
                QString text = b->text();
                text.remove(QChar('&'));
                const int picture = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
                if (b->fontMetrics().horizontalAdvance(text) + picture > b->width() - 4)
                    faults.push_back(c.id + ": the caption \"" + text.toStdString() + "\" does not fit its button");
            }
        }
        // Every pair of shown non-container controls is compared, but only when both have the same
        // parent, so the cost grows with the square of their count.
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Shown& a = shown[i];
                const Shown& b = shown[j];
                if (a.widget->parentWidget() != b.widget->parentWidget()) continue;
                if (a.widget->geometry().intersects(b.widget->geometry()))
                    faults.push_back(a.control->id + " at " + describe(a.widget->geometry()) + " and " + b.control->id +
                                     " at " + describe(b.widget->geometry()) + " cover each other");
            }
    });
    return faults;
}

// Only sub-windows of a workspace are checked; any other window yields no faults. StackingOrder
// lists windows bottom to top, so each window after this one lies above it. If the window is not
// in the list, indexOf gives -1 and every listed window counts as above.
std::vector<std::string> coveredControls(qtui::QtFrontEnd& fe, ui::WindowId w) {
    std::vector<std::string> faults;
    const auto view = ui::windowView(w);
    if (!view) return {"window " + std::to_string(w) + " is not open"};
    onWindow(fe, w, [&](QWidget& top) {
        auto* sub = qobject_cast<QMdiSubWindow*>(&top);
        QMdiArea* area = sub ? sub->mdiArea() : nullptr;
        if (!area) return;
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        const qsizetype at = stack.indexOf(sub);
        for (const ui::ControlView& c : view->controls) {
            QWidget* widget = fe.controlWidget(w, c.number);
            if (!widget || !widget->isVisible()) continue;
            // The control where the workspace shows it, cut to what its window shows of it.
            const QRect shown = QRect(widget->mapTo(sub, QPoint(0, 0)) + sub->pos(), widget->size()) & sub->geometry();
            for (qsizetype i = at + 1; i < stack.size(); ++i) {
                const QMdiSubWindow* above = stack[i];
                if (above->isVisible() && above->geometry().intersects(shown))
                    faults.push_back(c.id + " at " + describe(shown) + " is covered by \"" +
                                     above->windowTitle().toStdString() + "\" at " + describe(above->geometry()));
            }
        }
    });
    return faults;
}

std::string topLevelWindows() {
    std::string out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QWindow* handle = w->windowHandle();
        out += "\n  " + std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\" titled \"" +
               w->windowTitle().toStdString() + "\", " + (w->isVisible() ? "shown" : "hidden") +
               (handle && handle->isExposed() ? " and exposed" : "") + ", at " + describe(w->frameGeometry());
    }
    return out.empty() ? "\n  (none)" : out;
}

// Polls every 50 ms until kScreenWaitMs has passed, and always polls at least once. A window
// counts only if it is visible, has a native handle that is exposed, and `wanted` accepts it. When
// several match, the last one listed wins. `seen` holds the listing from the last poll that found
// nothing, and nullptr means time ran out.
QWidget* waitForTopLevel(qtui::QtFrontEnd& fe, const std::function<bool(QWidget& window)>& wanted, std::string& seen) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenWaitMs);
    for (;;) {
        QWidget* found = nullptr;
        fe.onGui(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    const QWindow* handle = w->windowHandle();
                    if (w->isVisible() && handle && handle->isExposed() && wanted(*w)) found = w;
                }
                if (!found) seen = topLevelWindows();
            },
            true);
        if (found) return found;
        if (std::chrono::steady_clock::now() >= giveUp) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The thread captures by reference, so it must be joined before returning. A std::exception thrown
// by operate is recorded as a failure and followed by ui::closeDown with a 30-second bound.
// Anything else thrown ends the process through std::terminate.
int runOperated(qtui::QtFrontEnd& fe, std::function<void()> program, const std::function<void()>& operate) {
    std::thread operatorThread([&] {
        try {
            operate();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ui::closeDown(std::chrono::seconds(30));
        }
    });
    const int result = fe.exec(std::move(program));
    operatorThread.join();
    return result;
}

// w stays 0 when waitForWindow throws. Whether operate returns or throws, a frame that was found
// is closed through op; otherwise ui::closeDown is called.
int runInFrame(qtui::QtFrontEnd& fe, ui::Operator& op, std::string_view frame, std::function<void()> program,
               const std::function<void(ui::WindowId frame)>& operate) {
    std::thread operatorThread([&] {
        ui::WindowId w = 0;
        try {
            w = op.waitForWindow(frame);
            operate(w);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (w) op.close(w);
        else ui::closeDown(std::chrono::seconds(30));
    });
    const int result = fe.exec(std::move(program));
    operatorThread.join();
    return result;
}

}  // namespace testsupport
