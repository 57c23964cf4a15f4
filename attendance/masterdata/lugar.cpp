// Places: the browse of every place and the form of one place with its site chosen from a
// drop-down list.
#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/masterdata/pattern.h"
#include "platform/core/datetime.h"

namespace attendance {

namespace {

using masterdata::MasterBrowse;
using masterdata::MasterForm;

// Lists every place in five columns under two tabs, the first labelled "Sede" and the second
// "Descripcion", with the base's update buttons and "&Cerrar"; inserts, changes and deletes open
// upPersonalLugar.
class PlacesBrowse : public MasterBrowse {
public:
    PlacesBrowse() : MasterBrowse(window_, {0, 0, 420, 198}, dictionary().lugar.relate(), "PersonalLugar") {}

protected:
    void describe() override {
        ui::Window& w = window_;
        describeCodeAndNameTabs({4, 4, 412, 168}, "Sede", "?LUG:LUG_CODIGO", "?LUG:LUG_DESCRIPCION");
        // The five column widths add up to 386 (29+143+47+47+120), which fits inside the list's
        // 400; the code column is right-aligned under a left-aligned header.
        w.add(ControlType::List, "?BROWSE:5", {10, 34, 400, 132})
            .columns({{.header = "Codigo", .width = 29, .picture = "@n-7", .align = Align::Right, .headerAlign = Align::Left},
                      {.header = "Descripcion", .width = 143, .picture = "@s50"},
                      {.header = "Hora Entrada", .width = 47, .picture = "@t7"},
                      {.header = "Hora Salida", .width = 47, .picture = "@t7"},
                      {.header = "direccion EMAIL", .width = 120, .picture = "@s30"}});
        // The base spaces its five buttons 50 apart from x 166, so "&Cerrar" stands at 366 and
        // ends at 414, inside the 420-wide window.
        buttonsAt = {166, 178, 0, 0};
    }

    void configure() override {
        data::Record& lug = dictionary().lugar.record();
        ui::BrowseManager& b = browse();
        // The fields are added in the same order as the list's five columns.
        for (int field :
             {LUG::LUG_Codigo, LUG::LUG_Descripcion, LUG::LUG_HORA_ENTRADA_TIME, LUG::LUG_HORA_SALIDA_TIME, LUG::LUG_EMAIL})
            b.addField(lug, field);
        // The first tab is labelled "Sede" but orders by the place's own code.
        sortByCodeAndName(LUG::PK_LUGAR, "?LUG:LUG_CODIGO", LUG::IX_Descripcion, "?LUG:LUG_DESCRIPCION");
        b.setUpdateForm(upPersonalLugar);
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Lugar del Personal"};
};

// The form for one place: six rows on a single "General" tab, plus a drop-down list of sites that
// fills LUG_SEDE beside its code entry.
class PlaceForm : public MasterForm {
public:
    PlaceForm()
        : MasterForm(window_, {0, 0, 260, 150}, dictionary().lugar.relate(), "upPersonalLugar"),
          sites_(dictionary().sedeReloj.file()) {}

protected:
    void primeFields() override {
        // Both hours keep the day the place was created; their times wait for the operator.
        data::Record& lug = dictionary().lugar.record();
        lug.setInteger(LUG::LUG_HORA_ENTRADA_DATE, core::today());
        lug.setInteger(LUG::LUG_HORA_SALIDA_DATE, core::today());
    }

    void describe() override {
        ui::Window& w = window_;
        data::Record& lug = dictionary().lugar.record();
        data::Record& sed = dictionary().sedeReloj.record();
        // The sheet's number is the parent of the tab, and the tab's number, carried in rows.tab,
        // is the parent of every prompt and entry.
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 252, 118}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:1", {}, "General", sheet).number();
        const masterdata::FormRows rows{.promptX = 10, .promptWidth = 56, .entryX = 70, .tab = tab};
        // Each row shows a place field and registers that same field as its history field, so the
        // history key restores it.
        auto row = [&](int y, const char* prompt, const char* id, int width, const char* picture, int field) {
            return entry(rows, y, prompt, id, width, picture, ui::useField(lug, field), field);
        };
        firstField = row(22, "Codigo:", "?LUG:LUG_CODIGO", 40, "@n-7", LUG::LUG_Codigo);
        row(36, "Descripcion:", "?LUG:LUG_DESCRIPCION", 176, "@s50", LUG::LUG_Descripcion);
        row(50, "Hora Entrada:", "?LUG:LUG_HORA_ENTRADA_TIME", 40, "@t7", LUG::LUG_HORA_ENTRADA_TIME);
        row(64, "Hora Salida:", "?LUG:LUG_HORA_SALIDA_TIME", 40, "@t7", LUG::LUG_HORA_SALIDA_TIME);
        // The site code entry's number is kept so that the drop-down list can follow a code typed
        // into it.
        const int siteEntry = row(78, "Sede:", "?LUG:LUG_SEDE", 30, "@n-7", LUG::LUG_SEDE);
        // At x 104 the list starts just right of the 30-wide site code entry, which spans 70 to
        // 100.
        w.add(ControlType::DropCombo, "?SED:SED_DESCRIPCION", {104, 78, 142, 10}, {}, tab)
            .picture("@s15")
            .use(ui::useField(sed, SED::SED_Descripcion))
            .columns({{.header = "Descripcion", .width = 200, .picture = "@s15"}});
        row(92, "eMail:", "?LUG:LUG_EMAIL", 120, "@s30", LUG::LUG_EMAIL);
        addFormButtons();

        // Every entry except the site code stretches across with the window; the site code entry
        // and the drop-down list keep their width.
        for (const char* id : {"?LUG:LUG_CODIGO", "?LUG:LUG_DESCRIPCION", "?LUG:LUG_HORA_ENTRADA_TIME",
                               "?LUG:LUG_HORA_SALIDA_TIME", "?LUG:LUG_EMAIL"})
            resizer().setAnchor(id, Anchor::Stretch, Anchor::Near);
        resizer().setAnchor(sheet, Anchor::Stretch, Anchor::Stretch);

        // The sites by name; a choice gives the place its site's number, and a number typed
        // beside the combo shows that site.
        sites_.setOrder(SED::IX_Descripcion);
        // Shows each site's description and copies the chosen site's SED_Codigo into LUG_SEDE;
        // siteEntry makes the list follow codes typed by hand.
        chooser("?SED:SED_DESCRIPCION", sites_, ui::useField(sed, SED::SED_Descripcion), ui::useField(sed, SED::SED_Codigo),
                ui::useField(lug, LUG::LUG_SEDE), siteEntry);
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Lugar del Personal"};
    // A view over the site file of its own, ordered by description in describe(), that feeds only
    // the drop-down list.
    data::View sites_;
};

}  // namespace

// The browse object exists only for this call and is destroyed when run() returns.
void PersonalLugar() { PlacesBrowse().run(); }

void upPersonalLugar() { PlaceForm().run(); }

}  // namespace attendance
