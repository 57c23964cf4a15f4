// An installation of a benchmark's own, made in its folder with nothing but the settings and
// the tables it fills, and the program's windows found and waited for on the headless front
// end.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/runtime.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/demo_env/bare_installation.h"

namespace bench {

// Empties `folder` and makes a bare installation there, whose settings the program then reads.
inline void settingsInstallation(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    demo::openBareInstallation(folder);
}

// Starts `procedure` on a program thread and waits until a window captioned `caption`, none of
// `others`, shows rows in its list `list`; returns that window. Ends the benchmark with
// `failure` when none does within five minutes.
inline ui::WindowId startUntilRowsShown(std::function<void()> procedure, std::string_view caption, std::string_view list,
                                        const std::string& failure, const std::vector<ui::WindowId>& others = {}) {
    ui::start(std::move(procedure));
    ui::WindowId found = 0;
    if (!ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == caption && std::find(others.begin(), others.end(), v.id) == others.end())
                        if (const ui::ControlView* l = v.control(list); l && !l->rows.empty()) {
                            found = v.id;
                            return true;
                        }
                return false;
            },
            std::chrono::minutes(5)))
        die(failure);
    return found;
}

}  // namespace bench
