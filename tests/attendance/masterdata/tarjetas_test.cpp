// Card codes: the browse of every card with its employee locator and the two payroll
// processes, and the card form with its combos, its employee check and the unsigned code.
#include <atomic>

#include "attendance/common/procedures.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/punches/clock_line.h"
#include "platform/ui/keys.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

class Cards : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // Site codes and clocks differ, so that a swap shows.
        addSite(1, "Central", 7);
        addSite(2, "Norte", 9);
        addEmployee(12, "ALFA, ANA");
        addEmployee(20, "BETA, BRUNO");
        addEmployee(30, "ZETA, ZOE", false);
        addCard(12, 1, 100);
        addCard(20, 2, 40000);  // stored in 16 bits, as the form stores it
        addCard(20, 1, 5);
        addCard(99, 1, 7);      // nobody in the payroll file
    }

    ui::WindowId openBrowse() {
        ui::start(PersonalTarjetas);
        return waitForBrowse("Asignaci\xF3n de Tarjetas a Legajos");
    }

    struct Card {
        int employee, site, code;
        bool operator==(const Card&) const = default;
    };
    static std::vector<Card> cards() {
        std::vector<Card> out;
        each(tarjetaDecl(), TAR::PK_TARJETA, [&out](const data::Record& r) {
            out.push_back({static_cast<int>(r.integer(TAR::TAR_Legajo)), static_cast<int>(r.integer(TAR::TAR_Reloj)),
                           static_cast<int>(r.integer(TAR::TAR_Codigo))});
        });
        return out;
    }
};

TEST_F(Cards, BrowseListsEveryCardByEmployeeWithTheUnsignedCode) {
    const ui::WindowId w = openBrowse();
    EXPECT_EQ(clipped(op->text(w, "?LOC:LEGAJO")), "") << "an empty  Legajo:";
    EXPECT_EQ(rows(w), (std::vector<std::vector<std::string>>{
                           {"0012", "ALFA, ANA", "01", "100"},
                           {"0020", "BETA, BRUNO", "01", "5"},
                           {"0020", "BETA, BRUNO", "02", "40000"},
                           {"0099", "", "01", "7"},
                       }));
    const ui::ControlView list = op->control(w, "?BROWSE:5");
    EXPECT_EQ(list.columns.at(3).header, "CodigoT");
    EXPECT_EQ(list.columns.at(3).picture, "@n_5") << "five digits: 40000 never prints as #####";
    EXPECT_FALSE(op->control(w, "?INSERT:6").hidden);
    EXPECT_TRUE(op->control(w, "?SELECT:3").hidden);
    EXPECT_TRUE(op->control(w, "?TOOLBOX:4").hidden);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Cards, TheLegajoLocatorAndTheEmployeeComboMoveTheList) {
    const ui::WindowId w = openBrowse();
    auto selected = [&] {
        const ui::ControlView l = op->control(w, "?BROWSE:5");
        return l.selected ? clipped(l.rows.at(static_cast<std::size_t>(l.selected - 1)).at(0)) : std::string();
    };
    // 15 has no card: the next higher employee's first code.
    op->type(w, "?LOC:LEGAJO", "15");
    EXPECT_EQ(selected(), "0020");
    EXPECT_EQ(clipped(op->control(w, "?BROWSE:5").rows.at(1).at(3)), "5");

    // The combo offers the active employees only; a choice fills the locator and moves.
    const ui::ControlView combo = op->control(w, "?EMP2:NOMBRE_SUE");
    ASSERT_EQ(combo.rows.size(), 2u);
    EXPECT_EQ(clipped(combo.rows[0][0]), "ALFA, ANA");
    EXPECT_EQ(clipped(combo.rows[1][0]), "BETA, BRUNO");
    op->pick(w, "?EMP2:NOMBRE_SUE", 1);
    op->waitIdle();
    EXPECT_EQ(clipped(op->text(w, "?LOC:LEGAJO")), "12");
    EXPECT_EQ(selected(), "0012");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// However the list is ordered and however the employee is chosen in the combo (picked, typed
// and completed, typed whole), " Legajo:" shows that employee and the list stands on one of its
// cards: "&Cambiar" then acts on that employee's card, never on another's.
class CardsUnderAHeaderOrder : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        addSite(1, "Central", 7);
        addSite(2, "Norte", 9);
        // The payroll file's own order, the numbers and the names all differ.
        addEmployee(31, "ZETA, ZOE");
        addEmployee(20, "ALFA, ALBA");
        addEmployee(12, "MEDIO, MARIO");
        addEmployee(45, "BRAVO, BETO");
        addCard(12, 1, 500);
        addCard(20, 2, 202);
        addCard(20, 1, 201);
        addCard(31, 1, 100);
        addCard(45, 2, 450);
    }
};

TEST_F(CardsUnderAHeaderOrder, ChoosingAnEmployeeInTheComboMovesTheListToItsCards) {
    ui::start(PersonalTarjetas);
    const ui::WindowId w = waitForBrowse("Asignaci\xF3n de Tarjetas a Legajos");
    auto selected = [&] {
        const ui::ControlView l = op->control(w, "?BROWSE:5");
        return l.selected ? clipped(l.rows.at(static_cast<std::size_t>(l.selected - 1)).at(0)) : std::string();
    };
    const struct {
        int header;              // the list column whose header orders the list (0: none)
        bool twice;              // clicked twice: descending
        std::string how;         // "pick", or the text typed into the combo
        int row;                 // the combo row picked
        std::string legajo;      // " Legajo:" afterwards
        std::string employee;    // the selected card's employee
    } cases[] = {
        {0, false, "alfa", 0, "20", "0020"},           // the tab's own order, typed and completed
        {2, false, "pick", 2, "20", "0020"},           // by name: ALFA's cards come first
        {3, false, "pick", 3, "12", "0012"},           // by site
        {3, true, "pick", 4, "45", "0045"},            // by site, descending
        {2, true, "medio", 0, "12", "0012"},           // typed and completed
        {4, false, "ZETA, ZOE", 0, "31", "0031"},      // typed whole, list by card code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how + " / header " + std::to_string(c.header));
        if (c.header) {
            op->clickHeader(w, "?BROWSE:5", c.header);
            if (c.twice) op->clickHeader(w, "?BROWSE:5", c.header);
            op->waitIdle();
            EXPECT_EQ(op->control(w, "?BROWSE:5").rows.size(), 5u);
            EXPECT_NE(column(w, 0), (std::vector<std::string>{"0012", "0020", "0020", "0031", "0045"})) << "in the header's order";
        }
        // Another employee's card is selected first.
        const std::vector<std::string> employees = column(w, 0);
        const auto other = std::find_if(employees.begin(), employees.end(), [&](const std::string& e) { return e != c.employee; });
        ASSERT_NE(other, employees.end());
        op->pick(w, "?BROWSE:5", static_cast<int>(other - employees.begin()) + 1);
        ASSERT_NE(selected(), c.employee);
        if (c.how == "pick") op->pick(w, "?EMP2:NOMBRE_SUE", c.row);
        else op->type(w, "?EMP2:NOMBRE_SUE", c.how);
        op->waitIdle();
        EXPECT_EQ(clipped(op->text(w, "?LOC:LEGAJO")), c.legajo);
        EXPECT_EQ(selected(), c.employee);
        // The card "&Cambiar" opens is the selected employee's.
        op->press(w, "?CHANGE:6");
        const ui::WindowId f = waitForForm("Asignaci\xF3n C\xF3" "digo Tarjeta");
        EXPECT_EQ(clipped(op->text(f, "?TAR:TAR_LEGAJO")), c.legajo);
        op->press(f, "?CANCEL");
        op->waitIdle();
    }
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Cards, EachSynchronisingButtonPressStartsItsProcessOnAThreadOfItsOwn) {
    std::atomic<int> exports{0}, copies{0};
    std::atomic<int> threads{0};
    registerProcedure("Exportar_Datos_Tarjetas", [&] {
        ++exports;
        threads += ui::threadNumber();
    });
    registerProcedure("Pasar_Datos_Emplea", [&] { ++copies; });
    const ui::WindowId w = openBrowse();
    op->press(w, "?BTN_SINCRONIZAR:2");
    op->press(w, "?BTN_SINCRONIZAR:2");
    op->press(w, "?BTN_SINCRONIZAR");
    op->waitIdle();
    for (int i = 0; i < 500 && (exports < 2 || copies < 1); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(exports, 2);
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(op->isOpen(w)) << "the browse does not wait for them";
    op->press(w, "?CLOSE");
    op->waitAllEnded();
    unregisterProcedure("Exportar_Datos_Tarjetas");
    unregisterProcedure("Pasar_Datos_Emplea");
}

TEST_F(Cards, TheFormTakesTheEmployeeAndTheSiteFromItsCombosAndTheCodeUnsigned) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    const ui::WindowId f = waitForForm("Asignaci\xF3n C\xF3" "digo Tarjeta");
    op->pick(f, "?EPD:NOMBRE_SUE", 2);
    EXPECT_EQ(clipped(op->text(f, "?TAR:TAR_LEGAJO")), "20");
    op->pick(f, "?SED:SED_DESCRIPCION", 2);  // "Norte", by name: site 2, clock 9
    EXPECT_EQ(clipped(op->text(f, "?TAR:TAR_RELOJ")), "2") << "the site's number, not its clock's";

    // Codes beyond 16 bits and negative codes are refused; nothing is stored of them.
    for (const char* refused : {"70000", "-1", "65536"}) {
        op->type(f, "?TAR:TAR_CODIGO", refused);
        auto why = box("Dato no v\xE1lido");
        EXPECT_EQ(why->text, "\"" + std::string(refused) + "\" est\xE1 fuera de lo admitido: de 0 a 65535.");
        op->answer(why, "&OK");
        EXPECT_EQ(op->focus(f), op->control(f, "?TAR:TAR_CODIGO").number) << refused;
    }
    op->type(f, "?TAR:TAR_CODIGO", "65535");
    op->type(f, "?TAR:TAR_OBSERVACIONES", "llavero");
    op->press(f, "?OK");
    op->waitIdle();
    EXPECT_FALSE(op->isOpen(f));
    const std::vector<Card> stored = cards();
    EXPECT_NE(std::find(stored.begin(), stored.end(), Card{20, 2, -1}), stored.end()) << "65535 in 16 bits";
    // The list shows it unsigned, and the punch import finds its holder.
    bool shown = false;
    for (const auto& r : rows(w)) shown = shown || (r[0] == "0020" && r[2] == "02" && r[3] == "65535");
    EXPECT_TRUE(shown);
    op->press(w, "?CLOSE");
    op->waitAllEnded();

    ThreadDataDictionary managers;
    data::FileManager& tarjeta = dictionary().tarjeta.file();
    ASSERT_EQ(tarjeta.open(), core::Level::Benign);
    int employee = 0;
    EXPECT_EQ(findCardHolder(tarjeta, 2, 65535, employee), CardLookup::Found);
    EXPECT_EQ(employee, 20);
    EXPECT_EQ(findCardHolder(tarjeta, 2, 40000, employee), CardLookup::Found);
    EXPECT_EQ(employee, 20);
    tarjeta.close();
}

TEST_F(Cards, TheFormShowsTheStoredCodeUnsignedAndItsEmployeeAndSite) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 3);
    op->press(w, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Asignaci\xF3n C\xF3" "digo Tarjeta");
    EXPECT_EQ(clipped(op->text(f, "?TAR:TAR_CODIGO")), "40,000") << "unsigned, through its picture n-7";
    EXPECT_EQ(clipped(op->text(f, "?EPD:NOMBRE_SUE")), "BETA, BRUNO");
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_DESCRIPCION")), "Norte");
    op->press(f, "?CANCEL");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// An employee number not in the payroll file: the check's message, the cursor stays, OK saves
// nothing.
TEST_F(Cards, AnEmployeeMissingFromThePayrollFileIsRefused) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    const ui::WindowId f = waitForForm("Asignaci\xF3n C\xF3" "digo Tarjeta");
    op->type(f, "?TAR:TAR_LEGAJO", "55");
    auto m = box("Field contents error");
    EXPECT_NE(m->text.find("Emplea"), std::string::npos) << m->text;
    op->answer(m, "&OK");
    EXPECT_EQ(op->focus(f), op->control(f, "?TAR:TAR_LEGAJO").number);
    EXPECT_EQ(clipped(op->text(f, "?EPD:NOMBRE_SUE")), "") << "no such employee: the combo shows nothing";
    op->type(f, "?TAR:TAR_CODIGO", "300", false);
    op->press(f, "?OK");
    op->answer(box("Field contents error"), "&OK");
    EXPECT_TRUE(op->isOpen(f));
    EXPECT_EQ(op->focus(f), op->control(f, "?TAR:TAR_LEGAJO").number);
    op->press(f, "?CANCEL");
    op->answer(box("Save Record"), "No");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
    EXPECT_EQ(cards().size(), 4u);
}

}  // namespace
}  // namespace attendance::testing
