// Places: the two tabs, a new place's hours, the site combo, and a place with staff that
// cannot be deleted; the frame starts the four browses by their names.
#include "attendance/common/procedures.h"
#include "attendance/masterdata/masterdata.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/picture.h"
#include "platform/ui/keys.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

class Places : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        addSite(1, "Norte", 7);
        addSite(2, "Central", 9);
        // Codes, names and sites in different orders.
        addPlace(3, "Cocina", 2);
        addPlace(5, "Archivo", 1);
        addPlace(9, "Bodega", 4);  // site 4 does not exist
        addAssignment(1, 5, 12);
    }

    ui::WindowId openBrowse() {
        ui::start(PersonalLugar);
        return waitForBrowse("Lugar del Personal");
    }

    struct Place {
        int code = 0, site = 0;
        core::Date in = 0, out = 0;
        core::Time inAt = 0, outAt = 0;
    };
    static std::vector<Place> places() {
        std::vector<Place> out;
        each(lugarDecl(), LUG::PK_LUGAR, [&out](const data::Record& r) {
            out.push_back({static_cast<int>(r.integer(LUG::LUG_Codigo)), static_cast<int>(r.integer(LUG::LUG_SEDE)),
                           static_cast<core::Date>(r.integer(LUG::LUG_HORA_ENTRADA_DATE)),
                           static_cast<core::Date>(r.integer(LUG::LUG_HORA_SALIDA_DATE)),
                           static_cast<core::Time>(r.integer(LUG::LUG_HORA_ENTRADA_TIME)),
                           static_cast<core::Time>(r.integer(LUG::LUG_HORA_SALIDA_TIME))});
        });
        return out;
    }
};

TEST_F(Places, TheSedeTabOrdersByPlaceCodeAndDescripcionByName) {
    const ui::WindowId w = openBrowse();
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"3", "5", "9"})) << "by the place's code, not its site";
    op->pick(w, "?CURRENTTAB", 2);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Archivo", "Bodega", "Cocina"}));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The "Descripcion" tab's order and its locator agree: both compare names without regard to
// case, as the organisation's server does.
TEST_F(Places, DescripcionOrderAndLocatorIgnoreCase) {
    addPlace(11, "almacen", 1);
    const ui::WindowId w = openBrowse();
    op->pick(w, "?CURRENTTAB", 2);
    const std::vector<std::string> ordered = {"almacen", "Archivo", "Bodega", "Cocina"};
    EXPECT_EQ(column(w, 1), ordered);
    auto selectedName = [&] {
        const ui::ControlView list = op->control(w, "?BROWSE:5");
        return list.selected > 0 ? clipped(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(1)) : std::string();
    };
    struct Case {
        int letter;
        const char* found;
    };
    for (const Case& c : {Case{'b', "Bodega"}, Case{'B', "Bodega"}, Case{'c', "Cocina"}, Case{'a', "almacen"}}) {
        // A tab chosen anew starts its locator empty.
        op->pick(w, "?CURRENTTAB", 1);
        op->pick(w, "?CURRENTTAB", 2);
        op->select(w, "?BROWSE:5");
        op->key(w, ui::key::letter(c.letter));
        EXPECT_EQ(selectedName(), c.found) << "typed " << static_cast<char>(c.letter);
    }
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Places, ANewPlaceStoresTodayWithTheTypedTimesAndTheComboGivesItsSite) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    const ui::WindowId f = waitForForm("Lugar del Personal");
    EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_CODIGO")), "10") << "the next code";
    EXPECT_EQ(op->text(f, "?LUG:LUG_HORA_ENTRADA_TIME"), "") << "no time until typed";
    EXPECT_EQ(op->text(f, "?LUG:LUG_HORA_SALIDA_TIME"), "");
    op->type(f, "?LUG:LUG_DESCRIPCION", "Taller");
    op->type(f, "?LUG:LUG_HORA_ENTRADA_TIME", "07:30");
    op->type(f, "?LUG:LUG_HORA_SALIDA_TIME", "16:15");
    op->pick(f, "?SED:SED_DESCRIPCION", 1);  // by name: Central, site 2
    EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_SEDE")), "2");
    // A site number typed beside the combo: the combo follows it, or shows nothing.
    op->type(f, "?LUG:LUG_SEDE", "1");
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_DESCRIPCION")), "Norte");
    op->type(f, "?LUG:LUG_SEDE", "2");
    op->press(f, "?OK");
    op->waitIdle();
    const auto stored = places();
    ASSERT_EQ(stored.size(), 4u);
    const Place& p = stored.back();
    EXPECT_EQ(p.code, 10);
    EXPECT_EQ(p.site, 2);
    EXPECT_EQ(p.in, core::today());
    EXPECT_EQ(p.out, core::today());
    EXPECT_EQ(p.inAt, core::makeTime(7, 30));
    EXPECT_EQ(p.outAt, core::makeTime(16, 15));
    bool listed = false;
    for (const auto& r : rows(w)) listed = listed || (r[1] == "Taller" && r[2] == "07:30" && r[3] == "16:15");
    EXPECT_TRUE(listed) << "the list shows the times only";
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// A place saved without its hours keeps them empty: no time, not midnight, in the table and
// in the form opened again.
TEST_F(Places, HoursNeverTypedStayEmpty) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    ui::WindowId f = waitForForm("Lugar del Personal");
    op->type(f, "?LUG:LUG_DESCRIPCION", "Sin horario");
    op->type(f, "?LUG:LUG_SEDE", "1");
    op->press(f, "?OK");
    op->waitIdle();
    const auto stored = places();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.back().inAt, 0);
    EXPECT_EQ(stored.back().outAt, 0);
    int row = 0;
    const auto listed = column(w, 1);
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i] == "Sin horario") row = static_cast<int>(i) + 1;
    ASSERT_GT(row, 0);
    op->pick(w, "?BROWSE:5", row);
    op->press(w, "?CHANGE:6");
    f = waitForForm("Lugar del Personal");
    EXPECT_EQ(op->text(f, "?LUG:LUG_HORA_ENTRADA_TIME"), "");
    EXPECT_EQ(op->text(f, "?LUG:LUG_HORA_SALIDA_TIME"), "");
    op->press(f, "?CANCEL");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The hours are taken however the clerk types them, with or without the colon; a time that
// is none is refused with a box that says why, once, and the entry keeps the focus with its
// old value.
TEST_F(Places, HoursAreTakenWithOrWithoutTheColonAndARefusalSaysWhy) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 1);
    op->press(w, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Lugar del Personal");
    const struct {
        const char* typed;
        core::Time stored;
    } taken[] = {{"0800", core::makeTime(8, 0)}, {"7:45", core::makeTime(7, 45)}, {"1730", core::makeTime(17, 30)},
                 {"06.15", core::makeTime(6, 15)}};
    for (const auto& t : taken) {
        op->type(f, "?LUG:LUG_HORA_ENTRADA_TIME", t.typed);
        EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_HORA_ENTRADA_TIME")), core::format(core::Value{std::int64_t{t.stored}}, "@t7"))
            << t.typed;
        EXPECT_TRUE(dialogs().empty()) << t.typed;
    }
    const int entry = op->control(f, "?LUG:LUG_HORA_ENTRADA_TIME").number;
    for (const char* bad : {"2500", "08:61", "8x"}) {
        const std::size_t before = dialogs().size();
        op->type(f, "?LUG:LUG_HORA_ENTRADA_TIME", bad);
        auto why = box(core::utf8ToCp1252("Dato no válido"));
        EXPECT_EQ(why->text, core::utf8ToCp1252("\"" + std::string(bad) + "\" no es una hora válida: escríbala como 08:30."));
        op->answer(why, "&OK");
        op->waitIdle();
        EXPECT_EQ(op->focus(f), entry) << bad;
        EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_HORA_ENTRADA_TIME")), "06:15") << bad << ": the old value again";
        EXPECT_TRUE(op->view(f).focusSelectsText) << "selected, to be typed again";
        EXPECT_EQ(dialogs().size(), before + 1) << bad << ": said once";
    }
    op->press(f, "?OK");
    op->waitIdle();
    EXPECT_EQ(places().front().inAt, core::makeTime(6, 15));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Places, APlaceWhoseSiteIsMissingOpensWithAnEmptyCombo) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 3);
    op->press(w, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Lugar del Personal");
    EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_SEDE")), "4");
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_DESCRIPCION")), "");
    op->press(f, "?CANCEL");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Places, APlaceWithStaffIsNotDeleted) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 2);  // place 5, with an assignment
    op->press(w, "?DELETE:6");
    op->answer(box("Confirm Delete"), "Yes");
    auto refused = box("Referential Integrity Delete Error");
    EXPECT_NE(refused->text.find("SEDE_RELOJ_EMP"), std::string::npos) << refused->text;
    op->answer(refused, "&OK");
    op->waitIdle();
    EXPECT_EQ(places().size(), 3u);
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"3", "5", "9"}));
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// A new code typed in the form is the table's rule to judge, as a change made anywhere else:
// the place that staff point at keeps its code (the form shows it again and stays open), the
// place without staff takes the new one.
TEST_F(Places, TheFormRenumbersOnlyAPlaceWithoutStaff) {
    const ui::WindowId w = openBrowse();
    auto codes = [] {
        std::vector<int> out;
        for (const Place& p : places()) out.push_back(p.code);
        return out;
    };
    auto assignedPlaces = [] {
        std::vector<int> out;
        each(sedeRelojEmpDecl(), SED2::PK_SEDE_RELOJ_EMP,
             [&out](const data::Record& r) { out.push_back(static_cast<int>(r.integer(SED2::SRL_Lugar))); });
        return out;
    };

    op->pick(w, "?BROWSE:5", 2);  // place 5, with an assignment
    op->press(w, "?CHANGE:6");
    ui::WindowId f = waitForForm("Lugar del Personal");
    ASSERT_EQ(clipped(op->text(f, "?LUG:LUG_CODIGO")), "5");
    op->type(f, "?LUG:LUG_CODIGO", "7");
    op->press(f, "?OK");
    auto refused = box("Referential Integrity Update Error");
    EXPECT_EQ(refused->text, "This record is referenced from the file SEDE_RELOJ_EMP. Linking field(s) have been "
                             "restricted from change and have been reset to original values.");
    op->answer(refused, "&OK");
    op->waitIdle();
    ASSERT_TRUE(op->isOpen(f)) << "the refused change stays on the screen";
    EXPECT_EQ(clipped(op->text(f, "?LUG:LUG_CODIGO")), "5") << "the code the staff point at is back";
    op->press(f, "?CANCEL");
    op->waitIdle();
    EXPECT_EQ(codes(), (std::vector<int>{3, 5, 9})) << "nothing was written";
    EXPECT_EQ(assignedPlaces(), std::vector<int>{5});

    op->pick(w, "?BROWSE:5", 1);  // place 3, no staff
    op->press(w, "?CHANGE:6");
    f = waitForForm("Lugar del Personal");
    ASSERT_EQ(clipped(op->text(f, "?LUG:LUG_CODIGO")), "3");
    op->type(f, "?LUG:LUG_CODIGO", "4");
    op->press(f, "?OK");
    op->waitIdle();
    EXPECT_FALSE(op->isOpen(f));
    EXPECT_EQ(codes(), (std::vector<int>{4, 5, 9}));
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"4", "5", "9"}));
    EXPECT_EQ(assignedPlaces(), std::vector<int>{5});
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// Two windows change different fields of one place, each on its own thread and connection:
// the later save is refused with "Record Changed", its form shows the place as it is stored
// now, and the change made again keeps both clerks' work.
TEST_F(Places, TwoWindowsChangingOnePlaceNeitherOverwritesTheOther) {
    const ui::WindowId b1 = openBrowse();
    ui::start(PersonalLugar);
    const ui::WindowId b2 = waitForBrowse("Lugar del Personal", b1);
    op->pick(b1, "?BROWSE:5", 1);  // place 3
    op->press(b1, "?CHANGE:6");
    const ui::WindowId f1 = waitForForm("Lugar del Personal");
    op->pick(b2, "?BROWSE:5", 1);
    op->press(b2, "?CHANGE:6");
    const ui::WindowId f2 = waitForForm("Lugar del Personal", f1);
    EXPECT_EQ(clipped(op->text(f2, "?LUG:LUG_CODIGO")), "3");

    op->type(f1, "?LUG:LUG_HORA_ENTRADA_TIME", "06:00");
    op->press(f1, "?OK");
    op->waitIdle();
    EXPECT_FALSE(op->isOpen(f1));

    op->type(f2, "?LUG:LUG_DESCRIPCION", "Cocina Central");
    op->press(f2, "?OK");
    auto changed = box("Record Changed");
    EXPECT_NE(changed->text.find("Another window or workstation changed this record in LUGAR"), std::string::npos)
        << changed->text;
    op->answer(changed, "&OK");
    op->waitIdle();
    ASSERT_TRUE(op->isOpen(f2));
    EXPECT_EQ(clipped(op->text(f2, "?LUG:LUG_HORA_ENTRADA_TIME")), "06:00") << "the place as it is stored now";
    EXPECT_EQ(clipped(op->text(f2, "?LUG:LUG_DESCRIPCION")), "Cocina");
    auto place3 = [] {
        std::pair<std::string, core::Time> out;
        each(lugarDecl(), LUG::PK_LUGAR, [&out](const data::Record& r) {
            if (r.integer(LUG::LUG_Codigo) == 3)
                out = {clipped(r.text(LUG::LUG_Descripcion)), static_cast<core::Time>(r.integer(LUG::LUG_HORA_ENTRADA_TIME))};
        });
        return out;
    };
    EXPECT_EQ(place3(), std::make_pair(std::string("Cocina"), core::makeTime(6, 0))) << "nothing written over it";

    // Made again on the stored place, the change goes through and keeps the first clerk's.
    op->type(f2, "?LUG:LUG_DESCRIPCION", "Cocina Central");
    op->press(f2, "?OK");
    op->waitIdle();
    EXPECT_FALSE(op->isOpen(f2));
    EXPECT_EQ(place3(), std::make_pair(std::string("Cocina Central"), core::makeTime(6, 0)));
    op->press(b1, "?CLOSE");
    op->press(b2, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Places, TheFrameStartsEachBrowseByItsName) {
    registerMasterDataProcedures();
    const std::pair<std::string_view, const char*> browses[] = {
        {proc::PersonalSedes, "Sedes de los Relojes"},
        {proc::PersonalLugar, "Lugar del Personal"},
        {proc::PersonalUbicacionPersonal, " Asignacion de Legajos - Lugares"},
        {proc::PersonalTarjetas, "Asignaci\xF3n de Tarjetas a Legajos"},
    };
    for (const auto& [name, caption] : browses) {
        EXPECT_NE(startProcedure(name), 0) << name;
        const ui::WindowId w = waitForBrowse(caption);
        op->press(w, "?CLOSE");
        op->waitAllEnded();
    }
}

}  // namespace
}  // namespace attendance::testing
