// The punch import driven the one way the program drives it: the progress window's process
// (attendance/punches/incorporar_marcadas.cpp) walks the clock file in file order through a
// view, hands each line to take(), tells the import how the walk ended, and finishes the run.
// Tests and the child process that a test kills use the same calls, without the window.
#pragma once

#include <functional>

#include "attendance/punches/punch_import.h"
#include "platform/core/errors.h"
#include "platform/data/view.h"

namespace attendance::testing {

// Runs `run` to its end. `afterLine` is asked after each line taken; false stops the walk
// there, as the operator's cancel does between two slices of the walk.
inline ImportOutcome walkImport(PunchImport& run, const std::function<bool()>& afterLine = {}) {
    if (!run.open()) return run.finish();
    data::View view(run.clockFile());
    view.setOrder(-1);
    int rc = view.open() == core::Level::Benign ? view.reset() : core::errc::kFileSystemError;
    std::int64_t lines = 0;
    bool stopped = false;
    while (rc == 0 && !stopped && (rc = view.next()) == 0) {
        ++lines;
        stopped = !run.take(view.primary().record()) || (afterLine && !afterLine());
    }
    if (rc == core::errc::kRecordNotAvailable) {
        if (lines == 0) run.noRecords();
        else run.endOfFile();
    } else if (!stopped) {
        // A line that could not be read: the file was not read whole.
        run.clockFile().throwMessage(core::msg::kRetrieveError);
        run.abandon();
    }
    view.close();
    return run.finish();
}

}  // namespace attendance::testing
