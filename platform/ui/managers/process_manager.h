// The process manager: a procedure that walks the records of a view, or the rows of a queue
// loaded beforehand, behind a progress window.
//
// The window shows a thermometer, a text the procedure sets (?PROGRESS:USERSTRING), the
// percentage done (?PROGRESS:PCTTEXT, "40% Complete") and a cancel button. The records are
// handled in batches from the window's accept loop: a batch starts on the window's timer, or at
// once after the previous batch when records remain, and runs for a short time slice; whatever
// the operator did meanwhile (pressing cancel, moving the window) is handled between two
// batches, so the window stays live over a long run.
//
// A procedure derives its own process from this class and overrides what it needs:
//
//     class Import : public ui::ProcessManager {
//     public:
//         Import() : ProcessManager(window_, view_) {}
//         core::Level init() override {                // open tables, describe the view
//             ...;
//             ui::addProgressControls(window_);
//             return ProcessManager::init();           // opens the view and the window
//         }
//         core::Level takeRecord() override {          // one record is in the buffers
//             ... work before the standard handling ...
//             const core::Level level = ProcessManager::takeRecord();
//             ... work after it ...
//             return level;
//         }
//         core::Level kill() override {                // runs on every way out
//             ... log the run ...;
//             return ProcessManager::kill();
//         }
//     };
//
// A procedure that has its rows already (a queue filled from a statement, a list handed over
// by its caller) walks the queue instead: it gives the queue to the constructor, fills it in
// init() before calling the base (or before run()), and finds each row in the queue's buffer
// in takeRecord(), from the first position to the last; the thermometer measures against the
// rows the queue holds when the walk starts.
//
// Ways a run ends, each leaving the response in the thread's GLO:Response:
//   - every record handled: completed;
//   - the view or the queue holds no record: takeNoRecords(), whose base shows the error
//     manager's "No Records" box ("There are no records available to process.") and cancels;
//   - the cancel button or closing the window: cancelled, after the batch under way;
//   - a record that cannot be read: the error manager's retrieve-error message and cancelled.
// kill() runs after each of them, also when init() failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace core {
class Queue;
}
namespace data {
class View;
}

namespace ui {

// The ids of the progress window's controls.
inline constexpr const char* kProgressThermometer = "?PROGRESS:THERMOMETER";
inline constexpr const char* kProgressUserString = "?PROGRESS:USERSTRING";
inline constexpr const char* kProgressPctText = "?PROGRESS:PCTTEXT";
inline constexpr const char* kProgressCancel = "?PROGRESS:CANCEL";

// Adds the four progress controls to `window` (in the order thermometer, user text, percentage
// text, cancel button) and gives the window the progress window's size when it has none.
void addProgressControls(Window& window, std::string_view cancelText = "Cancel",
                         std::string_view cancelTip = "Cancel Process");

// The percentage text for `percent`: "40% Complete". The window opens with "0% Completed".
std::string percentText(int percent);
inline constexpr const char* kOpeningPercentText = "0% Completed";

class ProcessManager : public WindowManager {
public:
    // `window` is the progress window, `view` the records to walk; both must outlive the run.
    ProcessManager(Window& window, data::View& view);
    // The same over the rows of `queue`, read into its buffer one position after the other.
    ProcessManager(Window& window, core::Queue& queue);

    // Records expected, for the thermometer; 0 (the default) takes the record count of the
    // view's primary table, or the rows of the queue, when the run starts.
    void setRecordCount(std::int64_t records) { expected_ = records; }
    std::int64_t recordCount() const { return expected_; }
    // How long one batch may run before the window's events are handled again.
    void setBatchTime(std::chrono::milliseconds slice) { slice_ = slice; }
    // The hundredths of a second of the window's timer (10 unless set).
    void setTimer(int hundredths) { timer_ = hundredths; }

    // Records handled so far.
    std::int64_t recordsProcessed() const { return processed_; }
    // Whether the walk has ended (every record handled, or stopped).
    bool finished() const { return finished_; }

    // Base: opens the view (a failure ends the run; a queue needs no opening), opens the window
    // if the procedure has not,
    // sets its timer, makes the cancel button cancel, shows "0% Completed" and schedules the
    // first batch. Returns Fatal when the view cannot be opened.
    core::Level init() override;
    // Base: closes the view, then the window (the hook on every way out).
    core::Level kill() override;

    // One record is in the view's buffers. Base: the standard record handling (counts it and
    // moves the thermometer and the percentage text). Return Benign to go on, Fatal to end the
    // walk as completed after this record (a procedure that has all it needs), Cancel to end it
    // as cancelled.
    virtual core::Level takeRecord();
    // The view or the queue held no record; returns the response the run ends with. Base: the
    // "No Records" box, and cancelled (so that nothing is printed). A procedure that still has
    // work to do without records returns completed.
    virtual int takeNoRecords();
    // A record could not be read (the thread's error status says why); the walk then ends as
    // cancelled. Base: the error manager's retrieve-error message about the view's file.
    virtual void takeReadFailure();

    // Runs the batches on the window's timer and on the manager's own continuation event.
    core::Level takeWindowEvent() override;
    // Base: the cancel button stops the walk (then the standard handling cancels).
    core::Level takeAccepted() override;
    // Base: no more batches once the window is closing.
    core::Level takeCloseEvent() override;

    // The code of the event by which a batch schedules the next one.
    static constexpr int kContinueEvent = 0x50524F43;

    // The position of the queue row in the buffer (0 before the first; views have none).
    std::size_t queuePosition() const { return queuePosition_; }

private:
    // Reads the next record: 0, kRecordNotAvailable past the last, another code on failure.
    int nextRecord();
    void runBatch();
    void finish(int response);
    void showProgress();

    std::int64_t expected_ = 0;
    std::int64_t processed_ = 0;
    std::chrono::milliseconds slice_{50};
    int timer_ = 10;
    int shownPercent_ = -1;
    bool finished_ = false;
    bool pending_ = false;  // a continuation event is queued
    bool viewOpen_ = false;
    data::View* view_ = nullptr;
    core::Queue* queue_ = nullptr;
    std::size_t queuePosition_ = 0;
};

}  // namespace ui
