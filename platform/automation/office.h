// The office suite (LibreOffice) as an automation server, reached over its UNO bridge.
//
//     automation::ObjectPtr manager;
//     automation::Status s = automation::officeServiceManager(manager);    // starts the office
//     // manager: "createInstance"(service name) and "Bridge_GetStruct"(structure name)
//
// Every object the office hands out answers its methods and properties by name without regard
// to case ("LoadComponentFromURL", "width"); arguments are converted to the parameter types by
// the office's invocation adapter (a number to an enumeration, a list of property values to
// their sequence). A structure made by "Bridge_GetStruct" answers its fields by name and travels
// by value. A failed call answers a result code and the office's own message; once the office
// is gone (crashed, killed) every call answers kDisconnected at once; a write to the gone office
// fails quietly (no SIGPIPE), and the call that made it answers kDisconnected too.
//
// Settings, section [Office] of the settings file: Program, the office program (absent: there
// is no office, and officeServiceManager answers kClassNotRegistered); Connect, the UNO address
// of an office already running ("pipe,name=x" or "uno:pipe,name=x;urp;StarOffice.ComponentContext"),
// which the program then neither starts nor ends. Otherwise the first use starts the office
// headless, on a profile folder of the process's own and a pipe named after the process, and
// the program ends it at exit (the desktop's terminate, a wait, then its own process by id).
// One connection serves every thread of the process. The program ends its office on every way
// out: core::runProgramEnd (the end of main, a halt) and, failing that, the process's exit.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace automation {

// The class identifier of the office's service manager.
inline constexpr std::string_view kOfficeClassId = "{82154420-0FBF-11D4-8313-005004526AB4}";

// The service manager of the process's office, connecting first (and starting the office when
// the settings say so). The connection is made again when the last one was lost.
Status officeServiceManager(ObjectPtr& out);

// Whether the connection was lost since it was made.
bool officeConnectionLost();

// Ends the office this program started and drops the connection; a running office that the
// settings named (Connect) is only let go. Also runs at program exit.
void endOffice();

// The process (group) id of the office this program started; 0 when none.
int officeProcessId();

// The pipe name the program's own office accepts on (tests and the benchmark reach it).
std::string officePipeName();

// The private folder of the office this program started (its profile and its temporary
// files): made new (mode 0700, a name nobody can foresee) in the temporary folder ($TMPDIR)
// when the office starts, removed when it ends; empty when none.
std::filesystem::path officeProfileFolder();

}  // namespace automation
