// The export library's debug trace.
#pragma once

#include <string>
#include <string_view>

namespace listexport {

// Process-wide switch of the trace; off when a process starts.
void setTraceOn(bool on);
bool traceOn();

// The trace line for `message`: the message without trailing blanks, " - ", the time as
// hh:mm:ss and CR LF, cut to 499 characters.
std::string traceLine(std::string_view message, std::string_view time);

// Writes the trace line of `message` to the debug output when the trace is on; nothing
// otherwise.
void DebugTrace(std::string_view message);

}  // namespace listexport
