// The payroll employee browse: its five key orders and their locators, the active filter, and
// the whole list handed to the real export window with the request the export library reads.
#include <mutex>

#include "attendance/common/procedures.h"
#include "attendance/masterdata/list_export.h"
#include "attendance/payroll/payroll.h"
#include "platform/ui/keys.h"
#include "platform/ui/toolbar.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

// One payroll row, held as the texts the browse shows.
struct Employee {
    // Split on screen into one service digit and three number digits: "1234" shows Serv "1" and
    // Legajo "234".
    std::string code;   // service digit and number
    std::string name;
    std::string active;
    // Fifteen characters, five per slot. A slot of all zeros counts as no card; "100420000000000"
    // has "10042" in slot 1 and nothing in slots 2 and 3.
    std::string slots;  // the three card slots
    std::string cuil = "20123456783";
};

class EmployeeBrowse : public MasterDataTest {
protected:
    // Every row also gets the same fixed CUIL prefix, address, town and birth date, so that only
    // the given fields differ between rows.
    static void addPayroll(const Employee& e) {
        add(empleaDecl(), [&](data::Record& r) {
            r.setText(EPD::RCOD1_SUE, e.code);
            r.setText(EPD::NOMBRE_SUE, e.name);
            r.setText(EPD::ACTIVO_SUE, e.active);
            r.setText(EPD::COD3_SUE, e.slots);
            r.setText(EPD::CUIL_SUE, e.cuil);
            r.setText(EPD::COD2_SUE, "3071");
            r.setText(EPD::DOMICI_SUE, "SAN MARTIN 120");
            r.setText(EPD::LOCALI_SUE, "PARANA");
            r.setText(EPD::FENACI_SUE, "020765");
        });
    }

    ui::WindowId openBrowse() {
        // The procedure is found by name only because SetUp called registerPayrollProcedures.
        EXPECT_NE(startProcedure(proc::Browse_Emplea), 0) << "registered under its name";
        // The caption begins with two spaces.
        const ui::WindowId w = op->waitForWindow("  DATOS EMPLEA.DAT");
        op->waitIdle();
        return w;
    }

    // Column `column` (0-based) of the page, clipped.
    std::vector<std::string> column(ui::WindowId w, std::size_t column) {
        std::vector<std::string> out;
        for (const auto& r : op->control(w, "?BROWSE:1").rows) out.push_back(clipped(r.at(column)));
        return out;
    }

    void SetUp() override {
        MasterDataTest::SetUp();
        registerPayrollProcedures();
    }
};

TEST_F(EmployeeBrowse, FiveOrdersWithTheirLocatorsAndNoUpdateButtons) {
    // The fifth value replaces the default CUIL for GOMEZ only.
    addPayroll({"2050", "GOMEZ, ANA", "S", "000001234500000", "27987654321"});
    addPayroll({"1234", "PEREZ, JUAN", "s", "100420000000000"});
    addPayroll({"1007", "ACOSTA, LUIS", " ", "100100000031111"});
    addPayroll({"3001", "ZARATE, EVA", "N", "000000000000000"});
    const ui::WindowId w = openBrowse();
    const ui::ControlView list = op->control(w, "?BROWSE:1");
    ASSERT_EQ(list.columns.size(), 19u);
    EXPECT_EQ(list.columns[0].header, "Serv");
    EXPECT_EQ(list.columns[13].header, "Cuil");
    EXPECT_EQ(list.columns[18].header, "Conven");
    // None of the update or select buttons exists on the window at all.
    for (const char* b : {"?INSERT", "?CHANGE", "?DELETE", "?SELECT"}) EXPECT_EQ(op->view(w).control(b), nullptr) << b;
    // Tab 1 orders by code: 1007, 1234, 2050, 3001.
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"ACOSTA, LUIS", "PEREZ, JUAN", "GOMEZ, ANA", "ZARATE, EVA"}));
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"007", "234", "050", "001"}));
    // Row 2 is GOMEZ, whose CUIL was given separately.
    EXPECT_EQ(column(w, 13).at(2), "27987654321") << "an eleven-digit CUIL whole through @n011";
    // Row 1 in code order is PEREZ, and column 4 shows the first five characters of the slots, his
    // slot 1.
    EXPECT_EQ(column(w, 4).at(1), "10042");

    // The card tabs list, as their keys do, only employees with a card in that slot.
    op->pick(w, "?CURRENTTAB", 2);
    // Tab 2 keeps ACOSTA ("10010") and PEREZ ("10042"). GOMEZ and ZARATE are left out because
    // their slot 1 is all zeros.
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"ACOSTA, LUIS", "PEREZ, JUAN"}));
    op->pick(w, "?CURRENTTAB", 3);
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"GOMEZ, ANA"}));
    op->pick(w, "?CURRENTTAB", 4);
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"ACOSTA, LUIS"}));
    op->pick(w, "?CURRENTTAB", 5);
    // Tab 5 orders by name and has no slot condition, so every row is listed, including ZARATE
    // with empty slots and the flag "N", since the filter is not ticked.
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"ACOSTA, LUIS", "GOMEZ, ANA", "PEREZ, JUAN", "ZARATE, EVA"}));
    // Incremental locator: the typed text shows in the tab's own entry.
    op->select(w, "?BROWSE:1");
    // Tab 5 is still current, so a typed letter searches by name.
    op->key(w, ui::key::letter('P'));
    EXPECT_EQ(core::upper(clipped(op->text(w, "?EPD:NOMBRE_SUE"))), "P");
    const ui::ControlView named = op->control(w, "?BROWSE:1");
    EXPECT_EQ(clipped(named.rows.at(static_cast<std::size_t>(named.selected - 1)).at(2)), "PEREZ, JUAN");
    op->pick(w, "?CURRENTTAB", 1);
    op->select(w, "?BROWSE:1");
    // Back on tab 1, the digits go into the number entry, which shows them as "0020" and moves the
    // selection to GOMEZ, code 2050.
    for (char c : std::string("20")) op->key(w, c);
    EXPECT_EQ(clipped(op->text(w, "?EPD:RCOD1_SUE")), "0020") << "the typed text through n04";
    const ui::ControlView numbered = op->control(w, "?BROWSE:1");
    EXPECT_EQ(clipped(numbered.rows.at(static_cast<std::size_t>(numbered.selected - 1)).at(2)), "GOMEZ, ANA");

    // The frame's toolbar moves through the list.
    ui::post(w, ui::Event{ui::EventKind::Accepted, ui::toolbarControl(ui::ToolbarButton::Last)});
    op->waitIdle();
    EXPECT_EQ(op->control(w, "?BROWSE:1").selected, 4);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(EmployeeBrowse, TheActiveFilterComparesInUpperCaseAndReloadsTheList) {
    struct Case {
        const char* flag;
        bool listedWhenTicked;
    };
    // Only "S" and "s" pass, so the flag is upper-cased before it is compared with "S"; a blank,
    // "N", "n" and "P" are all left out.
    const Case cases[] = {{"S", true}, {"s", true}, {" ", false}, {"N", false}, {"n", false}, {"P", false}};
    int number = 1001;
    for (const Case& c : cases) addPayroll({std::to_string(number++), std::string("FLAG ") + c.flag, c.flag, "000000000000000"});
    const ui::WindowId w = openBrowse();
    EXPECT_EQ(column(w, 3).size(), std::size(cases)) << "not ticked: everybody";
    // Each press toggles the filter, and the second press clears it again.
    op->press(w, "?FACTIVOS");
    op->waitIdle();
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.listedWhenTicked) expected.push_back(std::string("FLAG ") + c.flag);
    EXPECT_EQ(column(w, 2), expected);
    op->press(w, "?FACTIVOS");
    op->waitIdle();
    EXPECT_EQ(column(w, 3).size(), std::size(cases)) << "cleared: everybody again";
    op->close(w);
    op->waitAllEnded();
}

// The export hands the whole filtered file in the current order, even after a locator moved
// the page, with half the widths on screen, to the real export window.
TEST_F(EmployeeBrowse, TheExportReceivesTheWholeFilteredListInTheCurrentOrder) {
    // Codes 1100 to 1169 are named EMPLEADO 99 down to EMPLEADO 30. Every n that divides by 3 is
    // inactive, 24 rows in all, which leaves 46 active rows.
    for (int n = 0; n < 70; ++n)
        addPayroll({digits(1100 + n, 4), "EMPLEADO " + digits(99 - n, 2), n % 3 == 0 ? "N" : "S", "000000000000000"});
    std::mutex m;
    std::vector<std::string> names, titles, pictures, parameters;
    std::vector<int> widths;
    listexport::CallerGroup caller;
    std::string title;
    // Starts at -1, so the check at the end proves the observer set it.
    int landscape = -1;
    masterdata::setListExportObserver([&](const listexport::ExportRequest& r) {
        std::lock_guard lock(m);
        title = r.title;
        landscape = r.landscape;
        caller = *r.caller;
        core::Queue data = *r.data;
        for (std::size_t i = 1; i <= data.records(); ++i) {
            data.get(i);
            names.push_back(clipped(data.text(3)));
        }
        core::Queue columns = *r.columns;
        for (std::size_t i = 1; i <= columns.records(); ++i) {
            columns.get(i);
            titles.push_back(clipped(columns.text(2)));
            widths.push_back(static_cast<int>(columns.integer(3)));
            pictures.push_back(clipped(columns.text(4)));
        }
        core::Queue p = *r.parameters;
        for (std::size_t i = 1; i <= p.records(); ++i) {
            p.get(i);
            parameters.push_back(p.text(1));
        }
    });
    const ui::WindowId w = openBrowse();
    op->press(w, "?FACTIVOS");
    op->pick(w, "?CURRENTTAB", 5);
    op->select(w, "?BROWSE:1");
    // Typing a name on the name tab moves the page away from the start of the list.
    for (char c : std::string("EMPLEADO 5")) op->key(w, ui::key::letter(c));
    const std::size_t page = op->control(w, "?BROWSE:1").rows.size();
    // 46 is the number of active rows, so a single page cannot hold them all.
    ASSERT_LT(page, 46u);
    // Columns 11 to 13, counted from 1, are Domicilio, Localidad and Sexo, each set to 80 wide and
    // sent as 40.
    op->resizeColumn(w, "?BROWSE:1", 12, 80);  // "Localidad" stays 80
    op->resizeColumn(w, "?BROWSE:1", 11, 80);  // "Domicilio" narrowed from 100
    op->resizeColumn(w, "?BROWSE:1", 13, 80);  // "Sexo" widened from 21
    op->press(w, "?QIVEXPORTAR");
    const ui::WindowId exportWindow = op->waitForWindow("EMPLEADOS");
    op->close(exportWindow);
    op->waitForWindowClosed("EMPLEADOS");
    op->waitIdle();
    masterdata::setListExportObserver({});
    std::lock_guard lock(m);
    EXPECT_EQ(title, "EMPLEADOS");
    EXPECT_EQ(landscape, 0);
    EXPECT_EQ(caller.procedure, "Browse_Emplea4");
    EXPECT_EQ(caller.app, "Tarvo");
    EXPECT_EQ(caller.nroPage, 0);
    std::vector<std::string> active;
    // Going from n = 69 down to 0 gives the names from "EMPLEADO 30" up to "EMPLEADO 99", the
    // tab's name order, with the inactive n skipped.
    for (int n = 69; n >= 0; --n)
        if (n % 3 != 0) active.push_back("EMPLEADO " + digits(99 - n, 2));
    EXPECT_EQ(names, active) << "every active employee in name order, not the page";
    EXPECT_EQ(titles, (std::vector<std::string>{"Serv", "Legajo", "Nombre", "A", "Nrotar 1", "Nrotar 2", "Nrotar 3",
                                                "Tipo", "Sector", "Seccion", "Domicilio", "Localidad", "Sexo", "Cuil",
                                                "FecNac", "nobrso", "cobrso", "cobro", "Conven"}));
    EXPECT_EQ(pictures, (std::vector<std::string>{"@n01", "@n03", "@s30", "@s1", "@n05", "@N05", "@N05", "@n01",
                                                  "@n02", "@n01", "@s25", "@s20", "@s1", "@n011", "@n06", "@n08",
                                                  "@n02", "@n01", "@n01"}));
    // Each value is half the column's width on screen; Nombre, for example, is sent as 60.
    EXPECT_EQ(widths, (std::vector<int>{11, 15, 60, 5, 17, 17, 17, 18, 22, 24, 40, 40, 40, 30, 20, 22, 14, 11, 2}))
        << "half of each column's width on screen";
    // All 24 parameter texts, starting with the list of all 19 column numbers.
    EXPECT_EQ(parameters, (std::vector<std::string>{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,", ";", "Spanish",
                                                    "", "1", "", "1", "HTML|EXCEL|WORD|ASCII|XML|PRT|", "All", " 0",
                                                    "0", "1", "", "", "", "16", "1", "2", "2", "12", "0", "0", "",
                                                    "0"}));
    // Paging as before.
    EXPECT_EQ(op->control(w, "?BROWSE:1").rows.size(), page);
    // The page size was checked just before this, showing the export left paging unchanged.
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

}  // namespace
}  // namespace attendance::testing
