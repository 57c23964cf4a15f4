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
// body (the child makes its own, under its own scratch folder). The child runs a link to (or a
// copy of) this program from its scratch folder in the system's temporary folder, so that it
// works from a checkout the ordinary user cannot enter.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

inline constexpr unsigned kOrdinaryUser = 65534;  // nobody, nogroup

// A folder of the ordinary user's own in the system's temporary folder, which every user can
// reach: the build folder (and with it $TARVO_TEST_TMP) may lie in a checkout under a private
// home folder that the ordinary user cannot enter.
inline std::filesystem::path makeOrdinaryUserFolder() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tarvo-ordinary-user-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder " + pattern);
    if (::chown(pattern.c_str(), kOrdinaryUser, kOrdinaryUser) != 0)
        throw std::runtime_error("cannot give " + pattern + " to the ordinary user");
    return fs::canonical(pattern);
}

// This test program where the ordinary user can run it: a link to the same file, or a copy
// where the temporary folder lies on another file system.
inline std::filesystem::path reachableCopyOfThisProgram(const std::filesystem::path& self,
                                                       const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path copy = folder / self.filename();
    std::error_code ec;
    fs::create_hard_link(self, copy, ec);
    if (!ec) return copy;
    fs::copy_file(self, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    return copy;
}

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
    // The child's scratch folder and its own program, both where it can reach them, whatever
    // folder the checkout lies in.
    fs::path scratch, program;
    try {
        scratch = makeOrdinaryUserFolder();
        fs::create_directory(scratch / "bin");
        program = reachableCopyOfThisProgram(self, scratch / "bin");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        if (!scratch.empty()) fs::remove_all(scratch, ec);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start a child";
        fs::remove_all(scratch, ec);
        return false;
    }
    if (pid == 0) {
        ::setenv("TARVO_TEST_TMP", scratch.c_str(), 1);
        ::setenv("HOME", scratch.c_str(), 1);
        // The test's own working folder may be out of reach too.
        if (::chdir(scratch.c_str()) != 0) ::_exit(126);
        ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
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
