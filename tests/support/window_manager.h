// An ordinary window manager (openbox) on a test's X server, for the tests whose faults show only
// where something decorates, places and stacks the windows as a clerk's desktop does: a frame
// that grows past the screen, a dialog that stays above a window it opened. It runs from the
// constructor, which returns once it manages the screen, until the destructor; it ends with the
// test even when the test aborts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            const std::string env = "DISPLAY=" + display;
            const char* argv[] = {"openbox", "--sm-disable", nullptr};
            const char* envp[] = {env.c_str(), "HOME=/nonexistent", "PATH=/usr/bin:/bin", nullptr};
            ::execve("/usr/bin/openbox", const_cast<char**>(argv), const_cast<char**>(envp));
            ::_exit(127);
        }
        if (pid_ < 0) throw std::runtime_error("openbox cannot be started");
        // It manages the screen once it has named itself on the root window.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::string probe = "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                throw std::runtime_error("openbox ended at once (package openbox)");
            }
            if (FILE* p = ::popen(probe.c_str(), "r")) {
                char line[256] = {};
                const bool named = std::fgets(line, sizeof line, p) && std::string(line).find("window id") != std::string::npos;
                ::pclose(p);
                if (named) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("openbox did not take the screen");
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = 0;
};

}  // namespace testsupport
