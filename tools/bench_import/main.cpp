// bench_import [FOLDER] [--lines N] [--batch N] [--rounds N]
//
// The punch import against a bare program doing the same stores.
//
//   1. A demo environment is built in FOLDER (default: a new folder under the system's
//      temporary folder) and a clock file of N lines (default 1,000,000) is written for its
//      site 1: the demo's cards and cards nobody holds, a line in a thousand no punch, a few
//      punches without a payroll record.
//   2. The bare program: the same punches, read and checked beforehand, are stored with
//      prepared statements into copies of HISRELOJ (its nine indexes) and of the payroll punch
//      store (its key indexes, the same journal and sync settings), each card looked up in a
//      copy of TARJETA, one transaction per store and batch of the same size.
//   3. The import procedure behind its progress window, on a program thread, with the headless
//      front end.
//
// The two sides run in turn over the rounds (3), each round starting with the other, each on the
// stores as the demo made them (put back outside the clock). Prints both times and their ratio
// (import / bare, round by round) as minimum, median and maximum, with no target set, the lines
// per second of the import, the longest batch and the longest time the progress window went without answering, the bare
// program's longest commit of each store, and the batches once more less the time the whole
// machine stood still.
//
// A machine that stands still (a virtual machine whose host does not run it for a while)
// stretches whatever batch it falls into, and the program can neither cause nor avoid it. Two
// threads that only read the clock see such a pause as the same gap at the same time; a gap of
// one thread alone is that thread not being scheduled. While they watch they keep two
// processors busy.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/clock_line.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "platform/core/datetime.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/demo_folder.h"
#include "tools/bench_support/measure.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/runtime.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;

namespace {

using bench::die;
using bench::exec;
using bench::prepare;

using bench::millis;
using bench::seconds;

using Span = std::pair<Clock::time_point, Clock::time_point>;

// The times the whole machine stood still (see above): gaps of 2 ms or more that both
// watching threads saw at once.
class PauseWatch {
public:
    PauseWatch() {
        for (int i = 0; i < 2; ++i) watchers_[i] = std::thread([this, i] { watch(gaps_[i]); });
    }
    ~PauseWatch() { stop(); }

    void stop() {
        if (stopped_.exchange(true)) return;
        for (auto& w : watchers_) w.join();
        // Both lists are in time order and each thread's gaps do not overlap.
        std::size_t i = 0, j = 0;
        while (i < gaps_[0].size() && j < gaps_[1].size()) {
            const Span& a = gaps_[0][i];
            const Span& b = gaps_[1][j];
            const Span both{std::max(a.first, b.first), std::min(a.second, b.second)};
            if (both.first < both.second) pauses_.push_back(both);
            if (a.second < b.second) ++i;
            else ++j;
        }
    }

    // After stop(): the pauses within `span`, in all.
    Clock::duration within(const Span& span) const {
        Clock::duration sum{};
        for (const Span& p : pauses_)
            if (p.first < span.second && span.first < p.second)
                sum += std::min(p.second, span.second) - std::max(p.first, span.first);
        return sum;
    }
    // After stop(): the pauses within `span` of 5 ms or more, their sum and the longest.
    void summary(const Span& span, int& count, Clock::duration& sum, Clock::duration& longest) const {
        count = 0;
        sum = longest = {};
        for (const Span& p : pauses_) {
            if (p.first < span.first || p.second > span.second || p.second - p.first < std::chrono::milliseconds(5))
                continue;
            ++count;
            sum += p.second - p.first;
            longest = std::max(longest, p.second - p.first);
        }
    }

private:
    void watch(std::vector<Span>& gaps) {
        Clock::time_point last = Clock::now();
        while (!stopped_.load(std::memory_order_relaxed)) {
            const Clock::time_point now = Clock::now();
            if (now - last >= std::chrono::milliseconds(2)) gaps.emplace_back(last, now);
            last = now;
        }
    }

    std::atomic<bool> stopped_{false};
    std::vector<Span> gaps_[2];
    std::thread watchers_[2];
    std::vector<Span> pauses_;
};

// Batches by the time each took (less the machine's pauses when `watch` is given), in the
// import's own buckets.
std::array<std::int64_t, 6> histogram(const std::vector<Span>& batches, const PauseWatch* watch) {
    std::array<std::int64_t, 6> out{};
    for (const Span& b : batches) {
        const Clock::duration took = b.second - b.first - (watch ? watch->within(b) : Clock::duration{});
        std::size_t bucket = 0;
        while (bucket < std::size(ImportCounts::kBatchTimeLimits) &&
               took >= std::chrono::milliseconds(ImportCounts::kBatchTimeLimits[bucket]))
            ++bucket;
        ++out[bucket];
    }
    return out;
}

// The longest batch (less the machine's pauses when `watch` is given).
Clock::duration longest(const std::vector<Span>& batches, const PauseWatch* watch) {
    Clock::duration out{};
    for (const Span& b : batches) out = std::max(out, b.second - b.first - (watch ? watch->within(b) : Clock::duration{}));
    return out;
}

// Copies the schema (and with `rows` the rows) of `table` from `from` into the database `to`.
void copyTable(sqlite3* to, const fs::path& from, const std::string& table, bool rows) {
    exec(to, "ATTACH DATABASE '" + from.string() + "' AS src");
    // The table, then its indexes, then its triggers (which need what they write to).
    sqlite3_stmt* schema = prepare(to, "SELECT sql FROM src.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                                       "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END");
    sqlite3_bind_text(schema, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> statements;
    while (sqlite3_step(schema) == SQLITE_ROW) statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
    sqlite3_finalize(schema);
    if (statements.empty()) die("no table " + table + " in " + from.string());
    for (const std::string& s : statements) exec(to, s);
    if (rows) exec(to, "INSERT INTO main.\"" + table + "\" SELECT * FROM src.\"" + table + "\"");
    exec(to, "DETACH DATABASE src");
}

struct Prepared {
    int card = 0;
    std::string date, time, datetime;
    bool payroll = false;
    std::string record;  // the payroll punch record
};

// The clock file of `lines` lines for site 1, and its punches read and checked as the import
// reads them.
std::vector<Prepared> writeClockFile(const fs::path& clockPath, int lines) {
    std::vector<Prepared> punches;
    punches.reserve(static_cast<std::size_t>(lines));
    std::ofstream out(clockPath, std::ios::binary);
    const int cards[] = {101, 102, 123, 145, 777, 1234, 40000, 12345};
    for (int i = 0; i < lines; ++i) {
        std::string line;
        if (i % 1000 == 999) {
            line = core::padTo("ERROR DE LECTURA", 28);
        } else {
            const int card = cards[i % 8];
            const int slot = i / 8;  // unique per card
            const int minute = slot % 1440;
            const int day = slot / 1440;
            const core::CivilDate c = core::civilFromDate(core::makeDate(1, 1, 2020) + day);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%05d %02d/%02d/%04d %02d:%02d", card, c.day, c.month, c.year, minute / 60,
                          minute % 60);
            line = core::padTo(buf, 28);
        }
        out << line << "\r\n";
        ClockPunch p;
        if (readClockLine(line, p) != LineFault::None) continue;
        Prepared r;
        r.card = static_cast<int>(p.card);
        r.date = p.date;
        r.time = p.time;
        r.datetime = *data::dateTimeText(core::makeDate(p.month, p.day, p.year), core::makeTime(p.hour, p.minute));
        data::Record rel(&relojDecl().layout);
        r.payroll = fillPayrollPunch(p, 1, rel);
        if (r.payroll) r.record.assign(rel.bytes().data(), rel.bytes().size());
        punches.push_back(std::move(r));
    }
    if (!out) die("cannot write " + clockPath.string());
    return punches;
}

// The stores the import writes into, as the demo made them: kept aside once and put back before
// each round of either side.
struct Stores {
    fs::path folder, kept;
    fs::path personnel() const { return data::sqliteDatabaseFile(folder / "db", "Personal"); }
    fs::path payroll() const { return folder / "g" / "pers" / "relojes.dat"; }
    void keep() {
        fs::remove_all(kept);
        fs::create_directories(kept);
        fs::copy(folder / "db", kept / "db", fs::copy_options::recursive);
        fs::copy_file(payroll(), kept / "relojes.dat");
    }
    void putBack() const {
        fs::remove_all(folder / "db");
        fs::copy(kept / "db", folder / "db", fs::copy_options::recursive);
        fs::copy_file(kept / "relojes.dat", payroll(), fs::copy_options::overwrite_existing);
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(payroll().string() + suffix);
    }
};

// One side's rounds: its times (seconds), its batches, and the longest of what it reports.
struct Rounds {
    std::vector<double> seconds;
    std::vector<Span> spans, batches;
    Clock::duration hisCommit{}, relCommit{}, longestEvent{}, longestBatch{};
    std::array<std::int64_t, 6> importHistogram{};
};

// The bare program's statements, on copies of the stores made outside its clock.
struct BareStores {
    sqlite3* his = nullptr;
    sqlite3* rel = nullptr;
    sqlite3_stmt *nextId = nullptr, *card = nullptr, *insHis = nullptr, *insRel = nullptr;

    explicit BareStores(const Stores& stores) {
        const fs::path bareFolder = stores.folder / "bare";
        fs::remove_all(bareFolder);
        fs::create_directories(bareFolder);
        his = bench::openBare(bareFolder / "personal.sqlite", true);
        copyTable(his, stores.personnel(), "HISRELOJ", true);
        copyTable(his, stores.personnel(), "TARJETA", true);
        rel = bench::openBare(bareFolder / "relojes.dat", false);
        // The record count its triggers keep, as the program's store keeps it (they count the
        // copied records in).
        copyTable(rel, stores.payroll(), "record_count", false);
        exec(rel, "INSERT INTO record_count (n) VALUES (0)");
        copyTable(rel, stores.payroll(), "records", true);
        nextId = prepare(his, "SELECT COALESCE(MAX(HIS_id), 0) FROM HISRELOJ");
        card = prepare(his,
                       "SELECT TAR_Legajo FROM TARJETA WHERE TAR_Reloj = ?1 AND TAR_Codigo = ?2 "
                       "AND NOT (COALESCE(TAR_Reloj, 0) IN (0) AND COALESCE(TAR_Codigo, 0) IN (0))");
        insHis = prepare(his,
                         "INSERT INTO HISRELOJ (HIS_id, HIS_Reloj, HIS_Tarjeta, HIS_Fecha, HIS_Hora, HIS_Reloj1, "
                         "HIS_Reloj2, HIS_Legajo, HIS_Fecha_Date) VALUES (?1, 1, ?2, ?3, ?4, '  ', '  ', ?5, ?6)");
        insRel = prepare(rel, "INSERT INTO records (data) VALUES (?1)");
    }
    ~BareStores() {
        for (sqlite3_stmt* s : {nextId, card, insHis, insRel}) sqlite3_finalize(s);
        sqlite3_close(his);
        sqlite3_close(rel);
    }
    BareStores(const BareStores&) = delete;
    BareStores& operator=(const BareStores&) = delete;

    // The cards' holders of punches [at, end), looked up as the import does.
    void holders(const std::vector<Prepared>& punches, std::size_t at, std::size_t end, std::vector<int>& out) {
        out.clear();
        for (std::size_t i = at; i < end; ++i) {
            sqlite3_bind_int(card, 1, 1);
            sqlite3_bind_int(card, 2, static_cast<std::int16_t>(punches[i].card));
            out.push_back(punches[i].card <= 0xFFFF && sqlite3_step(card) == SQLITE_ROW ? sqlite3_column_int(card, 0) : 0);
            sqlite3_reset(card);
        }
    }

    // Stores punches [at, end) in both stores, one transaction each; returns each commit's time.
    std::pair<Clock::duration, Clock::duration> store(const std::vector<Prepared>& punches, std::size_t at,
                                                      std::size_t end, const std::vector<int>& holder, std::int64_t& id) {
        exec(his, "BEGIN");
        for (std::size_t i = at; i < end; ++i) {
            const Prepared& p = punches[i];
            sqlite3_bind_int64(insHis, 1, ++id);
            sqlite3_bind_int(insHis, 2, p.card);
            sqlite3_bind_text(insHis, 3, p.date.c_str(), static_cast<int>(p.date.size()), SQLITE_STATIC);
            sqlite3_bind_text(insHis, 4, p.time.c_str(), static_cast<int>(p.time.size()), SQLITE_STATIC);
            sqlite3_bind_int(insHis, 5, holder[i - at]);
            sqlite3_bind_text(insHis, 6, p.datetime.c_str(), static_cast<int>(p.datetime.size()), SQLITE_STATIC);
            if (sqlite3_step(insHis) != SQLITE_DONE) die(std::string("bare HISRELOJ: ") + sqlite3_errmsg(his));
            sqlite3_reset(insHis);
        }
        auto commitStart = Clock::now();
        exec(his, "COMMIT");
        const Clock::duration hisCommit = Clock::now() - commitStart;
        exec(rel, "BEGIN");
        for (std::size_t i = at; i < end; ++i) {
            const Prepared& p = punches[i];
            if (!p.payroll) continue;
            sqlite3_bind_blob(insRel, 1, p.record.data(), static_cast<int>(p.record.size()), SQLITE_STATIC);
            if (sqlite3_step(insRel) != SQLITE_DONE) die(std::string("bare Reloj: ") + sqlite3_errmsg(rel));
            sqlite3_reset(insRel);
        }
        commitStart = Clock::now();
        exec(rel, "COMMIT");
        return {hisCommit, Clock::now() - commitStart};
    }
};

// One round of the bare program: the same punches, in batches holding the same lines as the
// import's (`batch` lines, punches or not).
double bareRound(const Stores& stores, const std::vector<Prepared>& punches, int lines, int batch, Rounds& out) {
    stores.putBack();
    BareStores bare(stores);
    const auto start = Clock::now();
    std::int64_t id = 0;
    if (sqlite3_step(bare.nextId) == SQLITE_ROW) id = sqlite3_column_int64(bare.nextId, 0);
    sqlite3_reset(bare.nextId);
    std::size_t at = 0;
    std::vector<int> holders;
    for (int first = 0; first < lines; first += batch) {
        const auto batchStart = Clock::now();
        const int last = std::min(lines, first + batch);
        std::size_t end = at;
        for (int l = first; l < last; ++l)
            if (l % 1000 != 999) ++end;
        bare.holders(punches, at, end, holders);
        const auto [hisCommit, relCommit] = bare.store(punches, at, end, holders, id);
        out.hisCommit = std::max(out.hisCommit, hisCommit);
        out.relCommit = std::max(out.relCommit, relCommit);
        at = end;
        out.batches.emplace_back(batchStart, Clock::now());
    }
    const auto end = Clock::now();
    out.spans.emplace_back(start, end);
    out.seconds.push_back(seconds(end - start));
    return out.seconds.back();
}

// One round of the import behind its progress window, on a program thread.
double importRound(const Stores& stores, const std::string& clockName, int batch, std::size_t punches, Rounds& out) {
    stores.putBack();
    ImportWindowRun run;
    std::mutex batchesMutex;
    ImportSettings settings{1, clockName, batch};
    settings.batchStored = [&](Clock::time_point first, Clock::time_point stored) {
        std::lock_guard<std::mutex> lock(batchesMutex);
        out.batches.emplace_back(first, stored);
    };
    const auto start = Clock::now();
    ui::start([&] { run = importWithProgressWindow(settings); });
    if (!ui::waitAllEnded(std::chrono::hours(2))) die("the import did not end");
    const auto end = Clock::now();
    std::lock_guard<std::mutex> lock(batchesMutex);
    if (run.outcome != ImportOutcome::Completed) die("the import ended as " + outcomeName(run.outcome));
    if (run.counts.stored != static_cast<std::int64_t>(punches))
        die("the import stored " + std::to_string(run.counts.stored) + " punches of " + std::to_string(punches));
    out.spans.emplace_back(start, end);
    out.seconds.push_back(seconds(end - start));
    out.longestEvent = std::max(out.longestEvent, run.longestEvent);
    out.longestBatch = std::max(out.longestBatch, run.counts.longestBatch);
    for (std::size_t b = 0; b < out.importHistogram.size(); ++b) out.importHistogram[b] += run.counts.batchTimes[b];
    return out.seconds.back();
}

void printRow(const char* who, const std::array<std::int64_t, 6>& b) {
    std::printf("  %-16s", who);
    for (std::int64_t n : b) std::printf(" %7lld", static_cast<long long>(n));
    std::printf("\n");
}

// The machine's pauses within every round of a side: how many, how long in all, the longest.
void printPauses(const char* who, const PauseWatch& watch, const Rounds& r) {
    int count = 0;
    Clock::duration sum{}, longestPause{};
    for (const Span& span : r.spans) {
        int c = 0;
        Clock::duration s{}, l{};
        watch.summary(span, c, s, l);
        count += c, sum += s, longestPause = std::max(longestPause, l);
    }
    std::printf("  the machine stood still during the %s %d times, %.1f s, longest %.1f ms\n", who, count, seconds(sum),
                millis(longestPause));
}

void printRounds(int lines, std::size_t punches, int batch, const Rounds& bare, const Rounds& import,
                 const PauseWatch& watch) {
    std::printf("%d clock lines (%zu punches), batches of %d lines, %zu rounds alternated:\n", lines, punches, batch,
                import.seconds.size());
    bench::printTimes("bare program", bare.seconds, 1, "s", 3);
    bench::printTimes("import (window)", import.seconds, 1, "s", 3);
    bench::printUntargeted("import / bare", bench::ratios(import.seconds, bare.seconds));
    std::vector<double> rates;
    for (double s : import.seconds) rates.push_back(lines / s);
    bench::printTimes("import, lines per second", rates, 1, "", 0);
    std::printf("  over every round: bare program longest batch %.1f ms, longest commit HISRELOJ %.1f ms, Reloj %.1f ms;\n"
                "  import longest batch %.1f ms, longest event %.1f ms\n",
                millis(longest(bare.batches, nullptr)), millis(bare.hisCommit), millis(bare.relCommit),
                millis(import.longestBatch), millis(import.longestEvent));
    std::printf("  batches taking      <10 ms  <25 ms  <50 ms <100 ms <200 ms  longer\n");
    printRow("bare program", histogram(bare.batches, nullptr));
    printRow("import", import.importHistogram);
    printPauses("bare program", watch, bare);
    printPauses("import", watch, import);
    std::printf("  less those pauses:  bare program longest batch %.1f ms, import %.1f ms\n",
                millis(longest(bare.batches, &watch)), millis(longest(import.batches, &watch)));
    printRow("bare program", histogram(bare.batches, &watch));
    printRow("import", histogram(import.batches, &watch));
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 1000000;
    int batch = ImportSettings{}.batchLines;
    int rounds = 3;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_import",
                                                   {{"--lines", &lines}, {"--batch", &batch}, {"--rounds", &rounds}});
    if (rounds < 1) rounds = 1;

    bench::freshDemo(folder);
    const std::string clockName = "C:\\RELOJ\\GRANDE.TXT";
    const std::vector<Prepared> punches = writeClockFile(folder / "c" / "RELOJ" / "GRANDE.TXT", lines);
    Stores stores{folder, folder / "kept"};
    stores.keep();

    ui::HeadlessSession session;
    session.frontEnd().answerEverything();  // the closing box about the refused lines
    ui::installErrorDisplay(core::appErrors());
    ui::addThreadHooks(
        [] {
            DataDictionaryInit();
            DataDictionaryOpen();
        },
        [] { DataDictionaryKill(); });
    PauseWatch watch;
    Rounds bare, import;
    bench::alternate(rounds, {[&] { return bareRound(stores, punches, lines, batch, bare); },
                              [&] { return importRound(stores, clockName, batch, punches.size(), import); }});
    watch.stop();
    printRounds(lines, punches.size(), batch, bare, import, watch);
    return 0;
}
