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

#include <map>
#include <vector>

#include "tests/support/office_readers.h"

namespace testsupport {

// What the fixture's office reads in a spreadsheet (read_ods.py): "A1" -> "s text|bold=1 ...",
// "used" -> the last used cell, "width A" -> the width, "sheets" -> their number; "error" ->
// the reader's output when it failed.
inline std::map<std::string, std::string> readOds(const std::filesystem::path& file) {
    std::map<std::string, std::string> facts;
    int status = 0;
    const std::string out = runCommand("/usr/bin/python3 " + quoted(std::filesystem::path(TARVO_TEST_SUPPORT_DIR) / "read_ods.py") +
                                           " '" + fixtureOfficeConnect() + "' " + quoted(file) + " 2>&1",
                                       &status);
    if (out.find("\nend\n") == std::string::npos) {  // the reader's last line
        facts["error"] = out;
        return facts;
    }
    (void)status;
    for (const std::string& line : splitLines(out)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string key = line.substr(0, space);
        std::string rest = line.substr(space + 1);
        if (key == "width") {
            const std::size_t s2 = rest.find(' ');
            key += " " + rest.substr(0, s2);
            rest = rest.substr(s2 + 1);
        }
        facts[key] = rest;
    }
    return facts;
}

// The "type value" part of a cell ("(none)" when the office reports nothing there).
inline std::string odsCell(const std::map<std::string, std::string>& facts, const std::string& cell) {
    auto it = facts.find(cell);
    if (it == facts.end()) return "(none)";
    return it->second.substr(0, it->second.find('|'));
}

// The attributes part of a cell.
inline std::string odsStyle(const std::map<std::string, std::string>& facts, const std::string& cell) {
    auto it = facts.find(cell);
    if (it == facts.end()) return "(none)";
    const std::size_t bar = it->second.find('|');
    return bar == std::string::npos ? "" : it->second.substr(bar + 1);
}

}  // namespace testsupport
