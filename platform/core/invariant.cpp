#include "platform/core/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace core {

void invariantBroken(const char* rule, const char* condition, const char* file, int line) noexcept {
    // Straight to standard error, whatever the debug output is set to: the process ends here
    // and the line is what the test run shows of it.
    std::fprintf(stderr, "invariant broken: %s (%s) at %s:%d\n", rule, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace core
