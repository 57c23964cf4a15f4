/*
 * Makes owner-only folders (mode 0700) under the system's temporary folder, named
 * "tarvo-<kind>-<pid>-<n>", and sweeps away such folders left by processes that have ended. The
 * constructor retries with the next counter value while the name is taken. removeStaleFolders
 * reads each name back through ownerOf and deletes only real directories of the current user whose
 * process is gone.
 */
#include "platform/core/temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace core {

namespace {

// Shared by every PrivateFolder of the process, so two folders of one kind never get the same
// name; atomic because folders may be made on several threads at once.
std::atomic<unsigned> folderCounter{0};

std::filesystem::path systemTemp() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when no temporary folder can be determined.
    return ec ? std::filesystem::path("/tmp") : tmp;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The process number of a private folder's name, "tarvo-<kind>-<pid>-<n>"; 0 for any other name.
long ownerOf(const std::string& name) {
    constexpr std::string_view prefix = "tarvo-";
    // For example "tarvo-preview-4711-3" gives 4711, while "tarvo-Preview-4711-3" (kind not
    // lower-case) and "tarvo-preview-4711" (no counter) give 0.
    if (name.rfind(prefix, 0) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const auto first = rest.find('-');
    if (first == std::string::npos || first == 0) return 0;
    for (std::size_t i = 0; i < first; ++i)
        if (rest[i] < 'a' || rest[i] > 'z') return 0;
    const auto second = rest.find('-', first + 1);
    if (second == std::string::npos) return 0;
    const std::string pid = rest.substr(first + 1, second - first - 1);
    // At most nine digits, so stol cannot overflow and the number fits a pid_t.
    if (!allDigits(pid) || !allDigits(std::string_view(rest).substr(second + 1)) || pid.size() > 9) return 0;
    return std::stol(pid);
}

// Signal 0 only checks that the process exists; EPERM means it exists under another user, so it
// counts as running.
bool processRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

PrivateFolder::PrivateFolder(std::string_view kind) {
    const std::filesystem::path temp = systemTemp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            temp / ("tarvo-" + std::string(kind) + "-" + std::to_string(::getpid()) + "-" +
                    std::to_string(folderCounter.fetch_add(1)));
        // mkdir fails on a name that exists: nobody can slip in a folder of theirs.
        tried_ = candidate;
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            path_ = candidate;
            return;
        }
        errorNumber_ = errno;
        // Only a name clash leads to another attempt, up to 100 in all; any other error leaves
        // path_ empty.
        if (errno != EEXIST) return;
    }
}

PrivateFolder::~PrivateFolder() { remove(); }

void PrivateFolder::remove() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

int removeStaleFolders(const std::filesystem::path& temp) {
    const std::filesystem::path folder = temp.empty() ? systemTemp() : temp;
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const long pid = ownerOf(name);
        if (pid <= 0 || pid == ::getpid() || processRuns(pid)) continue;
        struct stat st {};
        // lstat does not follow links, so a symbolic link named like a folder is never taken for
        // one and removed.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        std::error_code rc;
        std::filesystem::remove_all(it->path(), rc);
        if (!rc) ++removed;
    }
    return removed;
}

}  // namespace core
