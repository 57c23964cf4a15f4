// Debug output: one whole line per call, from any thread, to standard error or to a log file.
#pragma once

#include <filesystem>
#include <string_view>

namespace core {

// Writes `line` and a newline as one write, so lines from several threads (or processes
// sharing the file) never interleave.
void debugOutput(std::string_view line);

// Sends the debug output to `file` (appended); an empty path sends it back to standard
// error. Returns false when the file cannot be opened (the output stays where it was).
bool setDebugLogFile(const std::filesystem::path& file);

}  // namespace core
