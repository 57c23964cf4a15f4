/*
 * Opens unnamed temporary files and moves whole blocks in and out of them. writeAt and readAt work
 * at explicit offsets on the descriptor openNamelessFile returns, so no shared file position lies
 * between calls.
 */
#include "platform/core/nameless_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace core {

int openNamelessFile(std::string_view kind) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const std::string dir = ec ? std::string("/tmp") : folder.string();
    // O_TMPFILE is given the folder, not a file name, and fails where the kernel or file system
    // lacks it.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without nameless files: a named one, removed at once.
    std::string pattern = dir + "/tarvo-" + std::string(kind) + "-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Removing the name at once leaves only the descriptor to reach the file.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

bool writeAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset) {
    const char* from = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, from + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets ENOSPC, so that errno gives a reason where pwrite
            // reported none.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readAt(int fd, void* bytes, std::size_t size, std::uint64_t offset) {
    char* to = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Here errno 0 tells an early end of file apart from a read error.
            if (n == 0) errno = 0;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace core
