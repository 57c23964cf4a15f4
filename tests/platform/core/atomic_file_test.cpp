#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/atomic_file.h"
#include "tests/support/temp_folder.h"

namespace core {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t filesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(AtomicFile, StreamsIntoATemporaryFileAndReplacesTheTargetOnCommit) {
    testsupport::TempFolder folder("atomic");
    const fs::path target = folder.path() / "lista.txt";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.temporary().parent_path(), target.parent_path());
        std::string big(200000, 'x');
        ASSERT_TRUE(out.write("new;"));
        ASSERT_TRUE(out.write(big));
        // Nothing shows under the target's name before the commit.
        EXPECT_EQ(readAll(target), "old");
        ASSERT_TRUE(out.commit()) << out.error();
    }
    EXPECT_EQ(readAll(target).substr(0, 5), "new;x");
    EXPECT_EQ(fs::file_size(target), 200004u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST(AtomicFile, ADiscardedOrFailedWriterLeavesTheOldFileAndNoTemporary) {
    testsupport::TempFolder folder("atomic");
    const fs::path target = folder.path() / "lista.txt";
    std::ofstream(target) << "old";
    {
        AtomicFile out(target);
        out.write("half");
    }  // never committed
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(filesIn(folder.path()), 1u);

    // A folder in the way of the rename.
    const fs::path blocked = folder.path() / "carpeta";
    fs::create_directories(blocked / "inside");
    std::string error;
    EXPECT_FALSE(replaceFileContents(blocked, "data", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(filesIn(folder.path()), 2u);

    // A folder that does not exist.
    AtomicFile missing(folder.path() / "no" / "such.txt");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
    EXPECT_FALSE(missing.write("x"));
    EXPECT_FALSE(missing.commit());
}

// A full disk, stood in for by a file-size limit: the write fails with EFBIG (the signal it
// would raise is ignored), the old file stays and the temporary file goes.
TEST(AtomicFile, AFullDiskKeepsTheOldFile) {
    testsupport::TempFolder folder("atomic");
    const fs::path target = folder.path() / "lista.txt";
    std::ofstream(target) << "old file";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFile out(target);
        const std::string chunk(4096, 'y');
        bool good = true;
        for (int i = 0; i < 100 && good; ++i) good = out.write(chunk);
        good = good && out.commit();
        ::_exit(!good && out.errorNumber() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(target), "old file");
    EXPECT_EQ(filesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace core
