// The tests' way to the office: the fixture's office (tests/support/office_fixture.sh) named in
// the settings file as [Office] Connect, or the program's own office ([Office] Program).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/runtime_settings.h"

namespace testsupport {

// The fixture's UNO address ("pipe,name=...;urp;StarOffice.ComponentContext"); empty when the
// test runs without the fixture.
inline std::string fixtureOfficeConnect() {
    const char* state = std::getenv("TARVO_OFFICE_STATE");
    if (!state) return {};
    std::ifstream in(state);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("OFFICE_CONNECT=", 0) != 0) continue;
        std::string v = line.substr(15);
        if (v.size() >= 2 && v.front() == '\'') v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

// Binds the process's settings to `folder`/Tarvo.INI holding `[Office]` with the given entries
// (an empty one is left out).
inline void useOfficeSettings(const std::filesystem::path& folder, const std::string& connect,
                              const std::string& program = {}) {
    const std::filesystem::path ini = folder / "Tarvo.INI";
    {
        std::ofstream out(ini);
        out << "[Office]\n";
        if (!connect.empty()) out << "Connect=" << connect << "\n";
        if (!program.empty()) out << "Program=" << program << "\n";
    }
    core::appIni().open(ini);
}

}  // namespace testsupport
