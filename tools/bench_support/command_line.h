// The benchmarks' command line: `NAME [FOLDER] [--option N]...`. The folder is where the
// benchmark builds its files; without one it gets a fresh folder under the system's
// temporary folder.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tools/bench_support/bare_sqlite.h"

namespace bench {

struct NumberOption {
    std::string_view name;  // "--lines"
    int* value;
};

// Reads the options into their variables and returns the folder; a wrong argument ends the
// benchmark with its usage.
inline std::filesystem::path readCommandLine(int argc, char** argv, std::string_view program,
                                             std::initializer_list<NumberOption> options) {
    std::filesystem::path folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        bool known = false;
        for (const NumberOption& o : options) {
            if (a == o.name && i + 1 < argc) {
                *o.value = std::atoi(argv[++i]);
                known = true;
                break;
            }
        }
        if (known) continue;
        if (!a.starts_with("-") && folder.empty()) {
            folder = std::string(a);
            continue;
        }
        std::string usage = "usage: " + std::string(program) + " [FOLDER]";
        for (const NumberOption& o : options) usage += " [" + std::string(o.name) + " N]";
        die(usage);
    }
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(program) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) die("cannot make a folder");
        folder = pattern;
    }
    return folder;
}

}  // namespace bench
