#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace core {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
std::atomic<unsigned> temporaryCounter{0};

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

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Durability durability)
    : target_(std::move(target)), durability_(durability) {
    std::error_code ec;
    // Write through a symbolic link to the file it names, keeping the link.
    if (std::filesystem::is_symlink(target_, ec)) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    // A name no other writer uses, so that two files written at once never mix their bytes.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = folder / ("." + target_.filename().string() + "." + std::to_string(::getpid()) + "." +
                               std::to_string(temporaryCounter.fetch_add(1)) + ".tmp");
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        failWith(error);
        return;
    }
    // The new file keeps the permissions of the old one.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        failWith(errno);
        return;
    }
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

void AtomicFile::failWith(int error) {
    if (errorNumber_ == 0) {
        errorNumber_ = error ? error : EIO;
        error_ = std::strerror(errorNumber_);
    }
    discard();
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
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
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        failWith(errno);
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        failWith(errno);
        return false;
    }
    committed_ = true;
    if (durability_ == Durability::Scratch) return true;
    // Make the rename itself durable.
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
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
