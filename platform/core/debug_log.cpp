#include "platform/core/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace core {

namespace {

std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}

// The file descriptor the output goes to; 2 (standard error) unless a log file is set.
int outputFd = STDERR_FILENO;

}  // namespace

void debugOutput(std::string_view line) {
    // A line break inside the text would split one message over several lines of the log and
    // let a text forge lines of its own; they are written as the two characters "\n" and "\r".
    std::string out;
    out.reserve(line.size() + 1);
    for (char c : line) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    out.push_back('\n');

    // The lock keeps the lines of this process whole even if the system splits a long write;
    // a single write() with O_APPEND keeps them whole against other processes on the file.
    std::lock_guard lock(outputMutex());
    std::string_view rest = out;
    while (!rest.empty()) {
        const ssize_t n = ::write(outputFd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // debug output never disturbs the program
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool setDebugLogFile(const std::filesystem::path& file) {
    int fd = STDERR_FILENO;
    if (!file.empty()) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return false;
    }
    std::lock_guard lock(outputMutex());
    if (outputFd != STDERR_FILENO) ::close(outputFd);
    outputFd = fd;
    return true;
}

}  // namespace core
