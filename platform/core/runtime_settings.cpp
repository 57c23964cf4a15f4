/*
 * Holds the process's one settings object and applies what configures the runtime: the drive map,
 * the short date and time forms and the debug log file.
 */
#include "platform/core/runtime_settings.h"

#include "platform/core/debug_log.h"
#include "platform/core/dospath.h"
#include "platform/core/picture.h"

namespace core {

// A function-local static, built on the first call and shared by every caller after it.
Settings& appIni() {
    static Settings settings;
    return settings;
}

bool applyRuntimeSettings(const Settings& settings) {
    // Loaded before the log path is resolved, so a Windows path below goes through this map.
    driveMap().load(settings);
    setShortForms(settings.fetch("Formats", "ShortDate", "dd/mm/yyyy"),
                  settings.fetch("Formats", "ShortTime", "hh:mm"));
    const std::string logFile = settings.fetch("Debug", "LogFile");
    if (logFile.empty()) return setDebugLogFile({});
    // A host path names its file directly; a Windows path goes through the drive map.
    if (logFile.front() == '/') return setDebugLogFile(logFile);
    const ResolvedPath resolved = resolvePath(logFile);
    if (!resolved.ok()) {
        debugOutput("Debug log file " + logFile + ": " + resolved.error);
        return false;
    }
    return setDebugLogFile(resolved.path);
}

}  // namespace core
