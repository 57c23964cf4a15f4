// The Qt application of a test that draws real windows: an X server of the test's own (Xvfb)
// made this process's display, and the QApplication on it. Declare it first in the test, so that
// the application ends before its X server does:
//
//     testsupport::QtScreen screen("masterdata_screen_test");
//     screen.app().setQuitOnLastWindowClosed(false);  // when windows open one after another
//     qtui::QtFrontEnd fe;
//
// Screenshots go to the build folder's screenshots (TARVO_SCREENSHOT_DIR) for a person to look
// at. Linking tests/support/qt_screen.cpp also keeps LeakSanitizer quiet about what Qt's
// libraries keep until the process ends.
#pragma once

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/xvfb.h"

namespace testsupport {

class QtScreen {
public:
    explicit QtScreen(std::string program);
    ~QtScreen();
    QtScreen(const QtScreen&) = delete;
    QtScreen& operator=(const QtScreen&) = delete;

    QApplication& app() { return *app_; }

private:
    Xvfb x_;
    std::string program_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Where screenshot `file` goes; the folder exists once this returns.
std::filesystem::path screenshotPath(const std::string& file);

// Saves `image` as `file` in the screenshots folder; false when it cannot be written.
bool saveScreenshot(const QImage& image, const std::string& file);

// Expects `shot` to be a drawn window, not an empty one: of some size, with texts and controls
// (more than ten colours). `what` names it in a failure.
void expectDrawn(const QImage& shot, const std::string& what);

}  // namespace testsupport
