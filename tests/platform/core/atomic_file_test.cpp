#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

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

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every name the file system allows is one the target may have: the temporary file's own name
// never grows with it.
TEST(AtomicFile, NamesUpToTheFileSystemsLimitAreWritten) {
    testsupport::TempFolder folder("atomic");
    // "é" is two bytes in UTF-8: 127 of them and a dot are 255 bytes.
    std::string accented;
    for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";
    const std::vector<std::string> names = {std::string(236, 'n') + ".txt", std::string(247, 'n') + ".txt",
                                            std::string(251, 'n') + ".txt", accented + "."};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const fs::path target = folder.path() / name;
        std::ofstream(target) << "old";
        std::string error;
        ASSERT_TRUE(replaceFileContents(target, "new " + std::to_string(name.size()), &error)) << error;
        EXPECT_EQ(readAll(target), "new " + std::to_string(name.size()));
        AtomicFile named(target, Durability::Durable, TemporaryName::Named);
        ASSERT_TRUE(named.ok()) << named.error();
        EXPECT_TRUE(isTemporaryFileName(named.temporary().filename().string())) << named.temporary();
        ASSERT_TRUE(named.write("named")) << named.error();
        ASSERT_TRUE(named.commit()) << named.error();
        EXPECT_EQ(readAll(target), "named");
        fs::remove(target);
    }
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

// Where the file system offers unnamed files, a writer never shows a file of its own in the
// folder: a kill at any moment but the rename itself leaves nothing behind.
TEST(AtomicFile, AFileBeingWrittenHasNoNameWhereTheFileSystemAllows) {
    testsupport::TempFolder folder("atomic");
    const int probe = ::open(folder.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the test folder's file system has no unnamed files";
    ::close(probe);
    const fs::path target = folder.path() / "lista.txt";
    AtomicFile out(target);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_TRUE(out.temporary().empty());
    ASSERT_TRUE(out.write(std::string(300000, 'z')));
    EXPECT_TRUE(namesIn(folder.path()).empty());
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"lista.txt"});
    EXPECT_EQ(fs::file_size(target), 300000u);
}

// What killed writers left (named temporary files, also those of the earlier naming) is
// removed by the next write into the folder; what live writers hold and what is no temporary
// file of ours (a link named like one, another file) stays.
TEST(AtomicFile, TheNextWriteRemovesWhatKilledWritersLeft) {
    testsupport::TempFolder folder("atomic");
    testsupport::TempFolder elsewhere("atomic-other");
    const fs::path target = folder.path() / "lista.txt";
    std::ofstream(target) << "old";

    // Two writers killed mid-write, once their temporary file holds some of the new bytes.
    std::vector<std::string> killed;
    for (int i = 0; i < 2; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // (Scratch: a writer that removes no leftovers itself, so that both stay to be seen.)
            AtomicFile out(target, Durability::Scratch, TemporaryName::Named);
            out.write(std::string(100000, 'k'));
            const std::string name = out.temporary().filename().string() + "\n";
            (void)!::write(ready[1], name.data(), name.size());
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char buffer[256] = {};
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer - 1);
        ::close(ready[0]);
        ASSERT_GT(n, 1);
        killed.emplace_back(buffer, static_cast<std::size_t>(n - 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    // A name of the earlier naming, of a process that is gone, and one of a live process.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string earlierGone = ".lista.txt." + std::to_string(gone) + ".3.tmp";
    const std::string earlierLive = ".lista.txt." + std::to_string(::getpid()) + ".4.tmp";
    std::ofstream(folder.path() / earlierGone) << "left";
    std::ofstream(folder.path() / earlierLive) << "live";
    // A link named like a temporary file, to a file elsewhere.
    std::ofstream(elsewhere.path() / "ajeno.txt") << "not ours";
    const std::string link = ".~tarvo-00112233445566aa.tmp";
    fs::create_symlink(elsewhere.path() / "ajeno.txt", folder.path() / link);
    // A live writer of this process.
    AtomicFile live(target, Durability::Scratch, TemporaryName::Named);
    ASSERT_TRUE(live.ok());
    for (const std::string& name : killed) EXPECT_TRUE(fs::exists(folder.path() / name)) << name;

    std::string error;
    ASSERT_TRUE(replaceFileContents(target, "new", &error)) << error;
    EXPECT_EQ(readAll(target), "new");
    std::vector<std::string> expected = {"lista.txt", earlierLive, link, live.temporary().filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(readAll(elsewhere.path() / "ajeno.txt"), "not ours");

    ASSERT_TRUE(live.write("live writer"));
    ASSERT_TRUE(live.commit()) << live.error();
    EXPECT_EQ(readAll(target), "live writer");
}

}  // namespace
}  // namespace core
