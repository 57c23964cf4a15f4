// A demo installation (tools/demo_env) in a folder of the test's own, opened as the program opens
// its own: its settings file read, the thread hooks that open the data dictionary on every
// program thread installed, and the globals of the workstation of site 1. The folder goes when
// the test ends.
#pragma once

#include <filesystem>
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

class DemoInstallation {
public:
    explicit DemoInstallation(std::string_view prefix) : dir_(prefix) {
        demo::Options o;
        o.folder = dir_.path();
        o.force = true;
        demo::Summary s;
        std::string error;
        if (!demo::build(o, s, error)) throw std::runtime_error("demo installation: " + error);
        core::appIni().close();
        core::appIni().open(dir_.path() / "Tarvo.INI");
        core::applyRuntimeSettings(core::appIni());
        installThreadHooks();
        GLO::resetGlobals();
        GLO::SEDE = 1;
    }

    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    testsupport::TempFolder dir_;
};

}  // namespace attendance::testing
