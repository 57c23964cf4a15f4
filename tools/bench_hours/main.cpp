// bench_hours [FOLDER] [--rows N] [--runs N] [--memory 1]
//
// The cost of the hours-returned report on a large ledger. Builds a demo installation in
// FOLDER (default: a new folder under the system's temporary folder) whose ledger holds N rows
// (default 100,000) of 1,000 employees assigned to 40 places. Then times
//   (a) the report's rows for everybody: its statement through the pass-through table, every
//       column of every row read;
//   (b) the whole general report (HorasDevPRT for everybody with the general print) to its
//       printed PDF: the statement, the rows loaded, the pages laid out, the previewer opened
//       on them and "Print" pressed there, every page drawn into the PDF handed to a printer
//       of a private CUPS scheduler (the tests' fixture, started and stopped around the runs);
//   (c) a bare program reading the same rows with one SELECT on the same files;
//   (d) a bare program drawing the same texts, lines and boxes at the same positions with
//       cairo and pango straight into one PDF file, every page, each text laid out once and
//       drawn again wherever it comes back in the same font (as the report engine does);
//   (e) the same as (d) with every text laid out afresh, shown beside it for what it tells;
// the five in turn over the rounds, each round starting with the next, and prints each time
// and the round-by-round (a)/(c) and (b)/(d) as minimum, median and maximum beside their
// targets (at most 1.5), and the statement's query plan. (b) and (d) both end in a PDF of every
// page: a long report keeps its later pages on disk and draws them only for a target, so a
// report timed to its previewer alone would leave out most of its drawing. (b)/(d) is shown
// on the elapsed time and on the processor time of this process (the scheduler's own work on
// the job is neither side's: it runs, untimed, before the next side starts).
//
// With --memory 1 it measures memory instead: the general report over 10,000 and over 100,000
// ledger rows, each run in a process of its own (the two sizes in turn over the runs), shown in
// the previewer (its first, last and next-to-last pages) and printed from it to a printer of a
// private CUPS scheduler (the tests' fixture, started and stopped around the runs). Prints each
// size's peak resident memory (VmHWM) and, run by run, the peak at 100,000 rows over the peak at
// 10,000 rows beside its target (at most 1.5): a report of any length takes the same memory;
// and the time of each size's whole process.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/shell/program.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/picture.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sqlite_functions.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/demo_folder.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/measure.h"
#include "tools/bench_support/page_drawer.h"
#include "tools/bench_support/pass_through.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;
using bench::die;
using bench::exec;
using bench::seconds;

namespace {

constexpr int kEmployees = 1000;
constexpr int kPlaces = 40;
const core::Date kFirstDay = core::makeDate(1, 1, 2020);

// Places 101..140, employees 6001..6999 and 7000, each assigned to one place (every tenth to a
// second one too), and the ledger's rows spread evenly over them.
void fill(const fs::path& db, int rows) {
    sqlite3* c = bench::openBare(db);
    exec(c, "BEGIN");
    exec(c, "DELETE FROM HORADEV");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPlaces) +
                ") INSERT INTO LUGAR (LUG_Codigo, LUG_Descripcion, LUG_SEDE, LUG_EMAIL) "
                "SELECT 100 + i, 'Sector ' || printf('%02d', (i * 17) % 41), 1, '' FROM n");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEmployees) +
                ") INSERT INTO EMPLEADOS (EMP_Servicio, EMP_Legajo, EMP_Nombre, EMP_ACTIVO) "
                "SELECT (6000 + i) / 1000, (6000 + i) % 1000, 'EMPLEADO ' || i || ', DEL LEGAJO', 'S' FROM n");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEmployees) +
                ") INSERT INTO SEDE_RELOJ_EMP (SRL_Sede, SRL_Lugar, SRL_Legajo) "
                "SELECT 1, 101 + i % " + std::to_string(kPlaces) + ", 6000 + i FROM n");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEmployees) +
                ") INSERT INTO SEDE_RELOJ_EMP (SRL_Sede, SRL_Lugar, SRL_Legajo) "
                "SELECT 2, 101 + (i + 7) % " + std::to_string(kPlaces) + ", 6000 + i FROM n WHERE i % 10 = 0");
    exec(c, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows - 1) +
                ") INSERT INTO HORADEV (SERVILEG, FECHA, HDESDE, HHASTA, TIPO, MINUTOS, OBSERVACION, FEC_ALTA, HOR_ALTA, "
                "FEC_MODIF, HOR_MODIF) SELECT printf('%04d', 6001 + i % " + std::to_string(kEmployees) + "), " +
                std::to_string(kFirstDay) + " + i / " + std::to_string(kEmployees) +
                ", 2880001 + (i % 7) * 60000, 2880001 + (i % 7) * 60000 + 6000 * (15 + i % 90), "
                "CASE WHEN i % 3 = 0 THEN 'D' ELSE 'T' END, "
                "CASE WHEN i % 3 = 0 THEN -(15 + i % 90) ELSE 15 + i % 90 END, 'OBSERVACION ' || (i % 1000), " +
                std::to_string(kFirstDay) + ", 1, " + std::to_string(kFirstDay) + ", 1 FROM n");
    exec(c, "COMMIT");
    exec(c, "ANALYZE");
    sqlite3_close(c);
}

struct Row {
    std::string lugar, servileg, nombre;
    core::Date fecha = 0;
    std::int64_t desde = 0, hasta = 0;
    std::string tipo;
    int minutos = 0;
    std::string observacion;
};

const std::string& statement() {
    static const std::string s = horasDevStatement(0, 0, 0, 0);
    return s;
}

// (a): the report's statement through the pass-through table, every column read.
double timeStatement(std::vector<Row>* rows) {
    std::size_t chars = 0;
    const double t = bench::timePassThrough(statement(), [&](const data::Record& r) {
        for (int col = TUM::COL01; col <= TUM::COL09; ++col) chars += r.text(col).size();
        if (rows) {
            rows->push_back({std::string(core::clip(r.text(TUM::COL01))), r.text(TUM::COL02), r.text(TUM::COL03),
                             static_cast<core::Date>(std::atoll(r.text(TUM::COL04).c_str())),
                             std::atoll(r.text(TUM::COL05).c_str()), std::atoll(r.text(TUM::COL06).c_str()),
                             r.text(TUM::COL07), std::atoi(r.text(TUM::COL08).c_str()), r.text(TUM::COL09)});
        }
    });
    if (chars == 0) die("the statement gave no rows");
    return t;
}

// (c): the same rows with one SELECT on a bare connection, every column read as text. The
// connection is open before the clock starts, as (a)'s table is: both time the statement from
// its text to its last row.
double timeBareSelect(const fs::path& db, std::size_t expected) {
    sqlite3* c = bench::openBare(db);
    const auto start = Clock::now();
    std::vector<data::SqlValue> params;
    const std::string sql = data::translateForSqlite(horasDevSql(0, 0, 0, 0, params), nullptr, "personal");
    sqlite3_stmt* s = bench::prepare(c, sql);
    std::size_t n = 0, chars = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++n;
        for (int col = 0; col < 9; ++col) {
            const unsigned char* text = sqlite3_column_text(s, col);
            if (text) chars += static_cast<std::size_t>(sqlite3_column_bytes(s, col));
        }
    }
    sqlite3_finalize(s);
    const double t = seconds(Clock::now() - start);
    sqlite3_close(c);
    if (n != expected || chars == 0) die("the bare select read " + std::to_string(n) + " rows");
    return t;
}

// The private CUPS scheduler the printing tests use, for the report's print job.
class PrivateCups {
public:
    explicit PrivateCups(const fs::path& folder) : state_(folder / "cups.state") {
        if (std::system(command("start").c_str()) != 0) die("the private CUPS scheduler did not start (run as root)");
        std::ifstream in(state_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("CUPS_SERVER=", 0) == 0) ::setenv("CUPS_SERVER", line.substr(12).c_str(), 1);
        if (!std::getenv("CUPS_SERVER")) die("the private CUPS scheduler left no address");
    }
    ~PrivateCups() {
        if (std::system(command("stop").c_str()) != 0) std::fprintf(stderr, "bench_hours: CUPS did not stop\n");
    }

private:
    std::string command(const char* action) const {
        return std::string("bash '") + BENCH_CUPS_FIXTURE + "' " + action + " '" + state_.string() + "'";
    }
    fs::path state_;
};

// Jobs of the scheduler's queues that have not finished yet.
int unfinishedJobs() {
    cups_job_t* list = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, list);
    return n;
}

// Waits until the scheduler has done with every job, so that its work on one job never runs
// beside the next side's timing.
void waitJobsDone() {
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (unfinishedJobs() > 0) {
        if (Clock::now() > deadline) die("the scheduler did not finish the report's job");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::atomic<int> g_messages{0};

// (b): the general report for everybody, previewed and printed from the previewer: the time
// until its PDF, every page drawn, has been handed to the printer. `cpu` gets the processor
// time of the same span.
double timeReport(ui::Operator& op, int* pages, std::vector<double>& cpu) {
    const int messages = g_messages;
    const double cpuStart = bench::processorSeconds();
    const auto start = Clock::now();
    ui::start([] { HorasDevPRT(0, 0, 0, 0, 1); });
    const ui::WindowId w = op.waitForWindow("Vista Previa");
    if (pages) {
        const std::string text = op.text(w, "?PREVIEW:PAGE");  // "Página 1 de N"
        *pages = std::atoi(text.substr(text.rfind(' ') + 1).c_str());
    }
    op.press(w, "?PREVIEW:PRINT");
    op.waitAllEnded();
    const double t = seconds(Clock::now() - start);
    cpu.push_back(bench::processorSeconds() - cpuStart);
    if (g_messages != messages) die("the report did not print");
    waitJobsDone();
    return t;
}

// ---- (d): the same drawing, bare ---------------------------------------------------------------

constexpr double kPt = bench::kPointsPerUnit;
constexpr int kPageW = 8268, kPageH = 11693, kLeft = 500, kTop = 400, kBottom = 400;
constexpr int kWidth = 7268, kHeaderH = 960, kFooterH = 260, kGroupH = 360, kDetailH = 220, kGroupFootH = 120;
constexpr int kColLegajo = 80, kColFecha = 620, kColDesde = 1560, kColHasta = 2120, kColTipo = 2720,
              kColHoras = 3620, kColSaldo = 4520, kColObs = 5420, kHoursW = 800;

using Align = bench::PageDrawer::Align;

// A detail's texts, already formatted, in UTF-8.
struct Line {
    bool newEmployee = false;
    std::string lugar, nombre;
    std::string texts[8];
};

std::vector<Line> lines(const std::vector<Row>& rows) {
    std::vector<Line> out;
    out.reserve(rows.size());
    std::string previous;
    std::int64_t balance = 0;
    for (const Row& r : rows) {
        Line l;
        if (r.servileg != previous) {
            l.newEmployee = true;
            previous = r.servileg;
            balance = 0;
            l.lugar = core::cp1252ToUtf8(r.lugar);
            l.nombre = core::cp1252ToUtf8(r.nombre);
        }
        balance += core::countedMinutes(r.minutos);
        l.texts[0] = r.servileg;
        l.texts[1] = core::format(core::Value{std::int64_t{r.fecha}}, "@D06B");
        l.texts[2] = core::format(core::Value{r.desde}, "@T01");
        l.texts[3] = core::format(core::Value{r.hasta}, "@T01");
        l.texts[4] = r.tipo == "D" ? "Devolución" : "Trabajadas";
        l.texts[5] = core::spanText(r.minutos);
        l.texts[6] = core::hoursMinutesText(static_cast<int>(balance));
        l.texts[7] = r.observacion;
        out.push_back(std::move(l));
    }
    return out;
}

// (d): every page drawn straight into one PDF file, `file`, with the report's document
// information. `cpu` gets the processor time of the same span.
double timeBareDrawing(const std::vector<Line>& detail, bool reuse, const fs::path& file, int* pagesOut,
                       std::vector<double>& cpu) {
    const double cpuStart = bench::processorSeconds();
    const auto start = Clock::now();
    cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), kPageW * kPt, kPageH * kPt);
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, "Parte Diario Personal");
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Tarvo");
    const std::string asOf = core::format(core::Value{std::int64_t{GLO::FECHA.load()}}, "@d06b");
    bench::PageDrawer d;
    d.reuseLayouts = reuse;
    d.makeFonts();
    d.cr = cairo_create(pdf);
    d.layout = pango_cairo_create_layout(d.cr);
    int page = 0, y = 0;
    const int bodyEnd = kPageH - kBottom - kFooterH;
    auto startPage = [&] {
        ++page;
        d.box(kLeft, kTop, kWidth, 300);
        d.text(kLeft, kTop + 50, kWidth, "V E L M A R O  -  Informe Control Devolución Horas", d.heading, Align::Centre);
        d.text(kLeft + kColLegajo, kTop + 360, 2600, "Datos Actualizados a la fecha:", d.bold);
        d.text(kLeft + 2700, kTop + 360, 1200, asOf, d.regular);
        d.box(kLeft, kTop + 620, kWidth, 260);
        d.text(kLeft + kColLegajo, kTop + 650, 500, "Legajo", d.bold);
        d.text(kLeft + kColFecha, kTop + 650, 900, "Fecha", d.bold);
        d.text(kLeft + kColDesde, kTop + 650, 1100, "Horario", d.bold);
        d.text(kLeft + kColTipo, kTop + 650, 850, "Tipo", d.bold);
        d.text(kLeft + kColHoras, kTop + 650, kHoursW, "Horas", d.bold, Align::Right);
        d.text(kLeft + kColSaldo, kTop + 650, kHoursW, "Saldo", d.bold, Align::Right);
        d.text(kLeft + kColObs, kTop + 650, 1800, "Observaciones", d.bold);
        y = kTop + kHeaderH;
    };
    auto endPage = [&] {
        d.pageNumber(kLeft + 5900, bodyEnd + 40, page);
        cairo_show_page(d.cr);
    };
    auto room = [&](int h) {
        if (y + h > bodyEnd) {
            endPage();
            startPage();
        }
    };
    startPage();
    bool open = false;
    for (const Line& l : detail) {
        if (l.newEmployee) {
            if (open) {
                room(kGroupFootH);
                d.line(kLeft, y + 30, kLeft + kWidth, y + 30);
                d.line(kLeft, y + 70, kLeft + kWidth, y + 70);
                y += kGroupFootH;
            }
            open = true;
            room(kGroupH);
            d.line(kLeft, y + 20, kLeft + kWidth, y + 20);
            d.text(kLeft + kColLegajo, y + 80, 3400, l.lugar, d.bold);
            d.text(kLeft + 3600, y + 80, 3600, l.nombre, d.bold);
            d.line(kLeft, y + 320, kLeft + kWidth, y + 320);
            y += kGroupH;
        }
        room(kDetailH);
        d.text(kLeft + kColLegajo, y + 10, 450, l.texts[0], d.regular);
        d.text(kLeft + kColFecha, y + 10, 900, l.texts[1], d.regular);
        d.text(kLeft + kColDesde, y + 10, 500, l.texts[2], d.regular);
        d.text(kLeft + kColHasta, y + 10, 500, l.texts[3], d.regular);
        d.text(kLeft + kColTipo, y + 10, 850, l.texts[4], d.regular);
        d.text(kLeft + kColHoras, y + 10, kHoursW, l.texts[5], d.regular, Align::Right);
        d.text(kLeft + kColSaldo, y + 10, kHoursW, l.texts[6], d.regular, Align::Right);
        d.text(kLeft + kColObs, y + 10, 1800, l.texts[7], d.regular);
        for (const int x : {kColFecha - 40, kColDesde - 40, kColTipo - 40, kColHoras - 40, kColSaldo + kHoursW + 40,
                            kColObs - 40})
            d.line(kLeft + x, y, kLeft + x, y + kDetailH);
        y += kDetailH;
    }
    if (open) {
        room(kGroupFootH);
        d.line(kLeft, y + 30, kLeft + kWidth, y + 30);
        d.line(kLeft, y + 70, kLeft + kWidth, y + 70);
        y += kGroupFootH;
    }
    room(300);
    d.text(kLeft + kColTipo, y + 60, 1200, "Total General:", d.bold);
    d.text(kLeft + kColSaldo - 200, y + 60, kHoursW + 200, "-0:00", d.bold, Align::Right);
    endPage();
    g_object_unref(d.layout);
    d.dropLayouts();
    cairo_destroy(d.cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    const double t = seconds(Clock::now() - start);
    cpu.push_back(bench::processorSeconds() - cpuStart);
    if (status != CAIRO_STATUS_SUCCESS) die(std::string("the bare PDF: ") + cairo_status_to_string(status));
    *pagesOut = page;
    d.freeFonts();
    std::error_code ec;
    fs::remove(file, ec);
    return t;
}

void printPlan(const fs::path& db) {
    sqlite3* c = bench::openBare(db);
    std::vector<data::SqlValue> params;
    std::printf("query plans:\n");
    struct Call {
        const char* what;
        std::int64_t place, employee;
    };
    for (const Call call : {Call{"everybody", 0, 0}, Call{"one employee", 0, 6123}, Call{"one place", 117, 0}}) {
        const std::string sql = "EXPLAIN QUERY PLAN " +
                                data::translateForSqlite(horasDevSql(call.place, call.employee, kFirstDay, kFirstDay + 50,
                                                                     params),
                                                         nullptr, "personal");
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) die(std::string("plan: ") + sqlite3_errmsg(c));
        std::printf("  %s (with both dates):\n", call.what);
        while (sqlite3_step(s) == SQLITE_ROW)
            std::printf("    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
        sqlite3_finalize(s);
    }
    sqlite3_close(c);
}

// ---- --memory: peak memory of the whole report at two sizes -------------------------------------

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return 0;
}

// In a child process: the report over the installation in `folder`, previewed and printed;
// returns the process's peak resident memory (KiB), or ends it with a message.
long reportPeakKb(const fs::path& folder) {
    core::appIni().close();
    core::appIni().open(folder / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    registerHorasDevProcedure();
    attendance::installThreadHooks();
    std::atomic<int> messages{0};
    core::appErrors().setDisplayHook([&](const core::ShownMessage& m) {
        std::fprintf(stderr, "bench_hours: message %s: %s\n", m.title.c_str(), m.text.c_str());
        ++messages;
        return m.level;
    });
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd(), std::chrono::minutes(30)};
    ui::start([] { HorasDevPRT(0, 0, 0, 0, 1); });
    const ui::WindowId w = op.waitForWindow("Vista Previa");
    for (const char* button : {"?PREVIEW:LAST", "?PREVIEW:PREVIOUS", "?PREVIEW:PRINT"}) op.press(w, button);
    op.waitAllEnded();
    if (messages != 0) die("the report did not print");
    core::appErrors().setDisplayHook(nullptr);
    ui::closeDown(std::chrono::seconds(30));
    return statusKb("VmHWM");
}

// Runs reportPeakKb in a child process (its own peak, nothing of the parent's) and returns it;
// `elapsed` gets the child's time from its start to its end, in seconds.
double childPeakKb(const fs::path& folder, std::vector<double>& elapsed) {
    const auto start = Clock::now();
    int pipe[2];
    if (::pipe(pipe) != 0) die("no pipe");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) die("cannot fork");
    if (child == 0) {
        ::close(pipe[0]);
        const long kb = reportPeakKb(folder);
        if (::write(pipe[1], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb)) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    long kb = 0;
    const bool read = ::read(pipe[0], &kb, sizeof kb) == static_cast<ssize_t>(sizeof kb);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the report's process failed");
    elapsed.push_back(seconds(Clock::now() - start));
    return static_cast<double>(kb);
}

int measureMemory(const fs::path& folder, int runs) {
    const int sizes[] = {10000, 100000};
    for (int rows : sizes) {
        const fs::path f = folder / std::to_string(rows);
        bench::freshDemo(f);
        fill(f / "db" / "personal.sqlite", rows);
    }
    std::vector<double> elapsed[2];
    std::vector<std::vector<double>> peaks;
    {
        // Stopped before the folder goes: its state file there names the scheduler to stop.
        PrivateCups cups(folder);
        peaks = bench::alternate(runs, {[&] { return childPeakKb(folder / "10000", elapsed[0]); },
                                        [&] { return childPeakKb(folder / "100000", elapsed[1]); }});
    }
    std::printf("  the general report previewed and printed, %d runs alternated, each in a process of its own:\n", runs);
    bench::printTimes("peak memory at 10,000 rows", peaks[0], 1.0 / 1024, "MiB", 1);
    bench::printTimes("peak memory at 100,000 rows", peaks[1], 1.0 / 1024, "MiB", 1);
    bench::printFigure("peak at 100,000 / peak at 10,000", bench::ratios(peaks[1], peaks[0]), 1.5);
    // The whole process: the program's start, the statement, the rows loaded, the pages laid
    // out, the three pages shown and the print job handed to the scheduler.
    bench::printTimes("time at 10,000 rows (whole process)", elapsed[0], 1, "s", 2);
    bench::printTimes("time at 100,000 rows (whole process)", elapsed[1], 1, "s", 2);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    int rows = 100000, runs = 3, memory = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--rows" || a == "--runs" || a == "--memory") && i + 1 < argc) {
            (a == "--rows" ? rows : a == "--runs" ? runs : memory) = std::atoi(argv[++i]);
        } else if (a.starts_with("-")) {
            std::fprintf(stderr, "usage: bench_hours [FOLDER] [--rows N] [--runs N] [--memory 1]\n");
            return 2;
        } else {
            folder = std::string(a);
        }
    }
    if (rows < 1 || runs < 1) die("--rows and --runs take at least 1");
    if (folder.empty()) folder = fs::temp_directory_path() / ("tarvo-bench-hours-" + std::to_string(::getpid()));
    if (memory) return measureMemory(folder, runs);
    std::printf("bench_hours: %d ledger rows of %d employees in %d places, %d runs each, in %s\n", rows, kEmployees,
                kPlaces, runs, folder.c_str());
    bench::freshDemo(folder);
    const fs::path db = folder / "db" / "personal.sqlite";
    fill(db, rows);
    registerHorasDevProcedure();
    attendance::installThreadHooks();
    core::appErrors().setDisplayHook([](const core::ShownMessage& m) {
        std::fprintf(stderr, "bench_hours: message %s: %s\n", m.title.c_str(), m.text.c_str());
        ++g_messages;
        return m.level;
    });
    // Stopped before the folder goes: its state file there names the scheduler to stop.
    std::optional<PrivateCups> cups(std::in_place, folder);
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd(), std::chrono::minutes(10)};

    std::vector<Row> all;
    timeStatement(&all);
    const std::vector<Line> detail = lines(all);
    int reportPages = 0, barePages = 0;
    std::vector<double> reportCpu, bareCpu, freshCpu;
    const auto times = bench::alternate(runs, {[] { return timeStatement(nullptr); },
                                               [&] { return timeReport(op, &reportPages, reportCpu); },
                                               [&] { return timeBareSelect(db, all.size()); },
                                               [&] { return timeBareDrawing(detail, true, folder / "bare.pdf", &barePages, bareCpu); },
                                               [&] { return timeBareDrawing(detail, false, folder / "bare.pdf", &barePages, freshCpu); }});
    const std::vector<double>&a = times[0], &b = times[1], &c = times[2], &d = times[3], &fresh = times[4];
    std::printf("  rows: %zu; %d rounds, the five in turn\n", all.size(), runs);
    bench::printTimes("(a) report's rows, pass-through table", a);
    bench::printTimes("(c) bare SELECT of the same rows", c);
    bench::printTimes("(b) whole general report, printed PDF", b);
    bench::printTimes("    on one processor", reportCpu);
    std::printf("      %d pages\n", reportPages);
    bench::printTimes("(d) bare cairo and pango, PDF file", d);
    bench::printTimes("    on one processor", bareCpu);
    std::printf("      %d pages\n", barePages);
    bench::printTimes("(e) the same, every text laid out afresh", fresh);
    bench::printTimes("    on one processor", freshCpu);
    if (reportPages != barePages) std::printf("      the bare pages differ in number from the report's\n");
    bench::printFigure("(a)/(c)", bench::ratios(a, c), 1.5);
    bench::printFigure("(b)/(d) elapsed", bench::ratios(b, d), 1.5);
    bench::printFigure("(b)/(d) on one processor", bench::ratios(reportCpu, bareCpu), 1.5);
    bench::printUntargeted("(b)/(e) elapsed", bench::ratios(b, fresh));
    printPlan(db);
    core::appErrors().setDisplayHook(nullptr);
    ui::closeDown(std::chrono::seconds(30));
    cups.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
