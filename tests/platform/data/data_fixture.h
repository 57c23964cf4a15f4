// A fresh folder with its own settings file for the table tests, and the small dictionary the
// tests declare for themselves: SQL tables in two databases, keyed record files and a text
// file. The SQL tables are reached either through the SQLite driver or through ODBC (the
// SQLite ODBC driver over the same database files, registered in a test-local
// odbcinst.ini).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/data/table.h"

namespace data::testing {

namespace fs = std::filesystem;

enum class Backend { Sqlite, Odbc };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Odbc";
}

// ---- The tests' dictionary ------------------------------------------------------------------

// CARD: card codes of a person on a clock (three SHORTs and a remark).
namespace crd {
constexpr int Person = 1, Clock = 2, Code = 3, Remark = 4;
constexpr int PK = 0, IX_Person = 1, IX_Clock_Code = 2;
}  // namespace crd

inline TableDecl cardTable() {
    TableDecl d;
    d.label = "CARD";
    d.driver = DriverKind::Sql;
    d.externalName = "dbo.CARD";
    d.owner = OwnerRole::Personnel;
    d.database = "Personal";
    d.createWhenMissing = true;
    RecordLayout l("CRD");
    l.addShort("CRD_Person", "CRD_Person");
    l.addShort("CRD_Clock", "CRD_Clock");
    l.addShort("CRD_Code", "CRD_Code");
    l.addString("CRD_Remark", 30, "CRD_Remark");
    d.layout = std::move(l);
    d.addKey({"PK_CARD", {crd::Person, crd::Clock, crd::Code}, kPrimary, {}, {}});
    d.addKey({"IX_Person", {crd::Person}, kDuplicates, {}, {}});
    d.addKey({"IX_Clock_Code", {crd::Clock, crd::Code}, kUnique | kNoCase | kOptional, {}, {}});
    return d;
}

// PERSON: names (unique without regard to case), a datetime, a DECIMAL, a CSTRING, a DATE and a
// TIME column; its
// owner string names the database in lower case.
namespace per {
constexpr int Id = 1, Name = 2, Born = 3, BornGroup = 4, BornDate = 5, BornTime = 6, Salary = 7, Note = 8, Hired = 9,
              Shift = 10;
constexpr int PK = 0, IX_Name = 1, IX_Born = 2;
}  // namespace per

inline TableDecl personTable() {
    TableDecl d;
    d.label = "PERSON";
    d.driver = DriverKind::Sql;
    d.externalName = "dbo.\"PERSON\"";
    d.owner = OwnerRole::Personnel;
    d.database = "personal";
    RecordLayout l("PER");
    l.addLong("PER_Id", "PER_Id");
    l.addString("PER_Name", 30, "PER_Name");
    l.addDateTime("PER_Born", "PER_BORN_GROUP", "PER_BORN_DATE", "PER_BORN_TIME", "PER_Born");
    l.addDecimal("PER_Salary", 9, 2, "PER_Salary");
    l.addCString("PER_Note", 21, "PER_Note");
    l.addDate("PER_Hired", "PER_Hired");
    l.addTime("PER_Shift", "PER_Shift");
    d.layout = std::move(l);
    d.addKey({"PK_PERSON", {per::Id}, kPrimary, {}, {}});
    d.addKey({"IX_Name", {per::Name}, kUnique | kNoCase, {}, {}});
    d.addKey({"IX_Born", {per::Born}, kDuplicates, {}, {}});
    return d;
}

// READLOG: one row per read of a clock, in the general database named by the settings.
namespace rlg {
constexpr int Clock = 1, When = 2, WhenGroup = 3, WhenDate = 4, WhenTime = 5;
constexpr int IX_Clock = 0;
}  // namespace rlg

inline TableDecl readLogTable() {
    TableDecl d;
    d.label = "READLOG";
    d.driver = DriverKind::Sql;
    d.externalName = "dbo.READLOG";
    d.owner = OwnerRole::General;
    RecordLayout l("RLG");
    l.addLong("NRELOJ", "NRELOJ");
    l.addDateTime("FECHAR", "FECHAR_GROUP", "FECHAR_DATE", "FECHAR_TIME", "FECHAR");
    d.layout = std::move(l);
    d.addKey({"IX_READLOG", {rlg::Clock}, kDuplicates, {}, {}});
    return d;
}

// PASSTHRU: the holder of pass-through results, COL01 to COL06.
inline TableDecl passTable() {
    TableDecl d;
    d.label = "PASSTHRU";
    d.driver = DriverKind::Sql;
    d.externalName = "dbo.PASSTHRU";
    d.owner = OwnerRole::Personnel;
    d.database = "Personal";
    RecordLayout l("PAS");
    l.addCString("COL01", 101, "COL01");
    for (int i = 2; i <= 6; ++i) l.addCString("COL0" + std::to_string(i), 51, "COL0" + std::to_string(i));
    d.layout = std::move(l);
    d.addKey({"PK_PASSTHRU", {1, 2, 3}, kPrimary, {}, {}});
    return d;
}

// PAYROLL: a keyed file in a foreign format: a four-digit code over two parts, two card slots
// whose empty form is "00000", a name.
namespace pay {
constexpr int Code = 1, Service = 2, Number = 3, RCode = 4, Card1 = 5, Card2 = 6, Name = 7, Active = 8;
constexpr int KEY_Code = 0, KEY_Card1 = 1, KEY_Card2 = 2, KEY_Name = 3;
}  // namespace pay

inline TableDecl payrollTable(std::string label = "PAYROLL", std::string prefix = "PAY") {
    TableDecl d;
    d.label = std::move(label);
    d.driver = DriverKind::KeyedFile;
    d.externalName = "g:\\pers\\payroll.dat";
    RecordLayout l(std::move(prefix));
    l.beginGroup("CODE");
    l.addString("SERV", 1);
    l.addString("NUM", 3);
    l.endGroup();
    l.overlayNext(pay::Code);
    l.addString("RCODE", 4);
    l.addString("CARD1", 5);
    l.addString("CARD2", 5);
    l.addString("NAME", 20);
    l.addString("ACTIVE", 1);
    d.layout = std::move(l);
    d.addKey({"KEY_Code", {pay::RCode}, kPrimary | kNoCase | kOptional, "Code", {}});
    d.addKey({"KEY_Card1", {pay::Card1}, kUnique | kNoCase | kOptional, "Card 1", {"00000"}});
    d.addKey({"KEY_Card2", {pay::Card2}, kUnique | kNoCase | kOptional, "Card 2", {"00000"}});
    d.addKey({"KEY_Name", {pay::Name}, kDuplicates | kNoCase | kOptional, "Name", {}});
    return d;
}

// PUNCH: a keyed file with binary numbers in its keys.
namespace pun {
constexpr int Clock = 1, Card = 2, When = 3;
constexpr int K_When = 0, K_Clock = 1;
}  // namespace pun

inline TableDecl punchTable() {
    TableDecl d;
    d.label = "PUNCH";
    d.driver = DriverKind::KeyedFile;
    d.externalName = "G:\\PERS\\Punches.dat";
    d.createWhenMissing = true;
    RecordLayout l("PUN");
    l.addShort("CLOCK");
    l.addString("CARD", 4);
    l.addLong("WHEN");
    d.layout = std::move(l);
    d.addKey({"K_When", {pun::When, pun::Card}, kPrimary, {}, {}});
    d.addKey({"K_Clock", {pun::Clock}, kDuplicates, {}, {}});
    return d;
}

// CLOCKFILE: a clock's punch text file, 28 characters a line, named at open.
namespace clk {
constexpr int Card = 1, Sep1 = 2, Date = 3, Sep2 = 4, Time = 5, Fill = 6;
}

inline TableDecl clockFileTable(std::function<std::string()> name) {
    TableDecl d;
    d.label = "CLOCKFILE";
    d.driver = DriverKind::Text;
    d.createWhenMissing = true;
    d.fileName = std::move(name);
    RecordLayout l("CLK");
    l.addString("CARD", 5);
    l.addString("SEP1", 1);
    l.addString("DATE", 10);
    l.addString("SEP2", 1);
    l.addString("TIME", 5);
    l.addString("FILL", 6);
    d.layout = std::move(l);
    return d;
}

// ---- The fixture ----------------------------------------------------------------------------

class DataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("data");
        fs::create_directories(dir_ / "db");
        fs::create_directories(dir_ / "g" / "pers");
        core::appIni().open(dir_ / "Tarvo.INI");
        ini("Database", "Driver", "sqlite");
        ini("Database", "Folder", (dir_ / "db").string());
        ini("Database.General", "Database", "Contable");
        ini("Drives", "G", (dir_ / "g").string());
        core::applyRuntimeSettings(core::appIni());
        core::clearError();
    }

    void TearDown() override {
        core::appIni().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void ini(const char* section, const char* entry, const std::string& value) {
        ASSERT_TRUE(core::appIni().update(section, entry, value));
    }

    // Switches the SQL tables to ODBC: the SQLite ODBC driver over the same folder, with our
    // collation loaded as an extension and credentials for every owner role.
    void useOdbc() {
        static std::once_flag once;
        std::call_once(once, [] {
            const fs::path sys = testsupport::scratchRoot() / ("odbc-" + std::to_string(::getpid()));
            fs::create_directories(sys);
            std::ofstream(sys / "odbcinst.ini") << "[TarvoSQLite]\nDescription=SQLite 3 for the tests\nDriver="
                                               << SQLITE_ODBC_DRIVER << "\nThreading=2\n";
            std::ofstream(sys / "odbc.ini") << "";
            ::setenv("ODBCSYSINI", sys.c_str(), 1);
            ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
            ::setenv("ODBCINI", (sys / "odbc.ini").c_str(), 1);
        });
        ini("Database", "Driver", "odbc");
        ini("Database", "OdbcDriver", "TarvoSQLite");
        ini("Database", "Options",
            std::string("Timeout=10000;JournalMode=WAL;LoadExt=") + TARVO_SQLITE_EXTENSION_PATH + ";");
        for (const char* role : {"Database.Personnel", "Database.Settings", "Database.ClockLog", "Database.General"}) {
            ini(role, "User", "tarvo");
            ini(role, "Password", "");
        }
    }

    void useBackend(Backend b) {
        if (b == Backend::Odbc) useOdbc();
    }

    static void writeFile(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// Opens `t`, creating it first when it is missing.
inline int openOrCreate(Table& t) {
    int rc = t.open();
    if (rc == core::errc::kFileNotFound) {
        rc = t.create();
        if (rc == 0) rc = t.open();
    }
    return rc;
}

}  // namespace data::testing
