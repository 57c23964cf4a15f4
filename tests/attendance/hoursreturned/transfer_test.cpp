// The transfer dialog called from the ledger: rows moved from the previous number with their
// stamps, colliding rows refused and counted, the checks on the previous number, and the
// ledger left on the current employee.
#include <sqlite3.h>

#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "tests/attendance/hoursreturned/ledger_support.h"

namespace attendance::testing {
namespace {

core::Date day(int d) { return core::makeDate(5, d, 2025); }

class Transfer : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        addEmployee(2045, "PEREZ JUAN");
        addEmployee(1045, "PEREZ JUAN ANTERIOR", false);
        addEmployee(3045, "PEREZ JUAN ACTIVO");
        addEmployee(3101, "GOMEZ ANA");
        // The old number's rows, added long ago, one never changed and two changed on days and
        // at times of their own; another employee's row with the same key.
        for (int d : {1, 2, 3})
            addRow({"1045", day(d), at(8, 0), at(9, 30), "T", 90, "VIEJA", day(d), changedOn(d), at(9, 0), changedAt(d)});
        addRow({"3101", day(1), at(8, 0), at(9, 30), "T", 90, "OTRA"});
    }

    // The modification stamps of the previous number's rows.
    static core::Date changedOn(int d) { return d == 1 ? 0 : day(10 * d); }
    static std::int64_t changedAt(int d) { return d == 1 ? 0 : at(12 + d, 5 * d); }

    ui::WindowId openTransfer(ui::WindowId ledger) {
        op->press(ledger, "?BTN_TR");
        return op->waitForWindow(" TRANSFERIR DESDE SERVICIO ANTERIOR");
    }

    // Makes the store itself refuse the rewrite of the previous number's row of day `d`, as a
    // full disk or a damaged page would: a failure that is no refused key.
    void refuseRewriteOf(core::Date d) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(data::sqliteDatabaseFile(dir_ / "db", "Personal").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        data::sqlitefn::registerAll(db);  // the collation its indexes use
        const std::string sql = "CREATE TRIGGER refuse_rewrite BEFORE UPDATE ON HORADEV WHEN OLD.SERVILEG = '1045' AND OLD.FECHA = " +
                                std::to_string(d) + " BEGIN SELECT RAISE(ABORT, 'escritura rechazada por el almacenamiento'); END";
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
        const std::string text = msg ? msg : "";
        sqlite3_free(msg);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    static std::vector<std::string> employees(const std::vector<LedgerRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.employee);
        return out;
    }
};

TEST_F(Transfer, ThreeRowsMoveWithTheirStampsAsTheyWereAndTheLedgerShowsThem) {
    const ui::WindowId w = openLedger();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "PEREZ JUAN");
    EXPECT_TRUE(ledgerRows(w).empty());
    const ui::WindowId t = openTransfer(w);
    EXPECT_EQ(clipped(op->text(t, "?LOC:SERVIC")), "2");
    EXPECT_EQ(clipped(op->text(t, "?LOC:LEGAJO")), "045");
    EXPECT_FALSE(op->control(t, "?OK").enabled);
    op->type(t, "?LOC:SERVANT", "1");
    op->waitIdle();
    EXPECT_TRUE(op->control(t, "?OK").enabled);
    op->press(t, "?OK");
    auto m = op->waitForDialog();
    EXPECT_EQ(m->text, "     3 registros transferidos");
    EXPECT_EQ(m->caption, "");
    op->answer(m, "&OK");
    op->waitForWindowClosed(" TRANSFERIR DESDE SERVICIO ANTERIOR");
    op->waitIdle();

    const auto moved = stored("2045");
    ASSERT_EQ(moved.size(), 3u);
    for (int d : {1, 2, 3}) {
        SCOPED_TRACE(d);
        const LedgerRow& r = moved.at(static_cast<std::size_t>(d - 1));
        EXPECT_EQ(r.date, day(d));
        EXPECT_EQ(r.observation, "VIEJA");
        EXPECT_EQ(r.addedOn, day(d)) << "the creation stamp stays";
        EXPECT_EQ(r.addedAt, at(9, 0));
        // A move is no change of the row: who changed it last, and when, stays readable.
        EXPECT_EQ(r.changedOn, changedOn(d));
        EXPECT_EQ(r.changedAt, changedAt(d));
    }
    EXPECT_TRUE(stored("1045").empty());
    // The ledger stays on the current employee and shows the moved rows and their total.
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "PEREZ JUAN");
    EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "2045");
    EXPECT_EQ(ledgerColumn(w, 0), (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_EQ(clipped(op->text(w, "?XTOTAL")), "4:30");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Transfer, ARowDatedAndTimedLikeOneOfTheCurrentNumberStaysAndIsCounted) {
    addRow({"2045", day(2), at(8, 0), at(12, 0), "D", -240, "ACTUAL"});
    const ui::WindowId w = openLedger();
    const ui::WindowId t = openTransfer(w);
    op->type(t, "?LOC:SERVANT", "1");
    op->press(t, "?OK");
    auto m = op->waitForDialog();
    EXPECT_EQ(m->text,
              "     2 registros transferidos\n     1 registros no transferidos (fecha y hora repetidas)");
    op->answer(m, "&OK");
    op->waitForWindowClosed(" TRANSFERIR DESDE SERVICIO ANTERIOR");
    op->waitIdle();
    ASSERT_EQ(stored("1045").size(), 1u);
    EXPECT_EQ(stored("1045").at(0).date, day(2));
    EXPECT_EQ(stored("2045").size(), 3u);
    EXPECT_EQ(ledgerColumn(w, 8), (std::vector<std::string>{"VIEJA", "ACTUAL", "VIEJA"}));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Transfer, APreviousNumberThatIsMissingActiveOrTheSameIsRefused) {
    const ui::WindowId w = openLedger();
    const ui::WindowId t = openTransfer(w);
    for (const char* digit : {"2", "3", "5"}) {  // the same, an active one, a missing one
        SCOPED_TRACE(digit);
        op->type(t, "?LOC:SERVANT", digit);
        auto m = box(" MENSAJE AL OPERADOR");
        EXPECT_EQ(m->text, "SERV-LEGAJO ANTERIOR NO EXISTE O ESTA ACTIVO");
        op->answer(m, "&OK");
        op->waitIdle();
        EXPECT_FALSE(op->control(t, "?OK").enabled);
        EXPECT_EQ(op->focus(t), op->control(t, "?LOC:SERVANT").number);
    }
    // "&Aceptar" checks again: 1045 became active meanwhile.
    op->type(t, "?LOC:SERVANT", "1");
    op->waitIdle();
    ASSERT_TRUE(op->control(t, "?OK").enabled);
    {
        data::Table e(empleaDecl());
        ASSERT_EQ(e.open(), 0);
        e.record().setText(EPD::RCOD1_SUE, "1045");
        ASSERT_EQ(e.fetch(EPD::KEY1_SUE), 0);
        e.record().setText(EPD::ACTIVO_SUE, "S");
        ASSERT_EQ(e.put(), 0);
    }
    op->press(t, "?OK");
    auto again = box(" MENSAJE AL OPERADOR");
    EXPECT_EQ(again->text, "SERV-LEGAJO ANTERIOR NO EXISTE O ESTA ACTIVO");
    op->answer(again, "&OK");
    op->waitIdle();
    EXPECT_TRUE(op->isOpen(t));
    EXPECT_EQ(employees(stored()), (std::vector<std::string>{"1045", "1045", "1045", "3101"}));
    op->press(t, "?CANCEL");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The first row is rewritten, the second is refused by the store: the transaction is rolled
// back, every row stays under the previous number as it was, and the operator reads why.
TEST_F(Transfer, AnyOtherFailureHalfWayRollsEveryRowBackAndSaysWhy) {
    refuseRewriteOf(day(2));
    const std::vector<LedgerRow> before = stored();
    const ui::WindowId w = openLedger();
    const ui::WindowId t = openTransfer(w);
    op->type(t, "?LOC:SERVANT", "1");
    op->waitIdle();
    ASSERT_TRUE(op->control(t, "?OK").enabled);
    op->press(t, "?OK");
    auto m = box(" MENSAJE AL OPERADOR");
    EXPECT_NE(m->text.find("escritura rechazada por el almacenamiento"), std::string::npos) << m->text;
    EXPECT_EQ(m->icon, ui::Icon::Stop);
    EXPECT_EQ(m->text.find("registros transferidos"), std::string::npos) << m->text;
    op->answer(m, "&OK");
    op->waitForWindowClosed(" TRANSFERIR DESDE SERVICIO ANTERIOR");
    op->waitIdle();

    const std::vector<LedgerRow> after = stored();
    ASSERT_EQ(employees(after), (std::vector<std::string>{"1045", "1045", "1045", "3101"}));
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].date, before[i].date);
        EXPECT_EQ(after[i].changedOn, before[i].changedOn) << "no stamp of a rewrite that was undone";
        EXPECT_EQ(after[i].changedAt, before[i].changedAt);
    }
    // The ledger stays on the current employee, who has no rows.
    EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "2045");
    EXPECT_TRUE(ledgerRows(w).empty());
    EXPECT_EQ(dialogs().size(), 1u);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Transfer, CancellingLeavesEveryRowAndTheLedgerOnTheCurrentEmployee) {
    const ui::WindowId w = openLedger();
    const ui::WindowId t = openTransfer(w);
    op->type(t, "?LOC:SERVANT", "1");
    op->waitIdle();
    op->press(t, "?CANCEL");
    op->waitForWindowClosed(" TRANSFERIR DESDE SERVICIO ANTERIOR");
    op->waitIdle();
    EXPECT_EQ(employees(stored()), (std::vector<std::string>{"1045", "1045", "1045", "3101"}));
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "PEREZ JUAN");
    EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "2045");
    // A row added now is the current employee's, never the previous number's.
    op->press(w, "?INSERT:3");
    op->waitIdle();
    cell(w, "10/05/2025");
    cell(w, "0800");
    cell(w, "0900");
    op->type(w, op->focus(w), "T", false);
    op->key(w, key::Enter);
    op->waitIdle();
    ASSERT_EQ(stored("2045").size(), 1u);
    EXPECT_EQ(stored("2045").at(0).minutes, 60);
    EXPECT_EQ(stored("1045").size(), 3u);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

}  // namespace
}  // namespace attendance::testing
