// bench_sheet [FOLDER] [--punches N] [--staff N] [--runs N] [--reuse]
//
// The cost of the daily sheet on a large punch table. Builds a demo installation in FOLDER
// (default: a new folder under the system's temporary folder), adds a place with 300
// assigned employees and fills HISRELOJ up to 1,000,000 punches: four for each employee of the
// place on the sheet's date, the rest spread over other dates, employees and clocks (--reuse
// takes FOLDER as an earlier run with the same figures left it, without building and filling it
// again; a folder filled by another build may hold another schema). Then times
//   (a) the sheet's statement alone, through the pass-through table, reading every row, on a
//       program thread as the sheet's own;
//   (b) the whole sheet written as PDF (RelojArmarPartesPDF, progress window included);
//   (c) a bare program that draws the same texts, lines and boxes at the same positions with
//       cairo and pango into a PDF file, keeping each text it has laid out to draw it again
//       wherever it comes back in the same font, as the report engine does (the same drawing
//       laying every text out afresh is shown too, without a target);
// the five in turn over N rounds (15 by default), each round starting with the next, and prints
// each time and the round-by-round (b)/(c) and (a)/(c) as minimum, median and maximum beside
// their targets (at most 1.2 and at most 0.05), and the statement's query plan.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/sheets/pairing.h"
#include "attendance/sheets/parte_diario.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/demo_folder.h"
#include "tools/bench_support/measure.h"
#include "tools/bench_support/page_drawer.h"
#include "tools/bench_support/pass_through.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;

namespace {

constexpr int kSite = 4;
constexpr int kPlace = 20;
constexpr int kEmptyPlace = 21;  // no staff: what a sheet costs besides its lines
const core::Date kDate = core::makeDate(3, 5, 2011);

using bench::die;
using bench::exec;
using bench::seconds;

// The place, its staff and the punches, written straight into the personnel database.
void fill(const fs::path& db, int punches, int staff) {
    sqlite3* c = nullptr;
    if (sqlite3_open(db.c_str(), &c) != SQLITE_OK) die("cannot open " + db.string());
    data::sqlitefn::registerAll(c);
    sqlite3_busy_timeout(c, data::kLockWaitMs);
    exec(c, "BEGIN");
    exec(c, "INSERT INTO SEDE_RELOJ (SED_Codigo, SED_Descripcion, SED_Reloj) VALUES (" + std::to_string(kSite) +
                ", 'Sede de Pruebas', " + std::to_string(kSite) + ")");
    exec(c, "INSERT INTO LUGAR (LUG_Codigo, LUG_Descripcion, LUG_SEDE, LUG_EMAIL) VALUES (" + std::to_string(kPlace) +
                ", 'Planta Grande', " + std::to_string(kSite) + ", '')");
    exec(c, "INSERT INTO LUGAR (LUG_Codigo, LUG_Descripcion, LUG_SEDE, LUG_EMAIL) VALUES (" + std::to_string(kEmptyPlace) +
                ", 'Planta Vacia', " + std::to_string(kSite) + ", '')");
    // Employees 5001.. of the place; their names in EMPLEADOS.
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(staff) +
                ") INSERT INTO EMPLEADOS (EMP_Servicio, EMP_Legajo, EMP_Nombre, EMP_ACTIVO) "
                "SELECT 5, i, 'EMPLEADO NUMERO ' || i || ', DE LA PLANTA', 'S' FROM n");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(staff) +
                ") INSERT INTO SEDE_RELOJ_EMP (SRL_Sede, SRL_Lugar, SRL_Legajo) SELECT " + std::to_string(kSite) + ", " +
                std::to_string(kPlace) + ", 5000 + i FROM n");
    // Four punches each on the sheet's date.
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(4 * staff - 1) +
                ") INSERT INTO HISRELOJ (HIS_id, HIS_Reloj, HIS_Tarjeta, HIS_Fecha, HIS_Hora, HIS_Reloj1, HIS_Reloj2, "
                "HIS_Legajo, HIS_Fecha_Date) SELECT 1000000 + i, " + std::to_string(kSite) +
                ", 5001 + i / 4, '05/03/2011', "
                "printf('%02d:%02d', CASE i % 4 WHEN 0 THEN 7 WHEN 1 THEN 12 WHEN 2 THEN 13 ELSE 17 END, (i * 7) % 60), "
                "'', '', 5001 + i / 4, '2011-03-05 ' || printf('%02d:%02d', CASE i % 4 WHEN 0 THEN 7 WHEN 1 THEN 12 "
                "WHEN 2 THEN 13 ELSE 17 END, (i * 7) % 60) || ':00.000' FROM n");
    // The rest: three clocks, two years of other dates around the sheet's, cards and
    // employees spread over them.
    const int rest = std::max(0, punches - 4 * staff);
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rest - 1) +
                "), p AS (SELECT i, 1 + i % 3 AS reloj, (i / 3) % 730 AS d, i / 2190 AS k FROM n), "
                "q AS (SELECT i, reloj, k, date('2010-03-05', '+' || (CASE WHEN d >= 365 THEN d + 1 ELSE d END) || "
                "' days') AS iso FROM p) "
                "INSERT INTO HISRELOJ (HIS_id, HIS_Reloj, HIS_Tarjeta, HIS_Fecha, HIS_Hora, HIS_Reloj1, HIS_Reloj2, "
                "HIS_Legajo, HIS_Fecha_Date) SELECT 2000000 + i, reloj, 20000 + k, "
                "substr(iso, 9, 2) || '/' || substr(iso, 6, 2) || '/' || substr(iso, 1, 4), "
                "printf('%02d:%02d', 6 + i % 12, i % 60), '', '', 1000 + (k * 37) % 8000, "
                "iso || ' ' || printf('%02d:%02d', 6 + i % 12, i % 60) || ':00.000' FROM q");
    exec(c, "COMMIT");
    exec(c, "ANALYZE");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, "SELECT count(*) FROM HISRELOJ", -1, &s, nullptr);
    sqlite3_step(s);
    std::printf("  HISRELOJ holds %lld punches\n", static_cast<long long>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(c);
}

std::string upperStatement() {
    return std::string(core::clip(core::upper(core::padTo(parteStatement(kDate, kPlace, kSite), 4000))));
}

void printPlan(const fs::path& db) {
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    data::sqlitefn::registerAll(c);
    const std::string sql = "EXPLAIN QUERY PLAN " + data::translateForSqlite(upperStatement(), nullptr, "personal");
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) die(std::string("plan: ") + sqlite3_errmsg(c));
    std::printf("query plan:\n");
    while (sqlite3_step(s) == SQLITE_ROW)
        std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    sqlite3_close(c);
}

// (a): the statement through the pass-through table, every row read, on a program thread of
// its own as the sheet runs it (program threads follow one another and hand their database
// connections on, as (b)'s do).
double timeStatement(std::vector<SheetRow>* rows) {
    double t = 0;
    const std::string statement = upperStatement();
    ui::start([&] {
        ThreadDataDictionary managers;
        t = bench::passThroughHere(statement, [rows](const data::Record& r) {
            if (rows) {
                rows->push_back({static_cast<std::int32_t>(core::textToInteger(r.text(TUM::COL01))),
                                 std::string(core::clip(r.text(TUM::COL02))), std::string(core::clip(r.text(TUM::COL03))),
                                 core::textToInteger(r.text(TUM::COL04))});
            }
        });
    });
    if (!ui::waitAllEnded(std::chrono::minutes(10))) die("the statement did not end");
    return t;
}

// (b): the whole sheet, written as PDF by the program's own procedure.
double timeSheet(const fs::path& pdf, int place = kPlace) {
    fs::remove(pdf);
    const auto start = Clock::now();
    ui::start([place] {
        ThreadDataDictionary managers;
        RelojArmarPartesPDF(kDate, static_cast<std::int16_t>(place), kSite, 1);
    });
    if (!ui::waitAllEnded(std::chrono::minutes(10))) die("the sheet did not end");
    const double t = seconds(Clock::now() - start);
    if (!fs::exists(pdf)) die("the sheet was not written to " + pdf.string());
    return t;
}

// ---- (c): the same drawing, bare ---------------------------------------------------------------

// The sheet's layout in report units (thousandths of an inch), as the report lays it out.
constexpr double kPt = bench::kPointsPerUnit;
constexpr int kPageW = 8268, kPageH = 11693, kLeft = 500, kTop = 400, kBottom = 400;
constexpr int kWidth = 7268, kHeaderH = 680, kFooterH = 260, kPlaceH = 600, kLineH = 190, kSepH = 60;

struct Band {
    bool separator = false;
    SheetLine line;
};

double timeBare(const std::vector<Band>& bands, const fs::path& file, bool reuseLayouts) {
    const auto start = Clock::now();
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), kPageW * kPt, kPageH * kPt);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    bench::PageDrawer d;
    d.cr = cr;
    d.layout = layout;
    d.reuseLayouts = reuseLayouts;
    d.makeFonts();
    int page = 0;
    int y = 0;
    const int bodyEnd = kPageH - kBottom - kFooterH;
    auto startPage = [&] {
        ++page;
        const int top = kTop;
        d.text(kLeft, top, kWidth,
               "V E L M A R O  -  P a r t e   D i a r i o   d e   E n t r a d a s   y   S a l i d a s   d e l   P e r s o n a l",
               d.heading, bench::PageDrawer::Align::Centre);
        d.box(kLeft, top + 330, kWidth, 260);
        d.text(kLeft + 80, top + 370, 650, "Legajo", d.bold);
        d.text(kLeft + 800, top + 370, 3100, "Nombre", d.bold);
        d.text(kLeft + 3950, top + 370, 1000, "Marcada Nº 1", d.bold);
        d.text(kLeft + 5000, top + 370, 1000, "Marcada Nº 2", d.bold);
        d.text(kLeft + 6050, top + 370, 1200, "Observaciones", d.bold);
        y = top + kHeaderH;
    };
    auto endPage = [&] {
        d.pageNumber(kLeft + 5900, bodyEnd + 40, page);
        cairo_show_page(cr);
    };
    auto room = [&](int h) {
        if (y + h > bodyEnd) {
            endPage();
            startPage();
        }
    };
    startPage();
    room(kPlaceH);
    d.text(kLeft, y + 100, 520, "Sede", d.bold);
    d.text(kLeft + 560, y + 100, 3400, "Sede de Pruebas", d.regular);
    d.text(kLeft + 4000, y + 100, 450, "004", d.regular);
    d.text(kLeft + 4800, y + 100, 700, "Fecha:", d.bold);
    d.text(kLeft + 5550, y + 100, 1300, "05/03/2011", d.regular);
    d.text(kLeft, y + 340, 520, "Sector", d.bold);
    d.text(kLeft + 560, y + 340, 3400, "Planta Grande", d.regular);
    d.text(kLeft + 4000, y + 340, 450, "020", d.regular);
    y += kPlaceH;
    for (const Band& b : bands) {
        if (b.separator) {
            room(kSepH);
            d.line(kLeft, y + 30, kLeft + kWidth, y + 30);
            y += kSepH;
            continue;
        }
        room(kLineH);
        const SheetLine& l = b.line;
        if (l.legajo) d.text(kLeft + 80, y + 10, 650, " " + std::to_string(l.legajo), d.regular);
        if (!l.nombre.empty()) d.text(kLeft + 800, y + 10, 3100, core::cp1252ToUtf8(l.nombre), d.regular);
        if (!l.hora1.empty()) d.text(kLeft + 3950, y + 10, 900, l.hora1, d.regular);
        if (!l.hora2.empty()) d.text(kLeft + 5000, y + 10, 900, l.hora2, d.regular);
        if (!l.observaciones.empty()) d.text(kLeft + 6050, y + 10, 1200, l.observaciones, d.regular);
        y += kLineH;
    }
    endPage();
    g_object_unref(layout);
    d.dropLayouts();
    d.freeFonts();
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) die("the bare drawing failed");
    return seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    int punches = 1000000, staff = 300, runs = 15;
    bool reuse = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--reuse") {
            reuse = true;
        } else if ((a == "--punches" || a == "--staff" || a == "--runs") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            (a == "--punches" ? punches : a == "--staff" ? staff : runs) = v;
        } else if (a.starts_with("-")) {
            std::fprintf(stderr, "usage: bench_sheet [FOLDER] [--punches N] [--staff N] [--runs N] [--reuse]\n");
            return 2;
        } else {
            folder = std::string(a);
        }
    }
    if (staff < 1 || staff > 999 || runs < 1) die("--staff takes 1 to 999, --runs at least 1");
    if (folder.empty()) folder = fs::temp_directory_path() / ("tarvo-bench-sheet-" + std::to_string(::getpid()));

    std::printf("bench_sheet: %d punches, %d employees on the place, %d runs each, in %s\n", punches, staff, runs,
                folder.c_str());
    // What a fill left, so that --reuse takes only a folder filled with the same figures (the
    // runs only read it).
    const fs::path mark = folder / "bench_sheet.filled";
    const std::string figures = std::to_string(punches) + " " + std::to_string(staff) + "\n";
    std::string found;
    if (std::FILE* f = std::fopen(mark.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f)) found = line;
        std::fclose(f);
    }
    if (reuse && found == figures) {
        core::appIni().close();
        core::appIni().open(folder / "Tarvo.INI");
        core::applyRuntimeSettings(core::appIni());
        std::printf("  the folder holds the same fill: used again\n");
    } else {
        // Gone until the fill has ended, so that a fill cut short is never taken up again.
        std::error_code ignored;
        fs::remove(mark, ignored);
        bench::freshDemo(folder);
        const auto filling = Clock::now();
        fill(folder / "db" / "personal.sqlite", punches, staff);
        std::printf("  filled in %.1f s\n", seconds(Clock::now() - filling));
        if (std::FILE* f = std::fopen(mark.c_str(), "w")) {
            std::fputs(figures.c_str(), f);
            std::fclose(f);
        }
    }
    fs::create_directories(folder / "c" / "pdf");
    core::appErrors().setDisplayHook([](const core::ShownMessage& m) {
        std::fprintf(stderr, "bench_sheet: message %s: %s\n", m.title.c_str(), m.text.c_str());
        return m.level;
    });

    // The rows once, for the bare drawing's bands.
    std::vector<SheetRow> rows;
    timeStatement(&rows);
    std::vector<Band> bands;
    SheetPairing pairing([&bands](const SheetLine& l) { bands.push_back({false, l}); },
                         [&bands] { bands.push_back({true, {}}); });
    for (const SheetRow& r : rows) pairing.take(r);
    pairing.finish();

    const fs::path sheetPdf = folder / "c" / "pdf" / ("parte0" + std::to_string(kPlace) + ".pdf");
    const fs::path barePdf = folder / "bare.pdf";
    const fs::path emptyPdf = folder / "c" / "pdf" / ("parte0" + std::to_string(kEmptyPlace) + ".pdf");
    const auto times = bench::alternate(runs, {[] { return timeStatement(nullptr); },
                                               [&] { return timeSheet(sheetPdf); },
                                               [&] { return timeBare(bands, barePdf, true); },
                                               [&] { return timeSheet(emptyPdf, kEmptyPlace); },
                                               [&] { return timeBare(bands, barePdf, false); }});
    const std::vector<double>&a = times[0], &b = times[1], &c = times[2], &e = times[3], &fresh = times[4];
    std::printf("  statement rows: %zu; sheet lines and separators: %zu\n", rows.size(), bands.size());
    std::printf("  %d rounds, the five in turn, each round starting with the next:\n", runs);
    bench::printTimes("(a) statement alone", a);
    bench::printTimes("(b) whole sheet as PDF", b);
    std::printf("      %s, %lld bytes\n", sheetPdf.c_str(), static_cast<long long>(fs::file_size(sheetPdf)));
    bench::printTimes("    a place without staff", e);
    std::printf("      thread, tables, windows, one page written\n");
    bench::printTimes("(c) bare cairo and pango", c);
    std::printf("      %s, %lld bytes\n", barePdf.c_str(), static_cast<long long>(fs::file_size(barePdf)));
    bench::printTimes("    every text laid out afresh", fresh);
    bench::printFigure("(b)/(c) sheet against bare", bench::ratios(b, c), 1.2);
    bench::printFigure("(a)/(c) statement's share", bench::ratios(a, c), 0.05, 3);
    bench::printUntargeted("(b) against the afresh drawing", bench::ratios(b, fresh));
    printPlan(folder / "db" / "personal.sqlite");
    core::appErrors().setDisplayHook(nullptr);
    return 0;
}
