#include "platform/core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <vector>

namespace core {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// ".~tarvo-" + 16 hexadecimal digits + ".tmp": 28 characters whatever the target's name.
constexpr std::string_view kPrefix = ".~tarvo-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;

bool writeAll(int fd, std::string_view data, int& error) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string newTemporaryName() {
    unsigned char bytes[kDigits / 2] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {  // no random source: the time and the process still differ per call
        static std::atomic<unsigned long> counter{0};
        unsigned long long mix = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<unsigned long long>(counter.fetch_add(1)) ^
                                 static_cast<unsigned long long>(::time(nullptr)) << 20;
        std::memcpy(bytes, &mix, sizeof bytes);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string name(kPrefix);
    for (unsigned char b : bytes) {
        name.push_back(hex[b >> 4]);
        name.push_back(hex[b & 15]);
    }
    name += kSuffix;
    return name;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The process id in the name an earlier version of this writer gave its temporary file of
// `target` (".<target>.<pid>.<n>.tmp"); 0 when `name` is no such name.
long earlierTemporaryOf(std::string_view name, std::string_view target) {
    if (name.size() < target.size() + 1 + kSuffix.size() || name[0] != '.' ||
        name.substr(1, target.size()) != target || name.substr(name.size() - kSuffix.size()) != kSuffix)
        return 0;
    std::string_view rest = name.substr(1 + target.size(), name.size() - 1 - target.size() - kSuffix.size());
    if (rest.empty() || rest[0] != '.') return 0;
    rest.remove_prefix(1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !allDigits(rest.substr(0, dot)) || !allDigits(rest.substr(dot + 1))) return 0;
    long pid = 0;
    for (char c : rest.substr(0, dot)) {
        pid = pid * 10 + (c - '0');
        if (pid > 1L << 30) return 0;
    }
    return pid;
}

// Removes the temporary file `name` when its writer is gone: nobody holds its lock (and, for
// the earlier names, which carried no lock, its process no longer exists). Never through a
// link, and only the file that was looked at.
void removeIfAbandoned(int folderFd, const std::string& name, long pid) {
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) return;
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlinkat(folderFd, name.c_str(), 0);
    ::close(fd);
}

// The temporary files that killed writers left in the folder.
void removeLeftovers(int folderFd, std::string_view target) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::pair<std::string, long>> found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (isTemporaryFileName(name)) found.emplace_back(std::string(name), 0);
        else if (const long pid = earlierTemporaryOf(name, target); pid > 0) found.emplace_back(std::string(name), pid);
    }
    ::closedir(dir);
    for (const auto& [name, pid] : found) removeIfAbandoned(folderFd, name, pid);
}

}  // namespace

bool isTemporaryFileName(std::string_view name) {
    if (name.size() != kPrefix.size() + kDigits + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    for (char c : name.substr(kPrefix.size(), kDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

AtomicFile::AtomicFile(std::filesystem::path target, Durability durability, TemporaryName naming)
    : target_(std::move(target)), durability_(durability) {
    std::error_code ec;
    // Write through a symbolic link to the file it names, keeping the link.
    if (std::filesystem::is_symlink(target_, ec)) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0 && errno == EACCES) folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        failWith(errno);
        return;
    }
    if (durability_ == Durability::Durable) removeLeftovers(folderFd_, target_.filename().native());

    if (naming == TemporaryName::Unnamed) {
        fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            failWith(errno);
            return;
        }
        // Locked before it ever has a name, so that no one takes it for a killed writer's.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            failWith(errno);
            return;
        }
    }
    if (fd_ < 0 && !createNamed()) return;

    // The new file keeps the permissions of the old one.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        failWith(errno);
        return;
    }
    buffer_.reserve(kBufferSize);
}

bool AtomicFile::createNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = newTemporaryName();
        const int fd = ::openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            failWith(errno);
            return false;
        }
        // Locked for the writer's life. A cleaner that took the unlocked file for a killed
        // writer's in the moment before may have removed it: then it is made again.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folderFd_, name.c_str(), 0);
            failWith(error);
            return false;
        }
        if (::fstat(fd, &held) != 0 || ::fstatat(folderFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temporaryName_ = name;
        std::filesystem::path folder = target_.parent_path();
        temporary_ = (folder.empty() ? std::filesystem::path(".") : folder) / name;
        return true;
    }
    failWith(EEXIST);
    return false;
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
    closeFolder();
}

void AtomicFile::closeFolder() {
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void AtomicFile::failWith(int error) {
    if (errorNumber_ == 0) {
        errorNumber_ = error ? error : EIO;
        error_ = std::strerror(errorNumber_);
    }
    discard();
}

void AtomicFile::discard() {
    // The name goes before the lock, so that no cleaner meets the file unlocked.
    if (!temporaryName_.empty() && !committed_ && folderFd_ >= 0) ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

bool AtomicFile::flushBuffer() {
    if (buffer_.empty()) return true;
    int error = 0;
    if (!writeAll(fd_, buffer_, error)) {
        failWith(error);
        return false;
    }
    buffer_.clear();
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (!ok() || committed_ || fd_ < 0) return false;
    if (buffer_.size() + bytes.size() > kBufferSize) {
        if (!flushBuffer()) return false;
        if (bytes.size() >= kBufferSize) {
            int error = 0;
            if (!writeAll(fd_, bytes, error)) {
                failWith(error);
                return false;
            }
            return true;
        }
    }
    buffer_.append(bytes);
    return true;
}

bool AtomicFile::commit() {
    if (!ok() || committed_ || fd_ < 0) return false;
    if (!flushBuffer()) return false;
    if (durability_ == Durability::Durable && ::fsync(fd_) != 0) {
        failWith(errno);
        return false;
    }
    if (!temporaryName_.empty()) {
        // A library that filled the file by its name may have put a file of its own there
        // (written beside it and renamed): that one gets the mode meant for the new file and
        // is flushed in its place.
        const int named = ::openat(folderFd_, temporaryName_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {}, now {};
        if (named >= 0 && ::fstat(fd_, &held) == 0 && ::fstat(named, &now) == 0 &&
            (held.st_ino != now.st_ino || held.st_dev != now.st_dev)) {
            if (::fchmod(named, held.st_mode & 07777) != 0 ||
                (durability_ == Durability::Durable && ::fsync(named) != 0)) {
                const int error = errno;
                ::close(named);
                failWith(error);
                return false;
            }
        }
        if (named >= 0) ::close(named);
    } else {
        // The unnamed file gets its short name now, still locked.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100 && temporaryName_.empty(); ++attempt) {
            const std::string name = newTemporaryName();
            int rc = ::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW);
            if (rc != 0 && errno == ENOENT) rc = ::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH);
            if (rc == 0) temporaryName_ = name;
            else if (errno != EEXIST) {
                failWith(errno);
                return false;
            }
        }
        if (temporaryName_.empty()) {
            failWith(EEXIST);
            return false;
        }
    }
    if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, target_.filename().c_str()) != 0) {
        failWith(errno);
        return false;
    }
    committed_ = true;
    temporaryName_.clear();
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    // Make the rename itself durable.
    if (durability_ == Durability::Durable) ::fsync(folderFd_);
    closeFolder();
    if (!closed && closeError != EINTR) {
        // The file was flushed before the rename: a late close error still says so.
        errorNumber_ = closeError;
        error_ = std::strerror(closeError);
        return false;
    }
    return true;
}

bool replaceFileContents(const std::filesystem::path& file, std::string_view content, std::string* error,
                         int* errorNumber, Durability durability) {
    AtomicFile out(file, durability);
    const bool good = out.write(content) && out.commit();
    if (!good) {
        if (error) *error = out.error();
        if (errorNumber) *errorNumber = out.errorNumber();
    }
    return good;
}

}  // namespace core
