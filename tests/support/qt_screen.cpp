#include "tests/support/qt_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSet>
#include <QWidget>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/ui/runtime.h"


// Under LeakSanitizer: Qt's platform plugin talks to D-Bus, whose library keeps a buffer it
// never frees, and the font configuration library drops caches at exit without freeing them.
// Those are the libraries', not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace testsupport {

QtScreen::QtScreen(std::string program) : program_(std::move(program)) {
    ::setenv("DISPLAY", x_.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    argv_[0] = program_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

QtScreen::~QtScreen() = default;

std::filesystem::path screenshotPath(const std::string& file) {
    const std::filesystem::path folder = TARVO_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    return folder / file;
}

bool saveScreenshot(const QImage& image, const std::string& file) {
    return image.save(QString::fromStdString(screenshotPath(file).string()), "PNG");
}

void expectDrawn(const QImage& shot, const std::string& what, int minColours) {
    EXPECT_GT(shot.width(), 200) << what;
    EXPECT_GT(shot.height(), 80) << what;
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), minColours) << what << ": texts and controls, not an empty window";
}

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
