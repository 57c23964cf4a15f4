// The program's main code: the single-instance rule, the role given by the command line, the
// error and settings managers, the main thread's tables, the frame, and the orderly end.
//
// Two entries of ".\Tarvo.INI" take part, read straight from the file when they are needed:
//
//     [Program]
//     LaunchCode=<number>     argument 1 equal to it gives the full program without "Tarvo.app"
//     DeveloperWord=<text>    argument 2 equal to it lets a workstation of site 0 in
//                             "C:\windows\Reloj.ini" open the frame as site 1
//
// Nothing of the kind is built into the program: an absent or empty entry (or a launch code that
// is not a number other than 0) matches no argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace attendance {

inline constexpr const char* kSettingsFile = ".\\Tarvo.INI";
inline constexpr const char* kProgramSection = "Program";
inline constexpr const char* kLaunchCodeEntry = "LaunchCode";
inline constexpr const char* kDeveloperWordEntry = "DeveloperWord";
// The name of the single-instance lock.
inline constexpr const char* kInstanceName = "TARVO";

// Runs the main code on the calling program thread with the command-line `arguments` (without
// the program's name, in Windows-1252) and returns the process's exit code, which is 0. A
// refused start shows its message and ends the process at once with exit code 0.
int ProgramMain(const std::vector<std::string>& arguments);

// Argument `n` (1-based) of the command line the main code was given; empty when absent.
std::string commandArgument(int n);

// The launch code of ".\Tarvo.INI", when it names one.
std::optional<std::int64_t> launchCode();
// The developer word of ".\Tarvo.INI"; empty when none.
std::string developerWord();

// From now on every program thread builds its own file and relation managers when it starts
// and disposes of them when it ends. Done once per process; the main code does it first.
void installThreadHooks();

}  // namespace attendance
