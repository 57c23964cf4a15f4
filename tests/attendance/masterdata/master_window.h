// Finding a master-data window among the open ones: a browse and its form may share a caption,
// and only the form has an OK button.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/runtime.h"

namespace attendance::testing {

// The open window with this caption that has (`form`) or has not an OK button; waits for it up
// to a minute, then throws.
inline ui::WindowId findMasterWindow(const char* caption, bool form) {
    ui::WindowId found = 0;
    ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views)
                if (v.caption == caption && (v.control("?OK") != nullptr) == form) {
                    found = v.id;
                    return true;
                }
            return false;
        },
        std::chrono::seconds(60));
    if (!found) throw std::runtime_error(std::string("no window ") + caption);
    return found;
}

}  // namespace attendance::testing
