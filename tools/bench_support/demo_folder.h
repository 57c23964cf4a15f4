// A whole demo installation made anew in a benchmark's folder.
#pragma once

#include <filesystem>
#include <string>

#include "tools/bench_support/bare_sqlite.h"
#include "tools/demo_env/demo_env.h"

namespace bench {

inline void freshDemo(const std::filesystem::path& folder) {
    demo::Options options;
    options.folder = folder;
    options.force = true;
    demo::Summary summary;
    std::string error;
    if (!demo::build(options, summary, error)) die(error);
}

}  // namespace bench
