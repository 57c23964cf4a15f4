// Runs the current test as an ordinary user, whom file permissions bind.
//
// CI runs the tests as the superuser, who may write any file: a test of what permissions
// refuse would pass or skip without showing anything. Run as the superuser, runAsOrdinaryUser()
// runs this same test again in a child process whose user and group are "nobody" (through
// setpriv), with a scratch folder that user may write, and reports the child's result; it
// returns false, and the test body returns at once. Run as anybody else, it returns true and
// the body runs here.
//
//     TEST_F(Managers, RefusedWriteAccessFallsBackToReadOnly) {
//         if (!testsupport::runAsOrdinaryUser()) return;  // the child ran it
//         ...
//     }
//
// The fixture's SetUp has run in the parent already: files the body needs must be made in the
// body (the child makes its own, under its own scratch folder).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/temp_folder.h"

namespace testsupport {

inline constexpr unsigned kOrdinaryUser = 65534;  // nobody, nogroup

inline bool runAsOrdinaryUser() {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        ADD_FAILURE() << "cannot find this test program: " << ec.message();
        return false;
    }
    // A scratch folder the child may write, in a folder it may reach.
    const fs::path scratch = makeTempFolder("ordinary-user");
    fs::permissions(scratch, fs::perms::all, ec);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start a child";
        return false;
    }
    if (pid == 0) {
        ::setenv("TARVO_TEST_TMP", scratch.c_str(), 1);
        ::setenv("HOME", scratch.c_str(), 1);
        ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    fs::remove_all(scratch, ec);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << info->name() << " failed as user " << kOrdinaryUser << " (its output is above; status " << status << ")";
    return false;
}

}  // namespace testsupport
