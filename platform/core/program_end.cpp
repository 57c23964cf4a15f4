/*
 * Keeps end steps in a vector and a mutex that are both allocated and never freed; runProgramEnd
 * pops the steps last first and runs each one outside the lock.
 */
#include "platform/core/program_end.h"

#include <mutex>
#include <vector>

namespace core {

namespace {

std::mutex& stepsMutex() {
    static std::mutex* m = new std::mutex;  // still there when a halt or an at-exit hook runs
    return *m;
}

std::vector<std::function<void()>>& steps() {
    static auto* s = new std::vector<std::function<void()>>;
    return *s;
}

}  // namespace

void atProgramEnd(std::function<void()> step) {
    std::lock_guard g(stepsMutex());
    steps().push_back(std::move(step));
}

void runProgramEnd() {
    // Taking one step per pass lets a running step register another, which a later pass still
    // finds.
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard g(stepsMutex());
            if (steps().empty()) return;
            step = std::move(steps().back());
            steps().pop_back();
        }
        if (step) step();
    }
}

}  // namespace core
