#include "attendance/punches/punch_import.h"

#include <algorithm>
#include <array>

#include "attendance/dictionary/dictionary.h"
#include "attendance/dictionary/tables.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/invariant.h"
#include "platform/core/text.h"

namespace attendance {

namespace {

using data::Level;
using Clock = std::chrono::steady_clock;

// The tables of a run, in the order it opens them; they close the other way round.
constexpr std::size_t kTargets = 4;
std::array<DictionaryTable*, kTargets> targets(Dictionary& d) { return {&d.hisreloj, &d.lgreloj, &d.reloj, &d.tarjeta}; }
// What a running import holds open: the clock file and its tables.
constexpr std::size_t kOpenWhileRunning = 1 + kTargets;

std::string lineNumbers(const LineList& list) {
    std::string out;
    for (std::size_t i = 0; i < list.first.size(); ++i) out += (i ? ", " : "") + std::to_string(list.first[i]);
    if (list.count > static_cast<std::int64_t>(list.first.size())) out += ", ...";
    return out;
}

}  // namespace

std::string outcomeName(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::NotStarted: return "not started";
    case ImportOutcome::Running: return "running";
    case ImportOutcome::Completed: return "completed";
    case ImportOutcome::Cancelled: return "cancelled";
    case ImportOutcome::NoRecords: return "no records";
    case ImportOutcome::OpenFailed: return "open failed";
    case ImportOutcome::Failed: return "failed";
    }
    return "?";
}

PunchImport::PunchImport(ImportSettings settings) : settings_(std::move(settings)) {
    settings_.fileName = std::string(core::clip(core::trimLeft(settings_.fileName)));
    if (settings_.batchLines < 1) settings_.batchLines = 1;
    // The clock file under the name taken when the run began, read-only. A missing one is not
    // created: an empty file at a wrong path would pass for a clock that had nothing to say.
    // Its manager names it by its path in messages.
    clockDecl_ = std::make_unique<data::TableDecl>(tmpRelojDecl());
    clockDecl_->createWhenMissing = false;
    clockDecl_->fileName = [name = settings_.fileName] { return name; };
    clockTable_ = std::make_unique<data::Table>(*clockDecl_);
    clockFm_ = std::make_unique<data::FileManager>(*clockTable_,
                                                   settings_.fileName.empty() ? clockDecl_->label : settings_.fileName);
    clockFm_->setOpenMode(data::OpenMode::ReadOnly);
    clockFm_->setCreate(false);
}

PunchImport::~PunchImport() { finish(); }

bool PunchImport::open() {
    if (outcome_ != ImportOutcome::NotStarted) return outcome_ == ImportOutcome::Running;
    outcome_ = ImportOutcome::OpenFailed;

    // The clock file first (see the constructor).
    if (tables_.open(*clockFm_) != Level::Benign) return false;
    clockTable_->send("QUICKSCAN=on");

    Dictionary& d = dictionary();
    for (auto* table : targets(d)) {
        if (tables_.open(table->relate()) != Level::Benign) {
            tables_.closeAll();
            return false;
        }
    }

    // Counted, and read from its start once: a file that cannot be read (a folder under the
    // clock file's name) ends the run here, before any walk.
    core::clearError();
    records_ = clockTable_->records();
    if (core::errorCode() != 0 || clockTable_->set(-1, true) != 0) {
        clockFm_->throwMessage(core::msg::kRetrieveError);
        tables_.closeAll();
        return false;
    }
    CORE_INVARIANT(tables_.size() == kOpenWhileRunning, "a running import holds the clock file and all its tables");
    outcome_ = ImportOutcome::Running;
    return true;
}

int PunchImport::percent() const {
    if (records_ <= 0) return outcome_ == ImportOutcome::Completed ? 100 : 0;
    return static_cast<int>(std::min<std::int64_t>(100, counts_.lines * 100 / records_));
}

void PunchImport::fail() {
    outcome_ = ImportOutcome::Failed;
    batch_.clear();
    batchLines_ = 0;
}

void PunchImport::noRecords() {
    if (outcome_ != ImportOutcome::Running) return;
    core::appErrors().throwMessage(core::msg::kNoRecords);
    outcome_ = ImportOutcome::NoRecords;
}

void PunchImport::accept(const data::Record& line) {
    if (batchLines_ == 0) batchStart_ = Clock::now();
    ++batchLines_;
    const std::int64_t number = ++counts_.lines;
    Pending p;
    p.line = number;
    if (readClockLine(core::readString(line.bytes()), p.punch) != LineFault::None) {
        counts_.refused.add(number);
        return;
    }
    ++counts_.punches;
    p.payroll = fitsPayroll(p.punch, settings_.clock);
    if (!p.payroll) counts_.payrollRefused.add(number);
    batch_.push_back(std::move(p));
}

bool PunchImport::storePending() {
    if (batchLines_ == 0) return true;
    CORE_INVARIANT(tables_.size() == kOpenWhileRunning, "a batch is stored while the clock file and all tables are open");
    // HISRELOJ first: a crash between the two commits leaves payroll records missing, which
    // the next run adds, never payroll records of punches that the sheets do not show.
    if (!batch_.empty() &&
        (!lookUpCards() || storePunchRows() != Store::Done || storePayrollRecords() != Store::Done)) {
        fail();
        return false;
    }
    ++counts_.batches;
    const Clock::time_point stored = Clock::now();
    if (settings_.batchStored) settings_.batchStored(batchStart_, stored);
    const Clock::duration took = stored - batchStart_;
    counts_.longestBatch = std::max(counts_.longestBatch, took);
    std::size_t bucket = 0;
    while (bucket < std::size(ImportCounts::kBatchTimeLimits) &&
           took >= std::chrono::milliseconds(ImportCounts::kBatchTimeLimits[bucket]))
        ++bucket;
    ++counts_.batchTimes[bucket];
    batch_.clear();
    batchLines_ = 0;
    return true;
}

bool PunchImport::take(const data::Record& line) {
    if (outcome_ != ImportOutcome::Running) return false;
    accept(line);
    return batchLines_ < settings_.batchLines || storePending();
}

bool PunchImport::lookUpCards() {
    // Outside the stores' transactions: a look-up never holds a store's write lock.
    TableFileManager& tarjeta = dictionary().tarjeta.file();
    for (Pending& p : batch_) {
        switch (findCardHolder(tarjeta, settings_.clock, p.punch.card, p.employee)) {
        case CardLookup::Found: break;
        case CardLookup::NoCard: ++counts_.withoutEmployee; break;
        case CardLookup::Failed:
            // A card that cannot be looked up is not a card without an employee: storing the
            // punch as nobody's would lose it from the employee's sheet.
            tarjeta.throwMessage(core::msg::kRetrieveError);
            return false;
        }
    }
    return true;
}

template <typename Fill>
PunchImport::Store PunchImport::storeBatch(data::FileManager& file, int skipKey, Fill fill, std::int64_t& added,
                                           std::int64_t& present) {
    // The batch is stored whole or not at all: the guard takes it back on every way out but
    // the commit.
    data::Transaction batch(file);
    if (!batch.active()) return Store::Failed;  // shown by the manager
    std::int64_t newRows = 0;
    std::int64_t oldRows = 0;
    for (Pending& p : batch_) {
        if (!fill(p, file.record())) continue;
        if (file.tryInsert() == Level::Benign) {
            ++newRows;
            continue;
        }
        if (core::errorCode() == core::errc::kDuplicateKey &&
            file.decl().findKey(core::threadErrors().keyName) == skipKey) {
            ++oldRows;
            continue;
        }
        // Taken back before the message, which waits for the operator: meanwhile the store is
        // free for other writers. The refusal's status stays the thread's.
        batch.rollback();
        showRefusal(file);
        return Store::Failed;
    }
    if (batch.commit() != Level::Benign) return Store::Failed;  // shown by the manager
    added += newRows;
    present += oldRows;
    return Store::Done;
}

void PunchImport::showRefusal(data::FileManager& file) {
    const core::ErrorStatus& why = core::threadErrors();
    if (why.code == core::errc::kDuplicateKey)
        file.throwMessage(core::msg::kDuplicateKey, file.keyDescription(file.decl().findKey(why.keyName)));
    else
        file.throwMessage(core::msg::kAddError);
}

PunchImport::Store PunchImport::storePunchRows() {
    const int clock = settings_.clock;
    return storeBatch(
        dictionary().hisreloj.file(), HIS::IX_Reloj_Fecha_Tarjeta_Hora,
        [clock](const Pending& p, data::Record& r) {
            fillPunchRow(p.punch, clock, p.employee, r);
            return true;
        },
        counts_.stored, counts_.alreadyStored);
}

PunchImport::Store PunchImport::storePayrollRecords() {
    const int clock = settings_.clock;
    return storeBatch(
        dictionary().reloj.file(), REL::K_RELO,
        [clock](const Pending& p, data::Record& r) { return p.payroll && fillPayrollPunch(p.punch, clock, r); },
        counts_.payrollStored, counts_.payrollAlreadyStored);
}

ImportOutcome PunchImport::finish() {
    if (finished_) return outcome_;
    finished_ = true;
    // Lines already read are stored, also when the run was cancelled: they were counted as
    // handled.
    if (outcome_ == ImportOutcome::Running && storePending())
        outcome_ = atEnd_ ? ImportOutcome::Completed : ImportOutcome::Cancelled;
    if (outcome_ == ImportOutcome::NotStarted) outcome_ = ImportOutcome::Cancelled;

    // Every run that read the file is logged, also one cancelled or with nothing to read: the
    // log tells when the clock was last looked at. A run that failed did not read it all and
    // is not logged, nor is one that could not open the file.
    const bool read = outcome_ == ImportOutcome::Completed || outcome_ == ImportOutcome::Cancelled ||
                      outcome_ == ImportOutcome::NoRecords;
    if (read && !tables_.empty()) {
        TableFileManager& log = dictionary().lgreloj.file();
        data::Record& r = log.record();
        r.clear();
        r.setInteger(LGR::NRELOJ, settings_.clock);
        r.setInteger(LGR::FECHAR_DATE, core::today());
        r.setInteger(LGR::FECHAR_TIME, core::clockTime());
        logged_ = log.insert() == Level::Benign;
    }
    tables_.closeAll();
    return outcome_;
}

std::string PunchImport::refusalText() const {
    std::string text;
    const LineList& bad = counts_.refused;
    if (bad.count > 0) {
        text += bad.count == 1 ? "1 línea del archivo no es una marcada válida y no se incorporó"
                               : std::to_string(bad.count) +
                                     " líneas del archivo no son marcadas válidas y no se incorporaron";
        text += std::string(bad.count == 1 ? " (línea " : " (líneas ") + lineNumbers(bad) + ").";
    }
    const LineList& payroll = counts_.payrollRefused;
    if (payroll.count > 0) {
        if (!text.empty()) text += "\n\n";
        text += payroll.count == 1
                    ? "1 marcada no se grabó en el archivo de relojes de sueldos porque su tarjeta, año o reloj no "
                      "caben en él"
                    : std::to_string(payroll.count) +
                          " marcadas no se grabaron en el archivo de relojes de sueldos porque su tarjeta, año o "
                          "reloj no caben en él";
        text += std::string(payroll.count == 1 ? " (línea " : " (líneas ") + lineNumbers(payroll) + ").";
    }
    return core::utf8ToCp1252(text);
}

}  // namespace attendance
