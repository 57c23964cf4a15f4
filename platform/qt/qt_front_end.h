// The Qt front end: shows the window models as real windows and sends what the operator does
// back to the owning threads. The only part of the program that includes Qt.
//
//     int main(int argc, char** argv) { return qtui::run(argc, argv, [] { Main(); }); }
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/front_end.h"

class QMainWindow;
class QWidget;

namespace qtui {

class QtFrontEnd : public ui::FrontEnd {
public:
    // Needs a QApplication; construct and use on its (the GUI) thread.
    QtFrontEnd();
    ~QtFrontEnd() override;
    QtFrontEnd(const QtFrontEnd&) = delete;
    QtFrontEnd& operator=(const QtFrontEnd&) = delete;

    // Runs `mainProcedure` on a new program thread and the Qt event loop here until every
    // program thread has ended; the program's windows close down when the main procedure
    // returns. Returns 0.
    int exec(std::function<void()> mainProcedure);

    void windowOpened(ui::WindowId id) override;
    void windowChanged(ui::WindowId id) override;
    void windowClosed(ui::WindowId id) override;
    void threadsChanged() override;
    void showDialog(std::shared_ptr<ui::DialogRequest> request) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    bool shellOpen(const std::string& target, std::function<void()> failed) override;
    void setWaitCursor(bool on) override;
    void standardAction(ui::WindowId window, ui::StdAction action) override;

    // For tests and tools, on the GUI thread: the frame's main window, a window's top widget and
    // a control's widget (nullptr when not shown).
    QMainWindow* frame() const;
    QWidget* windowWidget(ui::WindowId id) const;
    QWidget* controlWidget(ui::WindowId id, int control) const;
    // Runs `f` on the GUI thread (at once when called there); with `wait`, returns once it has
    // run, and what it did is seen here, an exception it threw thrown here. False when `f`
    // cannot run: the event loop of exec() has ended or the front end is going away.
    bool onGui(std::function<void()> f, bool wait);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Creates the QApplication and the front end and runs the program; returns the exit code. The
// windows' pictures are files of `iconFolder` (empty: the working folder); `programIcon`, a
// picture there, is what the program's windows show as theirs until the frame names its own;
// the toolkit's own texts speak `language` (see useLanguage).
int run(int& argc, char** argv, std::function<void()> mainProcedure, const std::filesystem::path& iconFolder = {},
        const std::string& programIcon = {}, const std::string& language = {});

}  // namespace qtui
