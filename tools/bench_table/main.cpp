// bench_table [FOLDER] [--fetches N] [--inserts N] [--rounds N]
//
// The cost of the table layer against bare prepared SQLite statements doing the same work:
//   1. keyed fetches of TARJETA by TAR:IX_Reloj_Tarjeta through its file manager, against a
//      prepared SELECT of the same row by the same index;
//   2. inserts into HISRELOJ through its file manager (auto-numbered, nine keys) in
//      transactions of 1,000 rows, against prepared INSERTs of the same rows into a table with
//      the same schema and indexes, in transactions of 1,000.
// The two sides of each run in turn over the rounds (9 unless --rounds says otherwise: the
// median of fewer moves from run to run by more than the margins it is judged by), each round
// starting with the other; each insert round starts from an empty table on both sides. Prints the times and the
// round-by-round ratios (table layer / bare) as minimum, median and maximum, the insert's
// beside its target (at most 1.1). FOLDER (default: a new folder
// under the system's temporary folder) receives the settings file and the databases.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "platform/core/datetime.h"
#include "platform/core/runtime_settings.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;
using namespace attendance;
using bench::Clock;

namespace {

using bench::die;
using bench::exec;
using bench::prepare;

using bench::seconds;

// The punches to insert: what the clock import writes.
struct PunchRow {
    int clock, card, legajo;
    std::string date, time, datetime;
    core::Date day;
    core::Time at;
};

std::vector<PunchRow> punchRows(int n) {
    std::vector<PunchRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    const core::Date first = core::makeDate(1, 1, 2024);
    for (int i = 0; i < n; ++i) {
        PunchRow r;
        r.clock = i % 7 + 1;
        r.card = (i / 7) % 500 + 1;
        r.legajo = 1000 + r.card;
        r.day = first + i / 3500;
        const int minute = (i / 7 / 500) % 7 * 60 + 420 + i % 7;  // unique per clock, card, day
        r.at = core::makeTime(minute / 60, minute % 60);
        const core::CivilDate c = core::civilFromDate(r.day);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", c.day, c.month, c.year);
        r.date = buf;
        std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60, minute % 60);
        r.time = buf;
        r.datetime = *data::dateTimeText(r.day, r.at);
        rows.push_back(std::move(r));
    }
    return rows;
}

// A settings file and an empty personnel database in `folder`, and an empty bare database.
void install(const fs::path& folder) {
    fs::create_directories(folder / "db");
    fs::create_directories(folder / "bare");
    for (const char* f : {"personal.sqlite", "personal.sqlite-wal", "personal.sqlite-shm"}) fs::remove(folder / "db" / f);
    for (const char* f : {"bare.sqlite", "bare.sqlite-wal", "bare.sqlite-shm"}) fs::remove(folder / "bare" / f);
    core::appIni().open(folder / "Tarvo.INI");
    core::appIni().update("Database", "Driver", "sqlite");
    core::appIni().update("Database", "Folder", (folder / "db").string());
    core::applyRuntimeSettings(core::appIni());
}

// ---- 1. Keyed fetch of TARJETA ------------------------------------------------------------------

constexpr int kCards = 5000;

void fillCards(Dictionary& d) {
    TableFileManager& tar = d.tarjeta.file();
    if (tar.open() != data::Level::Benign) die("cannot open TARJETA");
    data::Transaction tx(tar);
    data::Record& r = d.tarjeta.record();
    for (int i = 0; i < kCards; ++i) {
        r.clear();
        r.setInteger(TAR::TAR_Legajo, 1000 + i);
        r.setInteger(TAR::TAR_Reloj, i % 5 + 1);
        r.setInteger(TAR::TAR_Codigo, i);
        r.setText(TAR::TAR_OBSERVACIONES, "tarjeta " + std::to_string(i));
        if (d.tarjeta.table().add() != 0) die("cannot fill TARJETA");
    }
    tx.commit();
}

// The file manager's look-ups and the bare statement's in turn over the rounds.
std::vector<std::vector<double>> fetchRounds(Dictionary& d, sqlite3* bare, int fetches, int rounds) {
    fillCards(d);
    TableFileManager& tar = d.tarjeta.file();
    // The key is optional (a clock and code of 0 are no card), so its index is partial: the
    // look-up names the index's condition to use it, as the driver does.
    sqlite3_stmt* sel = prepare(bare,
                                "SELECT TAR_Legajo, TAR_Reloj, TAR_Codigo, TAR_OBSERVACIONES FROM TARJETA "
                                "WHERE TAR_Reloj = ?1 AND TAR_Codigo = ?2 "
                                "AND NOT (COALESCE(TAR_Reloj, 0) IN (0) AND COALESCE(TAR_Codigo, 0) IN (0))");
    long long sum = 0, bareSum = 0;
    auto managerFetch = [&] {
        sum = 0;
        const auto t0 = Clock::now();
        for (int i = 0; i < fetches; ++i) {
            const int card = (i * 7919) % kCards;
            data::Record& r = d.tarjeta.record();
            r.setInteger(TAR::TAR_Reloj, card % 5 + 1);
            r.setInteger(TAR::TAR_Codigo, card);
            if (tar.tryFetch(TAR::IX_Reloj_Tarjeta) != data::Level::Benign) die("card not found");
            sum += r.integer(TAR::TAR_Legajo);
        }
        return seconds(Clock::now() - t0);
    };
    std::string remark;
    auto bareFetch = [&] {
        bareSum = 0;
        const auto t0 = Clock::now();
        for (int i = 0; i < fetches; ++i) {
            const int card = (i * 7919) % kCards;
            sqlite3_bind_int(sel, 1, card % 5 + 1);
            sqlite3_bind_int(sel, 2, card);
            if (sqlite3_step(sel) != SQLITE_ROW) die("bare: card not found");
            bareSum += sqlite3_column_int(sel, 0);
            (void)sqlite3_column_int(sel, 1);
            (void)sqlite3_column_int(sel, 2);
            remark.assign(reinterpret_cast<const char*>(sqlite3_column_text(sel, 3)));
            sqlite3_reset(sel);
        }
        return seconds(Clock::now() - t0);
    };
    auto times = bench::alternate(rounds, {managerFetch, bareFetch});
    if (sum != bareSum) die("the two look-ups read different rows");
    sqlite3_finalize(sel);
    return times;
}

// ---- 2. Inserts into HISRELOJ -------------------------------------------------------------------

constexpr int kBatch = 1000;

// The same table and indexes as HISRELOJ of `from`, in the database `to`.
void copySchema(sqlite3* from, sqlite3* to) {
    sqlite3_stmt* schema = prepare(from,
                                   "SELECT sql FROM sqlite_master WHERE tbl_name = 'HISRELOJ' AND sql IS NOT NULL "
                                   "ORDER BY type DESC");
    int statements = 0;
    while (sqlite3_step(schema) == SQLITE_ROW) {
        exec(to, reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
        ++statements;
    }
    sqlite3_finalize(schema);
    if (statements < 9) die("HISRELOJ's schema is not where it was expected");
}

// Empties HISRELOJ through `db` outside the clock, and copies the deletion's pages back into
// the database so that no side's round starts with the last round's WAL to check point.
void emptyPunches(sqlite3* db) {
    exec(db, "DELETE FROM HISRELOJ");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// The inserts through the file manager: rows in transactions of kBatch, from an empty table
// (emptied through `bare` outside the clock).
double managerInsert(Dictionary& d, sqlite3* bare, const std::vector<PunchRow>& rows) {
    TableFileManager& his = d.hisreloj.file();
    const int inserts = static_cast<int>(rows.size());
    emptyPunches(bare);
    const auto t0 = Clock::now();
    for (int i = 0; i < inserts; i += kBatch) {
        data::Transaction tx(his);
        for (int j = i; j < i + kBatch && j < inserts; ++j) {
            const PunchRow& p = rows[static_cast<std::size_t>(j)];
            data::Record& r = d.hisreloj.record();
            r.clear();
            r.setInteger(HIS::HIS_Reloj, p.clock);
            r.setInteger(HIS::HIS_Tarjeta, p.card);
            r.setText(HIS::HIS_Fecha, p.date);
            r.setText(HIS::HIS_Hora, p.time);
            r.setInteger(HIS::HIS_Legajo, p.legajo);
            r.setInteger(HIS::HIS_FECHA_DATE_DATE, p.day);
            r.setInteger(HIS::HIS_FECHA_DATE_TIME, p.at);
            if (his.tryInsert() != data::Level::Benign) die("insert " + std::to_string(j) + " refused");
        }
        if (tx.commit() != data::Level::Benign) die("commit refused");
    }
    const double t = seconds(Clock::now() - t0);
    if (d.hisreloj.table().records() != inserts) die("HISRELOJ does not hold every row");
    return t;
}

// The same rows with a prepared INSERT into `target`, from an empty table.
double bareInsert(sqlite3* target, sqlite3_stmt* ins, const std::vector<PunchRow>& rows) {
    const int inserts = static_cast<int>(rows.size());
    emptyPunches(target);
    const auto t0 = Clock::now();
    for (int i = 0; i < inserts; i += kBatch) {
        exec(target, "BEGIN");
        for (int j = i; j < i + kBatch && j < inserts; ++j) {
            const PunchRow& p = rows[static_cast<std::size_t>(j)];
            sqlite3_bind_int(ins, 1, j + 1);
            sqlite3_bind_int(ins, 2, p.clock);
            sqlite3_bind_int(ins, 3, p.card);
            sqlite3_bind_text(ins, 4, p.date.c_str(), static_cast<int>(p.date.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, p.time.c_str(), static_cast<int>(p.time.size()), SQLITE_STATIC);
            sqlite3_bind_int(ins, 6, p.legajo);
            sqlite3_bind_text(ins, 7, p.datetime.c_str(), static_cast<int>(p.datetime.size()), SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE) die(std::string("bare insert: ") + sqlite3_errmsg(target));
            sqlite3_reset(ins);
        }
        exec(target, "COMMIT");
    }
    return seconds(Clock::now() - t0);
}

// The two inserts in turn over the rounds, each round starting from an empty table on both sides.
std::vector<std::vector<double>> insertRounds(Dictionary& d, sqlite3* bare, const fs::path& folder, int inserts,
                                              int rounds) {
    if (d.hisreloj.table().create() != 0) die("cannot create HISRELOJ");
    if (d.hisreloj.file().open() != data::Level::Benign) die("cannot open HISRELOJ");
    const std::vector<PunchRow> rows = punchRows(inserts);
    sqlite3* target = bench::openBare(folder / "bare" / "bare.sqlite");
    copySchema(bare, target);
    sqlite3_stmt* ins = prepare(target,
                                "INSERT INTO HISRELOJ (HIS_id, HIS_Reloj, HIS_Tarjeta, HIS_Fecha, HIS_Hora, HIS_Reloj1, "
                                "HIS_Reloj2, HIS_Legajo, HIS_Fecha_Date) VALUES (?1, ?2, ?3, ?4, ?5, '', '', ?6, ?7)");
    auto times = bench::alternate(rounds, {[&] { return managerInsert(d, bare, rows); },
                                           [&] { return bareInsert(target, ins, rows); }});
    sqlite3_finalize(ins);
    sqlite3_close(target);
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    int fetches = 200000;
    int inserts = 100000;
    int rounds = 9;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_table",
                                                   {{"--fetches", &fetches}, {"--inserts", &inserts}, {"--rounds", &rounds}});
    if (rounds < 1) rounds = 1;
    install(folder);
    ThreadDataDictionary managers;
    Dictionary& d = dictionary();
    sqlite3* bare = bench::openBare(folder / "db" / "personal.sqlite");
    const auto fetchTimes = fetchRounds(d, bare, fetches, rounds);
    const auto insertTimes = insertRounds(d, bare, folder, inserts, rounds);
    sqlite3_close(bare);

    std::printf("keyed fetch of TARJETA by TAR:IX_Reloj_Tarjeta, %d look-ups, %d rounds alternated:\n", fetches, rounds);
    bench::printTimes("file manager", fetchTimes[0], 1, "s", 3);
    bench::printTimes("bare statement", fetchTimes[1], 1, "s", 3);
    bench::printUntargeted("file manager / bare", bench::ratios(fetchTimes[0], fetchTimes[1]));
    std::printf("%d inserts into HISRELOJ (auto-numbered, nine keys) in transactions of %d, %d rounds alternated:\n",
                inserts, kBatch, rounds);
    bench::printTimes("file manager", insertTimes[0], 1, "s", 3);
    bench::printTimes("bare statement", insertTimes[1], 1, "s", 3);
    bench::printFigure("file manager / bare", bench::ratios(insertTimes[0], insertTimes[1]), 1.1);
    return 0;
}
