// A bare installation: a folder with nothing but the program's settings, for the tests and
// benchmarks that create and fill only the tables they need (demo_env.h builds a whole one).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"

namespace demo {

struct InstallationSetting {
    const char* section;
    const char* key;
    std::string value;
};

// Makes the database folder (db), the payroll system's folder (g/pers) and drive C (c) in
// `folder`, and a Tarvo.INI there that maps drives C and G into it, keeps the databases in
// SQLite files under db and holds `more` besides; the program's settings are then read from it.
inline void openBareInstallation(const std::filesystem::path& folder,
                                std::initializer_list<InstallationSetting> more = {}) {
    namespace fs = std::filesystem;
    for (const char* sub : {"db", "g/pers", "c"}) fs::create_directories(folder / sub);
    core::appIni().close();
    core::appIni().open(folder / "Tarvo.INI");
    core::appIni().update("Drives", "C", (folder / "c").string());
    core::appIni().update("Drives", "G", (folder / "g").string());
    core::appIni().update("Database", "Driver", "sqlite");
    core::appIni().update("Database", "Folder", (folder / "db").string());
    for (const InstallationSetting& s : more) core::appIni().update(s.section, s.key, s.value);
    core::appIni().update("Database.General", "Database", "General");
    core::applyRuntimeSettings(core::appIni());
}

}  // namespace demo
