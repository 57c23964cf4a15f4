// bench_payroll [FOLDER] [--runs N] [--opens N] [--punches N] [--employees N] [--samples N] [--pages N]
//
// The punch viewer and the payroll employee copy, run headless through the same operator a
// test uses, each against a bare program doing the same work on the same files.
//
// VerMarcadas over a punch file of 1,000,000 punches (several years, seven clocks, 2,000
// cards) and over one of 1,000. Each side of a comparison runs in turn with the others over the
// runs, each run starting with the next side; each figure is shown as its minimum, median and
// maximum beside its target. Measured:
//   1. opening until the first page is shown, then 50 page-downs (each key sent when the one
//      before has been dealt with), at both sizes: `--opens` (7) of each a run, one size after
//      the other and the size that goes first changing each time; the figure is the median of
//      the pairs' ratios over the runs;
//   2. a click on the header "Nro Tarjeta" until its first page is shown, against the bare
//      statement SELECT rowid FROM records ORDER BY CAST(substr(data, 12, 4) AS TEXT), rowid
//      stepped to its last row on the same file (the card number compared as text, as SQLite
//      sorts text faster than a blob of the same bytes, in the same order);
//   3. a page-down in that order against one in the file's order: two viewers open on the
//      large file, one sorted by that header and one in file order, paged `--pages` pages
//      (1000) per sample, the two sides one after the other in a sample and the side that goes
//      first changing from sample to sample; the figure is the median of the samples' ratios
//      (`--samples`, 31), after one sample of each side not counted and with the file read
//      through once, so that both sides find it in the system's cache;
//   4. the resident memory the sort added (peak during the click less before it), against the
//      file's size.
// Opening and 50 pages take a few milliseconds, and a page-down a fraction of one: their time
// is much decided by what else the machine is doing, which is why 1 is taken many times a run
// and 3 takes many pages per sample and compares the sides within each sample. 3 is taken in
// two ways in each sample: each key sent when the one before has been dealt with, as a typist
// waiting for each page, where the two thread wake-ups of each key (as long as a page itself,
// and as variable) are in the figure, with the page's work redone on caches that other work
// cooled meanwhile; and the keys queued at once, as the keys pressed while the list is busy,
// each still dealt with and its page shown in turn, which times the pages' own work. Both
// sides are sent the same keys the same way, and a viewer that would page past the end of the
// file in a sample goes back to its first row before it, outside the clock.
// Targets: 2 at most 2x the bare statement; 3 at most 1.5x; 1 at 1,000,000 at most 1.5x at
// 1,000; 4 at most 0.25 of the file (loading the file whole would exceed it).
//
// Pasar_Datos_Emplea over 10,000 payroll employees already in EMPLEADOS (updates only, no box)
// against a bare program that reads the same records from the payroll store in key order and
// updates the same rows with prepared statements, a transaction per batch of the same size as
// the copy's: at most 2x.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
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

constexpr const char* kViewer = "Marcadas Solo Vista";

fs::path punchFile(const fs::path& folder) { return folder / "g" / "pers" / "relojes.dat"; }

// The card of punch `i` (from 0) of installPunches.
int punchCardNumber(int i) { return (i * 7919 + i / 400) % 2000; }
std::string punchCard(int i) {
    char card[8];
    std::snprintf(card, sizeof card, "%04d", punchCardNumber(i));
    return card;
}

// `punches` punches in the order the imports appended them: 400 a day from 06:00, the cards
// spread over 2,000 and each card on one of seven clocks.
void installPunches(const fs::path& folder, int punches) {
    bench::settingsInstallation(folder);
    if (data::Table(relojDecl()).create() != 0) die("cannot create the punch file");
    sqlite3* db = bench::openBare(punchFile(folder), false);
    bench::exec(db, "BEGIN");
    sqlite3_stmt* add = bench::prepare(db, "INSERT INTO records (data) VALUES (?)");
    char record[64];  // room for any int the compiler can imagine; the record is the first 15 bytes
    for (int i = 0; i < punches; ++i) {
        const int day = i / 400, minute = 6 * 60 + i % 400;
        const int card = punchCardNumber(i);
        std::snprintf(record, sizeof record, "%02d%02d%02d%02d%02d%d%04d", 10 + day / 336, 1 + day / 28 % 12, 1 + day % 28,
                      minute / 60, minute % 60, 1 + card % 7, card);
        sqlite3_bind_blob(add, 1, record, 15, SQLITE_STATIC);
        if (sqlite3_step(add) != SQLITE_DONE) die(std::string("cannot fill the punch file: ") + sqlite3_errmsg(db));
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    bench::exec(db, "COMMIT");
    sqlite3_close(db);
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return 0;
}

// Lets VmHWM start again from the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string firstCard(ui::Operator& op, ui::WindowId w) {
    const ui::ControlView list = op.control(w, "?LIST");
    return list.rows.empty() ? std::string() : std::string(core::clip(core::trimLeft(list.rows.front().at(3))));
}

// Reads the settings of the installation in `folder`: the viewer opens the punch file it maps.
void useInstallation(const fs::path& folder) {
    core::appIni().close();
    core::appIni().open(folder / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
}

// The viewer's runs: opening with 50 page-downs (ms) over each punch file, and over the large
// one the header click (ms) and the resident memory it added (KiB).
struct ViewerRuns {
    std::vector<double> fewOpenAndPages, manyOpenAndPages, click, addedKb;
};

// Opens the viewer on the installation in `folder` and pages down 50 times; returns the
// milliseconds from the start until the 50th page is shown.
double openAndPage(ui::Operator& op, const fs::path& folder) {
    useInstallation(folder);
    const auto t0 = Clock::now();
    const ui::WindowId w = bench::startUntilRowsShown(VerMarcadas, kViewer, "?LIST", "the viewer did not show its first page");
    const double open = millis(Clock::now() - t0);
    op.waitIdle();
    op.select(w, "?LIST");
    const auto t1 = Clock::now();
    for (int i = 0; i < 50; ++i) op.key(w, ui::key::PgDn);
    const double took = open + millis(Clock::now() - t1);
    op.close(w);
    op.waitAllEnded();
    return took;
}

// A header click on the viewer open on the installation in `folder`; returns its milliseconds.
double clickRun(ui::Operator& op, const fs::path& folder, ViewerRuns& runs) {
    useInstallation(folder);
    const ui::WindowId w = bench::startUntilRowsShown(VerMarcadas, kViewer, "?LIST", "the viewer did not show its first page");
    op.waitIdle();
    op.select(w, "?LIST");
    const long before = statusKb("VmRSS");
    resetPeak();
    const auto t0 = Clock::now();
    op.clickHeader(w, "?LIST", 4);
    runs.click.push_back(millis(Clock::now() - t0));
    runs.addedKb.push_back(static_cast<double>(statusKb("VmHWM") - before));
    if (firstCard(op, w) != "0000") die("the header order does not start at card 0000");
    op.close(w);
    op.waitAllEnded();
    return runs.click.back();
}

// Opens a viewer and waits for its first page; returns its window, told apart from the
// viewers open already.
ui::WindowId openViewer(ui::Operator& op, const std::vector<ui::WindowId>& others) {
    const ui::WindowId w =
        bench::startUntilRowsShown(VerMarcadas, kViewer, "?LIST", "the viewer did not show its first page", others);
    op.waitIdle();
    return w;
}

void readThrough(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// The two ways of sending the keys: each when the one before has been dealt with, as a
// typist waiting for each page; or a sample's keys queued at once.
enum Keys { kOneByOne, kQueued, kWays };

struct PagingTimes {
    // For each way of sending the keys, sample by sample: ms a page on each side, and the
    // samples' ratios, sorted / file order.
    std::vector<double> sortedPage[kWays], filePage[kWays], ratios[kWays];
    double loadBefore = 0, loadAfter = 0;  // the 1-minute load average around the samples
    int samples = 0, pages = 0, rows = 0;
};

PagingTimes measurePaging(ui::Operator& op, const fs::path& file, std::int64_t total, int samples, int pages) {
    const ui::WindowId inFileOrder = openViewer(op, {});
    const ui::WindowId sorted = openViewer(op, {inFileOrder});
    op.clickHeader(sorted, "?LIST", 4);
    if (firstCard(op, sorted) != "0000") die("the header order does not start at card 0000");
    for (ui::WindowId w : {inFileOrder, sorted}) op.select(w, "?LIST");
    PagingTimes t;
    t.samples = samples, t.pages = pages, t.rows = static_cast<int>(op.control(sorted, "?LIST").rows.size());
    readThrough(file);
    // Rows each viewer has paged past since its first row.
    std::int64_t pagedFile = 0, pagedSorted = 0;
    ui::Input pageDown{ui::InputKind::Key};
    pageDown.key = ui::key::PgDn;
    const std::vector<ui::Input> keys(static_cast<std::size_t>(pages), pageDown);
    auto page = [&](ui::WindowId w, Keys way) {
        std::int64_t& paged = w == sorted ? pagedSorted : pagedFile;
        if (paged + static_cast<std::int64_t>(pages + 2) * t.rows >= total) {
            op.key(w, ui::key::Home);
            paged = 0;
        }
        const auto t0 = Clock::now();
        if (way == kQueued) {
            if (!ui::input(w, keys)) die("the viewer took no keys");
            op.waitIdle();
        } else {
            for (int i = 0; i < pages; ++i) op.key(w, ui::key::PgDn);
        }
        const double took = millis(Clock::now() - t0) / pages;
        paged += static_cast<std::int64_t>(pages) * t.rows;
        return took;
    };
    for (Keys way : {kOneByOne, kQueued}) page(inFileOrder, way), page(sorted, way);
    t.loadBefore = loadAverage();
    for (int s = 0; s < samples; ++s) {
        for (Keys way : {kOneByOne, kQueued}) {
            double file = 0, byHeader = 0;
            if (s % 2 == 0) file = page(inFileOrder, way), byHeader = page(sorted, way);
            else byHeader = page(sorted, way), file = page(inFileOrder, way);
            t.filePage[way].push_back(file);
            t.sortedPage[way].push_back(byHeader);
            t.ratios[way].push_back(byHeader / file);
        }
    }
    t.loadAfter = loadAverage();
    // Thousands of rows on, the sorted viewer is past card 0000 and its page still in card order;
    // the viewer in file order shows the punch it has paged to (each page-down read a page).
    const ui::ControlView shown = op.control(sorted, "?LIST");
    if (shown.rows.empty() || firstCard(op, sorted) == "0000") die("the sorted viewer did not page");
    if (firstCard(op, inFileOrder) != punchCard(static_cast<int>(pagedFile))) die("the viewer in file order did not page as sent");
    for (std::size_t i = 1; i < shown.rows.size(); ++i)
        if (core::trimLeft(shown.rows[i].at(3)) < core::trimLeft(shown.rows[i - 1].at(3))) die("the sorted page is out of order");
    for (ui::WindowId w : {sorted, inFileOrder}) op.close(w);
    op.waitAllEnded();
    return t;
}

// The bare sort: the statement stepped to its last row on a connection of its own (ms).
double bareSort(const fs::path& file) {
    sqlite3* db = bench::openBare(file, false);
    sqlite3_stmt* s = bench::prepare(db, "SELECT rowid FROM records ORDER BY CAST(substr(data, 12, 4) AS TEXT), rowid");
    long long sink = 0;
    const auto t0 = Clock::now();
    while (sqlite3_step(s) == SQLITE_ROW) sink += sqlite3_column_int64(s, 0);
    const double t = millis(Clock::now() - t0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (sink == 42) std::puts("");
    return t;
}

// ---- The employee copy ------------------------------------------------------------------------

std::string digits(int n, int width) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", width, n);
    return b;
}

// `employees` payroll employees (numbers 0000 on: service digit and number 000 to 999), each
// already in EMPLEADOS.
void installEmployees(const fs::path& folder, int employees) {
    bench::settingsInstallation(folder);
    for (const data::TableDecl* d : {&empleaDecl(), &empleadosDecl()})
        if (data::Table(*d).create() != 0) die("cannot create " + d->label);
    data::Table emplea(empleaDecl()), empleados(empleadosDecl());
    if (emplea.open() != 0 || emplea.begin() != 0 || empleados.open() != 0 || empleados.begin() != 0)
        die("cannot open the employee files");
    for (int e = 0; e < employees; ++e) {
        const int service = e / 1000 % 10, number = e % 1000;
        data::Record& r = emplea.record();
        r.clear();
        r.setText(EPD::RCOD1_SUE, digits(service * 1000 + number, 4));
        r.setText(EPD::COD2_SUE, "3071");
        r.setText(EPD::COD3_SUE, "000000000000000");
        r.setText(EPD::NOMBRE_SUE, "EMPLEADO " + digits(e, 5));
        r.setText(EPD::DOMICI_SUE, "SAN MARTIN " + digits(e, 4));
        r.setText(EPD::SEXO_SUE, e % 2 ? "F" : "M");
        r.setText(EPD::NACION_SUE, "A");
        r.setText(EPD::TIPODOC_SUE, "DN");
        r.setText(EPD::CUIL_SUE, "20" + digits(e, 8) + "3");
        for (int f : {EPD::FEING1_SUE, EPD::FEING2_SUE, EPD::FEING3_SUE, EPD::FEING4_SUE, EPD::ANTCAT_SUE})
            r.setText(f, "150390");
        r.setText(EPD::FENACI_SUE, "020765");
        r.setText(EPD::FEBAJA_SUE, "000000");
        r.setText(EPD::CCATEG_SUE, "14");
        r.setText(EPD::RETEN_SUE, "58");
        r.setText(EPD::ACTIVO_SUE, "S");
        r.setText(EPD::CONVEN_SUE, "2");
        r.setText(EPD::TIPSEM_SUE, "L");
        r.setText(EPD::AUTOEX_SUE, "1");
        if (emplea.add() != 0) die("cannot fill the payroll file");
        data::Record& x = empleados.record();
        x.clear();
        x.setInteger(EMP::EMP_Servicio, service);
        x.setInteger(EMP::EMP_Legajo, number);
        x.setText(EMP::EMP_Nombre, "OLD");
        x.setText(EMP::EMP_Activo, "S");
        if (empleados.add() != 0) die("cannot fill EMPLEADOS: " + core::threadErrors().fileText);
    }
    if (emplea.commit() != 0 || empleados.commit() != 0) die("cannot commit the employee files");
}

// One copy, until its thread ends (ms); no box may come up.
double copyRun(ui::HeadlessSession& session, ui::Operator& op) {
    const auto t0 = Clock::now();
    ui::start(Pasar_Datos_Emplea);
    for (;;) {
        if (auto d = session.frontEnd().waitForDialog(std::chrono::milliseconds(5))) die("a box during the copy: " + d->text);
        if (ui::liveThreads() == 0) break;
    }
    const double t = millis(Clock::now() - t0);
    op.waitAllEnded();
    return t;
}

// Text of `size` characters at `offset` of a payroll record.
std::string field(const unsigned char* p, int offset, int size) { return std::string(reinterpret_cast<const char*>(p) + offset, static_cast<std::size_t>(size)); }
long long number(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }
std::string isoDate(const std::string& ddmmyy) {
    if (ddmmyy == "000000") return {};
    const int yy = static_cast<int>(number(ddmmyy.substr(4, 2)));
    return std::to_string(yy > 50 ? 1900 + yy : 2000 + yy) + "-" + ddmmyy.substr(2, 2) + "-" + ddmmyy.substr(0, 2) + " 00:00:00";
}

double bareCopy(const fs::path& folder, int batch) {
    double took = 0;
    {
        sqlite3* payroll = bench::openBare(folder / "g" / "pers" / "emplea.dat", false);
        sqlite3* db = bench::openBare(data::sqliteDatabaseFile(folder / "db", "Personal"));
        sqlite3_stmt* read = bench::prepare(payroll, "SELECT data FROM records ORDER BY tarvo_key(data, 'S:0:4:N')");
        sqlite3_stmt* update = bench::prepare(
            db,
            "UPDATE EMPLEADOS SET EMP_Sector = ?3, EMP_Seccion = ?4, EMP_Nombre = ?5, EMP_Calle = ?6, EMP_Numero = 0, "
            "EMP_Piso = '0', EMP_Dpto = '', EMP_Telefono = '', EMP_Celular = '', EMP_Sexo = ?7, EMP_Cuil = ?8, "
            "EMP_Nacionalidad = ?9, EMP_Tipo_Documento = 1, EMP_NDocumento = ?10, EMP_Fecha_Ingreso = ?11, "
            "EMP_Fecha_Nacimiento = ?12, EMP_Fecha_Base = ?11, EMP_Fecha_Base_Licencia = ?11, EMP_Fecha_Para_Ascenso = ?11, "
            "EMP_Fecha_Baja = ?13, EMP_Convenio = ?14, EMP_Categoria = ?15, EMP_Cargo = 0, EMP_Banco = 0, "
            "EMP_Tipo_Cuenta = 0, EMP_Numero_Cuenta = '', EMP_TipoSemana = ?16, EMP_HExtras = ?17, "
            "EMP_Fecha_Cambio_Categoria = ?11, EMP_Jubilacion = ?18, EMP_Reparto = 0, EMP_ObraSocial = ?19, "
            "EMP_Lugar = 0, EMP_ACTIVO = ?20, EMP_TARJETA = ?21 WHERE EMP_Servicio = ?1 AND EMP_Legajo = ?2");
        auto text = [&](int i, const std::string& s) { sqlite3_bind_text(update, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT); };
        const auto t0 = Clock::now();
        int inBatch = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(read, 0));
            if (inBatch == 0) bench::exec(db, "BEGIN");
            sqlite3_bind_int64(update, 1, number(field(p, 0, 1)));
            sqlite3_bind_int64(update, 2, number(field(p, 1, 3)));
            sqlite3_bind_int64(update, 3, number(field(p, 5, 2)));
            sqlite3_bind_int64(update, 4, number(field(p, 7, 1)));
            text(5, std::string(core::clip(field(p, 44, 30))));
            text(6, std::string(core::clip(field(p, 74, 20))));
            text(7, field(p, 119, 1));
            text(8, field(p, 123, 11));
            text(9, field(p, 120, 1));
            text(10, field(p, 123, 10));
            text(11, isoDate(field(p, 134, 6)));
            text(12, isoDate(field(p, 158, 6)));
            const std::string baja = isoDate(field(p, 164, 6));
            if (baja.empty()) sqlite3_bind_null(update, 13);
            else text(13, baja);
            sqlite3_bind_int64(update, 14, number(field(p, 205, 1)));
            sqlite3_bind_int64(update, 15, number(field(p, 170, 2)));
            text(16, field(p, 247, 1));
            sqlite3_bind_int64(update, 17, number(field(p, 250, 1)));
            sqlite3_bind_int64(update, 18, number(field(p, 182, 1)));
            sqlite3_bind_int64(update, 19, number(field(p, 183, 1)));
            text(20, field(p, 203, 1) == " " ? "N" : "S");
            sqlite3_bind_int64(update, 21, number(field(p, 8, 5)));
            if (sqlite3_step(update) != SQLITE_DONE) die(std::string("bare update: ") + sqlite3_errmsg(db));
            sqlite3_reset(update);
            if (++inBatch == batch) {
                bench::exec(db, "COMMIT");
                inBatch = 0;
            }
        }
        if (inBatch) bench::exec(db, "COMMIT");
        took = millis(Clock::now() - t0);
        sqlite3_finalize(read);
        sqlite3_finalize(update);
        sqlite3_close(db);
        sqlite3_close(payroll);
    }
    return took;
}


void printViewer(const ViewerRuns& v, const std::vector<double>& bare, double fileKb, int opens) {
    std::printf("the viewer (ms; opening %d times a run at each size):\n", opens);
    bench::printTimes("open + 50 pages at 1e3", v.fewOpenAndPages, 1);
    bench::printTimes("open + 50 pages at 1e6", v.manyOpenAndPages, 1);
    bench::printTimes("header click to first page", v.click, 1);
    bench::printTimes("bare sort", bare, 1);
    bench::printFigure("header click to first page / bare sort", bench::ratios(v.click, bare), 2.0);
    bench::printFigure("open + 50 pages at 1e6 / at 1e3", bench::ratios(v.manyOpenAndPages, v.fewOpenAndPages), 1.5);
    std::vector<double> share;
    for (double kb : v.addedKb) share.push_back(kb / fileKb);
    bench::printFigure("memory added by the sort / file size", share, 0.25);
}

void printPaging(const PagingTimes& paging) {
    std::printf("a page: %d samples of %d pages (%d rows a page) on each side, alternated, the keys sent one by one "
                "and queued; load average %.1f before, %.1f after\n",
                paging.samples, paging.pages, paging.rows, paging.loadBefore, paging.loadAfter);
    for (Keys way : {kOneByOne, kQueued}) {
        const std::string keys = way == kQueued ? ", keys queued" : ", keys one by one";
        bench::printTimes("a page sorted" + keys, paging.sortedPage[way], 1, "ms", 3);
        bench::printTimes("a page in file order" + keys, paging.filePage[way], 1, "ms", 3);
        bench::printFigure("sorted / file order" + keys, paging.ratios[way], 1.5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3, opens = 7, punches = 1000000, employees = 10000, batch = 1, samples = 31, pages = 1000;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_payroll",
                                                   {{"--runs", &runs}, {"--opens", &opens}, {"--punches", &punches},
                                                    {"--employees", &employees}, {"--batch", &batch},
                                                    {"--samples", &samples}, {"--pages", &pages}});
    if (runs < 1) runs = 1;
    if (opens < 1) opens = 1;
    if (samples < 1) samples = 1;
    if (pages < 1) pages = 1;

    ui::HeadlessSession session;
    ui::Operator op(&session.frontEnd(), std::chrono::minutes(10));
    ui::installErrorDisplay(core::appErrors());
    const int hooks = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });

    const fs::path small = folder / "punches-1000", large = folder / ("punches-" + std::to_string(punches));
    installPunches(small, 1000);
    installPunches(large, punches);
    const double fileKb = static_cast<double>(fs::file_size(punchFile(large))) / 1024.0;
    ViewerRuns viewer;
    std::vector<double> bare;
    for (int r = 0; r < runs; ++r) {
        const auto opened = bench::alternate(opens, {[&] { return openAndPage(op, small); }, [&] { return openAndPage(op, large); }});
        // The click and the bare sort, the one that goes first changing from run to run.
        if (r % 2 == 0) clickRun(op, large, viewer);
        bare.push_back(bareSort(punchFile(large)));
        if (r % 2 == 1) clickRun(op, large, viewer);
        viewer.fewOpenAndPages.insert(viewer.fewOpenAndPages.end(), opened[0].begin(), opened[0].end());
        viewer.manyOpenAndPages.insert(viewer.manyOpenAndPages.end(), opened[1].begin(), opened[1].end());
    }
    useInstallation(large);
    const PagingTimes paging = measurePaging(op, punchFile(large), punches, samples, pages);

    const fs::path copy = folder / "employees";
    installEmployees(copy, employees);
    const auto copies =
        bench::alternate(runs, {[&] { return copyRun(session, op); }, [&] { return bareCopy(copy, batch); }});

    ui::removeThreadHooks(hooks);
    core::appIni().close();

    std::printf("%d punches (file %.0f KiB), %d employees, %d runs alternated, bare copy batch %d\n\n", punches, fileKb,
                employees, runs, batch);
    printViewer(viewer, bare, fileKb, opens);
    printPaging(paging);
    std::printf("the employee copy (ms):\n");
    bench::printTimes("Pasar_Datos_Emplea", copies[0], 1);
    bench::printTimes("bare copy", copies[1], 1);
    bench::printFigure("Pasar_Datos_Emplea / bare copy", bench::ratios(copies[0], copies[1]), 2.0);
    return 0;
}
