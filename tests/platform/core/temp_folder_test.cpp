// Private temporary folders: made for the owner alone, removed with the object, and the folders
// of processes that no longer run removed at start-up.
#include "platform/core/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The object names its folder "tarvo-pages-<pid>-" plus a suffix, owner-only, and removes it on
// destruction even when a file is inside; a second object with the same tag must get another path.
TEST(PrivateFolder, IsTheOwnersAloneAndGoesWithItsFiles) {
    fs::path kept;
    {
        core::PrivateFolder folder("pages");
        ASSERT_TRUE(folder.ok());
        kept = folder.path();
        // rfind with position 0 is a starts-with check: it returns 0 only when the name begins
        // with the prefix.
        EXPECT_EQ(kept.filename().string().rfind("tarvo-pages-" + std::to_string(::getpid()) + "-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        // Masking with 0777 keeps only the permission bits; 0700 means the owner may read, write
        // and enter, and group and others get nothing.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ofstream(kept / "page-00001.pdf") << "x";
        core::PrivateFolder second("pages");
        EXPECT_NE(second.path(), kept);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(PrivateFolder, StartUpRemovesOnlyTheFoldersOfProcessesThatNoLongerRun) {
    testsupport::TempFolder temp("stale");
    // The child exits at once and is reaped, so its process number belongs to no running process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // a process number that no longer runs
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    // Of these six names, only the two with the dead process number and a numeric suffix qualify;
    // the live process, the uid-only name, the "-x" suffix and the unrelated name must stay.
    for (const std::string& name : std::vector<std::string>{"tarvo-pages-" + dead + "-0", "tarvo-preview-" + dead + "-3",
                                    "tarvo-pages-" + alive + "-1", "tarvo-" + std::to_string(::getuid()),
                                    "tarvo-pages-" + dead + "-x", std::string("tarvo-mail-read.ab12")}) {
        fs::create_directories(temp.path() / name);
        std::ofstream(temp.path() / name / "file") << "x";
    }
    // The result counts the folders that were removed.
    EXPECT_EQ(core::removeStaleFolders(temp.path()), 2);
    EXPECT_FALSE(fs::exists(temp.path() / ("tarvo-pages-" + dead + "-0")));
    EXPECT_FALSE(fs::exists(temp.path() / ("tarvo-preview-" + dead + "-3")));
    EXPECT_TRUE(fs::exists(temp.path() / ("tarvo-pages-" + alive + "-1")));
    EXPECT_TRUE(fs::exists(temp.path() / ("tarvo-" + std::to_string(::getuid()))));
    EXPECT_TRUE(fs::exists(temp.path() / ("tarvo-pages-" + dead + "-x")));
    EXPECT_TRUE(fs::exists(temp.path() / "tarvo-mail-read.ab12"));
}

}  // namespace
