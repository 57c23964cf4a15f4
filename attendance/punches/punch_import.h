// The punch import: a clock's punch file into HISRELOJ, the payroll punch file Reloj and the
// clock-read log LGRELOJ.
//
// The import works on the calling thread's tables, in batches of lines. A batch is read from
// the file, its punches are checked and their cards looked up, and then each target store gets
// the batch in one transaction of its own: HISRELOJ first, then Reloj. A store therefore holds
// a batch whole or not at all, and since a punch already stored is refused by the store's
// unique key, running the import again completes whatever a crash left out and stores nothing
// twice. Two imports may run at the same time, on two threads or in two processes.
//
// The clock file is opened read-only and never changed. Its name and the clock number are
// taken once, when the import is made: another thread changing the process-wide values during
// the run does not mix two clocks in one run.
//
// The run is handed the lines by a walk over clockFile() (the progress window's process):
//
//     PunchImport run({clock, fileName});
//     if (run.open()) {
//         ... take(line) for each line of the walk ...
//         ... endOfFile() when it reached the end, noRecords() when it found no line ...
//     }
//     run.finish();   // stores what is pending, logs the read, closes the tables
//
// A walk that stops before the end (the operator's cancel) just calls finish().
//
// Failures are shown through the error manager and end the run; lines already stored stay.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attendance/punches/clock_line.h"
#include "platform/data/file_manager.h"
#include "platform/data/opened.h"
#include "platform/data/table.h"

namespace attendance {

struct ImportSettings {
    int clock = 0;             // the clock (site) number stamped on every punch and on the log
    std::string fileName;      // the clock file as the program stores it ("C:\RELOJ\MARCAS1.TXT")
    int batchLines = 500;      // lines per batch
    // Told of every batch stored: when its first line was read and when its last store
    // committed (for measurements; called on the run's thread).
    std::function<void(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)> batchStored = {};
};

enum class ImportOutcome {
    NotStarted,
    Running,
    Completed,   // the whole file was read
    Cancelled,   // stopped by the operator between batches
    NoRecords,   // the file has no lines (ends as cancelled)
    OpenFailed,  // the clock file or a table could not be opened: nothing was read or logged
    Failed,      // a store refused a write or a read failed: the run stopped there
};

// Lines counted with the numbers of the first few of them.
struct LineList {
    static constexpr std::size_t kKept = 10;
    std::int64_t count = 0;
    std::vector<std::int64_t> first;  // line numbers from 1, the first kKept of them
    void add(std::int64_t line) {
        ++count;
        if (first.size() < kKept) first.push_back(line);
    }
};

struct ImportCounts {
    std::int64_t lines = 0;               // lines read
    std::int64_t punches = 0;             // lines that are punches
    std::int64_t stored = 0;              // rows added to HISRELOJ
    std::int64_t alreadyStored = 0;       // punches HISRELOJ held already
    std::int64_t payrollStored = 0;       // records added to Reloj
    std::int64_t payrollAlreadyStored = 0;
    std::int64_t withoutEmployee = 0;     // punches whose card no employee holds on this clock
    LineList refused;                     // lines that are no punch
    LineList payrollRefused;              // punches that do not fit a payroll record
    std::int64_t batches = 0;
    std::chrono::steady_clock::duration longestBatch{};
    // Batches by the time each took from its first line read to its last store committed:
    // under 10, 25, 50, 100 and 200 ms, and longer.
    static constexpr int kBatchTimeLimits[] = {10, 25, 50, 100, 200};
    std::array<std::int64_t, 6> batchTimes{};
};

class PunchImport {
public:
    explicit PunchImport(ImportSettings settings);
    ~PunchImport();  // finishes the run if the caller did not
    PunchImport(const PunchImport&) = delete;
    PunchImport& operator=(const PunchImport&) = delete;

    // Opens the clock file and the tables. False when the run cannot go on: the reason was
    // shown. A missing clock file is an open error naming it; nothing is created.
    bool open();
    // The lines of the file, counted when it was opened.
    std::int64_t records() const { return records_; }
    // The clock file's manager (read-only, named by the file's name in messages), for a walk
    // over the file; open while the run is.
    data::FileManager& clockFile() { return *clockFm_; }

    // One line read by the caller's walk; a full batch is stored at once. False when the run
    // failed (the reason was shown) or is not running.
    bool take(const data::Record& line);
    // The caller's walk reached the end of the file: the run completes at finish().
    void endOfFile() { atEnd_ = true; }
    // The caller's walk found no line at all: shows "No Records"; the run ends as NoRecords.
    void noRecords();
    // The caller's walk could not read the file to its end: the run ends as Failed, without
    // storing what is pending or logging a read.
    void abandon() {
        if (outcome_ == ImportOutcome::Running) fail();
    }

    // Ends the run: the lines of a batch not yet stored are stored; a run that completed, was
    // cancelled or found no lines logs the read in LGRELOJ; then the tables are closed.
    // Returns the outcome; later calls only return it.
    ImportOutcome finish();

    ImportOutcome outcome() const { return outcome_; }
    const ImportCounts& counts() const { return counts_; }
    const ImportSettings& settings() const { return settings_; }
    // Whether the read was logged in LGRELOJ.
    bool logged() const { return logged_; }
    // Lines read so far, in percent of the file's lines (0..100).
    int percent() const;

    // The closing message about lines that were refused; empty when none was.
    std::string refusalText() const;

private:
    struct Pending {
        std::int64_t line = 0;
        ClockPunch punch;
        int employee = 0;
        bool payroll = false;
    };
    enum class Store { Done, Failed };

    void accept(const data::Record& line);
    bool storePending();
    bool lookUpCards();
    Store storePunchRows();
    Store storePayrollRecords();
    // Adds every row of the batch that `fill` fills to `file` in one transaction; `skipKey` is
    // the unique key whose refusal means "stored already".
    template <typename Fill>
    Store storeBatch(data::FileManager& file, int skipKey, Fill fill, std::int64_t& added, std::int64_t& present);
    // The message for a row `file` refused, from the thread's error status.
    static void showRefusal(data::FileManager& file);
    void fail();

    ImportSettings settings_;
    std::unique_ptr<data::TableDecl> clockDecl_;
    std::unique_ptr<data::Table> clockTable_;
    std::unique_ptr<data::FileManager> clockFm_;
    // The clock file and the four tables while the import has them open; all of them or none.
    data::OpenedTables tables_;
    std::int64_t records_ = 0;
    bool atEnd_ = false;
    bool finished_ = false;
    bool logged_ = false;
    ImportOutcome outcome_ = ImportOutcome::NotStarted;
    ImportCounts counts_;
    std::vector<Pending> batch_;  // the punches of the batch being read
    int batchLines_ = 0;          // and its lines, punches or not
    std::chrono::steady_clock::time_point batchStart_;
};

// The outcome's name, for logs and test output.
std::string outcomeName(ImportOutcome outcome);

}  // namespace attendance
