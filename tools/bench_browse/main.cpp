// bench_browse [FOLDER] [--runs N]
//
// The card-code browse (PersonalTarjetas) run headless over 100 and over 100,000 card codes,
// with 10,000 payroll employees joined, through the same operator a test uses. Times of:
//   1. opening the browse until its first page is shown;
//   2. 50 page-downs, each of which reads a new page: when the list's end is near (the 100-code
//      list has only a few pages), the list goes back to its first page outside the clock;
//   3. the last page (End);
//   4. the entry locator's jump to the middle employee.
// The two sizes run in turn over the rounds, each round starting with the other. Prints each
// time for both sizes and the round-by-round 100,000/100 ratio as minimum, median and maximum
// beside its target (at most 1.5), and each time
// against a bare prepared SQLite read of the same page by key position (TARJETA alone, paged
// along its primary key with LIMIT, without the payroll join). FOLDER (default: a new folder
// under the system's temporary folder) receives one installation per size.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/masterdata.h"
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
#include "tools/bench_support/headless_installation.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;
using bench::die;
using bench::millis;

namespace {

constexpr int kEmployees = 10000;
constexpr const char* kCaption = "Asignaci\xF3n de Tarjetas a Legajos";

struct Times {
    double open = 0, pageDowns = 0, last = 0, locate = 0;
};

// An installation with `cards` card codes: employee i % 10000, site i / 10000 + 1, code
// i % 10000 + 1 (every key unique), and 10,000 active employees (0000 to 9999) in the payroll
// file.
void install(const fs::path& folder, int cards) {
    bench::settingsInstallation(folder);
    for (const data::TableDecl* d : {&sedeRelojDecl(), &tarjetaDecl(), &empleaDecl()}) {
        data::Table t(*d);
        if (t.create() != 0) die("cannot create " + d->label);
    }
    data::Table emplea(empleaDecl());
    if (emplea.open() != 0 || emplea.begin() != 0) die("cannot open the payroll file");
    for (int e = 0; e < kEmployees; ++e) {  // 0000 to 9999
        data::Record& r = emplea.record();
        r.clear();
        char number[16];
        std::snprintf(number, sizeof number, "%04d", e);
        r.setText(EPD::COD1_SUE, number);
        r.setText(EPD::RCOD1_SUE, number);
        r.setText(EPD::NOMBRE_SUE, "EMPLEADO " + std::string(number));
        r.setText(EPD::ACTIVO_SUE, "S");
        r.setText(EPD::NROTAR1_SUE, "00000");
        r.setText(EPD::NROTAR2_SUE, "00000");
        r.setText(EPD::NROTAR3_SUE, "00000");
        if (emplea.add() != 0) die("cannot fill the payroll file: " + core::errorText() + " " + core::threadErrors().fileText);
    }
    if (emplea.commit() != 0) die("cannot commit the payroll file");
    data::Table tar(tarjetaDecl());
    if (tar.open() != 0 || tar.begin() != 0) die("cannot open TARJETA");
    for (int i = 0; i < cards; ++i) {
        data::Record& r = tar.record();
        r.clear();
        r.setInteger(TAR::TAR_Legajo, i % kEmployees);
        r.setInteger(TAR::TAR_Reloj, i / kEmployees + 1);
        r.setInteger(TAR::TAR_Codigo, i % kEmployees + 1);
        if (tar.add() != 0) die("cannot fill TARJETA");
    }
    if (tar.commit() != 0) die("cannot commit TARJETA");
}

// The rows the browse shows now.
ui::ListRows shownRows(ui::Operator& op, ui::WindowId w) {
    return op.control(w, "?BROWSE:5").rows;
}

// One run of the browse over the installation open now.
Times measureBrowse(ui::Operator& op, int middle, int& pageRows) {
    Times t;
    auto t0 = Clock::now();
    const ui::WindowId w =
        bench::startUntilRowsShown(PersonalTarjetas, kCaption, "?BROWSE:5", "the browse did not show its first page");
    t.open = millis(Clock::now() - t0);
    op.waitIdle();
    pageRows = static_cast<int>(op.control(w, "?BROWSE:5").rows.size());

    // Fifty page-downs that each show a page not shown before it. A page-down that leaves the
    // rows as they were (the selection moved within the page, or the end was reached) is not
    // counted; after two such in a row the list goes back to its top, outside the clock.
    op.select(w, "?BROWSE:5");
    int counted = 0, idle = 0, pressed = 0;
    while (counted < 50) {
        if (++pressed > 1000) die("the page-downs do not move the list");
        const auto before = shownRows(op, w);
        t0 = Clock::now();
        op.key(w, ui::key::PgDn);
        const double ms = millis(Clock::now() - t0);
        if (shownRows(op, w) != before) {
            t.pageDowns += ms;
            ++counted;
            idle = 0;
        } else if (++idle >= 2) {
            op.key(w, ui::key::Home);
            op.waitIdle();
            idle = 0;
        }
    }

    t0 = Clock::now();
    op.key(w, ui::key::End);
    t.last = millis(Clock::now() - t0);

    t0 = Clock::now();
    op.type(w, "?LOC:LEGAJO", std::to_string(middle));
    t.locate = millis(Clock::now() - t0);
    const ui::ControlView list = op.control(w, "?BROWSE:5");
    if (list.selected < 1 ||
        core::clip(core::trimLeft(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(0))) !=
            [&] {
                char b[16];
                std::snprintf(b, sizeof b, "%04d", middle);
                return std::string(b);
            }())
        die("the locator did not reach employee " + std::to_string(middle));

    op.press(w, "?CLOSE");
    op.waitAllEnded();
    return t;
}

// The same pages read bare: TARJETA along its primary key, a page at a time.
Times measureBare(const fs::path& folder, int runs, int middle, int pageRows) {
    sqlite3* db = bench::openBare(folder / "db" / "personal.sqlite");
    const std::string columns = "SELECT TAR_Legajo, TAR_Reloj, TAR_Codigo, TAR_OBSERVACIONES FROM TARJETA ";
    const std::string order = " ORDER BY TAR_Legajo, TAR_Reloj, TAR_Codigo LIMIT " + std::to_string(pageRows);
    sqlite3_stmt* first = bench::prepare(db, columns + order);
    sqlite3_stmt* after = bench::prepare(db, columns + "WHERE (TAR_Legajo, TAR_Reloj, TAR_Codigo) > (?1, ?2, ?3)" + order);
    sqlite3_stmt* lastPage = bench::prepare(
        db, columns + "ORDER BY TAR_Legajo DESC, TAR_Reloj DESC, TAR_Codigo DESC LIMIT " + std::to_string(pageRows));
    sqlite3_stmt* from = bench::prepare(db, columns + "WHERE TAR_Legajo >= ?1" + order);
    int key[3] = {0, 0, 0};
    long long sink = 0;
    auto page = [&](sqlite3_stmt* s) {
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < 3; ++c) key[c] = sqlite3_column_int(s, c);
            sink += key[0];
            if (const unsigned char* t = sqlite3_column_text(s, 3)) sink += t[0];
        }
        sqlite3_reset(s);
        return n > 0;
    };
    std::vector<double> open, downs, last, locate;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        page(first);
        open.push_back(millis(Clock::now() - t0));
        t0 = Clock::now();
        for (int i = 0; i < 50; ++i) {
            for (int c = 0; c < 3; ++c) sqlite3_bind_int(after, c + 1, key[c]);
            if (!page(after)) --i, page(first);  // at the end: back to the top, and read the page again
        }
        downs.push_back(millis(Clock::now() - t0));
        t0 = Clock::now();
        page(lastPage);
        last.push_back(millis(Clock::now() - t0));
        t0 = Clock::now();
        sqlite3_bind_int(from, 1, middle);
        page(from);
        locate.push_back(millis(Clock::now() - t0));
    }
    for (sqlite3_stmt* s : {first, after, lastPage, from}) sqlite3_finalize(s);
    sqlite3_close(db);
    if (sink == 42) std::puts("");
    return {bench::median(open), bench::median(downs), bench::median(last), bench::median(locate)};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_browse", {{"--runs", &runs}});
    if (runs < 1) runs = 1;

    ui::HeadlessSession session;
    ui::Operator op(&session.frontEnd(), std::chrono::minutes(5));
    ui::installErrorDisplay(core::appErrors());
    const int hooks = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });

    const int sizes[2] = {100, 100000};
    fs::path places[2];
    int middles[2], pageRows[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        places[s] = folder / ("cards-" + std::to_string(sizes[s]));
        install(places[s], sizes[s]);
        middles[s] = std::min(sizes[s], kEmployees) / 2;
    }
    // Round by round, each size in turn, its installation opened again before its run.
    std::vector<Times> browse[2];
    for (int run = 0; run < runs; ++run)
        for (int k = 0; k < 2; ++k) {
            const int s = (run + k) % 2;
            demo::openBareInstallation(places[s]);
            browse[s].push_back(measureBrowse(op, middles[s], pageRows[s]));
        }
    Times bare[2];
    for (int s = 0; s < 2; ++s) {
        bare[s] = measureBare(places[s], runs, middles[s], pageRows[s]);
        std::printf("%d card codes, %d employees, %d rows a page\n", sizes[s], kEmployees, pageRows[s]);
    }
    ui::removeThreadHooks(hooks);
    core::appIni().close();

    const char* names[4] = {"open to first page", "50 page-downs", "last page", "locator to middle employee"};
    auto pick = [](const Times& t, int i) { return i == 0 ? t.open : i == 1 ? t.pageDowns : i == 2 ? t.last : t.locate; };
    auto column = [&](int s, int i) {
        std::vector<double> v;
        for (const Times& t : browse[s]) v.push_back(pick(t, i) / 1000);
        return v;
    };
    std::printf("\n%d rounds, the two sizes in turn; times in ms\n", runs);
    bool met = true;
    for (int i = 0; i < 4; ++i) {
        std::printf("%s:\n", names[i]);
        const std::vector<double> small = column(0, i), large = column(1, i);
        bench::printTimes("100 card codes", small);
        bench::printTimes("100000 card codes", large);
        met = bench::printFigure("100000 / 100", bench::ratios(large, small), 1.5) && met;
        const double b = pick(bare[1], i);
        std::printf("  %-40s %.3f ms, program at the median %.1fx that\n", "bare read of the same page, 100000 (median)", b,
                    bench::spread(large).median * 1000 / b);
    }
    std::printf("\nratio target <= 1.5 for every operation: %s\n", met ? "met" : "missed");
    return 0;
}
