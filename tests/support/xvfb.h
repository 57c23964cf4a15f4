// An X server of the test's own for the Qt front end: -displayfd makes Xvfb pick a free
// display and tell us which once it accepts connections. The server ends with the test even
// when the test aborts (a sanitizer report, a crash), and it never holds the test's output:
// an orphaned server left holding the test runner's pipe kept the whole run waiting.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {

class Xvfb {
public:
    // A screen of `width` x `height` pixels; the default is a laptop's.
    explicit Xvfb(int width = 1280, int height = 800) {
        // No session bus for the test's display either: without an address, Qt's accessibility
        // bridge has D-Bus fork a child to launch one, and a fork from a process with threads
        // (a sanitizer build) can hang before its exec, and the test with it. An address that
        // refuses at once keeps the bus away.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 1);
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // -noreset: by default the server resets each time its last client leaves, and a
        // client connecting meanwhile is refused ("could not connect to display"). A test that
        // polls the server (xwininfo) while the program starts would lose the program that way.
        const char* argv[] = {"Xvfb",  "-displayfd", fd.c_str(), "-screen",  "0",
                              screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec: the test may have threads.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::close(fds[0]);
            ::execv("/usr/bin/Xvfb", const_cast<char**>(argv));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            throw std::runtime_error("Xvfb cannot be started (package xvfb)");
        }
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not report a display");
        display_ = ":" + number;
    }
    ~Xvfb() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace testsupport
