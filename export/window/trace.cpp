/*
 * A process-wide atomic switch gates the trace. When it is on, each message becomes a time-stamped
 * line sent to the debug output; when it is off, DebugTrace returns at once.
 */
#include "export/window/trace.h"

#include <atomic>

#include "platform/core/datetime.h"
#include "platform/core/debug_log.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"

namespace listexport {

namespace {
std::atomic<bool> traceSwitch{false};
constexpr std::size_t kTraceLineLimit = 499;
}  // namespace

void setTraceOn(bool on) { traceSwitch.store(on); }
bool traceOn() { return traceSwitch.load(); }

std::string traceLine(std::string_view message, std::string_view time) {
    std::string line(core::clip(message));
    line += " - ";
    line += time;
    line += "\r\n";
    // For a long message the cut can fall in the time or the CR LF, dropping them from the line.
    if (line.size() > kTraceLineLimit) line.resize(kTraceLineLimit);
    return line;
}

void DebugTrace(std::string_view message) {
    if (!traceOn()) return;
    std::string line = traceLine(message, core::format(core::Value(std::int64_t(core::clockTime())), "@t4"));
    // The debug output ends each line itself.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    core::debugOutput(line);
}

}  // namespace listexport
