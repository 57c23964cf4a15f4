// The payroll system writes its employees' names in its own code page (850). Every window that
// shows them shows them in the program's (Windows-1252): the payroll employee list, the
// ledger's and the hours report's employee combos, the card browse's list and combo. None of
// them writes a converted name back into the payroll file.
#include "attendance/common/procedures.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/ui/keys.h"
#include "tests/attendance/hoursreturned/ledger_support.h"

namespace attendance::testing {
namespace {

// ÁLVAREZ, IÑIGO and NÚÑEZ, ANDRÉS as the payroll file holds them (code page 850) and as the
// program shows them.
const std::string kAlvarezStored = "\xB5LVAREZ, I\xA5IGO";
const std::string kNunezStored = "N\xE9\xA5" "EZ, ANDR\x90S";
const std::string kAlvarez = core::utf8ToCp1252("ÁLVAREZ, IÑIGO");
const std::string kNunez = core::utf8ToCp1252("NÚÑEZ, ANDRÉS");

// The ledger's set-up (its tables), since the ledger's and the hours report's combos show the
// names too.
class PayrollNames : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        if (HasFatalFailure()) return;
        registerPayrollProcedures();
        addSite(1, "Centro", 4);
        addEmployee(1001, "PEREZ, JUAN");
        addStoredEmployee(1002, kAlvarezStored);
        addStoredEmployee(1003, kNunezStored);
        addCard(1002, 1, 100);
        addCard(1003, 1, 200);
        before_ = payrollRecords();
    }

    void TearDown() override {
        EXPECT_EQ(payrollRecords(), before_) << "the payroll file keeps its own bytes";
        LedgerTest::TearDown();
    }

    // The first column of each row of a list or combo, clipped.
    std::vector<std::string> firstColumn(ui::WindowId w, const char* control, std::size_t column = 0) {
        std::vector<std::string> out;
        for (const auto& r : op->control(w, control).rows) out.push_back(clipped(r.at(column)));
        return out;
    }

    std::vector<std::string> before_;
};

TEST_F(PayrollNames, TheEmployeeListShowsThemInTheProgramsCodePage) {
    EXPECT_NE(startProcedure(proc::Browse_Emplea), 0);
    const ui::WindowId w = op->waitForWindow("  DATOS EMPLEA.DAT");
    op->waitIdle();
    EXPECT_EQ(firstColumn(w, "?BROWSE:1", 2), (std::vector<std::string>{"PEREZ, JUAN", kAlvarez, kNunez}));
    // Moving through the list hands no converted name back.
    op->pick(w, "?BROWSE:1", 3);
    op->pick(w, "?BROWSE:1", 2);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The name locator finds what the operator types, accented letters in either case, in the
// file's own code page: the locator entry shows the typed text, the list moves to the name.
TEST_F(PayrollNames, TheNameLocatorFindsTypedAccentedLetters) {
    // A name whose first letter lies, in the program's code page, between the typed Á and the
    // file's Á: a locator comparing the typed bytes lands on it.
    addStoredEmployee(1004, "\xE9" "BEDA, LUIS");  // ÚBEDA in code page 850
    before_ = payrollRecords();
    EXPECT_NE(startProcedure(proc::Browse_Emplea), 0);
    const ui::WindowId w = op->waitForWindow("  DATOS EMPLEA.DAT");
    op->waitIdle();
    op->pick(w, "?CURRENTTAB", 5);
    op->waitIdle();
    const std::string ubeda = core::utf8ToCp1252("ÚBEDA, LUIS");
    auto selectedName = [&] {
        const ui::ControlView list = op->control(w, "?BROWSE:1");
        if (list.selected < 1) return std::string("(none)");
        return clipped(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(2));
    };
    auto typeAfresh = [&](const std::string& utf8) {
        op->select(w, "?BROWSE:1");
        for (std::size_t i = 0; i < 30; ++i) op->key(w, ui::key::Backspace);
        for (const char c : core::utf8ToCp1252(utf8)) {
            const auto byte = static_cast<unsigned char>(c);
            op->key(w, byte >= 0x80 ? ui::key::character(byte) : ui::key::letter(c));
        }
        op->waitIdle();
    };
    struct Case {
        const char* typed;  // UTF-8 here, typed in the program's code page
        std::string found;
    } cases[] = {
        {"Á", kAlvarez},
        {"álv", kAlvarez},
        {"nú", kNunez},
        {"NÚÑ", kNunez},
        {"ú", ubeda},
        {"p", "PEREZ, JUAN"},
    };
    for (const Case& c : cases) {
        typeAfresh(c.typed);
        EXPECT_EQ(core::upper(clipped(op->text(w, "?EPD:NOMBRE_SUE"))), core::upper(core::utf8ToCp1252(c.typed)))
            << c.typed << ": the entry shows what was typed";
        EXPECT_EQ(selectedName(), c.found) << c.typed;
    }
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The ledger's combo: its rows and its entry, after a pick, after a number typed beside it
// and after typed text completed to a row.
TEST_F(PayrollNames, TheLedgersEmployeeComboShowsThemInTheProgramsCodePage) {
    ui::start([] { Browse_HoraDev(); });
    const ui::WindowId w = op->waitForWindow(" CONTROL HORAS DEVOLUCION");
    op->waitIdle();
    EXPECT_EQ(firstColumn(w, "?EPD:NOMBRE_SUE"), (std::vector<std::string>{"PEREZ, JUAN", kAlvarez, kNunez}));
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), "PEREZ, JUAN");
    op->pick(w, "?EPD:NOMBRE_SUE", 3);
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), kNunez) << "the picked row's name, not the one before";
    EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "1003");
    op->type(w, "?EPD:COD1_SUE", "1002");
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), kAlvarez);
    op->type(w, "?EPD:NOMBRE_SUE", core::utf8ToCp1252("nú"));
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), kNunez) << "typed text completes against the shown names";
    EXPECT_EQ(clipped(op->text(w, "?EPD:COD1_SUE")), "1003");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(PayrollNames, TheHoursReportsEmployeeComboShowsThemInTheProgramsCodePage) {
    ui::start(Informes_HorasDev);
    const ui::WindowId w = op->waitForWindow(core::utf8ToCp1252(" INFORME HORAS DEVOLUCIÓN"));
    op->waitIdle();
    EXPECT_EQ(firstColumn(w, "?EPD:NOMBRE_SUE"), (std::vector<std::string>{"PEREZ, JUAN", kAlvarez, kNunez}));
    op->pick(w, "?EPD:NOMBRE_SUE", 2);
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?EPD:NOMBRE_SUE")), kAlvarez);
    EXPECT_EQ(clipped(op->text(w, "?EPD:RCOD1_SUE")), "1002");
    op->press(w, "?CANCEL");
    op->waitAllEnded();
}

TEST_F(PayrollNames, TheCardBrowseShowsThemInTheProgramsCodePage) {
    ui::start(PersonalTarjetas);
    const ui::WindowId w = waitForBrowse("Asignaci\xF3n de Tarjetas a Legajos");
    EXPECT_EQ(firstColumn(w, "?BROWSE:5", 1), (std::vector<std::string>{kAlvarez, kNunez}));
    EXPECT_EQ(firstColumn(w, "?EMP2:NOMBRE_SUE"), (std::vector<std::string>{"PEREZ, JUAN", kAlvarez, kNunez}));
    op->pick(w, "?EMP2:NOMBRE_SUE", 3);
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?EMP2:NOMBRE_SUE")), kNunez);
    op->close(w);
    op->waitAllEnded();
}

}  // namespace
}  // namespace attendance::testing
