// The process manager walking a real SQLite table behind its progress window, on a program
// thread, with the headless front end as the operator.
#include "platform/ui/managers/process_manager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/queue.h"
#include "platform/data/view.h"
#include "platform/ui/runtime.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;

// What a run did, written by the program thread and read by the test once it has ended.
struct WalkRun {
    std::vector<std::string> steps;  // "before 3", "after 3", "kill", ...
    std::int64_t processed = 0;
    int response = -1;
    int threadResponse = -1;  // GLO:Response after the run
    std::string pctAtKill;
    std::vector<std::string> pctTexts;  // the percentage text before each record, as it changed
};

// A process over ITEMS in primary-key order; each record is logged before and after the
// standard handling. `onRecord` may block or end the walk.
class Walk : public ui::ProcessManager {
public:
    Walk(WalkRun& run, std::function<Level(std::int64_t id)> onRecord = {})
        : ProcessManager(window_, view_), run_(run), onRecord_(std::move(onRecord)), view_(tables_.itemsFm) {}

    Level init() override {
        view_.setOrder(itm::PK);
        ui::addProgressControls(window_);
        setBatchTime(std::chrono::milliseconds(1));
        return ProcessManager::init();
    }

    Level takeRecord() override {
        const std::int64_t id = tables_.items.record().integer(itm::Id);
        run_.steps.push_back("before " + std::to_string(id));
        const std::string pct = window_.control(ui::kProgressPctText).text();
        if (run_.pctTexts.empty() || run_.pctTexts.back() != pct) run_.pctTexts.push_back(pct);
        Level level = ProcessManager::takeRecord();
        run_.steps.push_back("after " + std::to_string(id));
        if (onRecord_) {
            const Level own = onRecord_(id);
            if (own != Level::Benign) level = own;
        }
        return level;
    }

    Level kill() override {
        run_.steps.push_back("kill");
        run_.processed = recordsProcessed();
        run_.pctAtKill = window_.control(ui::kProgressPctText).text();
        return ProcessManager::kill();
    }

private:
    WalkRun& run_;
    std::function<Level(std::int64_t)> onRecord_;
    Tables tables_;
    ui::Window window_{ui::WindowKind::Dialog, "Procesando"};
    data::View view_;
};

void start(WalkRun& run, std::function<Level(std::int64_t)> onRecord = {}) {
    ui::start([&run, onRecord] {
        Walk walk(run, onRecord);
        run.response = walk.run();
        run.threadResponse = ui::threadValues().response;
    });
}

using ProcessManagerTest = ManagersTest;

TEST_F(ProcessManagerTest, HandlesEveryRecordWithItsHooksAndCompletes) {
    fill(250);
    WalkRun run;
    start(run);
    op.waitAllEnded();

    EXPECT_EQ(run.processed, 250);
    EXPECT_EQ(run.response, ui::response::Completed);
    EXPECT_EQ(run.threadResponse, ui::response::Completed) << "the response is left in GLO:Response";
    EXPECT_EQ(run.pctAtKill, "100% Complete");
    // Only the opening text reads "Completed"; every later one "N% Complete".
    ASSERT_GE(run.pctTexts.size(), 2u);
    EXPECT_EQ(run.pctTexts[0], "0% Completed");
    for (std::size_t i = 1; i < run.pctTexts.size(); ++i) {
        EXPECT_EQ(run.pctTexts[i], std::to_string(std::stoi(run.pctTexts[i])) + "% Complete") << i;
        EXPECT_NE(run.pctTexts[i], "0% Complete");
    }
    ASSERT_EQ(run.steps.size(), 2u * 250 + 1);
    for (int id = 1; id <= 250; ++id) {
        EXPECT_EQ(run.steps[2 * (id - 1)], "before " + std::to_string(id));
        EXPECT_EQ(run.steps[2 * (id - 1) + 1], "after " + std::to_string(id));
    }
    EXPECT_EQ(run.steps.back(), "kill");
}

// The walk stops between two batches, whichever way the operator stops it: record 10 waits
// until the operator has acted, and is the last one handled.
TEST_F(ProcessManagerTest, StopsBetweenBatchesWhenTheOperatorCancels) {
    struct Case {
        const char* how;
        ui::InputKind input;
    };
    fill(1000);
    for (const Case c : {Case{"cancel button", ui::InputKind::Press}, Case{"closing the window", ui::InputKind::Close}}) {
        SCOPED_TRACE(c.how);
        std::mutex m;
        std::condition_variable cv;
        bool reached = false, go = false;
        WalkRun run;
        start(run, [&](std::int64_t id) {
            if (id == 10) {
                std::unique_lock lk(m);
                reached = true;
                cv.notify_all();
                cv.wait(lk, [&] { return go; });
                // Longer than a batch may run: the batch ends with this record.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return Level::Benign;
        });
        {
            std::unique_lock lk(m);
            ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(30), [&] { return reached; }));
        }
        const ui::WindowId w = waitForOpen("Procesando");
        ui::Input in;
        in.kind = c.input;
        if (c.input == ui::InputKind::Press) in.control = op.view(w).control(ui::kProgressCancel)->number;
        ASSERT_TRUE(ui::input(w, in));
        {
            std::lock_guard lk(m);
            go = true;
        }
        cv.notify_all();
        op.waitAllEnded();

        EXPECT_EQ(run.processed, 10) << "the batch under way ends, no further one starts";
        EXPECT_EQ(run.response, ui::response::Cancelled);
        EXPECT_EQ(run.threadResponse, ui::response::Cancelled);
        ASSERT_FALSE(run.steps.empty());
        EXPECT_EQ(run.steps.back(), "kill") << "the way-out hook runs";
    }
}

TEST_F(ProcessManagerTest, AnEmptyViewShowsNoRecordsAndCancels) {
    WalkRun run;
    start(run);
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "No Records");
    EXPECT_EQ(box->text, "There are no records available to process.");
    op.answer(box, 1);
    op.waitAllEnded();

    EXPECT_EQ(run.processed, 0);
    EXPECT_EQ(run.response, ui::response::Cancelled);
    EXPECT_EQ(run.threadResponse, ui::response::Cancelled);
    EXPECT_EQ(run.steps, std::vector<std::string>{"kill"}) << "no record handled; the way-out hook still runs";
}

// A record's own handling can end the walk: Fatal as completed (it has what it needs), Cancel
// as cancelled.
TEST_F(ProcessManagerTest, ARecordCanEndTheWalk) {
    fill(40);
    struct Case {
        Level level;
        int response;
    };
    for (const Case c : {Case{Level::Fatal, ui::response::Completed}, Case{Level::Cancel, ui::response::Cancelled}}) {
        WalkRun run;
        start(run, [&](std::int64_t id) { return id == 3 ? c.level : Level::Benign; });
        op.waitAllEnded();
        EXPECT_EQ(run.processed, 3);
        EXPECT_EQ(run.response, c.response);
        EXPECT_EQ(run.steps.back(), "kill");
    }
}

// A walk over a queue the procedure loads in init(): every row reaches takeRecord() in the
// queue's buffer, in queue order, with the thermometer measured against the rows loaded; the
// operator's cancel is handled between two batches as over a view.
class QueueWalk : public ui::ProcessManager {
public:
    QueueWalk(WalkRun& run, int rows, std::function<Level(std::int64_t)> onRecord = {})
        : ProcessManager(window_, queue_), run_(run), rows_(rows), onRecord_(std::move(onRecord)) {}

    Level init() override {
        // Loaded in reverse, so that an order taken from anywhere but the queue shows.
        for (int i = rows_; i >= 1; --i) {
            queue_.set(1, std::int64_t{i});
            queue_.set(2, "row " + std::to_string(i));
            queue_.add();
        }
        ui::addProgressControls(window_);
        setBatchTime(std::chrono::milliseconds(1));
        return ProcessManager::init();
    }

    Level takeRecord() override {
        run_.steps.push_back(queue_.text(2) + " at " + std::to_string(queuePosition()));
        const std::string pct = window_.control(ui::kProgressPctText).text();
        if (run_.pctTexts.empty() || run_.pctTexts.back() != pct) run_.pctTexts.push_back(pct);
        Level level = ProcessManager::takeRecord();
        if (onRecord_) level = onRecord_(queue_.integer(1));
        return level;
    }

    Level kill() override {
        run_.steps.push_back("kill");
        run_.processed = recordsProcessed();
        run_.pctAtKill = window_.control(ui::kProgressPctText).text();
        return ProcessManager::kill();
    }

private:
    WalkRun& run_;
    int rows_;
    std::function<Level(std::int64_t)> onRecord_;
    core::Queue queue_{{{"Q:ID", core::FieldType::Long}, {"Q:TEXT", core::FieldType::CString, 0}}};
    ui::Window window_{ui::WindowKind::Dialog, "Procesando"};
};

TEST_F(ProcessManagerTest, WalksAQueueLoadedBeforehandInItsOrder) {
    WalkRun run;
    ui::start([&run] {
        QueueWalk walk(run, 300);
        run.response = walk.run();
    });
    op.waitAllEnded();
    EXPECT_EQ(run.response, ui::response::Completed);
    EXPECT_EQ(run.processed, 300);
    EXPECT_EQ(run.pctAtKill, "100% Complete");
    ASSERT_EQ(run.steps.size(), 301u);
    for (int pos = 1; pos <= 300; ++pos)
        EXPECT_EQ(run.steps[pos - 1], "row " + std::to_string(301 - pos) + " at " + std::to_string(pos));
    EXPECT_EQ(run.steps.back(), "kill");
    // Measured against the 300 rows loaded: before row 151 the text reads 50%.
    ASSERT_GE(run.pctTexts.size(), 3u);
    EXPECT_EQ(run.pctTexts[0], "0% Completed");
    EXPECT_NE(std::find(run.pctTexts.begin(), run.pctTexts.end(), "50% Complete"), run.pctTexts.end());
    EXPECT_EQ(std::find(run.pctTexts.begin(), run.pctTexts.end(), "100% Complete"), run.pctTexts.end())
        << "100% only once the last row is handled";
}

TEST_F(ProcessManagerTest, AQueueWalkStopsBetweenBatchesAndAnEmptyQueueHasNoRecords) {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, go = false;
    WalkRun run;
    ui::start([&] {
        QueueWalk walk(run, 1000, [&](std::int64_t id) {
            if (id == 991) {  // the tenth row: rows are loaded in reverse
                std::unique_lock lk(m);
                reached = true;
                cv.notify_all();
                cv.wait(lk, [&] { return go; });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return Level::Benign;
        });
        run.response = walk.run();
    });
    {
        std::unique_lock lk(m);
        ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(30), [&] { return reached; }));
    }
    const ui::WindowId w = waitForOpen("Procesando");
    ui::Input in;
    in.kind = ui::InputKind::Press;
    in.control = op.view(w).control(ui::kProgressCancel)->number;
    ASSERT_TRUE(ui::input(w, in));
    {
        std::lock_guard lk(m);
        go = true;
    }
    cv.notify_all();
    op.waitAllEnded();
    EXPECT_EQ(run.processed, 10) << "the batch under way ends with the row that waited";
    EXPECT_EQ(run.response, ui::response::Cancelled);

    WalkRun empty;
    ui::start([&empty] {
        QueueWalk walk(empty, 0);
        empty.response = walk.run();
    });
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "No Records");
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(empty.response, ui::response::Cancelled);
    EXPECT_EQ(empty.steps, std::vector<std::string>{"kill"});
}

}  // namespace
