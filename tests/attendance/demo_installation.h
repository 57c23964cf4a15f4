// Demo installations (tools/demo_env) for the tests that run the program's windows on demo data.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "attendance/common/globals.h"
#include "attendance/shell/program.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_env/demo_env.h"

namespace attendance::testing {

// Builds the demo installation of site 1's workstation in `folder`.
inline void buildDemoInstallation(const std::filesystem::path& folder) {
    demo::Options o;
    o.folder = folder;
    o.site = 1;
    o.force = true;
    demo::Summary s;
    std::string error;
    if (!demo::build(o, s, error)) throw std::runtime_error("demo environment: " + error);
}

// Opens the installation in `folder` as the program opens its own: its settings file read, the
// thread hooks that open the data dictionary on every program thread installed, and the
// globals of the workstation of site 1.
inline void openInstallation(const std::filesystem::path& folder) {
    core::appIni().close();
    core::appIni().open(folder / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    installThreadHooks();
    GLO::resetGlobals();
    GLO::SEDE = 1;
}

// A demo installation of one test, built and opened; the folder goes when the test ends.
class DemoInstallation {
public:
    explicit DemoInstallation(std::string_view prefix) : dir_(prefix) {
        buildDemoInstallation(dir_.path());
        openInstallation(dir_.path());
    }

    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    testsupport::TempFolder dir_;
};

// A demo installation shared by the tests of one process: built when made, with `addData` run
// on it once, and removed when the process ends. Make it a function's static:
//
//     const fs::path& installation() {
//         static const SharedDemoInstallation shared("sheets", addTestData);
//         return shared.folder();
//     }
class SharedDemoInstallation {
public:
    explicit SharedDemoInstallation(std::string_view prefix,
                                    const std::function<void(const std::filesystem::path&)>& addData = {})
        : dir_(prefix) {
        buildDemoInstallation(dir_.path());
        if (addData) addData(dir_.path());
    }

    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    testsupport::TempFolder dir_;
};

}  // namespace attendance::testing
