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
    std::string padded = core::padTo(name, kWidth);
    std::lock_guard lock(h.mutex);
    h.name = std::move(padded);
}

}  // namespace attendance
