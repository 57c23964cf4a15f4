#include "platform/core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace core {

namespace {

// The folder that holds the lock files of this user. $XDG_RUNTIME_DIR belongs to the user
// alone. The temporary folder is shared by every user, so the lock goes into a folder of the
// user's own there: a lock file that anybody could create under a fixed name would let another
// user keep the program from starting.
std::filesystem::path runtimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/') {
        return xdg;
    }
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / ("tarvo-" + std::to_string(::getuid()));
}

// Creates the user's own folder in the shared temporary folder, or checks that the existing
// one is a real folder of this user that nobody else may write into.
bool preparePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

// A lock name may not name another folder.
std::string safeName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

}  // namespace

InstanceLock::InstanceLock(std::string name, std::filesystem::path folder) {
    if (folder.empty()) {
        folder = runtimeFolder();
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        privateTemp_ = !(xdg && *xdg && xdg[0] == '/');
    }
    file_ = folder / (safeName(std::move(name)) + ".lock");
}

InstanceLock::~InstanceLock() { release(); }

LockOutcome InstanceLock::acquire(std::chrono::milliseconds wait,
                                  const std::function<bool()>& serviceMessages) {
    if (held_) return LockOutcome::Acquired;
    if (fd_ < 0) {
        if (privateTemp_ && !preparePrivateFolder(file_.parent_path())) return LockOutcome::Failed;
        // Never follow a symbolic link planted under the lock's name.
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd_ < 0) return LockOutcome::Failed;
    }

    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return LockOutcome::Acquired;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            return LockOutcome::Failed;
        }
        // Having handled something for the caller's windows, the wait begins anew (and a pause
        // after the handling, however long, does not end it before the lock is tried again).
        const bool serviced = serviceMessages && serviceMessages();
        const auto now = Clock::now();
        if (serviced) deadline = now + wait;
        if (now >= deadline) {
            ::close(fd_);
            fd_ = -1;
            return LockOutcome::TimedOut;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
    }
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        // The file stays: removing it would let a later start lock a new file while an older
        // copy still holds the old one.
        if (held_) ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
    held_ = false;
}

}  // namespace core
