/*
 * Walks a view or a queue in time-sliced batches driven by the progress window's events. init()
 * opens the view, fixes the expected count and posts the first continuation event.
 * takeWindowEvent() runs a batch on each timer tick or continuation event. runBatch() reads
 * records through nextRecord() and hands each to takeRecord() until the slice ends or the walk
 * stops, and finish() sets the response. finished_ blocks further batches, and pending_ stops a
 * second continuation event being posted while one waits.
 */
#include "platform/ui/managers/process_manager.h"

#include <algorithm>

#include "platform/core/queue.h"
#include "platform/data/view.h"

namespace ui {

void addProgressControls(Window& window, std::string_view cancelText, std::string_view cancelTip) {
    // A window with no width or height gets the progress window's 142 by 59 size.
    if (window.rect().width <= 0 || window.rect().height <= 0) window.at({0, 0, 142, 59});
    window.add(ControlType::Progress, kProgressThermometer, {15, 15, 111, 12}).range(0, 100).progress(0);
    window.add(ControlType::String, kProgressUserString, {0, 3, 141, 10}, "");
    window.add(ControlType::String, kProgressPctText, {0, 30, 141, 10}, "");
    window.add(ControlType::Button, kProgressCancel, {45, 42, 50, 15}, cancelText).tip(cancelTip);
}

std::string percentText(int percent) { return std::to_string(percent) + "% Complete"; }

ProcessManager::ProcessManager(Window& window, data::View& view) : WindowManager(window), view_(&view) {}

ProcessManager::ProcessManager(Window& window, core::Queue& queue) : WindowManager(window), queue_(&queue) {}

core::Level ProcessManager::init() {
    WindowManager::init();
    processed_ = 0;
    finished_ = false;
    pending_ = false;
    shownPercent_ = -1;
    queuePosition_ = 0;
    if (view_) {
        // finished_ is set on a failed open so no batch runs, and the window is never opened.
        if (view_->open() != core::Level::Benign) {
            finished_ = true;
            return core::Level::Fatal;
        }
        viewOpen_ = true;
        // A negative record count reads as 0, which keeps the thermometer at 0%.
        if (expected_ <= 0) expected_ = std::max<std::int64_t>(0, view_->primary().table().records());
        view_->reset();
    } else if (expected_ <= 0) {
        expected_ = static_cast<std::int64_t>(queue_->records());
    }
    window_.timer(timer_);
    if (!window_.isOpen()) window_.open();
    if (const int cancel = window_.number(kProgressCancel)) cancelControl = cancel;
    // The first batch runs as soon as the window has opened, not a timer tick later; it is
    // queued before the progress shows, so whatever the operator does on seeing it comes
    // after that batch.
    window_.post(Event{EventKind::User, 0, 0, kContinueEvent});
    pending_ = true;
    showProgress();
    // Only the opening text has the longer form.
    if (auto p = window_.control(kProgressPctText); p.exists()) p.text(kOpeningPercentText);
    return core::Level::Benign;
}

core::Level ProcessManager::kill() {
    // The view is closed only when init() opened it, so kill() after a failed open leaves it
    // alone.
    if (viewOpen_) {
        view_->close();
        viewOpen_ = false;
    }
    return WindowManager::kill();
}

core::Level ProcessManager::takeRecord() {
    ++processed_;
    showProgress();
    return core::Level::Benign;
}

int ProcessManager::takeNoRecords() {
    core::appErrors().throwMessage(core::msg::kNoRecords);
    return response::Cancelled;
}

void ProcessManager::takeReadFailure() {
    if (view_) core::appErrors().throwFile(core::msg::kRetrieveError, view_->primary().name());
}

int ProcessManager::nextRecord() {
    if (view_) return view_->next();
    // Queue positions are 1-based: with 3 rows the walk reads get(1), get(2), get(3), then reports
    // kRecordNotAvailable at position 3; the row count is read again on each call.
    if (queuePosition_ >= queue_->records()) return core::errc::kRecordNotAvailable;
    if (queue_->get(queuePosition_ + 1) != 0) return core::kQueueEntryNotFound;
    ++queuePosition_;
    return 0;
}

core::Level ProcessManager::takeWindowEvent() {
    const Event& e = window_.event();
    if (e.kind == EventKind::Timer) {
        runBatch();
        return core::Level::Benign;
    }
    if (e.kind == EventKind::User && e.code == kContinueEvent) {
        // Cleared before the batch so that the batch can queue the next continuation.
        pending_ = false;
        runBatch();
        return core::Level::Benign;
    }
    return WindowManager::takeWindowEvent();
}

core::Level ProcessManager::takeAccepted() {
    // finished_ keeps runBatch() from reading another record once cancel is pressed.
    if (cancelControl && window_.event().control == cancelControl) finished_ = true;
    return WindowManager::takeAccepted();
}

core::Level ProcessManager::takeCloseEvent() {
    finished_ = true;
    return WindowManager::takeCloseEvent();
}

void ProcessManager::runBatch() {
    if (finished_) return;
    const auto start = std::chrono::steady_clock::now();
    // A do-while, so each batch handles at least one record even with a zero slice.
    do {
        const int rc = nextRecord();
        if (rc == core::errc::kRecordNotAvailable) {
            // Running out before any record lets takeNoRecords() choose the response; after at
            // least one it is completed.
            if (processed_ == 0) {
                finish(takeNoRecords());
            } else {
                finish(response::Completed);
            }
            return;
        }
        if (rc != 0) {
            takeReadFailure();
            finish(response::Cancelled);
            return;
        }
        const core::Level level = takeRecord();
        if (level == core::Level::Fatal) {
            finish(response::Completed);
            return;
        }
        if (level == core::Level::Cancel) {
            finish(response::Cancelled);
            return;
        }
        // The record's handling may have closed the run itself (a message, setResponse).
        if (finished_ || !window_.isOpen()) return;
    } while (std::chrono::steady_clock::now() - start < slice_);
    // A timer batch can run while a continuation event is still queued; pending_ keeps it from
    // posting another.
    if (!pending_) {
        // Behind whatever the operator did meanwhile, so that it is handled first.
        window_.post(Event{EventKind::User, 0, 0, kContinueEvent});
        pending_ = true;
    }
}

void ProcessManager::finish(int response) {
    finished_ = true;
    // Completed forces 100% when fewer records came than expected: 40 of 50 shows 80% until here.
    // Other responses leave the thermometer where it stopped.
    if (response == response::Completed) {
        shownPercent_ = -1;
        if (window_.isOpen()) {
            window_.control(kProgressThermometer).progress(100);
            window_.control(kProgressPctText).text(percentText(100));
        }
    }
    setResponse(response);
}

void ProcessManager::showProgress() {
    int percent = 0;
    // Integer percent: 3 of 8 gives 37, and more records than expected stays at 100.
    if (expected_ > 0) percent = static_cast<int>(std::min<std::int64_t>(100, processed_ * 100 / expected_));
    if (percent == shownPercent_ || !window_.isOpen()) return;
    shownPercent_ = percent;
    if (auto t = window_.control(kProgressThermometer); t.exists()) t.progress(percent);
    if (auto p = window_.control(kProgressPctText); p.exists()) p.text(percentText(percent));
}

}  // namespace ui
