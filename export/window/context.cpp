/*
 * Holds the one process-wide carried-over record behind a mutex, handing out and taking back whole
 * copies under it, and finds a row of the context's column table by its column id.
 */
#include "export/window/context.h"

#include <mutex>

namespace listexport {

namespace {
std::mutex carriedMutex;
CarriedOptions& carried() {
    static CarriedOptions options;
    return options;
}
}  // namespace

CarriedOptions loadCarriedOptions() {
    std::lock_guard lock(carriedMutex);
    return carried();
}

void storeCarriedOptions(const CarriedOptions& options) {
    std::lock_guard lock(carriedMutex);
    carried() = options;
}

void resetCarriedOptions() { storeCarriedOptions(CarriedOptions{}); }

const ColumnRow* ExportContext::columnById(int id) const {
    const int position = columnPosition(id);
    return position ? &columns[static_cast<std::size_t>(position) - 1] : nullptr;
}

int ExportContext::columnPosition(int id) const {
    // Id 0 matches nothing, so placeholder rows, whose id is 0, are never found; positions are
    // 1-based so that 0 can mean none.
    if (id == 0) return 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace listexport
