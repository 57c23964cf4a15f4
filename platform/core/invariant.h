// Rules that the program's own code keeps, checked where they are stated.
//
// CORE_INVARIANT(condition, rule) checks in a debug build that `condition` holds; when it does
// not, it writes "invariant broken: <rule> (<condition>) at <file>:<line>" as one line to
// standard error and aborts, so that whatever broke the rule stops at the place of the fault
// instead of going on with a state nobody planned for. The sanitizer builds are debug builds
// and run every test with the checks. A release build (NDEBUG) compiles the condition but never
// evaluates it, so a check costs nothing there.
//
// It is for what the code itself guarantees: a state machine's states, rows lent and given
// back, counts that must match, the thread that owns a thing. What input, a file, the
// operator or another process can break is an error path with its message, never an invariant.
#pragma once

namespace core {

// Reports the broken rule and aborts; what CORE_INVARIANT calls.
[[noreturn]] void invariantBroken(const char* rule, const char* condition, const char* file, int line) noexcept;

}  // namespace core

#ifdef NDEBUG
#define CORE_INVARIANT(condition, rule) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define CORE_INVARIANT(condition, rule)                                \
    (static_cast<bool>(condition) ? static_cast<void>(0)               \
                                  : ::core::invariantBroken(rule, #condition, __FILE__, __LINE__))
#endif
