// The program ends the office it started for a Calc export, on its way out: a normal end (the
// frame closed) and a halt (a box that ends the program) each leave exit status 0, no office
// process and no office folder behind. The program runs in a child process
// (program_end_child.cpp) in a demo installation whose office program is a small script that
// notes the office's process id and then becomes the office: that process, and only it, is
// looked at (and ended, should the program have left it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/attendance/shell/shell_test_support.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the child in `folder` with `environment` added; its exit status, or -1 when it did not
// end within `limit` (it is killed then).
int runChild(const fs::path& folder, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, const fs::path& log, std::chrono::seconds limit) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool replaced = false;
        for (const std::string& mine : environment)
            if (s.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> args = {PROGRAM_END_CHILD};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST(ProgramEnd, TheOfficeStartedForCalcEndsWithTheProgramOnEveryWayOut) {
    for (const std::string mode : {"close", "halt"}) {
        SCOPED_TRACE(mode);
        shelltest::DemoInstallation demo;
        testsupport::TempFolder own("program-end");
        const fs::path scratch = own.path() / "tmp";
        fs::create_directories(scratch);
        const fs::path pidFile = own.path() / "office.pid";
        const fs::path office = own.path() / "office.sh";
        {
            std::ofstream script(office);
            script << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec soffice \"$@\"\n";
        }
        fs::permissions(office, fs::perms::owner_all);
        {
            std::ofstream ini(demo.path() / "Tarvo.INI", std::ios::app | std::ios::binary);
            ini << "\r\n[Office]\r\nProgram=" << office.string() << "\r\n";
        }

        const fs::path log = own.path() / "child.log";
        const int status = runChild(demo.path(), {mode, std::to_string(demo.launchCode())},
                                    {"TMPDIR=" + scratch.string(), "XDG_RUNTIME_DIR=" + shelltest::lockFolder().string()},
                                    log, std::chrono::seconds(240));
        EXPECT_EQ(status, 0) << readAll(log);

        // The sheet was stored: the office did run.
        EXPECT_EQ(readAll(demo.path() / "c" / "lista.ods").substr(0, 2), "PK") << readAll(log);
        const std::string noted = readAll(pidFile);
        ASSERT_FALSE(noted.empty()) << "the office was never started";
        const pid_t pid = static_cast<pid_t>(std::stol(noted));
        ASSERT_GT(pid, 1);
        // The office's process group (the script that became the office, and what it started).
        errno = 0;
        const bool alive = ::kill(-pid, 0) == 0 || errno != ESRCH;
        EXPECT_FALSE(alive) << "the office " << pid << " outlived the program";
        if (alive) ::kill(-pid, SIGKILL);
        // Nothing of the office's is left in the temporary folder.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(scratch)) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front());
    }
}

}  // namespace
