// Sites: the browse with its tabs, locators and header order, delete under the delete rules,
// and the site form with its settings list edited in place and the history key.
#include "attendance/masterdata/masterdata.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/form_manager.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

namespace key = ui::key;

class Sites : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // Codes, names and clocks in three different orders.
        addSite(1, "Norte", 30);
        addSite(2, "Central", 10);
        addSite(3, "Este", 20);
        addPlace(7, "Deposito", 3);  // site 3 has a place: it cannot be deleted
    }

    ui::WindowId openBrowse() {
        ui::start([this] {
            PersonalSedes();
            response_ = ui::threadValues().response;
        });
        return waitForBrowse("Sedes de los Relojes");
    }

    struct Settings {
        int site, clock;
        std::string folder, file;
    };
    static std::vector<Settings> settings() {
        std::vector<Settings> out;
        each(sedeiniDecl(), SEI::PK_SEDEINI, [&out](const data::Record& r) {
            out.push_back({static_cast<int>(r.integer(SEI::SEI_Sede)), static_cast<int>(r.integer(SEI::SEI_Reloj)),
                           clipped(r.text(SEI::SEI_RutaRegis)), clipped(r.text(SEI::SEI_NombreRegis))});
        });
        return out;
    }
    static std::vector<std::string> siteNames() {
        std::vector<std::string> out;
        each(sedeRelojDecl(), SED::PK_SEDE_RELOJ, [&out](const data::Record& r) { out.push_back(clipped(r.text(SED::SED_Descripcion))); });
        return out;
    }

    std::atomic<int> response_{-1};
};

TEST_F(Sites, TabsOrderTheListAndShowTheirLocatorsAndHeaderOrdersAreDropped) {
    const ui::WindowId w = openBrowse();
    EXPECT_FALSE(op->control(w, "?INSERT:6").hidden);
    EXPECT_FALSE(op->control(w, "?CHANGE:6").hidden);
    EXPECT_FALSE(op->control(w, "?DELETE:6").hidden);
    EXPECT_TRUE(op->control(w, "?SELECT:3").hidden);
    EXPECT_TRUE(op->control(w, "?TOOLBOX:4").hidden);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Norte", "Central", "Este"}));

    op->pick(w, "?CURRENTTAB", 2);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Central", "Este", "Norte"}));
    op->select(w, "?BROWSE:5");
    op->key(w, key::letter('N'));
    EXPECT_EQ(core::upper(clipped(op->text(w, "?SED:SED_DESCRIPCION"))), "N") << "the typed locator text";
    EXPECT_EQ(clipped(op->control(w, "?BROWSE:5").rows.at(static_cast<std::size_t>(op->control(w, "?BROWSE:5").selected - 1)).at(1)), "Norte");

    // Header orders: "Codigo" and "Descripcion" sort, "Reloj" does not; a tab drops them.
    op->pick(w, "?CURRENTTAB", 1);
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"1", "2", "3"}));
    op->clickHeader(w, "?BROWSE:5", 3);
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"1", "2", "3"})) << "Reloj cannot be sorted";
    op->clickHeader(w, "?BROWSE:5", 2);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Central", "Este", "Norte"}));
    op->clickHeader(w, "?BROWSE:5", 2);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Norte", "Este", "Central"})) << "again: reversed";
    // The "Cod" tab's locator now moves by the description and reads letters as letters.
    op->clickHeader(w, "?BROWSE:5", 2);
    op->clickHeader(w, "?BROWSE:5", 2);
    op->select(w, "?BROWSE:5");
    op->key(w, key::letter('E'));
    const ui::ControlView list = op->control(w, "?BROWSE:5");
    ASSERT_GT(list.selected, 0);
    EXPECT_EQ(clipped(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(1)), "Este");
    op->pick(w, "?CURRENTTAB", 2);
    op->pick(w, "?CURRENTTAB", 1);
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"1", "2", "3"})) << "a tab change drops the header order";
    op->clickHeader(w, "?BROWSE:5", 2);
    op->press(w, "?CLOSE");
    op->waitAllEnded();
    EXPECT_EQ(response_, ui::response::Completed);

    const ui::WindowId again = openBrowse();
    EXPECT_EQ(column(again, 0), (std::vector<std::string>{"1", "2", "3"})) << "not remembered";
    op->press(again, "?CLOSE");
    op->waitAllEnded();
}

// The "Descripcion" tab, its locator and a header click on "Descripcion" agree on an order
// that ignores case; under a descending header order the locator goes to the first row at or
// after the typed text in that order.
TEST_F(Sites, DescripcionOrderLocatorAndHeaderIgnoreCase) {
    addSite(4, "almacen", 4);
    const ui::WindowId w = openBrowse();
    const std::vector<std::string> ordered = {"almacen", "Central", "Este", "Norte"};
    auto selectedName = [&] {
        const ui::ControlView list = op->control(w, "?BROWSE:5");
        return list.selected > 0 ? clipped(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(1)) : std::string();
    };
    op->pick(w, "?CURRENTTAB", 2);
    EXPECT_EQ(column(w, 1), ordered);
    op->select(w, "?BROWSE:5");
    op->key(w, key::letter('e'));
    EXPECT_EQ(selectedName(), "Este");

    op->pick(w, "?CURRENTTAB", 1);
    op->clickHeader(w, "?BROWSE:5", 2);
    EXPECT_EQ(column(w, 1), ordered) << "the header order is the tab's";
    op->select(w, "?BROWSE:5");
    op->key(w, key::letter('c'));
    EXPECT_EQ(selectedName(), "Central");
    op->clickHeader(w, "?BROWSE:5", 2);
    EXPECT_EQ(column(w, 1), (std::vector<std::string>(ordered.rbegin(), ordered.rend())));
    op->select(w, "?BROWSE:5");
    op->key(w, key::letter('d'));
    EXPECT_EQ(selectedName(), "Central") << "descending: the first name not above \"d\"";
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Sites, DeleteAsksOpensNoFormAndARestrictRuleKeepsTheSite) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 3);  // Este, with a place
    op->press(w, "?DELETE:6");
    op->answer(box("Confirm Delete"), "Yes");
    auto refused = box("Referential Integrity Delete Error");
    EXPECT_NE(refused->text.find("LUGAR"), std::string::npos) << refused->text;
    op->answer(refused, "&OK");
    op->waitIdle();
    EXPECT_EQ(siteNames().size(), 3u);
    op->pick(w, "?BROWSE:5", 2);
    op->press(w, "?DELETE:6");
    op->answer(box("Confirm Delete"), "Yes");
    op->waitIdle();
    EXPECT_EQ(siteNames(), (std::vector<std::string>{"Norte", "Este"}));
    EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Norte", "Este"}));
    for (const auto& v : ui::windowViews()) EXPECT_NE(v.caption, "Sede del Reloj") << "no form for a delete";
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

TEST_F(Sites, SettingsListAddsOneRowPrimedWithTheSitesCodeAndClock) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 2);  // Central: code 2, clock 10
    op->press(w, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Sede del Reloj");
    op->pick(f, "?CURRENTTAB", 2);
    EXPECT_TRUE(op->control(f, "?LIST").rows.empty());
    op->press(f, "?INSERT");
    op->waitIdle();
    EXPECT_EQ(clipped(op->control(f, "?LIST").rows.at(0).at(0)), "010") << "primed with the site's clock";
    for (int i = 0; i < 1; ++i) op->key(f, key::Tab);
    op->type(f, op->focus(f), "C:\\RELOJ\\", false);
    op->key(f, key::Tab);
    op->type(f, op->focus(f), "MARCAS2.TXT", false);
    op->key(f, key::Enter);
    op->waitIdle();
    ASSERT_EQ(settings().size(), 1u);
    EXPECT_EQ(settings()[0].site, 2);
    EXPECT_EQ(settings()[0].clock, 10);
    EXPECT_EQ(settings()[0].folder, "C:\\RELOJ\\");
    EXPECT_EQ(settings()[0].file, "MARCAS2.TXT");

    // A second row for the site: the unique key refuses it.
    op->press(f, "?INSERT");
    op->waitIdle();
    op->key(f, key::Enter);
    auto dup = box("Duplicate Key Error");
    op->answer(dup, "&OK");
    op->key(f, key::Esc);
    op->waitIdle();
    EXPECT_EQ(settings().size(), 1u);

    // "&Borrar" removes the row at once; Cancel of the site form does not bring it back.
    op->pick(f, "?LIST", 1);
    op->press(f, "?DELETE");
    op->waitIdle();
    EXPECT_TRUE(settings().empty());
    op->press(f, "?CANCEL");
    op->waitIdle();
    EXPECT_TRUE(settings().empty());
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// The frame and the clock selection join folder and file name into 40 characters.
TEST_F(Sites, AFolderAndFileNameOverFortyCharactersAreRefused) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 1);
    op->press(w, "?CHANGE:6");
    const ui::WindowId f = waitForForm("Sede del Reloj");
    op->pick(f, "?CURRENTTAB", 2);
    op->press(f, "?INSERT");
    op->waitIdle();
    op->key(f, key::Tab);
    op->type(f, op->focus(f), std::string(30, 'F'), false);  // 30 + 11 = 41
    op->key(f, key::Tab);
    op->type(f, op->focus(f), "MARCAS1.TXT", false);
    op->key(f, key::Enter);
    auto m = box(" MENSAJE AL OPERADOR");
    EXPECT_EQ(m->text, "La carpeta y el nombre del archivo no pueden superar 40 caracteres");
    op->answer(m, "&OK");
    op->waitIdle();
    EXPECT_TRUE(settings().empty());
    // Forty characters in all go.
    op->type(f, op->focus(f), "MARCAS.TXT", false);
    op->key(f, key::Enter);
    op->waitIdle();
    ASSERT_EQ(settings().size(), 1u);
    EXPECT_EQ(settings()[0].folder.size() + settings()[0].file.size(), 40u);
    op->press(f, "?CANCEL");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// A site not yet stored has no settings row: the list's buttons are disabled during an insert.
TEST_F(Sites, ANewSiteCannotHaveSettingsUntilItIsSaved) {
    const ui::WindowId w = openBrowse();
    op->press(w, "?INSERT:6");
    const ui::WindowId f = waitForForm("Sede del Reloj");
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_CODIGO")), "4") << "the next code";
    for (const char* id : {"?INSERT", "?CHANGE", "?DELETE"}) EXPECT_FALSE(op->control(f, id).enabled) << id;
    op->pick(f, "?CURRENTTAB", 2);
    op->select(f, "?LIST");
    op->key(f, key::Insert);
    op->waitIdle();
    EXPECT_TRUE(settings().empty()) << "no key or menu adds one either";

    // A site code that a SHORT cannot hold is refused, not wrapped.
    op->pick(f, "?CURRENTTAB", 1);
    op->type(f, "?SED:SED_CODIGO", "40000");
    auto why = box("Dato no v\xE1lido");
    EXPECT_EQ(why->text, "\"40000\" est\xE1 fuera de lo admitido: de -32768 a 32767.");
    op->answer(why, "&OK");
    EXPECT_EQ(op->focus(f), op->control(f, "?SED:SED_CODIGO").number);
    op->type(f, "?SED:SED_CODIGO", "4");
    op->type(f, "?SED:SED_DESCRIPCION", "Oeste");
    op->type(f, "?SED:SED_RELOJ", "40");
    op->press(f, "?OK");
    op->waitIdle();
    EXPECT_EQ(siteNames(), (std::vector<std::string>{"Norte", "Central", "Este", "Oeste"}));
    EXPECT_TRUE(settings().empty());
    op->press(w, "?CLOSE");
    op->waitAllEnded();
}

// Ctrl+' in "Descripcion" brings back the description of the site saved last on this thread.
TEST_F(Sites, TheHistoryKeyRestoresTheLastSavedSitesDescription) {
    const ui::WindowId w = openBrowse();
    op->pick(w, "?BROWSE:5", 1);
    op->press(w, "?CHANGE:6");
    ui::WindowId f = waitForForm("Sede del Reloj");
    op->type(f, "?SED:SED_DESCRIPCION", "Norte Nuevo");
    op->press(f, "?OK");
    op->waitIdle();
    op->pick(w, "?BROWSE:5", 2);
    op->press(w, "?CHANGE:6");
    f = waitForForm("Sede del Reloj");
    op->select(f, "?SED:SED_DESCRIPCION");
    op->key(f, ui::kHistoryKey);
    EXPECT_EQ(clipped(op->text(f, "?SED:SED_DESCRIPCION")), "Norte Nuevo");
    op->press(f, "?CANCEL");
    op->answer(box("Save Record"), "No");
    op->press(w, "?CLOSE");
    op->waitAllEnded();
    EXPECT_EQ(siteNames(), (std::vector<std::string>{"Norte Nuevo", "Central", "Este"}));
}

}  // namespace
}  // namespace attendance::testing
