// The single-instance lock: a named lock held for the life of the process.
//
// A lock file locked with flock() in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// folder of the user's own, "tarvo-<uid>", in the temporary folder). The operating system
// frees the lock of a process that dies holding it, so an abandoned lock never blocks the
// next start.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace core {

enum class LockOutcome { Acquired, TimedOut, Failed };

class InstanceLock {
public:
    // `folder` empty: the user's runtime folder.
    explicit InstanceLock(std::string name, std::filesystem::path folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Waits at most `wait` for the lock. `serviceMessages`, when given, runs while waiting
    // (the caller's pending window messages), and each time it reports having done something
    // the wait starts again with a fresh `wait`.
    LockOutcome acquire(std::chrono::milliseconds wait,
                        const std::function<bool()>& serviceMessages = {});
    void release();
    bool held() const { return held_; }
    std::filesystem::path lockFile() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
    bool privateTemp_ = false;  // the lock lies in the user's own folder under the temp folder
};

}  // namespace core
