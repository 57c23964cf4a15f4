// bench_ledger [FOLDER] [--runs N] [--transfer 0|1]
//
// The hours-returned ledger with 10,000 rows under one employee (among 1,000 employees of 10
// rows each). Times of:
//   1. the transfer of the 10,000 rows to another number (transferHoursReturned, as the
//      transfer dialog runs it), against a bare program that reads the same keys and updates
//      each row by its key with its modification stamp, all in one transaction;
//   2. opening the ledger (Browse_HoraDev, headless) on that employee until its first page and
//      total are shown, then its last page (End), against a bare program that opens the
//      database, runs the total's sum once and reads the first and the last page, every
//      column of each row;
//   3. every page-down from the first page to the last, against the same page queries bare.
// The program and the bare program run in turn over the runs, each run starting with the other
// side; each time is shown as its minimum, median and maximum, and each ratio (program / bare,
// run by run) beside its target. Elapsed and processor times (of every thread of the process)
// both: the machine is shared. Target: at most 2x the bare programs (the transfer; opening and
// every page to the end). FOLDER (default: a new folder under the system's
// temporary folder) receives the installation. --transfer 0 leaves the transfer out (to profile
// the ledger's window alone).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/data/table.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/measure.h"
#include "tools/demo_env/bare_installation.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;
using bench::die;

namespace {

constexpr int kRows = 10000;
constexpr int kOthers = 1000;
constexpr const char* kCaption = " CONTROL HORAS DEVOLUCION";

std::string number(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", n);
    return b;
}

// Employee 1001 (the first the ledger's combo offers) has the 10,000 rows; 2001 is where
// they are transferred; employees 3000 to 3999 have ten rows each.
void install(const fs::path& folder) {
    fs::remove_all(folder);
    demo::openBareInstallation(folder);
    for (const data::TableDecl* d : {&empleaDecl(), &horadevDecl(), &tmpUsosMultiplesDecl()}) {
        data::Table t(*d);
        if (t.create() != 0) die("cannot create " + d->label);
    }
    data::Table emplea(empleaDecl());
    if (emplea.open() != 0 || emplea.begin() != 0) die("cannot open the payroll file");
    auto employee = [&](int n, bool active) {
        data::Record& r = emplea.record();
        r.clear();
        r.setText(EPD::RCOD1_SUE, number(n));
        r.setText(EPD::NOMBRE_SUE, "EMPLEADO " + number(n));
        r.setText(EPD::ACTIVO_SUE, active ? "S" : "N");
        r.setText(EPD::NROTAR1_SUE, "00000");
        r.setText(EPD::NROTAR2_SUE, "00000");
        r.setText(EPD::NROTAR3_SUE, "00000");
        if (emplea.add() != 0) die("cannot fill the payroll file");
    };
    employee(1001, true);
    employee(2001, true);
    for (int e = 0; e < kOthers; ++e) employee(3000 + e, true);
    if (emplea.commit() != 0) die("cannot commit the payroll file");

    data::Table hsd(horadevDecl());
    if (hsd.open() != 0 || hsd.begin() != 0) die("cannot open HORADEV");
    auto row = [&](const std::string& employee, int i) {
        data::Record& r = hsd.record();
        r.clear();
        r.setText(HSD::SERVILEG, employee);
        r.setInteger(HSD::FECHA, core::makeDate(1, 1, 2000) + i / 4);
        r.setInteger(HSD::HDESDE, core::makeTime(8 + 2 * (i % 4), 0));
        r.setInteger(HSD::HHASTA, core::makeTime(9 + 2 * (i % 4), 30));
        r.setText(HSD::TIPO, i % 3 ? "T" : "D");
        r.setInteger(HSD::MINUTOS, i % 3 ? 90 : -90);
        r.setText(HSD::OBSERVACION, "FILA " + std::to_string(i));
        if (hsd.add() != 0) die("cannot fill HORADEV");
    };
    for (int i = 0; i < kRows; ++i) row("1001", i);
    for (int e = 0; e < kOthers; ++e)
        for (int i = 0; i < 10; ++i) row(number(3000 + e), i);
    if (hsd.commit() != 0) die("cannot commit HORADEV");
}

// ---- The transfer ----------------------------------------------------------------------------

// Both sides move the 10,000 rows from where they are to the other number: back and forth.
struct Owner {
    bool atFirst = true;  // the rows are under 1001 (else under 2001)
    std::string from() const { return atFirst ? "1001" : "2001"; }
    std::string to() const { return atFirst ? "2001" : "1001"; }
};

// One transfer as the transfer dialog runs it; the caller's thread has its managers.
double programTransfer(Owner& owner) {
    const auto t0 = Clock::now();
    const TransferOutcome done = transferHoursReturned(owner.from(), owner.to());
    const double t = bench::seconds(Clock::now() - t0);
    if (done.failed || done.moved != kRows) die("the transfer moved " + std::to_string(done.moved) + ": " + done.error);
    owner.atFirst = !owner.atFirst;
    return t;
}

struct BareTransfer {
    sqlite3* db = nullptr;
    sqlite3_stmt* keys = nullptr;
    sqlite3_stmt* update = nullptr;
    explicit BareTransfer(const fs::path& folder) {
        db = bench::openBare(folder / "db" / "personal.sqlite");
        keys = bench::prepare(db, "SELECT FECHA, HDESDE FROM HORADEV WHERE SERVILEG = ?1 ORDER BY FECHA, HDESDE");
        update = bench::prepare(db,
                                "UPDATE HORADEV SET SERVILEG = ?1, FEC_MODIF = ?2, HOR_MODIF = ?3 "
                                "WHERE SERVILEG = ?4 AND FECHA = ?5 AND HDESDE = ?6");
    }
    ~BareTransfer() {
        sqlite3_finalize(keys);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }
    double run(Owner& owner) {
        const std::string from = owner.from(), to = owner.to();
        const auto t0 = Clock::now();
        std::vector<std::pair<sqlite3_int64, sqlite3_int64>> found;
        sqlite3_bind_text(keys, 1, from.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(keys) == SQLITE_ROW) found.emplace_back(sqlite3_column_int64(keys, 0), sqlite3_column_int64(keys, 1));
        sqlite3_reset(keys);
        bench::exec(db, "BEGIN IMMEDIATE");
        int moved = 0;
        for (const auto& [date, start] : found) {
            sqlite3_bind_text(update, 1, to.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, core::today());
            sqlite3_bind_int64(update, 3, core::clockTime());
            sqlite3_bind_text(update, 4, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 5, date);
            sqlite3_bind_int64(update, 6, start);
            if (sqlite3_step(update) != SQLITE_DONE) die(sqlite3_errmsg(db));
            moved += sqlite3_changes(db);
            sqlite3_reset(update);
        }
        bench::exec(db, "COMMIT");
        const double t = bench::seconds(Clock::now() - t0);
        if (moved != kRows) die("the bare transfer moved " + std::to_string(moved));
        owner.atFirst = !owner.atFirst;
        return t;
    }
};

// The two transfers in turn over the runs; the rows end under 1001.
std::vector<std::vector<double>> transfers(const fs::path& folder, int runs) {
    ThreadDataDictionary managers;
    if (dictionary().horadev.relate().open() != core::Level::Benign) die("cannot open HORADEV");
    Owner owner;
    std::vector<std::vector<double>> times;
    {
        BareTransfer bare(folder);
        times = bench::alternate(runs, {[&] { return programTransfer(owner); }, [&] { return bare.run(owner); }});
    }
    if (!owner.atFirst) programTransfer(owner);
    dictionary().horadev.relate().close();
    return times;
}

// ---- Opening and paging -----------------------------------------------------------------------

// Elapsed and processor time (seconds) of the intervals of one measure, run by run.
struct Laps {
    std::vector<double> elapsed, processor;
    Clock::time_point t0;
    double c0 = 0;
    void start() {
        t0 = Clock::now();
        c0 = bench::processorSeconds();
    }
    void stop() {
        elapsed.push_back(bench::seconds(Clock::now() - t0));
        processor.push_back(bench::processorSeconds() - c0);
    }
};

// One side's runs: opening to the first page and total, the last page, every page-down.
struct Paging {
    Laps open, last, everyPage;
};

bool lastRowShown(const ui::ControlView& list) {
    return !list.rows.empty() && core::clip(core::trimLeft(list.rows.back().at(8))) == "FILA " + std::to_string(kRows - 1);
}

bool firstPageShown(const std::vector<ui::WindowView>& views) {
    for (const auto& v : views)
        if (v.caption == kCaption)
            if (const ui::ControlView* l = v.control("?BROWSE:1"); l && !l->rows.empty()) {
                const ui::ControlView* total = v.control("?XTOTAL");
                return total && !core::clip(total->text).empty();
            }
    return false;
}

// One run of the ledger's window; returns its rows a page.
int programPaging(ui::Operator& op, Paging& p) {
    p.open.start();
    ui::start(Browse_HoraDev);
    if (!ui::waitForViews(firstPageShown, std::chrono::minutes(5))) die("the ledger did not show its first page");
    p.open.stop();
    const ui::WindowId w = *op.findWindow(kCaption);
    op.waitIdle();
    const int pageRows = static_cast<int>(op.control(w, "?BROWSE:1").rows.size());
    op.select(w, "?BROWSE:1");
    p.last.start();
    op.key(w, ui::key::End);
    p.last.stop();
    if (!lastRowShown(op.control(w, "?BROWSE:1"))) die("End did not reach the last row");
    op.key(w, ui::key::Home);
    // Every page-down handed to the ledger at once: its own work, not the operator's round
    // trip per key.
    const int list = op.control(w, "?BROWSE:1").number;
    p.everyPage.start();
    for (int i = 0; i < kRows / pageRows + 1; ++i) ui::post(w, ui::Event{ui::EventKind::PageDown, list});
    op.waitIdle();
    p.everyPage.stop();
    if (!lastRowShown(op.control(w, "?BROWSE:1"))) die("page-downs did not reach the last row");
    op.press(w, "?CLOSE");
    op.waitAllEnded();
    return pageRows;
}

// The bare program's page: every column a page shows is read, as the ledger reads them; the
// key of its last row is kept for the next page.
struct BarePage {
    long long sink = 0;
    sqlite3_int64 key[2] = {0, 0};
    int operator()(sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, "1001", -1, SQLITE_STATIC);
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            key[0] = sqlite3_column_int64(s, 1);
            key[1] = sqlite3_column_int64(s, 2);
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                    if (const unsigned char* t = sqlite3_column_text(s, c)) sink += t[0];
                } else {
                    sink += sqlite3_column_int64(s, c);
                }
            }
            ++n;
        }
        sqlite3_reset(s);
        return n;
    }
};

// The bare program opens the database and prepares its statements as it opens, as the ledger
// opens its tables: each run is a program that starts, shows the first page and the total,
// and pages to the end.
void barePaging(const fs::path& folder, int pageRows, Paging& p) {
    const std::string columns =
        "SELECT SERVILEG, FECHA, HDESDE, HHASTA, TIPO, MINUTOS, OBSERVACION, FEC_ALTA, HOR_ALTA, FEC_MODIF, HOR_MODIF "
        "FROM HORADEV WHERE SERVILEG = ?1 ";
    const std::string limit = " LIMIT " + std::to_string(pageRows);
    BarePage page;
    p.open.start();
    sqlite3* db = bench::openBare(folder / "db" / "personal.sqlite");
    sqlite3_stmt* sum = bench::prepare(
        db, "SELECT SUM(CASE WHEN MINUTOS = 9999 OR MINUTOS = -9999 THEN 0 ELSE MINUTOS END) FROM HORADEV WHERE SERVILEG = ?1");
    sqlite3_stmt* first = bench::prepare(db, columns + "ORDER BY FECHA, HDESDE" + limit);
    sqlite3_stmt* after = bench::prepare(db, columns + "AND (FECHA, HDESDE) > (?2, ?3) ORDER BY FECHA, HDESDE" + limit);
    sqlite3_stmt* lastPage = bench::prepare(db, columns + "ORDER BY FECHA DESC, HDESDE DESC" + limit);
    sqlite3_bind_text(sum, 1, "1001", -1, SQLITE_STATIC);
    if (sqlite3_step(sum) == SQLITE_ROW) page.sink += sqlite3_column_int64(sum, 0);
    sqlite3_reset(sum);
    page(first);
    p.open.stop();
    p.last.start();
    page(lastPage);
    p.last.stop();
    page(first);
    p.everyPage.start();
    for (;;) {
        sqlite3_bind_int64(after, 2, page.key[0]);
        sqlite3_bind_int64(after, 3, page.key[1]);
        if (page(after) < pageRows) break;
    }
    p.everyPage.stop();
    for (sqlite3_stmt* s : {sum, first, after, lastPage}) sqlite3_finalize(s);
    sqlite3_close(db);
    if (page.sink == 42) std::puts("");
}

// The ledger's window and the bare program in turn over the runs; the window's first run
// tells the bare program how many rows a page holds.
void paging(const fs::path& folder, int runs, Paging& program, Paging& bare, int& pageRows) {
    ui::HeadlessSession session;
    ui::Operator op(&session.frontEnd(), std::chrono::minutes(5));
    ui::installErrorDisplay(core::appErrors());
    const int hooks = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });
    pageRows = 0;
    bench::alternate(runs, {[&] {
                                pageRows = programPaging(op, program);
                                return 0.0;
                            },
                            [&] {
                                if (pageRows == 0) die("the bare program ran before the ledger showed a page");
                                barePaging(folder, pageRows, bare);
                                return 0.0;
                            }});
    ui::removeThreadHooks(hooks);
}

std::vector<double> sum(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> s;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) s.push_back(a[i] + b[i]);
    return s;
}

// One table of figures (elapsed or processor), the program's and the bare program's times and
// their ratios; the opening with every page to the end beside its target.
void printPaging(const char* what, const Paging& program, const Paging& bare, std::vector<double> Laps::*times) {
    std::printf("%s:\n", what);
    auto measure = [](const char* name, const std::vector<double>& p, const std::vector<double>& b, bool targeted) {
        bench::printTimes(std::string(name) + ", program", p);
        bench::printTimes(std::string(name) + ", bare", b);
        if (targeted) bench::printFigure(std::string(name) + ", program / bare", bench::ratios(p, b), 2);
        else bench::printUntargeted(std::string(name) + ", program / bare", bench::ratios(p, b));
    };
    measure("open to first page and total", program.open.*times, bare.open.*times, false);
    measure("last page (End)", program.last.*times, bare.last.*times, false);
    measure("every page-down to the end", program.everyPage.*times, bare.everyPage.*times, false);
    measure("open and every page to the end", sum(program.open.*times, program.everyPage.*times),
            sum(bare.open.*times, bare.everyPage.*times), true);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5, withTransfer = 1;
    const fs::path folder =
        bench::readCommandLine(argc, argv, "bench_ledger", {{"--runs", &runs}, {"--transfer", &withTransfer}});
    if (runs < 1) runs = 1;
    install(folder);

    const std::vector<std::vector<double>> moved = withTransfer ? transfers(folder, runs) : std::vector<std::vector<double>>{};
    Paging program, bare;
    int pageRows = 0;
    paging(folder, runs, program, bare, pageRows);
    core::appIni().close();

    std::printf("%d rows under one employee, %d other employees of 10 rows, %d rows a page, %d runs alternated\n\n",
                kRows, kOthers, pageRows, runs);
    if (withTransfer) {
        std::printf("transfer of %d rows, elapsed:\n", kRows);
        bench::printTimes("program", moved[0]);
        bench::printTimes("bare", moved[1]);
        bench::printFigure("program / bare", bench::ratios(moved[0], moved[1]), 2);
    }
    printPaging("elapsed", program, bare, &Laps::elapsed);
    printPaging("processor (all threads)", program, bare, &Laps::processor);
    return 0;
}
