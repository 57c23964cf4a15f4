#include "platform/core/instance_lock.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::TempFolder;

// A second copy of the program: a child process that takes the lock, tells the parent, and
// holds it until it is killed.
class HolderProcess {
public:
    HolderProcess(const std::string& name, const fs::path& folder) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(fds[0]);
            InstanceLock lock(name, folder);
            const char answer = lock.acquire(100ms) == LockOutcome::Acquired ? 'A' : 'F';
            (void)!::write(fds[1], &answer, 1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char answer = 0;
        acquired_ = ::read(fds[0], &answer, 1) == 1 && answer == 'A';
        ::close(fds[0]);
    }
    ~HolderProcess() { kill(); }
    bool acquired() const { return acquired_; }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool acquired_ = false;
};

TEST(InstanceLock, ASecondProcessTimesOutAndTheLockOfAKilledHolderIsFree) {
    TempFolder tmp;
    HolderProcess first("TARVO", tmp.path());
    ASSERT_TRUE(first.acquired());

    InstanceLock second("TARVO", tmp.path());
    EXPECT_EQ(second.lockFile(), tmp.path() / "TARVO.lock");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.acquire(50ms), LockOutcome::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_FALSE(second.held());

    // The holder dies without releasing anything: the next start goes on.
    first.kill();
    EXPECT_EQ(second.acquire(50ms), LockOutcome::Acquired);
    EXPECT_TRUE(second.held());
    EXPECT_EQ(second.acquire(0ms), LockOutcome::Acquired);  // already held

    // Now it is this process that holds it; the lock file stays after the release.
    HolderProcess third("TARVO", tmp.path());
    EXPECT_FALSE(third.acquired());
    third.kill();
    second.release();
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(fs::exists(tmp.path() / "TARVO.lock"));
    HolderProcess fourth("TARVO", tmp.path());
    EXPECT_TRUE(fourth.acquired());
}

TEST(InstanceLock, ServicingMessagesRestartsTheWait) {
    TempFolder tmp;
    HolderProcess holder("TARVO", tmp.path());
    ASSERT_TRUE(holder.acquired());

    // Nothing to service: the wait ends after its time.
    InstanceLock lock("TARVO", tmp.path());
    int calls = 0;
    EXPECT_EQ(lock.acquire(20ms, [&] { ++calls; return false; }), LockOutcome::TimedOut);
    EXPECT_GT(calls, 0);

    // Each serviced message starts a fresh wait; long after the first 20 ms have passed the
    // holder ends, and the lock is taken.
    const auto start = std::chrono::steady_clock::now();
    bool killed = false;
    const LockOutcome outcome = lock.acquire(20ms, [&] {
        if (!killed && std::chrono::steady_clock::now() - start > 150ms) {
            holder.kill();
            killed = true;
        }
        return true;
    });
    EXPECT_TRUE(killed);
    EXPECT_EQ(outcome, LockOutcome::Acquired);
}

TEST(InstanceLock, TwoLocksOfOneProcessExcludeEachOther) {
    TempFolder tmp;
    InstanceLock a("TARVO", tmp.path());
    InstanceLock b("TARVO", tmp.path());
    InstanceLock other("OTRO", tmp.path());
    EXPECT_EQ(a.acquire(0ms), LockOutcome::Acquired);
    EXPECT_EQ(b.acquire(10ms), LockOutcome::TimedOut);
    EXPECT_EQ(other.acquire(0ms), LockOutcome::Acquired);
    a.release();
    EXPECT_EQ(b.acquire(0ms), LockOutcome::Acquired);
}

// Gives an environment variable back its value at the end of a test.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~EnvironmentGuard() {
        if (value_) ::setenv(name_, value_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(InstanceLock, FolderIsTheUsersRuntimeFolder) {
    TempFolder tmp;
    EnvironmentGuard runtimeGuard("XDG_RUNTIME_DIR");
    EnvironmentGuard tempGuard("TMPDIR");

    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    InstanceLock inRuntime("TARVO");
    EXPECT_EQ(inRuntime.lockFile(), tmp.path() / "TARVO.lock");
    EXPECT_EQ(inRuntime.acquire(0ms), LockOutcome::Acquired);

    // Without a runtime folder, a folder of this user's own in the temporary folder, which
    // nobody else can write into.
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    InstanceLock inTemp("TARVO");
    const fs::path own = tmp.path() / ("tarvo-" + std::to_string(::getuid()));
    EXPECT_EQ(inTemp.lockFile(), own / "TARVO.lock");
    EXPECT_EQ(inTemp.acquire(0ms), LockOutcome::Acquired);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    inTemp.release();

    // A folder under that name that others may write into is not trusted.
    fs::permissions(own, fs::perms::all);
    InstanceLock untrusted("TARVO");
    EXPECT_EQ(untrusted.acquire(0ms), LockOutcome::Failed);

    // A name cannot point the lock into another folder.
    InstanceLock sneaky("../TARVO", tmp.path());
    EXPECT_EQ(sneaky.lockFile().parent_path(), tmp.path());

}

}  // namespace
}  // namespace core
