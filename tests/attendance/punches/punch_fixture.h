// A fresh installation folder for the punch import: settings file, drive map, SQLite
// databases, payroll folder and clock folder; clock files written line by line, cards, and
// readers of what the import stored.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/dictionary/tables.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "platform/data/table.h"
#include "tests/support/temp_folder.h"
#include "tests/support/sql_beside.h"
#include "tools/demo_env/bare_installation.h"

namespace attendance::testing {

namespace fs = std::filesystem;

struct StoredPunch {
    std::int64_t id = 0;
    int clock = 0;
    std::int64_t card = 0;
    std::string date;
    std::string time;
    std::string reloj1, reloj2;
    int employee = 0;
    core::Date day = 0;
    core::Time at = 0;
    auto key() const { return std::make_tuple(clock, date, card, time); }
};

struct LogRow {
    std::int64_t clock = 0;
    core::Date day = 0;
    core::Time at = 0;
};

class PunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("punches");
        fs::create_directories(dir_ / "c" / "reloj");
        demo::openBareInstallation(dir_, {{"Database", "BusyTimeout", "10000"}});
        core::appErrors().setDisplayHook([this](const core::ShownMessage& m) {
            std::lock_guard lock(shownMutex_);
            shown_.push_back(m);
            return m.level;
        });
        DataDictionaryInit();
        DataDictionaryOpen();
        // The punch table is never created by the program: every installation has it.
        ASSERT_EQ(dictionary().hisreloj.table().create(), 0);
    }

    void TearDown() override {
        DataDictionaryKill();
        core::appErrors().setDisplayHook(nullptr);
        core::appIni().close();
        // A failed test's files stay for a look.
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    // Writes a clock file under C:\RELOJ and returns its name as the program stores it.
    std::string writeClockFile(const std::string& name, const std::vector<std::string>& lines,
                               const std::string& ending = "\r\n") {
        std::ofstream out(dir_ / "c" / "reloj" / name, std::ios::binary);
        for (const std::string& l : lines) out << l << ending;
        out.close();
        return "C:\\RELOJ\\" + name;
    }
    fs::path hostPath(const std::string& name) const { return dir_ / "c" / "reloj" / name; }

    static std::string fileBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A card row as the card form stores it (the employee check against the payroll file
    // is the form's business, not the import's).
    void addCard(int employee, int clock, std::int64_t code) {
        data::Table t(tarjetaDecl());
        if (t.open() != 0) {
            ASSERT_EQ(t.create(), 0);
            ASSERT_EQ(t.open(), 0);
        }
        data::Record& r = t.record();
        r.clear();
        r.setInteger(TAR::TAR_Legajo, employee);
        r.setInteger(TAR::TAR_Reloj, clock);
        r.setInteger(TAR::TAR_Codigo, code);
        ASSERT_EQ(t.add(), 0) << core::threadErrors().fileText;
    }

    static std::vector<StoredPunch> storedPunches() {
        std::vector<StoredPunch> out;
        data::Table t(hisrelojDecl());
        EXPECT_EQ(t.open(data::OpenMode::ReadOnly), 0);
        EXPECT_EQ(t.set(-1, true), 0);
        data::Record& r = t.record();
        while (t.next() == 0) {
            StoredPunch p;
            p.id = r.integer(HIS::HIS_id);
            p.clock = static_cast<int>(r.integer(HIS::HIS_Reloj));
            p.card = r.integer(HIS::HIS_Tarjeta);
            p.date = r.text(HIS::HIS_Fecha);
            p.time = r.text(HIS::HIS_Hora);
            p.reloj1 = r.text(HIS::HIS_Reloj1);
            p.reloj2 = r.text(HIS::HIS_Reloj2);
            p.employee = static_cast<int>(r.integer(HIS::HIS_Legajo));
            p.day = static_cast<core::Date>(r.integer(HIS::HIS_FECHA_DATE_DATE));
            p.at = static_cast<core::Time>(r.integer(HIS::HIS_FECHA_DATE_TIME));
            out.push_back(p);
        }
        return out;
    }

    // The payroll punch file's records as their 15 bytes; empty when the file does not exist.
    static std::vector<std::string> payrollRecords() {
        std::vector<std::string> out;
        data::Table t(relojDecl());
        if (t.open(data::OpenMode::ReadOnly) != 0) return out;
        EXPECT_EQ(t.set(-1, true), 0);
        while (t.next() == 0) out.emplace_back(t.record().bytes().data(), t.record().bytes().size());
        return out;
    }

    static std::vector<LogRow> logRows() {
        std::vector<LogRow> out;
        data::Table t(lgrelojDecl());
        if (t.open(data::OpenMode::ReadOnly) != 0) return out;
        EXPECT_EQ(t.set(-1, true), 0);
        while (t.next() == 0)
            out.push_back({t.record().integer(LGR::NRELOJ), static_cast<core::Date>(t.record().integer(LGR::FECHAR_DATE)),
                           static_cast<core::Time>(t.record().integer(LGR::FECHAR_TIME))});
        return out;
    }

    // Runs `sql` on one of the installation's SQLite files, beside the program's own connections.
    void sqlOn(const fs::path& file, const std::string& sql) { ASSERT_EQ(testsupport::sqlBeside(file, sql), "") << sql; }
    // Whether another connection can begin writing `file` at once, without waiting: no
    // transaction of the program holds it.
    static bool freeForWriters(const fs::path& file) {
        sqlite3* db = nullptr;
        bool free = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (free) free = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return free;
    }
    // The rows of HISRELOJ as another connection sees them: what was committed.
    std::int64_t committedPunches() const {
        sqlite3* db = nullptr;
        std::int64_t rows = -1;
        if (sqlite3_open_v2(personnelDb().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 10000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM HISRELOJ", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    fs::path personnelDb() const { return data::sqliteDatabaseFile(dir_ / "db", "Personal"); }
    fs::path payrollPunchFile() const { return dir_ / "g" / "pers" / "relojes.dat"; }

    std::vector<core::ShownMessage> shown() {
        std::lock_guard lock(shownMutex_);
        return shown_;
    }
    void clearShown() {
        std::lock_guard lock(shownMutex_);
        shown_.clear();
    }

    fs::path dir_;
    std::mutex shownMutex_;
    std::vector<core::ShownMessage> shown_;
};

// A line as the clock writes it: card, date, time, in 28 columns.
inline std::string clockLine(int card, int day, int month, int year, int hour, int minute) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%05d %02d/%02d/%04d %02d:%02d", card, day, month, year, hour, minute);
    return core::padTo(buf, 28);
}

}  // namespace attendance::testing
