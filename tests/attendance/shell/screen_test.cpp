// The real program on an X server (Xvfb, started by the test on a free display) with the Qt
// front end, in a demo installation: the frame must be on screen with its menu and its two
// toolbar rows. The screenshot stays in the build folder (screenshots/tarvo_frame.png).
#include <gtest/gtest.h>

#include "tests/support/xvfb.h"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/attendance/shell/shell_test_support.h"

extern char** environ;

// Qt's desktop integration asks D-Bus and fontconfig for things whose libraries keep some
// memory until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

using namespace shelltest;

using testsupport::Xvfb;

// Runs a command and returns its standard output, or nothing when it failed.
std::optional<std::string> output(const std::vector<std::string>& command) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    std::vector<char*> argv;
    std::vector<std::string> args = command;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error(command[0] + " cannot be started (package x11-utils)");
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The frame's window as the X server knows it: "Map State" and where it is.
struct XWindow {
    bool viewable = false;
    QRect rect;
};

std::optional<XWindow> findWindow(const std::string& display, const std::string& name) {
    const auto text = output({"xwininfo", "-display", display, "-name", name});
    if (!text) return std::nullopt;
    std::map<std::string, std::string> fields;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        fields[key] = value;
    }
    XWindow w;
    w.viewable = fields["Map State"] == "IsViewable";
    try {
        w.rect = QRect(std::stoi(fields.at("Absolute upper-left X")), std::stoi(fields.at("Absolute upper-left Y")),
                       std::stoi(fields.at("Width")), std::stoi(fields.at("Height")));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return w;
}

// Distinct colours in a band of the picture, and the share of its most frequent colour.
struct Band {
    int colours = 0;
    double dominant = 0;
    int dark = 0;  // pixels dark enough to be text or an icon's outline
};

Band band(const QImage& image, QRect r) {
    r = r.intersected(image.rect());
    QMap<QRgb, int> count;
    Band b;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            ++count[p];
            if (qGray(p) < 100) ++b.dark;
        }
    int most = 0;
    for (int c : count) most = std::max(most, c);
    b.colours = static_cast<int>(count.size());
    b.dominant = r.isEmpty() ? 1.0 : static_cast<double>(most) / (r.width() * r.height());
    return b;
}

// The test's X server keeps what a client left on it for the next client: it does not reset
// when its last client leaves, which would refuse a program connecting meanwhile.
TEST(Screen, TheTestServerKeepsItsStateWhenItsLastClientLeaves) {
    Xvfb x;
    ASSERT_TRUE(output({"xprop", "-display", x.display(), "-root", "-f", "TARVO_MARK", "8s", "-set", "TARVO_MARK", "kept"}));
    const auto text = output({"xprop", "-display", x.display(), "-root", "TARVO_MARK"});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"kept\""), std::string::npos) << *text;
}

TEST(Screen, FrameShowsItsMenuAndToolbars) {
    Xvfb x;
    DemoInstallation inst;
    TarvoProcess program(inst.path(), {std::to_string(inst.launchCode())}, x.display());

    const std::string caption = "VELMARO - Control Horario del Personal";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<XWindow> frame;
    while (std::chrono::steady_clock::now() < deadline) {
        frame = findWindow(x.display(), caption);
        if (frame && frame->viewable && frame->rect.width() > 200) break;
        if (!program.running()) {
            const auto code = program.waitExit();
            FAIL() << "the program ended (" << (code ? "exit code " + std::to_string(*code) : std::string("by a signal"))
                   << "): " << program.output();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(frame && frame->viewable) << "no frame on the screen: " << program.output();

    // The test's own connection to the same X server takes the picture of the whole screen.
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "shell_screen_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    // The picture is taken again until the program has drawn its frame (or time runs out).
    const QRect r = frame->rect;
    const QRect menu(r.left() + 4, r.top() + 2, std::min(r.width() - 8, 300), 18);
    const QRect toolbars(r.left() + 4, r.top() + 24, std::min(r.width() - 8, 600), 56);
    const QRect workspace(r.left() + 20, r.top() + r.height() / 2, r.width() - 40, r.height() / 2 - 40);
    // The program has drawn everything once two pictures a moment apart are the same.
    QImage shot, previous;
    Band m, t, w;
    do {
        previous = shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        m = band(shot, menu);
        t = band(shot, toolbars);
        w = band(shot, workspace);
        if (shot == previous && m.dark > 40 && t.dark > 40 && t.colours > 20) break;
    } while (std::chrono::steady_clock::now() < deadline);

    const std::filesystem::path folder = TARVO_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "tarvo_frame.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(1280, 800));

    // The menu bar and the toolbar rows carry text and icons; the empty MDI workspace below
    // them is one plain colour.
    EXPECT_GT(m.dark, 40) << "menu texts";
    EXPECT_GT(m.colours, 8);
    EXPECT_GT(t.dark, 40) << "toolbar icons and labels";
    EXPECT_GT(t.colours, 20);
    EXPECT_GT(w.dominant, 0.95) << "an empty workspace";
    EXPECT_LT(m.dominant, 0.98);
    EXPECT_LT(t.dominant, 0.98);
    EXPECT_TRUE(program.running()) << program.output();
    program.kill(SIGTERM);
}

}  // namespace
