#include "attendance/dictionary/clock_file.h"

#include <mutex>

#include "platform/core/text.h"

namespace attendance {

namespace {

constexpr std::size_t kWidth = 40;

struct ClockFile {
    std::mutex mutex;
    std::string name = std::string(kWidth, ' ');
};

ClockFile& holder() {
    static ClockFile value;
    return value;
}

}  // namespace

std::string clockFileName() {
    ClockFile& h = holder();
    std::lock_guard lock(h.mutex);
    return h.name;
}

void setClockFileName(std::string_view name) {
    ClockFile& h = holder();
    // Padded to the field's width, never cut: the folder and the file name of the site
    // settings are 50 characters each, and a cut name is a file nobody configured.
    std::string padded(name);
    if (padded.size() < kWidth) padded.resize(kWidth, ' ');
    std::lock_guard lock(h.mutex);
    h.name = std::move(padded);
}

}  // namespace attendance
