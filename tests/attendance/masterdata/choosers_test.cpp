// The drop-down lists of the master-data forms follow the number typed into the entry beside
// them: the list shows that row, or nothing for a number that names none of its rows, also when
// the operator goes on elsewhere and the list never gets the focus; a list beside another entry
// stays as it was.
#include <vector>

#include "attendance/masterdata/masterdata.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

class Choosers : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // Codes and names in different orders, so that a list showing a neighbour's row shows.
        addSite(1, "Oeste", 4);
        addSite(2, "Este", 6);
        addSite(3, "Sur", 8);
        addPlace(7, "Taller", 3);
        addPlace(4, "Oficina", 1);
        addEmployee(15, "GAMA, GIL");
        addEmployee(25, "DELTA, DORA");
        addEmployee(35, "OMEGA, OLGA", false);
    }
};

// A number typed into `entry`, and what `list` shows then; `other` (when named) is another
// list of the form, which still shows `otherShows`.
struct Typed {
    const char* entry;
    const char* number;
    const char* list;
    const char* shows;
    const char* other = nullptr;
    const char* otherShows = nullptr;
};

struct Form {
    void (*browse)();
    const char* browseCaption;
    const char* formCaption;
    const char* elsewhere;  // where the operator goes after typing: not a list
    std::vector<Typed> typed;
};

TEST_F(Choosers, EveryFormsListsFollowTheNumbersTypedBesideThem) {
    const Form forms[] = {
        {PersonalLugar, "Lugar del Personal", "Lugar del Personal", "?LUG:LUG_EMAIL",
         {{"?LUG:LUG_SEDE", "2", "?SED:SED_DESCRIPCION", "Este"},
          {"?LUG:LUG_SEDE", "1", "?SED:SED_DESCRIPCION", "Oeste"},
          {"?LUG:LUG_SEDE", "4", "?SED:SED_DESCRIPCION", ""}}},
        // An inactive employee is none of the list's rows.
        {PersonalTarjetas, "Asignaci\xF3n de Tarjetas a Legajos", "Asignaci\xF3n C\xF3" "digo Tarjeta",
         "?TAR:TAR_OBSERVACIONES",
         {{"?TAR:TAR_LEGAJO", "25", "?EPD:NOMBRE_SUE", "DELTA, DORA"},
          {"?TAR:TAR_LEGAJO", "15", "?EPD:NOMBRE_SUE", "GAMA, GIL"},
          {"?TAR:TAR_RELOJ", "2", "?SED:SED_DESCRIPCION", "Este", "?EPD:NOMBRE_SUE", "GAMA, GIL"},
          {"?TAR:TAR_LEGAJO", "35", "?EPD:NOMBRE_SUE", ""},
          {"?TAR:TAR_RELOJ", "1", "?SED:SED_DESCRIPCION", "Oeste"},
          {"?TAR:TAR_RELOJ", "5", "?SED:SED_DESCRIPCION", ""}}},
        {PersonalUbicacionPersonal, " Asignacion de Legajos - Lugares", "Asignacion - Legajo-Lugar", "?EPD:NOMBRE_SUE",
         {{"?SED2:SRL_SEDE", "2", "?SED:SED_DESCRIPCION", "Este"},
          {"?SED2:SRL_SEDE", "3", "?SED:SED_DESCRIPCION", "Sur"},
          {"?SED2:SRL_LUGAR", "7", "?LUG:LUG_DESCRIPCION", "Taller", "?SED:SED_DESCRIPCION", "Sur"},
          {"?SED2:SRL_LUGAR", "4", "?LUG:LUG_DESCRIPCION", "Oficina"}}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.formCaption);
        ui::start(form.browse);
        const ui::WindowId w = waitForBrowse(form.browseCaption);
        op->press(w, "?INSERT:6");
        const ui::WindowId f = waitForForm(form.formCaption);
        for (const Typed& t : form.typed) {
            op->type(f, t.entry, t.number, false);
            op->select(f, form.elsewhere);
            op->waitIdle();
            EXPECT_EQ(clipped(op->text(f, t.list)), t.shows) << t.entry << " " << t.number;
            if (t.other) {
                EXPECT_EQ(clipped(op->text(f, t.other)), t.otherShows) << t.entry << " " << t.number;
            }
        }
        op->press(f, "?CANCEL");
        op->answer(box("Save Record"), "No");
        op->press(w, "?CLOSE");
        op->waitAllEnded();
    }
}

}  // namespace
}  // namespace attendance::testing
