// bench_browse [FOLDER] [--runs N]
//
// The card-code browse (PersonalTarjetas) run headless over 100 and over 100,000 card codes,
// with 10,000 payroll employees joined, through the same operator a test uses. Median times of:
//   1. opening the browse until its first page is shown;
//   2. 50 page-downs;
//   3. the last page (End);
//   4. the entry locator's jump to the middle employee.
// Prints each time for both sizes, the 100,000/100 ratio (target: at most 1.5), and each time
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

Times measureBrowse(ui::Operator& op, int runs, int middle, int& pageRows) {
    std::vector<double> open, downs, last, locate;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        const ui::WindowId w =
            bench::startUntilRowsShown(PersonalTarjetas, kCaption, "?BROWSE:5", "the browse did not show its first page");
        open.push_back(millis(Clock::now() - t0));
        op.waitIdle();
        pageRows = static_cast<int>(op.control(w, "?BROWSE:5").rows.size());

        op.select(w, "?BROWSE:5");
        t0 = Clock::now();
        for (int i = 0; i < 50; ++i) op.key(w, ui::key::PgDn);
        downs.push_back(millis(Clock::now() - t0));

        t0 = Clock::now();
        op.key(w, ui::key::End);
        last.push_back(millis(Clock::now() - t0));

        t0 = Clock::now();
        op.type(w, "?LOC:LEGAJO", std::to_string(middle));
        locate.push_back(millis(Clock::now() - t0));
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
    }
    return {bench::median(open), bench::median(downs), bench::median(last), bench::median(locate)};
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
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c) key[c] = sqlite3_column_int(s, c);
            sink += key[0];
            if (const unsigned char* t = sqlite3_column_text(s, 3)) sink += t[0];
        }
        sqlite3_reset(s);
    };
    std::vector<double> open, downs, last, locate;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        page(first);
        open.push_back(millis(Clock::now() - t0));
        t0 = Clock::now();
        for (int i = 0; i < 50; ++i) {
            for (int c = 0; c < 3; ++c) sqlite3_bind_int(after, c + 1, key[c]);
            page(after);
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
    Times browse[2], bare[2];
    for (int s = 0; s < 2; ++s) {
        const fs::path place = folder / ("cards-" + std::to_string(sizes[s]));
        install(place, sizes[s]);
        const int middle = std::min(sizes[s], kEmployees) / 2;
        int pageRows = 0;
        browse[s] = measureBrowse(op, runs, middle, pageRows);
        bare[s] = measureBare(place, runs, middle, pageRows);
        std::printf("%d card codes, %d employees, %d rows a page\n", sizes[s], kEmployees, pageRows);
    }
    ui::removeThreadHooks(hooks);
    core::appIni().close();

    const char* names[4] = {"open to first page", "50 page-downs", "last page", "locator to middle employee"};
    auto pick = [](const Times& t, int i) { return i == 0 ? t.open : i == 1 ? t.pageDowns : i == 2 ? t.last : t.locate; };
    std::printf("\n%-28s %12s %12s %8s %12s %12s\n", "operation",
                "100 (ms)", "100000 (ms)", "ratio", "bare 100000", "x bare");
    bool met = true;
    for (int i = 0; i < 4; ++i) {
        const double small = pick(browse[0], i), large = pick(browse[1], i), b = pick(bare[1], i);
        const double ratio = large / small;
        met = met && ratio <= 1.5;
        std::printf("%-28s %12.2f %12.2f %8.2f %12.3f %12.1f\n", names[i], small, large, ratio, b, large / b);
    }
    std::printf("\nmedian of %d runs; ratio target <= 1.5: %s\n", runs, met ? "met" : "NOT met");
    return 0;
}
