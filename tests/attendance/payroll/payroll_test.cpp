// The payroll bridge: the copy of the payroll's employee file into EMPLEADOS and the card codes
// written back into it, each run on a program thread with every box answered by the operator.
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "attendance/payroll/payroll.h"
#include "platform/core/codepage.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_connection.h"
#include "platform/data/sqlite_functions.h"
#include "tests/attendance/masterdata/masterdata_support.h"
#include "tests/support/sql_beside.h"

namespace attendance::testing {
namespace {

// One payroll employee; every field differs from the others so that a swap shows.
struct Payroll {
    std::string code = "1234";
    std::string slots = "000000000000000";
    std::string name = "PEREZ, JUAN";
    std::string active = "S";
    std::string tipoDoc = "DN";
    std::string cuil = "20123456783";
    std::string ingreso = "150390", nacimiento = "020765", base = "030491", licencia = "040592",
                ascenso = "050693", baja = "000000", cambioCategoria = "060794";
    std::string sector = "07", seccion = "3", convenio = "2", categoria = "14", reten = "58", autoex = "1";
    std::string calle = "AVENIDA SIEMPREVIVA 742 BIS";
    std::string sexo = "M", nacion = "A", tipoSemana = "L";
};

struct Box {
    std::string caption, text;
};

class PayrollBridge : public MasterDataTest {
protected:
    // The record as the payroll system writes it: its texts in code page 850.
    static void addPayroll(const Payroll& p) {
        add(payrollBytesDecl(), [&](data::Record& r) {
            r.setText(EPD::RCOD1_SUE, p.code);
            r.setText(EPD::COD3_SUE, p.slots);
            r.setText(EPD::NOMBRE_SUE, p.name);
            r.setText(EPD::ACTIVO_SUE, p.active);
            r.setText(EPD::TIPODOC_SUE, p.tipoDoc);
            r.setText(EPD::CUIL_SUE, p.cuil);
            r.setText(EPD::FEING1_SUE, p.ingreso);
            r.setText(EPD::FENACI_SUE, p.nacimiento);
            r.setText(EPD::FEING2_SUE, p.base);
            r.setText(EPD::FEING3_SUE, p.licencia);
            r.setText(EPD::FEING4_SUE, p.ascenso);
            r.setText(EPD::FEBAJA_SUE, p.baja);
            r.setText(EPD::ANTCAT_SUE, p.cambioCategoria);
            r.setText(EPD::SECTOR_SUE, p.sector);
            r.setText(EPD::SECCION_SUE, p.seccion);
            r.setText(EPD::CONVEN_SUE, p.convenio);
            r.setText(EPD::CCATEG_SUE, p.categoria);
            r.setText(EPD::RETEN_SUE, p.reten);
            r.setText(EPD::AUTOEX_SUE, p.autoex);
            r.setText(EPD::DOMICI_SUE, p.calle);
            r.setText(EPD::SEXO_SUE, p.sexo);
            r.setText(EPD::NACION_SUE, p.nacion);
            r.setText(EPD::TIPSEM_SUE, p.tipoSemana);
        });
    }

    // Runs `procedure` on a program thread, answering each box with OK (after `onBox`, which
    // may act while the box waits), and returns the boxes in the order shown.
    std::vector<Box> run(void (*procedure)(), const std::function<void(const Box&)>& onBox = {}, int copies = 1) {
        for (int i = 0; i < copies; ++i) ui::start(procedure);
        std::vector<Box> boxes;
        for (;;) {
            auto d = session_->frontEnd().waitForDialog(100ms);
            if (d) {
                const Box b{d->caption, d->text};
                boxes.push_back(b);
                if (onBox) onBox(b);
                op->answer(d, 1);
                continue;
            }
            if (ui::liveThreads() == 0) break;
        }
        op->waitAllEnded();
        return boxes;
    }

    // The employee's EMPLEADOS row, read by its key; false when there is none.
    static bool employee(int servicio, int legajo, data::Record& out, data::Table& t) {
        if (t.open(data::OpenMode::ReadOnly) != 0) return false;
        t.record().clear();
        t.record().setInteger(EMP::EMP_Servicio, servicio);
        t.record().setInteger(EMP::EMP_Legajo, legajo);
        if (t.fetch(EMP::PK_EMPLEADOS) != 0) return false;
        out = t.record();
        return true;
    }

    static std::string slotsOf(const std::string& code) {
        std::string slots;
        each(empleaDecl(), EPD::KEY1_SUE, [&](const data::Record& r) {
            if (r.text(EPD::RCOD1_SUE) == code) slots = r.text(EPD::COD3_SUE);
        });
        return slots;
    }

    // Renames the personnel database's table whose name ends in `from`, beside the program's
    // own connections.
    void renameTable(const std::string& from, const std::string& to) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(data::sqliteDatabaseFile(dir_ / "db", "Personal").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        data::sqlitefn::registerAll(db);  // the collation its indexes use
        std::string table;
        sqlite3_stmt* s = nullptr;
        const std::string find = "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%" + from + "'";
        if (sqlite3_prepare_v2(db, find.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        const std::string sql = "ALTER TABLE \"" + table + "\" RENAME TO \"" + to + "\"";
        char* msg = nullptr;
        const int rc = table.empty() ? SQLITE_ERROR : sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
        const std::string text = msg ? msg : "no table " + from;
        sqlite3_free(msg);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    // Runs `sql` on the payroll's employee file beside the program (its key functions
    // registered), after the process lets go of the connections it keeps.
    void onPayrollFile(const std::string& sql) {
        data::SqliteConnection::closeIdle();
        ASSERT_EQ(testsupport::sqlBeside(dir_ / "g" / "pers" / "emplea.dat", sql), "") << sql;
    }

    // Overwrites a page of the employee records in the middle of the payroll file with
    // garbage, as a damaged disk would, and moves the file's change counter so that no
    // connection trusts a page it kept.
    void garblePayrollPage() {
        data::SqliteConnection::closeIdle();
        const fs::path file = dir_ / "g" / "pers" / "emplea.dat";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::vector<std::int64_t> pages;
        std::int64_t pageSize = 0;
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'leaf' ORDER BY pageno",
                                     -1, &s, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr), SQLITE_OK);
        if (sqlite3_step(s) == SQLITE_ROW) pageSize = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        ASSERT_GT(pages.size(), 4u);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
        f.seekp((pages[pages.size() / 2] - 1) * pageSize);
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        unsigned char counter[4];
        f.seekg(24);
        f.read(reinterpret_cast<char*>(counter), 4);
        counter[3] = static_cast<unsigned char>(counter[3] + 1);
        f.seekp(24);
        f.write(reinterpret_cast<const char*>(counter), 4);
        ASSERT_TRUE(f.good());
    }

    // Makes the SQL store refuse every write of employee `legajo` of EMPLEADOS.
    void refuseWritesOf(int legajo) {
        bool made = false;
        for (const auto& f : fs::directory_iterator(dir_ / "db")) {
            sqlite3* db = nullptr;
            if (sqlite3_open(f.path().c_str(), &db) != SQLITE_OK) {
                sqlite3_close(db);
                continue;
            }
            std::string table;
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%EMPLEADOS'", -1, &s,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
            if (!table.empty()) {
                for (const char* when : {"INSERT", "UPDATE"}) {
                    const std::string sql = std::string("CREATE TRIGGER refuse_") + when + std::to_string(legajo) + " BEFORE " + when + " ON \"" + table +
                                            "\" WHEN NEW.EMP_Legajo = " + std::to_string(legajo) +
                                            " BEGIN SELECT RAISE(ABORT, 'refused'); END";
                    made = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || made;
                }
            }
            sqlite3_close(db);
        }
        ASSERT_TRUE(made) << "no EMPLEADOS table found under " << (dir_ / "db");
    }
};

// ---- Conversions of the payroll's texts.

TEST(PayrollConversions, DatesNumbersAndTheActiveFlag) {
    struct DateCase {
        const char* text;
        int currentYear;
        core::CivilDate expected;  // {0,0,0}: no date
    };
    for (const DateCase& c : std::vector<DateCase>{
             {"150390", 2026, {1990, 3, 15}},
             {"010120", 2001, {2020, 1, 1}},
             {"010120", 2026, {2020, 1, 1}},
             {"010120", 2099, {2020, 1, 1}},
             {"290200", 2026, {2000, 2, 29}},
             {"000000", 2026, {}},
             {"      ", 2026, {}},
             {"310299", 2026, {}},  // no 31 February: not rolled into March
             {"001390", 2026, {}},
             {"3104 0", 2026, {}},
         }) {
        const core::Date d = payroll::dateFromPayroll(c.text, c.currentYear);
        const core::CivilDate got = core::civilFromDate(d);
        EXPECT_EQ(got.year, c.expected.year) << c.text << " in " << c.currentYear;
        EXPECT_EQ(got.month, c.expected.month) << c.text;
        EXPECT_EQ(got.day, c.expected.day) << c.text;
    }
    EXPECT_EQ(payroll::numberFromText(" 14 "), 14);
    EXPECT_EQ(payroll::numberFromText("07"), 7);
    EXPECT_EQ(payroll::numberFromText("3.9"), 3);
    EXPECT_EQ(payroll::numberFromText("A1"), 0);
    EXPECT_EQ(payroll::numberFromText("  "), 0);
    for (const auto& [flag, expected] : std::vector<std::pair<const char*, const char*>>{
             {"S", "S"}, {"N", "N"}, {"n", "N"}, {" ", "N"}, {"", "N"}, {"P", "S"}, {"x", "S"}})
        EXPECT_EQ(payroll::activeFlag(flag), expected) << "'" << flag << "'";
}

// ---- The copy into EMPLEADOS.

TEST_F(PayrollBridge, ANewEmployeeIsAddedFieldByFieldAndAnnounced) {
    Payroll p;
    p.code = "1234";
    p.name = "PE\xA5" "A, JOS\x90";  // PEÑA, JOSÉ in code page 850
    p.tipoDoc = "dn";
    p.slots = "102342156700000";
    addPayroll(p);
    const std::vector<Box> boxes = run(Pasar_Datos_Emplea);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(core::clip(boxes[0].text), "Nuevo Registro: PE\xD1" "A, JOS\xC9");

    data::Table t(empleadosDecl());
    data::Record e;
    ASSERT_TRUE(employee(1, 234, e, t)) << "service 1, number 234";
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Nombre)), "PE\xD1" "A, JOS\xC9");
    EXPECT_EQ(e.text(EMP::EMP_Calle), "AVENIDA SIEMPREVIVA ");
    EXPECT_EQ(e.integer(EMP::EMP_Sector), 7);
    EXPECT_EQ(e.integer(EMP::EMP_Seccion), 3);
    EXPECT_EQ(e.text(EMP::EMP_Cuil), "20123456783");
    EXPECT_EQ(core::clip(e.text(EMP::EMP_NDocumento)), "2012345678");
    EXPECT_EQ(e.integer(EMP::EMP_Tipo_Documento), 1) << "dn in upper case";
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_INGRESO_DATE), core::makeDate(3, 15, 1990));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_NACIMIENTO_DATE), core::makeDate(7, 2, 1965));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_BASE_DATE), core::makeDate(4, 3, 1991));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_BASE_LICENCIA_DATE), core::makeDate(5, 4, 1992));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_PARA_ASCENSO_DATE), core::makeDate(6, 5, 1993));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_CAMBIO_CATEGORIA_DATE), core::makeDate(7, 6, 1994));
    EXPECT_EQ(e.integer(EMP::EMP_FECHA_BAJA_DATE), 0) << "000000 is no date";
    EXPECT_EQ(e.integer(EMP::EMP_Convenio), 2);
    EXPECT_EQ(e.integer(EMP::EMP_Categoria), 14);
    EXPECT_EQ(e.integer(EMP::EMP_Jubilacion), 5);
    EXPECT_EQ(e.integer(EMP::EMP_ObraSocial), 8);
    EXPECT_EQ(e.integer(EMP::EMP_HExtras), 1);
    EXPECT_EQ(e.integer(EMP::EMP_TARJETA), 10234);
    EXPECT_EQ(e.text(EMP::EMP_Activo), "S");
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Piso)), "0");
    EXPECT_EQ(e.text(EMP::EMP_TipoSemana), "L");
}

TEST_F(PayrollBridge, TheActiveFlagAndTheDocumentTypeOnUpdate) {
    // Every employee is in EMPLEADOS already: no box; PA keeps the stored document type.
    const std::vector<std::pair<const char*, const char*>> flags = {{"S", "S"}, {"N", "N"}, {"n", "N"}, {" ", "N"}, {"P", "S"}};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        Payroll p;
        p.code = "2" + digits(static_cast<int>(i) + 10, 3);
        p.active = flags[i].first;
        p.tipoDoc = "PA";
        addPayroll(p);
        add(empleadosDecl(), [&](data::Record& r) {
            r.setInteger(EMP::EMP_Servicio, 2);
            r.setInteger(EMP::EMP_Legajo, static_cast<int>(i) + 10);
            r.setInteger(EMP::EMP_Tipo_Documento, 5);
            r.setInteger(EMP::EMP_Localidad, 17);
            r.setText(EMP::EMP_Activo, "P");
        });
    }
    EXPECT_TRUE(run(Pasar_Datos_Emplea).empty());
    for (std::size_t i = 0; i < flags.size(); ++i) {
        data::Table t(empleadosDecl());
        data::Record e;
        ASSERT_TRUE(employee(2, static_cast<int>(i) + 10, e, t));
        EXPECT_EQ(e.text(EMP::EMP_Activo), flags[i].second) << "payroll flag '" << flags[i].first << "'";
        EXPECT_EQ(e.integer(EMP::EMP_Tipo_Documento), 5) << "PA leaves the stored type";
        EXPECT_EQ(e.integer(EMP::EMP_Localidad), 17) << "not the copy's to write";
    }
}

TEST_F(PayrollBridge, NothingOfThePreviousEmployeeIsCarriedIntoAnInsert) {
    // 1111 is stored with values the copy does not write; 2222 is new and comes next.
    Payroll stored;
    stored.code = "1111";
    stored.tipoDoc = "LE";
    addPayroll(stored);
    add(empleadosDecl(), [&](data::Record& r) {
        r.setInteger(EMP::EMP_Servicio, 1);
        r.setInteger(EMP::EMP_Legajo, 111);
        r.setInteger(EMP::EMP_Localidad, 17);
        r.setInteger(EMP::EMP_Ley19032, 7);
        r.setText(EMP::EMP_Activo, "S");
    });
    Payroll fresh;
    fresh.code = "2222";
    fresh.name = "GOMEZ, ANA";
    fresh.tipoDoc = "PA";
    fresh.ingreso = "310299";
    addPayroll(fresh);
    const std::vector<Box> boxes = run(Pasar_Datos_Emplea);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(core::clip(boxes[0].text), "Nuevo Registro: GOMEZ, ANA");

    data::Table t1(empleadosDecl()), t2(empleadosDecl());
    data::Record kept, added;
    ASSERT_TRUE(employee(1, 111, kept, t1));
    EXPECT_EQ(kept.integer(EMP::EMP_Localidad), 17);
    EXPECT_EQ(kept.integer(EMP::EMP_Ley19032), 7);
    EXPECT_EQ(kept.integer(EMP::EMP_Tipo_Documento), 4);
    ASSERT_TRUE(employee(2, 222, added, t2));
    EXPECT_EQ(added.integer(EMP::EMP_Localidad), 0);
    EXPECT_EQ(added.integer(EMP::EMP_Ley19032), 0);
    EXPECT_EQ(added.integer(EMP::EMP_Tipo_Documento), 0) << "PA on a new row: the table's default";
    EXPECT_EQ(added.integer(EMP::EMP_FECHA_INGRESO_DATE), 0) << "310299 is no date";
    EXPECT_EQ(added.integer(EMP::EMP_FECHA_INGRESO_TIME), 0);
}

TEST_F(PayrollBridge, RefusedWritesAreCountedAndReportedAtTheEnd) {
    for (const char* code : {"1100", "1200", "1300", "1400"}) {
        Payroll p;
        p.code = code;
        addPayroll(p);
    }
    add(empleadosDecl(), [&](data::Record& r) {
        r.setInteger(EMP::EMP_Servicio, 1);
        r.setInteger(EMP::EMP_Legajo, 300);
        r.setText(EMP::EMP_Activo, "S");
    });
    refuseWritesOf(100);  // an insert
    refuseWritesOf(300);  // an update
    const std::vector<Box> boxes = run(Pasar_Datos_Emplea);
    ASSERT_EQ(boxes.size(), 3u) << "two inserts announced and the closing count";
    EXPECT_EQ(core::clip(boxes[0].text), "Nuevo Registro: PEREZ, JUAN");
    EXPECT_EQ(boxes[2].caption, " ERROR GRABANDO DATOS");
    EXPECT_EQ(boxes[2].text, "No se grabaron 2 empleados; legajos: 1100, 1300");
    EXPECT_EQ(count(empleadosDecl()), 3);
}

// A record the payroll file holds shorter than its layout is not copied as an employee with
// a blank name: it is left out, counted in the closing box, and the row already copied for
// that employee keeps its values.
TEST_F(PayrollBridge, IncompleteRecordsAreLeftOutAndCounted) {
    const std::vector<std::pair<const char*, const char*>> staff = {
        {"1100", "ALVAREZ, ANA"}, {"1200", "BENITEZ, BRUNO"}, {"1300", "CASTRO, CARLA"}};
    for (const auto& [code, name] : staff) {
        Payroll p;
        p.code = code;
        p.name = name;
        addPayroll(p);
    }
    ASSERT_EQ(run(Pasar_Datos_Emplea).size(), 3u) << "three employees announced";

    // 1100 cut to its four digits, 1300 in the middle of its name; 1200 whole, renamed.
    onPayrollFile("UPDATE records SET data = substr(data, 1, 4) WHERE substr(data, 1, 4) = CAST('1100' AS BLOB);"
                  "UPDATE records SET data = substr(data, 1, 20) WHERE substr(data, 1, 4) = CAST('1300' AS BLOB)");
    data::Table t(payrollBytesDecl());
    ASSERT_EQ(t.open(), 0);
    t.record().clear();
    t.record().setText(EPD::RCOD1_SUE, "1200");
    ASSERT_EQ(t.fetch(EPD::KEY1_SUE), 0);
    t.record().setText(EPD::NOMBRE_SUE, "BENITEZ, BRUNA");
    ASSERT_EQ(t.put(), 0);
    t.close();

    const std::vector<Box> boxes = run(Pasar_Datos_Emplea);
    ASSERT_EQ(boxes.size(), 1u) << "only the closing box";
    EXPECT_EQ(boxes[0].caption, " ERROR GRABANDO DATOS");
    EXPECT_EQ(boxes[0].text, "No se copiaron 2 registros incompletos del archivo de empleados; legajos: 1100, 1300");
    data::Table emp(empleadosDecl());
    data::Record row(&empleadosDecl().layout);
    for (const auto& [legajo, name] : std::vector<std::pair<int, const char*>>{
             {100, "ALVAREZ, ANA"}, {200, "BENITEZ, BRUNA"}, {300, "CASTRO, CARLA"}}) {
        ASSERT_TRUE(employee(1, legajo, row, emp)) << legajo;
        EXPECT_EQ(core::clip(row.text(EMP::EMP_Nombre)), name) << legajo;
        EXPECT_EQ(core::clip(row.text(EMP::EMP_Cuil)), "20123456783") << legajo;
        emp.close();
    }
    EXPECT_EQ(count(empleadosDecl()), 3);
}

// A page of the payroll file that cannot be read stops the walk; its box says how many
// employees were copied before it, and of how many when the file still tells its count: a file
// that keeps it (as every file made now does) tells it; one made before, which has to count its
// records by reading them all, cannot, and the total is left out, never given as 0.
TEST_F(PayrollBridge, AnUnreadablePageStopsTheCopyAndTellsHowManyWereCopied) {
    constexpr int kEmployees = 120;
    for (const bool keepsCount : {true, false}) {
        SCOPED_TRACE(keepsCount ? "a file that keeps its count" : "a file made before the count was kept");
        const std::string service = keepsCount ? "2" : "3";
        // A new file each time.
        data::SqliteConnection::closeIdle();
        fs::remove(dir_ / "g" / "pers" / "emplea.dat");
        ASSERT_EQ(data::Table(empleaDecl()).create(), 0);
        for (int i = 1; i <= kEmployees; ++i) {
            Payroll p;
            p.code = service + digits(i, 3);
            p.name = "EMPLEADO " + digits(i, 3);
            addPayroll(p);
        }
        if (!keepsCount)
            onPayrollFile("DROP TRIGGER record_count_add; DROP TRIGGER record_count_remove; DROP TABLE record_count");
        garblePayrollPage();
        const int before = count(empleadosDecl());
        const std::vector<Box> boxes = run(Pasar_Datos_Emplea);
        ASSERT_FALSE(boxes.empty());
        const int copied = count(empleadosDecl()) - before;
        EXPECT_GT(copied, 0);
        EXPECT_LT(copied, kEmployees);
        ASSERT_EQ(static_cast<int>(boxes.size()), copied + 1) << "each new employee announced, then the failure";
        const Box& last = boxes.back();
        EXPECT_EQ(last.caption, "Record Retrieval Error");
        EXPECT_NE(last.text.find("malformed"), std::string::npos) << "the driver's reason: " << last.text;
        const std::string total = keepsCount ? " de " + std::to_string(kEmployees) : std::string();
        EXPECT_NE(last.text.find("\nSe copiaron " + std::to_string(copied) + total + " empleados; los siguientes no se copiaron."),
                  std::string::npos)
            << last.text;
    }
}

TEST_F(PayrollBridge, TwoCopiesAtOnceLeaveEveryEmployeeOnce) {
    for (int i = 1; i <= 40; ++i) {
        Payroll p;
        p.code = "3" + digits(i, 3);
        addPayroll(p);
    }
    const std::vector<Box> boxes = run(Pasar_Datos_Emplea, {}, 2);
    EXPECT_EQ(count(empleadosDecl()), 40);
    for (const Box& b : boxes) EXPECT_EQ(b.caption, "") << b.text;
}

// ---- The card codes written back.

TEST_F(PayrollBridge, CardsFillTheSlotsInKeyOrder) {
    Payroll two;  // the worked example
    two.code = "1234";
    two.name = "ACOSTA, ANA";
    addPayroll(two);
    addCard(1234, 2, 1567);
    addCard(1234, 1, 234);
    Payroll four;  // four rows: the first three in key order
    four.code = "1300";
    four.slots = "555550000000000";
    addPayroll(four);
    for (auto [clock, code] : std::vector<std::pair<int, int>>{{3, 9}, {1, 20}, {2, 5}, {1, 7}}) addCard(1300, clock, code);
    Payroll blanks;  // blanks where the new slots hold zeros
    blanks.code = "1400";
    blanks.slots = "12345          ";
    blanks.active = " ";
    addPayroll(blanks);
    addCard(1400, 1, 2345);
    Payroll skipped;
    skipped.code = "1500";
    skipped.active = "N";
    addPayroll(skipped);
    addCard(1500, 4, 4444);

    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, " Legajo [ntarNuevos] [ntarActuales] Nombre ==NOVEDAD==");
    EXPECT_EQ(boxes[0].text, "NOVEDAD: 1234 [102342156700000]  [000000000000000] " + core::padTo("ACOSTA, ANA", 30));
    EXPECT_EQ(slotsOf("1234"), "102342156700000");
    EXPECT_EQ(slotsOf("1300"), "100071002020005");
    EXPECT_EQ(boxes[2].text, "NOVEDAD: 1400 [123450000000000]  [12345          ] " + core::padTo("PEREZ, JUAN", 30))
        << "a blank flag is processed";
    EXPECT_EQ(slotsOf("1400"), "123450000000000");
    EXPECT_EQ(slotsOf("1500"), "000000000000000") << "N is skipped";
}

TEST_F(PayrollBridge, AnEmployeeWithoutCards) {
    Payroll zeros;
    zeros.code = "1100";
    addPayroll(zeros);
    Payroll held;
    held.code = "1200";
    held.slots = "100050000000000";
    held.name = "RUIZ, EVA";
    addPayroll(held);
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas);
    ASSERT_EQ(boxes.size(), 1u) << "zeros against zeros shows nothing";
    EXPECT_EQ(boxes[0].caption, " Legajo [ntarNuevos] [ntarActuales] Nombre  **VERIFICAR**");
    EXPECT_EQ(boxes[0].text, "VERIFICAR: 1200 [sin-datos]  [100050000000000] " + core::padTo("RUIZ, EVA", 30));
    EXPECT_EQ(slotsOf("1200"), "100050000000000") << "nothing written";
}

TEST_F(PayrollBridge, ACodeAnotherEmployeeHoldsIsRefusedNamingThisEmployee) {
    Payroll holder;
    holder.code = "1100";
    holder.slots = "102340000000000";
    addPayroll(holder);  // no card rows left: VERIFICAR
    Payroll taker;
    taker.code = "1200";
    addPayroll(taker);
    addCard(1200, 1, 234);
    // Two employees with one card each: their empty slots are no duplicate.
    for (const char* code : {"1300", "1400"}) {
        Payroll p;
        p.code = code;
        addPayroll(p);
    }
    addCard(1300, 2, 13);
    addCard(1400, 3, 14);
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas);
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[2].caption, " ERROR GRABANDO DATOS - Legajo: 1200");
    EXPECT_EQ(boxes[2].text, "UN CODIGO TARJETA-HUELLA YA ESTA ASIGNADO");
    EXPECT_EQ(slotsOf("1200"), "000000000000000");
    EXPECT_EQ(slotsOf("1300"), "200130000000000");
    EXPECT_EQ(slotsOf("1400"), "300140000000000");
}

TEST_F(PayrollBridge, AClockOrCodeTooWideForASlotWritesNothing) {
    Payroll wideCode;
    wideCode.code = "1100";
    wideCode.slots = "100010000000000";
    addPayroll(wideCode);
    addCard(1100, 1, 40000);
    Payroll wideClock;
    wideClock.code = "1200";
    addPayroll(wideClock);
    addCard(1200, 12, 5);
    Payroll fine;
    fine.code = "1300";
    addPayroll(fine);
    addCard(1300, 1, 9999);
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas);
    ASSERT_EQ(boxes.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes[i].caption, " ERROR GRABANDO DATOS");
        EXPECT_EQ(boxes[i].text, std::string("no se actualizaron tarjetas, legajo: ") + (i ? "1200" : "1100") +
                                     " (reloj mayor que 9 o codigo mayor que 9999)");
    }
    EXPECT_EQ(slotsOf("1100"), "100010000000000");
    EXPECT_EQ(slotsOf("1200"), "000000000000000");
    EXPECT_EQ(slotsOf("1300"), "199990000000000") << "the run goes on";
}

// The payroll file keeps the bytes its own system wrote: the write-back changes the card slots
// and nothing else, even in a record whose name and address hold characters the program's code
// page lacks (box drawing) or holds elsewhere (É, Ü: control bytes there); the copy reads the
// texts converted once. Byte for byte.
TEST_F(PayrollBridge, ThePayrollFileKeepsItsOwnBytesAndTheProgramReadsItsTextsOnce) {
    struct Row {
        const char* code;
        std::string name, calle, slots;
        int card;  // clock 1; 0: none
    };
    const Row rows[] = {
        {"1100", "M\x9ALLER \xB3 \xC4 ROSA", "Pje. \xB0\xB1 Norte \xA6", "000000000000000", 7},  // NOVEDAD, written
        {"1200", "N\xE9\xA5" "EZ, ANDR\x90S", "Av. San Mart\xA1n 88", "100080000000000", 8},  // already right
        {"1300", "PEREZ, JUAN", "SAN MARTIN 120", "199990000000000", 0},                        // VERIFICAR
    };
    for (const Row& r : rows) {
        Payroll p;
        p.code = r.code;
        p.name = r.name;
        p.calle = r.calle;
        p.slots = r.slots;
        addPayroll(p);
        if (r.card) addCard(std::stoi(r.code), 1, r.card);
    }
    const std::vector<std::string> before = payrollRecords();

    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas);
    ASSERT_EQ(boxes.size(), 2u);
    std::string shown = core::utf8ToCp1252("MÜLLER ? ? ROSA");
    shown.resize(30, ' ');
    EXPECT_EQ(boxes[0].text, "NOVEDAD: 1100 [100070000000000]  [000000000000000] " + shown);
    EXPECT_EQ(boxes[1].text, "VERIFICAR: 1300 [sin-datos]  [199990000000000] PEREZ, JUAN" + std::string(19, ' '));
    std::vector<std::string> expected = before;
    expected[0].replace(8, 15, "100070000000000");
    EXPECT_EQ(payrollRecords(), expected) << "only the card slots of 1100 changed";

    // The copy into EMPLEADOS: names and streets in the program's code page, converted once.
    run(Pasar_Datos_Emplea);
    EXPECT_EQ(payrollRecords(), expected) << "the copy writes nothing into the payroll file";
    data::Table t(empleadosDecl());
    data::Record e;
    ASSERT_TRUE(employee(1, 200, e, t));
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Nombre)), core::utf8ToCp1252("NÚÑEZ, ANDRÉS"));
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Calle)), core::utf8ToCp1252("Av. San Martín 88"));
    t.close();
    ASSERT_TRUE(employee(1, 100, e, t));
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Nombre)), core::utf8ToCp1252("MÜLLER ? ? ROSA"));
    EXPECT_EQ(core::clip(e.text(EMP::EMP_Calle)), core::utf8ToCp1252("Pje. ?? Norte ª"));
}

// The employee's street holds 20 characters: the payroll's street is cut after its 20th, which
// is kept whatever it is, also a letter the copy converts from the payroll's code page.
TEST_F(PayrollBridge, TheStreetKeepsItsFirstTwentyCharacters) {
    const struct {
        const char* code;
        std::string payroll;
        std::string street;
    } cases[] = {
        {"1101", "BOULEVARD DE LOS NARANJOS", "BOULEVARD DE LOS NAR"},
        {"1102", "AVENIDA LIBERTADOR 9", "AVENIDA LIBERTADOR 9"},
        {"1103", "AVENIDA DE LA MONTA\xA5" "A 5", "AVENIDA DE LA MONTA\xD1"},  // Ñ in code page 850
        {"1104", "PJE. SUR 4", "PJE. SUR 4          "},
    };
    for (const auto& c : cases) {
        Payroll p;
        p.code = c.code;
        p.calle = c.payroll;
        addPayroll(p);
    }
    run(Pasar_Datos_Emplea);
    data::Table t(empleadosDecl());
    data::Record e;
    for (const auto& c : cases) {
        ASSERT_TRUE(employee(1, std::stoi(c.code) - 1000, e, t)) << c.code;
        EXPECT_EQ(e.text(EMP::EMP_Calle), c.street) << c.code;
        t.close();
    }
}

TEST_F(PayrollBridge, AChangeMadeWhileTheBoxWaitsIsKept) {
    Payroll p;
    p.code = "1100";
    addPayroll(p);
    addCard(1100, 1, 7);
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas, [](const Box&) {
        // The payroll system renames the employee while the operator reads the box; that
        // write goes through, since nothing of ours holds the file meanwhile.
        data::Table t(empleaDecl());
        ASSERT_EQ(t.open(), 0);
        t.record().setText(EPD::RCOD1_SUE, "1100");
        ASSERT_EQ(t.fetch(EPD::KEY1_SUE), 0);
        t.record().setText(EPD::NOMBRE_SUE, "PEREZ DE LA TORRE, JUAN");
        ASSERT_EQ(t.put(), 0) << core::threadErrors().fileText;
    });
    ASSERT_EQ(boxes.size(), 1u);
    std::string name;
    each(empleaDecl(), EPD::KEY1_SUE, [&](const data::Record& r) { name = r.text(EPD::NOMBRE_SUE); });
    EXPECT_EQ(core::clip(name), "PEREZ DE LA TORRE, JUAN");
    EXPECT_EQ(slotsOf("1100"), "100070000000000");
}

TEST_F(PayrollBridge, TwoWriteBacksAtOnce) {
    for (int i = 1; i <= 20; ++i) {
        Payroll p;
        p.code = "4" + digits(i, 3);
        addPayroll(p);
        addCard(4000 + i, 1 + i % 9, 100 + i);
    }
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas, {}, 2);
    for (const Box& b : boxes) EXPECT_NE(b.caption, " ERROR GRABANDO DATOS") << b.text;
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(slotsOf("4" + digits(i, 3)), digits(1 + i % 9, 1) + digits(100 + i, 4) + "0000000000");
}

// A failed read of an employee's cards, anything but the end of his rows, writes nothing for
// him and stops the run through the error manager (the slots read so far are not written).
TEST_F(PayrollBridge, ACardReadFailureWritesNothingAndStopsTheRun) {
    for (const char* code : {"1100", "1200", "1300"}) {
        Payroll p;
        p.code = code;
        addPayroll(p);
    }
    addCard(1100, 1, 7);
    addCard(1200, 2, 8);
    addCard(1300, 3, 9);
    bool broken = false;
    const std::vector<Box> boxes = run(Exportar_Datos_Tarjetas, [&](const Box&) {
        if (broken) return;
        broken = true;
        // While the first NOVEDAD waits, the card table goes away under the run.
        renameTable("TARJETA", "TARJETA_GONE");
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.substr(0, 14), "NOVEDAD: 1100 ");
    EXPECT_EQ(boxes[1].text.find("NOVEDAD"), std::string::npos) << "the error manager's box: " << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("TARJETA"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(slotsOf("1100"), "100070000000000");
    EXPECT_EQ(slotsOf("1200"), "000000000000000") << "nothing written for the employee whose cards failed";
    EXPECT_EQ(slotsOf("1300"), "000000000000000") << "the run stopped";
}

}  // namespace
}  // namespace attendance::testing
