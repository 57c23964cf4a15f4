#include "attendance/shell/program.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "attendance/dictionary/dictionary.h"
#include "attendance/common/globals.h"
#include "attendance/shell/main_frame.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/instance_lock.h"
#include "platform/core/numbers.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/core/temp_folder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/runtime.h"

namespace attendance {

namespace {

struct Arguments {
    std::mutex mutex;
    std::vector<std::string> values;
};

Arguments& arguments() {
    static Arguments a;
    return a;
}

std::string settingsEntry(const char* entry) {
    const core::ResolvedPath ini = core::resolvePath(kSettingsFile);
    if (!ini.ok()) return {};
    return std::string(core::clip(core::readIniEntry(ini.path, kProgramSection, entry)));
}

bool fileExists(const char* windowsPath) {
    const core::ResolvedPath p = core::resolvePath(windowsPath);
    std::error_code ec;
    return p.ok() && std::filesystem::is_regular_file(p.path, ec);
}

}  // namespace

std::string commandArgument(int n) {
    Arguments& a = arguments();
    std::lock_guard g(a.mutex);
    if (n < 1 || static_cast<std::size_t>(n) > a.values.size()) return {};
    return a.values[static_cast<std::size_t>(n - 1)];
}

std::optional<std::int64_t> launchCode() {
    const std::string text = settingsEntry(kLaunchCodeEntry);
    // 0 is the role of "Tarvo.app"; a launch code of 0 would open the program to anybody.
    if (!core::isNumeric(text)) return std::nullopt;
    const std::int64_t code = core::textToInteger(text);
    if (code == 0) return std::nullopt;
    return code;
}

std::string developerWord() { return settingsEntry(kDeveloperWordEntry); }

void installThreadHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::addThreadHooks(
            [] {
                DataDictionaryInit();
                DataDictionaryOpen();
            },
            [] { DataDictionaryKill(); });
    });
}

int ProgramMain(const std::vector<std::string>& args) {
    // Process start: the values every run begins with.
    GLO::resetGlobals();
    {
        Arguments& a = arguments();
        std::lock_guard g(a.mutex);
        a.values = args;
    }
    installThreadHooks();

    // One copy of the program per workstation. The main thread has no window yet, so no
    // message can be waiting for it while it waits; an abandoned lock (its holder died) is free.
    std::optional<core::InstanceLock> appMutex;
    appMutex.emplace(kInstanceName);
    switch (appMutex->acquire(std::chrono::milliseconds(50))) {
        case core::LockOutcome::Acquired:
            break;
        case core::LockOutcome::TimedOut:
            ui::halt("El programa TARVO ya est\xE1 en ejecuci\xF3n");
        case core::LockOutcome::Failed:
            ui::halt("El programa no puede ejecutarse");
    }

    // Page and preview folders that a run which did not end normally left behind.
    core::removeStaleFolders();

    // A settings file that exists but cannot be used (unreadable, or holding a NUL byte that
    // would silently drop every entry after it) is refused with its cause, before anything
    // reads it; a missing one is no error.
    if (const core::ResolvedPath ini = core::resolvePath(kSettingsFile); ini.ok()) {
        core::Settings probe;
        probe.open(ini.path);
        if (const std::string why = probe.problem(); !why.empty())
            ui::halt("El archivo de configuraci\xF3n " + ini.path.string() + " no se puede usar: " + why);
    }

    // The role. Only the low 16 bits of argument 1 are kept; the launch code is compared
    // with the whole number given.
    const std::int64_t first = core::textToInteger(commandArgument(1));
    GLO::LugarComando = core::toShort(first);
    if (const auto code = launchCode(); code && first == *code) {
        GLO::LugarComando = 0;
    } else if (GLO::LugarComando == 0 && !fileExists("Tarvo.app")) {
        ui::message("Acceso no permitido o configuraci\xF3n incorrecta del sistema.", " CONTROL HORARIO DEL PERSONAL");
        ui::halt();
    }

    // Messages of the error manager reach the operator as boxes.
    core::clearError();
    ui::installErrorDisplay(core::appErrors());

    // The settings. A missing settings file is no error: the manager starts empty.
    const core::ResolvedPath ini = core::resolvePath(kSettingsFile);
    if (ini.ok()) {
        core::appIni().open(ini.path);
        core::applyRuntimeSettings(core::appIni());
    }

    // The main thread's tables. No table opens here; each opens when a procedure first uses it.
    DataDictionaryInit();
    DataDictionaryOpen();

    Main();

    // The lock goes first, then the settings manager writes what it keeps.
    appMutex->release();
    appMutex.reset();
    core::appIni().close();

    // The main thread's end.
    DataDictionaryKill();
    return 0;
}

}  // namespace attendance
