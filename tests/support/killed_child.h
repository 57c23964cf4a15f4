// A child process a test kills half-way: the program runs with its standard output coming back
// to the test line by line, and is killed (SIGKILL) at the line the test chooses, as a power
// cut or a killed program would stop it. What it writes to standard error is kept aside and
// passed on to the test's own once it has ended; a report of its sanitizer there fails the test,
// since a killed child never reaches its sanitizer's exit status.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sanitizer_report.h"

extern char** environ;

namespace testsupport {

// Runs `args` (the program first) and hands each line it writes to `killNow`; when that answers
// true the child is killed. Returns the child's wait status once it has ended; nothing (and a
// failed test) when it could not start.
inline std::optional<int> runChildUntil(std::vector<std::string> args,
                                        const std::function<bool(const char* line)>& killNow) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    // Standard error in memory of the test's own: read once the child has ended, whatever it
    // wrote, without a pipe that a child could fill while the test waits for a line.
    const int err = ::memfd_create("child-stderr", MFD_CLOEXEC);
    if (err < 0) {
        ::close(out[0]);
        ::close(out[1]);
        ADD_FAILURE() << "cannot keep the standard error of " << args.front();
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err);
        ADD_FAILURE() << "cannot start " << args.front();
        return std::nullopt;
    }
    std::FILE* in = ::fdopen(out[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        if (killNow(line)) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(in);
    std::string errors;
    char chunk[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(err, chunk, sizeof chunk, at);
        if (got <= 0) break;
        errors.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    ::close(err);
    std::fputs(errors.c_str(), stderr);
    const std::string report = sanitizerReport(errors);
    if (!report.empty()) ADD_FAILURE() << args.front() << ": its sanitizer reported \"" << report << "\"";
    return status;
}

// Whether `status` is that of a child the test killed.
inline bool killedByTest(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

}  // namespace testsupport
