// The window every master-data procedure opens: each browse and each update form of the four
// pairs is an MDI child with the master-data background picture, a picture the program ships.
#include "attendance/masterdata/masterdata.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

class Backgrounds : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // One row in each table, so that every browse can open its form on it.
        addSite(1, "Central", 7);
        addPlace(5, "Deposito", 1);
        addEmployee(12, "ALFA, ANA");
        addAssignment(1, 5, 12);
        addCard(12, 1, 4321);
    }
};

TEST_F(Backgrounds, EachBrowseAndFormOfTheFourPairsHasTheMasterDataPicture) {
    constexpr const char* kPicture = "wizBck02.png";
    EXPECT_TRUE(fs::is_regular_file(fs::path(TARVO_MASTERDATA_ICONS) / kPicture));
    struct Pair {
        void (*procedure)();
        const char* browse;
        const char* form;
    };
    const Pair pairs[] = {
        {PersonalSedes, "Sedes de los Relojes", "Sede del Reloj"},
        {PersonalLugar, "Lugar del Personal", "Lugar del Personal"},
        {PersonalUbicacionPersonal, " Asignacion de Legajos - Lugares", "Asignacion - Legajo-Lugar"},
        {PersonalTarjetas, "Asignaci\xF3n de Tarjetas a Legajos", "Asignaci\xF3n C\xF3" "digo Tarjeta"},
    };
    for (const Pair& p : pairs) {
        ui::start(p.procedure);
        const ui::WindowId browse = waitForBrowse(p.browse);
        EXPECT_EQ(op->view(browse).kind, ui::WindowKind::MdiChild) << p.browse;
        EXPECT_EQ(op->view(browse).background, kPicture) << p.browse;
        op->press(browse, "?CHANGE:6");
        const ui::WindowId form = waitForForm(p.form);
        EXPECT_EQ(op->view(form).kind, ui::WindowKind::MdiChild) << p.form;
        EXPECT_EQ(op->view(form).background, kPicture) << p.form;
        op->press(form, "?CANCEL");
        op->waitIdle();
        op->press(browse, "?CLOSE");
        op->waitAllEnded();
    }
}

}  // namespace
}  // namespace attendance::testing
