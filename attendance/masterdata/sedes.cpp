// Sites: the browse of every site and the form of one site, whose second tab edits the site's
// settings row (clock, folder and file name of the clock's punch file, four rights) in place.
#include <memory>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/masterdata/pattern.h"
#include "platform/core/text.h"
#include "platform/ui/managers/edit_in_place.h"
#include "platform/ui/message_box.h"

namespace attendance {

namespace {

using masterdata::MasterBrowse;
using masterdata::MasterForm;


// The frame and the clock selection join the folder and the file name of a site's punch file
// into a name of 40 characters: a longer pair would name another file.
constexpr std::size_t kClockFileName = 40;

// Lists every site in three columns under a "Cod" tab and a "Descripcion" tab; the widths add up
// to 224 inside the 240-wide list.
class SitesBrowse : public MasterBrowse {
public:
    SitesBrowse() : MasterBrowse(window_, {0, 0, 260, 198}, dictionary().sedeReloj.relate(), "PersonalSedes") {}

protected:
    void describe() override {
        ui::Window& w = window_;
        describeCodeAndNameTabs({4, 4, 252, 168}, "Cod", "?SED:SED_CODIGO", "?SED:SED_DESCRIPCION");
        w.add(ControlType::List, "?BROWSE:5", {10, 34, 240, 132})
            .columns({{.header = "Codigo", .width = 40, .picture = "@n-7"},
                      {.header = "Descripcion", .width = 148, .picture = "@s50"},
                      {.header = "Reloj", .width = 36, .picture = "@n-7"}});
        // With the buttons starting at x 6, "&Cerrar" stands at 206 and ends at 254, inside the
        // 260-wide window.
        buttonsAt = {6, 178, 0, 0};
    }

    void configure() override {
        data::Record& sed = dictionary().sedeReloj.record();
        ui::BrowseManager& b = browse();
        for (int field : {SED::SED_Codigo, SED::SED_Descripcion, SED::SED_Reloj}) b.addField(sed, field);
        sortByCodeAndName(SED::PK_SEDE_RELOJ, "?SED:SED_CODIGO", SED::IX_Descripcion, "?SED:SED_DESCRIPCION");
        b.setUpdateForm(upPersonalSedes);
        // "Reloj" cannot be sorted by its header; the header order is not remembered.
        b.setHeaderSort(true, {3});
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Sedes de los Relojes"};
};

// The form for one site. The settings table is named as another table, so it opens before the site
// table, and its rows are edited directly in the list on the second tab.
class SiteForm : public MasterForm {
public:
    SiteForm()
        : MasterForm(window_, {0, 0, 300, 160}, dictionary().sedeReloj.relate(), "upPersonalSedes",
                     {&dictionary().sedeini.relate()}),
          settingsView_(dictionary().sedeini.file()) {}

protected:
    void describe() override {
        ui::Window& w = window_;
        Dictionary& d = dictionary();
        data::Record& sed = d.sedeReloj.record();
        data::Record& sei = d.sedeini.record();
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 292, 130}).number();
        const int general = w.add(ControlType::Tab, "?TAB:1", {}, "General", sheet).number();
        const int settings = w.add(ControlType::Tab, "?TAB:2", {}, "SEDEINI", sheet).number();
        const masterdata::FormRows rows{.promptX = 10, .promptWidth = 50, .entryX = 64, .tab = general};
        // Besides registering its history field, each site row stretches across with the window.
        auto row = [&](int y, const char* prompt, const char* id, int width, const char* picture, int field) {
            const int n = entry(rows, y, prompt, id, width, picture, ui::useField(sed, field), field);
            resizer().setAnchor(n, Anchor::Stretch, Anchor::Near);
            return n;
        };
        firstField = row(22, "Codigo:", "?SED:SED_CODIGO", 40, "@n-7", SED::SED_Codigo);
        row(36, "Descripcion:", "?SED:SED_DESCRIPCION", 200, "@s50", SED::SED_Descripcion);
        row(50, "Reloj:", "?SED:SED_RELOJ", 40, "@n-7", SED::SED_Reloj);

        w.add(ControlType::List, "?LIST", {10, 20, 280, 90}, {}, settings)
            .columns({{.header = "Reloj", .width = 28, .picture = "@n03", .align = Align::Center},
                      {.header = "PATH archivo", .width = 80, .picture = "@s50"},
                      {.header = "Nombre archivo", .width = 80, .picture = "@s50"},
                      {.header = "LeerReloj", .width = 50, .picture = "@s1", .align = Align::Center},
                      {.header = "Modif.datos", .width = 50, .picture = "@s1", .align = Align::Center},
                      {.header = "Sacar_Partes", .width = 50, .picture = "@s1", .align = Align::Center},
                      {.header = "Armar_Partes", .width = 50, .picture = "@s1", .align = Align::Center}});
        w.add(ControlType::Button, "?INSERT", {120, 114, 50, 14}, "&Agregar", settings);
        w.add(ControlType::Button, "?CHANGE", {174, 114, 50, 14}, "&Modificar", settings);
        w.add(ControlType::Button, "?DELETE", {228, 114, 50, 14}, "&Borrar", settings);
        addFormButtons();
        resizer().setAnchor(sheet, Anchor::Stretch, Anchor::Stretch);
        resizer().setAnchor("?LIST", Anchor::Stretch, Anchor::Stretch);

        // The site's settings rows, through the relation, in key order.
        settingsView_.setOrder(SEI::PK_SEDEINI);
        settings_ = std::make_unique<ui::BrowseManager>(*this, "?LIST", settingsView_);
        for (int field : {SEI::SEI_Reloj, SEI::SEI_RutaRegis, SEI::SEI_NombreRegis, SEI::SEI_LeerReloj,
                          SEI::SEI_Modificar_Datos, SEI::SEI_Sacar_Partes, SEI::SEI_Armar_Partes, SEI::SEI_Sede})
            settings_->addField(sei, field);
        // The range limits the list to settings rows whose key starts with the site's code. That
        // code is read from the site record each time the range is evaluated, so the list follows
        // the site being edited.
        settings_->addSortOrder({.key = SEI::PK_SEDEINI,
                                 .locator = ui::LocatorKind::Step,
                                 .range = [&sed] { return std::vector<core::Value>{sed.value(SED::SED_Codigo)}; }});
        settings_->setButtons("?INSERT", "?CHANGE", "?DELETE");
        // A site not yet stored has no settings: a row added now would outlive a Cancel and be
        // inherited by the next new site given the same code.
        settings_->setVeto([this](int) { return request != ui::request::Insert; });
        // The editor writes each edited row straight into the settings file, which is separate
        // from the site record the form saves.
        editor_ = std::make_unique<ui::EditInPlaceList>(*settings_, d.sedeini.file());
        // A new settings row takes the site's code, which puts it inside the list's range, and
        // starts with the site's clock number.
        editor_->onPrime([&sed, &sei] {
            sei.setInteger(SEI::SEI_Sede, sed.integer(SED::SED_Codigo));
            sei.setInteger(SEI::SEI_Reloj, sed.integer(SED::SED_Reloj));
        });
        editor_->onRowCheck([this] { return clockFileNameFits(); });
    }

    // On Insert the three buttons are disabled as well as vetoed. The settings browse opens before
    // the base adds the resizer.
    void opened() override {
        if (request == ui::request::Insert)
            for (const char* id : {"?INSERT", "?CHANGE", "?DELETE"}) window_.control(id).disable();
        settings_->open();
        MasterForm::opened();
    }

private:
    // The folder and the file name are the second and third values in the list's field order, with
    // trailing spaces clipped; a folder of 25 characters fits with a file name of 15 but not with
    // one of 16.
    bool clockFileNameFits() {
        const std::string folder(core::clip(ui::toText(editor_->value(2))));
        const std::string file(core::clip(ui::toText(editor_->value(3))));
        if (folder.size() + file.size() <= kClockFileName) return true;
        ui::message("La carpeta y el nombre del archivo no pueden superar 40 caracteres", " MENSAJE AL OPERADOR",
                    ui::Icon::Stop);
        return false;
    }

    ui::Window window_{ui::WindowKind::MdiChild, "Sede del Reloj"};
    data::View settingsView_;
    std::unique_ptr<ui::BrowseManager> settings_;
    std::unique_ptr<ui::EditInPlaceList> editor_;
};

}  // namespace

void PersonalSedes() { SitesBrowse().run(); }

// Builds the site form and runs it; the form object is destroyed when run() returns.
void upPersonalSedes() { SiteForm().run(); }

}  // namespace attendance
