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
