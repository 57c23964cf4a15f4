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

constexpr ui::Rect kBrowseRect{0, 0, 420, 198};
constexpr ui::Rect kFormRect{0, 0, 260, 150};

class PlacesBrowse : public MasterBrowse {
public:
    PlacesBrowse() : MasterBrowse(window_, dictionary().lugar.relate(), "PersonalLugar") {}

protected:
    void describe() override {
        ui::Window& w = window_;
        masterdata::describeWindow(w, kBrowseRect);
        describeCodeAndNameTabs({4, 4, 412, 168}, "Sede", "?LUG:LUG_CODIGO", "?LUG:LUG_DESCRIPCION");
        w.add(ControlType::List, "?BROWSE:5", {10, 34, 400, 132})
            .columns({{.header = "Codigo", .width = 29, .picture = "@n-7", .align = Align::Right, .headerAlign = Align::Left},
                      {.header = "Descripcion", .width = 143, .picture = "@s50"},
                      {.header = "Hora Entrada", .width = 47, .picture = "@t7"},
                      {.header = "Hora Salida", .width = 47, .picture = "@t7"},
                      {.header = "direccion EMAIL", .width = 120, .picture = "@s30"}});
        buttonsAt = {166, 178, 0, 0};
    }

    void configure() override {
        data::Record& lug = dictionary().lugar.record();
        ui::BrowseManager& b = browse();
        b.addField(lug, LUG::LUG_Codigo);
        b.addField(lug, LUG::LUG_Descripcion);
        b.addField(lug, LUG::LUG_HORA_ENTRADA_TIME);
        b.addField(lug, LUG::LUG_HORA_SALIDA_TIME);
        b.addField(lug, LUG::LUG_EMAIL);
        // The first tab is labelled "Sede" but orders by the place's own code.
        sortByCodeAndName(LUG::PK_LUGAR, "?LUG:LUG_CODIGO", LUG::IX_Descripcion, "?LUG:LUG_DESCRIPCION");
        b.setUpdateForm(upPersonalLugar);
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Lugar del Personal"};
};

class PlaceForm : public MasterForm {
public:
    PlaceForm() : MasterForm(window_, dictionary().lugar.relate(), "upPersonalLugar"), sites_(dictionary().sedeReloj.file()) {}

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
        masterdata::describeWindow(w, kFormRect);
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 252, 118}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:1", {}, "General", sheet).number();
        auto entry = [&](const char* prompt, const char* id, int y, int width, const char* picture, int field) {
            w.add(ControlType::Prompt, std::string(id) + ":PROMPT", {10, y, 56, 10}, prompt, tab);
            const int n = w.add(ControlType::Entry, id, {70, y, width, 10}, {}, tab)
                              .picture(picture)
                              .use(ui::useField(lug, field))
                              .number();
            addHistoryField(n, field);
            return n;
        };
        firstField = entry("Codigo:", "?LUG:LUG_CODIGO", 22, 40, "@n-7", LUG::LUG_Codigo);
        entry("Descripcion:", "?LUG:LUG_DESCRIPCION", 36, 176, "@s50", LUG::LUG_Descripcion);
        entry("Hora Entrada:", "?LUG:LUG_HORA_ENTRADA_TIME", 50, 40, "@t7", LUG::LUG_HORA_ENTRADA_TIME);
        entry("Hora Salida:", "?LUG:LUG_HORA_SALIDA_TIME", 64, 40, "@t7", LUG::LUG_HORA_SALIDA_TIME);
        siteEntry_ = entry("Sede:", "?LUG:LUG_SEDE", 78, 30, "@n-7", LUG::LUG_SEDE);
        w.add(ControlType::DropCombo, "?SED:SED_DESCRIPCION", {104, 78, 142, 10}, {}, tab)
            .picture("@s15")
            .use(ui::useField(sed, SED::SED_Descripcion))
            .columns({{.header = "Descripcion", .width = 200, .picture = "@s15"}});
        entry("eMail:", "?LUG:LUG_EMAIL", 92, 120, "@s30", LUG::LUG_EMAIL);
        masterdata::addFormButtons(*this, resizer(), kFormRect);

        for (const char* id : {"?LUG:LUG_CODIGO", "?LUG:LUG_DESCRIPCION", "?LUG:LUG_HORA_ENTRADA_TIME",
                               "?LUG:LUG_HORA_SALIDA_TIME", "?LUG:LUG_EMAIL"})
            resizer().setAnchor(id, Anchor::Stretch, Anchor::Near);
        resizer().setAnchor(sheet, Anchor::Stretch, Anchor::Stretch);

        // The sites by name; a choice gives the place its site's number.
        sites_.setOrder(SED::IX_Descripcion);
        combo_ = &chooser("?SED:SED_DESCRIPCION", sites_, ui::useField(sed, SED::SED_Descripcion),
                          ui::useField(sed, SED::SED_Codigo), ui::useField(lug, LUG::LUG_SEDE));
    }

    Level takeEvent() override {
        const Level level = MasterForm::takeEvent();
        // A site number typed beside the combo: the combo shows that site, or nothing.
        if (event().kind == ui::EventKind::Accepted && event().control == siteEntry_ && combo_) combo_->reset();
        return level;
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Lugar del Personal"};
    data::View sites_;
    ui::ViewCombo* combo_ = nullptr;
    int siteEntry_ = 0;
};

}  // namespace

void PersonalLugar() { PlacesBrowse().run(); }

void upPersonalLugar() { PlaceForm().run(); }

}  // namespace attendance
