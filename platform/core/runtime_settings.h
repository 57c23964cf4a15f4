// The process-wide settings manager and the runtime services configured from it.
#pragma once

#include "platform/core/settings.h"

namespace core {

// The settings manager of the process, bound to ".\Tarvo.INI" by the program's start-up.
Settings& appIni();

// Configures the runtime from the settings file: the drive map (section "Drives"), the short
// date and time forms (section "Formats", entries "ShortDate" and "ShortTime") and the debug
// output's file (section "Debug", entry "LogFile", a Windows or host path). Entries that are
// absent leave the runtime's defaults. Returns false when a named log file cannot be opened
// (the debug output then stays on standard error).
bool applyRuntimeSettings(const Settings& settings);

}  // namespace core
