// The Qt application of a test that draws real windows: an X server of the test's own (Xvfb)
// made this process's display, and the QApplication on it. Declare it first in the test, so that
// the application ends before its X server does:
//
//     testsupport::QtScreen screen("masterdata_screen_test");
//     screen.app().setQuitOnLastWindowClosed(false);  // when windows open one after another
//     qtui::QtFrontEnd fe;
//
// The operator plays on a thread of its own while the front end runs the program, and shoots
// the windows it wants to show:
//
//     ui::Operator op;
//     EXPECT_EQ(testsupport::runOperated(fe, attendance::Browse_HoraDev, [&] {
//                   const ui::WindowId w = op.waitForWindow(" CONTROL HORAS DEVOLUCION");
//                   testsupport::shoot(fe, w, "ledger_browse_horadev.png");
//                   op.press(w, "?CLOSE");
//               }),
//               0);
//
// Screenshots go to the build folder's screenshots (TARVO_SCREENSHOT_DIR) for a person to look
// at. Linking tests/support/qt_screen.cpp also keeps LeakSanitizer quiet about what Qt's
// libraries keep until the process ends.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/qt_front_end.h"
#include "platform/ui/operator.h"
#include "platform/ui/types.h"
#include "tests/support/window_manager.h"
#include "tests/support/xvfb.h"

namespace testsupport {

// The screen a test draws on: its size, and whether an ordinary window manager (openbox)
// decorates, places and stacks the windows there, as on a clerk's desktop.
struct ScreenSetup {
    int width = 1280;
    int height = 800;
    bool windowManager = false;
};

// A clerk's screen: 1280 x 1024 under a window manager.
inline constexpr ScreenSetup kClerkScreen{1280, 1024, true};

class QtScreen {
public:
    explicit QtScreen(std::string program, ScreenSetup setup = {});
    ~QtScreen();
    QtScreen(const QtScreen&) = delete;
    QtScreen& operator=(const QtScreen&) = delete;

    QApplication& app() { return *app_; }

    const std::string& display() const { return x_.display(); }

private:
    Xvfb x_;
    std::unique_ptr<WindowManager> windowManager_;
    std::string program_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
};

// How long a test waits for something to happen on its screen: a window it activates itself
// (the test's X server has no window manager) to become active, a popup the program opens to
// show. QTest's own five seconds are short for a loaded machine running a sanitizer build;
// what never happens still fails the test after this.
inline constexpr int kScreenWaitMs = 60000;

// Where screenshot `file` goes; the folder exists once this returns.
std::filesystem::path screenshotPath(const std::string& file);

// Saves `image` as `file` in the screenshots folder; false when it cannot be written.
bool saveScreenshot(const QImage& image, const std::string& file);

// Expects `shot` to be a drawn window, not an empty one: of some size, with texts and controls
// (more than `minColours` colours). `what` names it in a failure.
void expectDrawn(const QImage& shot, const std::string& what, int minColours = 10);

// From the operator's thread: runs `look` on the GUI thread with window `w`'s top widget, once
// what the GUI thread had to do before (the window's latest changes) is done and drawn. Fails
// the test, without calling `look`, when the window is not shown.
void onWindow(qtui::QtFrontEnd& fe, ui::WindowId w, const std::function<void(QWidget& window)>& look);

// From the operator's thread: grabs window `w` as the screen shows it, saves it as screenshot
// `file` and expects it drawn (expectDrawn with `minColours`). `look`, when given, first checks
// the window's widgets on the GUI thread. Returns the picture (a null one when not shown).
QImage shoot(qtui::QtFrontEnd& fe, ui::WindowId w, const std::string& file,
             const std::function<void(QWidget& window)>& look = {}, int minColours = 10);

// On the GUI thread: the application's top-level windows, one line each: class, object name,
// title, whether shown and exposed, and place.
std::string topLevelWindows();

// From the operator's thread: waits, by the clock and up to kScreenWaitMs, for a top-level
// window that `wanted` accepts (asked on the GUI thread) to be shown and exposed on the screen,
// and returns it. Null when none came; `seen` then says what top-level windows there were.
QWidget* waitForTopLevel(qtui::QtFrontEnd& fe, const std::function<bool(QWidget& window)>& wanted, std::string& seen);

// From the operator's thread: what a clerk would find wrong with window `w` as the screen shows
// it, one line each; none when it is whole. A control lies outside its window or is covered
// by another one (containers, regions, pictures and lines hold or lie behind others and are not
// counted); a button's caption does not fit beside its picture; an MDI child is not whole
// inside the frame's workspace; a window of its own (and the frame) is not whole on the screen.
std::vector<std::string> layoutFaults(qtui::QtFrontEnd& fe, ui::WindowId w);

// From the operator's thread: the controls of MDI child `w` that another child of the frame,
// shown above it, covers, one line each naming both; none when nothing lies over them (and for
// a window of its own). After a tiling no child may lie over another's controls.
std::vector<std::string> coveredControls(qtui::QtFrontEnd& fe, ui::WindowId w);

// Runs `program` on the front end while `operate` plays the operator on a thread of its own.
// An exception out of `operate` fails the test and closes the program down, so that the run
// ends. Returns the front end's exit code once both have ended.
int runOperated(qtui::QtFrontEnd& fe, std::function<void()> program, const std::function<void()>& operate);

// Runs `program`, which opens a frame of the test's own captioned `frame` and runs until it
// closes, while `operate` plays the operator with that frame on a thread of its own. The frame
// is closed when `operate` returns; an exception out of it fails the test and closes the frame
// (the program down, when the frame never opened), so that the run ends. Returns the front
// end's exit code once both have ended.
int runInFrame(qtui::QtFrontEnd& fe, ui::Operator& op, std::string_view frame, std::function<void()> program,
               const std::function<void(ui::WindowId frame)>& operate);

// What an operator's script, played from a thread of its own, works with: the front end and the
// operator. A script with several steps derives from it and keeps what its steps share.
struct OperatorRun {
    qtui::QtFrontEnd& fe;
    ui::Operator& op;

    // Runs `f` on the GUI thread and returns once it has run.
    void gui(const std::function<void()>& f) { fe.onGui(f, true); }
    // Waits until the program threads are idle and the GUI thread has handled what they sent.
    void settle() {
        op.waitIdle();
        gui([] { QApplication::processEvents(); });
    }
};

// Plays the `steps` of `run` in their order. A step that fails the test fatally (an ASSERT)
// ends the play there: the steps after it stand on what it did not do.
template <class Run>
void playSteps(Run& run, std::initializer_list<void (Run::*)()> steps) {
    for (auto step : steps) {
        (run.*step)();
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace testsupport
