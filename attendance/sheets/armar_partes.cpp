#include "attendance/sheets/armar_partes.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "attendance/dictionary/dictionary.h"
#include "attendance/common/globals.h"
#include "attendance/common/keyboard_navigator.h"
#include "attendance/common/procedures.h"
#include "attendance/sheets/enviar_emails.h"
#include "attendance/sheets/parte_diario.h"
#include "attendance/punches/ultima_lectura.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/opened.h"
#include "platform/data/view.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/resizer.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/window_manager.h"

namespace attendance {

namespace {

using core::Level;
using ui::ControlType;

class ArmarPartes : public ui::WindowManager {
public:
    ArmarPartes()
        : WindowManager(window_),
          lugar_(dictionary().lugar),
          places_(lugar_.file()),
          // The form's rows keep their places (spreading them while the place combo and the
          // e-mail, which stretch across, stay put would slide rows onto each other); the
          // combo and the e-mail grow across, the buttons and the note follow the bottom.
          resizer_(window_, ui::ResizeStrategy::Fixed, true),
          navigator_(window_) {}

    Level init() override {
        // 1.
        name_.emplace("RelojArmarPartes");
        takeRequest();
        WindowManager::init();
        if (opened_.open(lugar_.relate()) != Level::Benign) return Level::Fatal;
        fecha_ = defaultSheetDate(core::today());  // 3.
        describe();
        okControl = window_.number("?OK");
        cancelControl = window_.number("?CANCEL");
        addItem(*combo_);
        addItem(resizer_);
        window_.open();
        setAlerts();
        navigator_.Init(false);

        // 4. The single-place form.
        if (GLO::LugarComando != 0) {
            refreshPlace();
            for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) window_.control(id).disable();
        }
        return Level::Benign;
    }

    Level kill() override {
        const Level level = WindowManager::kill();
        if (combo_) combo_->kill();
        opened_.closeAll();
        name_.reset();
        return level;
    }

    Level takeEvent() override {
        const Level level = navigator_.TakeEvent() ? Level::Notify : WindowManager::takeEvent();
        // 5. A place chosen by any means becomes the process's place.
        if (sector_ != GLO::LugarComando) {
            GLO::LugarComando = sector_;
            refreshPlace();
        }
        return level;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == window_.number("?CALENDAR")) {
            // 7.
            const Level level = WindowManager::takeAccepted();
            window_.update();
            if (const auto chosen = ui::calendar("Select a Date", fecha_)) {
                fecha_ = *chosen;
                window_.display("?LOC:FECHA");
            }
            window_.display();
            return level;
        }
        if (c == okControl) {
            // 8. Each copy is a run of its own without preview; no copies, one previewed run.
            window_.update();
            if (ncopias_ == 0) {
                RelojArmarPartesPRT(fecha_, sector_, sede_, 0);
            } else {
                for (int i = 0; i < ncopias_; ++i) RelojArmarPartesPRT(fecha_, sector_, sede_, ncopias_);
            }
            // A dialog called to select completes nothing.
            if (request == ui::request::Select) {
                setResponse(ui::response::Cancelled);
                return Level::Benign;
            }
        }
        return WindowManager::takeAccepted();
    }

private:
    void describe() {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8});
        w.at({0, 0, 232, 112});
        w.resizable(true);
        w.add(ControlType::String, "?STRING1", {8, 6, 76, 10}, core::utf8ToCp1252("Ultima Actualización:"));
        w.add(ControlType::Prompt, "?LOC:FECHA:PROMPT", {8, 22, 30, 10}, "Fecha:");
        w.add(ControlType::Entry, "?LOC:FECHA", {44, 22, 56, 10}).picture("@d17").use(ui::use(fecha_));
        // The calendar button is a tab stop like the date before it; its text shows only where
        // the icon is missing.
        w.add(ControlType::Button, "?CALENDAR", {102, 21, 14, 12}, "...").icon("calendar.png").tip("Calendario");
        w.add(ControlType::String, "?LOC:UFECHA", {88, 6, 80, 10}).picture("@s16").use(ui::use(ufecha_));
        w.add(ControlType::Prompt, "?LOC:SECTOR:PROMPT", {8, 38, 30, 10}, "Sector:");
        w.add(ControlType::Entry, "?LOC:SECTOR", {44, 38, 20, 10}).picture("@n_3").use(ui::use(sector_));
        w.add(ControlType::String, "?LOC:EMAIL", {70, 38, 150, 10}).picture("@s30").use(ui::use(email_));
        w.add(ControlType::DropCombo, "?LUG:LUG_DESCRIPCION", {44, 52, 150, 10})
            .picture("@s30")
            .use(ui::useField(lugar_.record(), LUG::LUG_Descripcion))
            .columns({{"Descripcion", 120, "@s30", ui::Align::Left, 1}, {"LUG Sede", 30, "@n_5", ui::Align::Right, 2}});
        w.add(ControlType::Spin, "?LOC:NCOPIAS", {44, 68, 24, 10}).picture("@n1").range(0, 3).use(ui::use(ncopias_));
        w.add(ControlType::Prompt, "?PROMPT:COPIAS", {72, 69, 30, 10}, "Copias");
        w.add(ControlType::Button, "?OK", {120, 90, 48, 14}, "Imprimir").defaultButton();
        w.add(ControlType::Button, "?CANCEL", {174, 90, 48, 14}, "&Cancelar");
        w.add(ControlType::String, "?STRING2", {8, 93, 108, 10}, "( copias=0 para vista previa )");

        // 2. The places of the workstation's site, or of every site for the supervisor site.
        places_.setOrder(LUG::IX_Descripcion);
        data::Record& lug = lugar_.record();
        places_.setFilter([&lug] { return lug.integer(LUG::LUG_SEDE) == GLO::SEDE.load() || GLO::super.load() != 0; });
        combo_ = std::make_unique<ui::ViewCombo>(w, "?LUG:LUG_DESCRIPCION", places_);
        combo_->addField(ui::useField(lug, LUG::LUG_Descripcion));
        combo_->addField(ui::useField(lug, LUG::LUG_SEDE));
        const int code = combo_->addField(ui::useField(lug, LUG::LUG_Codigo));
        combo_->addUpdate(code, ui::use(sector_));

        resizer_.setAnchor("?LUG:LUG_DESCRIPCION", ui::Anchor::Stretch, ui::Anchor::Near);
        resizer_.setAnchor("?LOC:EMAIL", ui::Anchor::Stretch, ui::Anchor::Near);
        resizer_.setAnchor("?OK", ui::Anchor::Far, ui::Anchor::Far);
        resizer_.setAnchor("?CANCEL", ui::Anchor::Far, ui::Anchor::Far);
        resizer_.setAnchor("?STRING2", ui::Anchor::Near, ui::Anchor::Far);
    }

    // 6.
    void refreshPlace() {
        if (GLO::LugarComando != 0) sector_ = GLO::LugarComando;
        data::Record& lug = lugar_.record();
        lug.setInteger(LUG::LUG_Codigo, sector_);
        if (lugar_.file().tryFetch(LUG::PK_LUGAR) != Level::Benign) {
            // No such place: show nothing of the one looked at before.
            lug.clear();
            lug.setInteger(LUG::LUG_Codigo, sector_);
        }
        sede_ = static_cast<std::int16_t>(lug.integer(LUG::LUG_SEDE));
        email_ = lug.text(LUG::LUG_EMAIL);
        for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) window_.display(id);
        ufecha_ = lastReadText(RelojUltimaLectura(0, sector_));
        window_.display("?LOC:UFECHA");
    }

    ui::Window window_{ui::WindowKind::MdiChild, "  Imprimir Parte Diario"};
    DictionaryTable& lugar_;
    data::View places_;
    std::unique_ptr<ui::ViewCombo> combo_;
    ui::Resizer resizer_;
    KeyboardNavigator navigator_;

    core::Date fecha_ = 0;                 // LOC:FECHA
    std::int16_t sector_ = 0;              // LOC:SECTOR
    std::int16_t sede_ = 0;                // LOC:SEDE
    core::FixedString<30> email_;          // LOC:EMAIL
    core::FixedString<20> ufecha_;         // LOC:UFECHA
    std::uint8_t ncopias_ = 2;             // LOC:NCOPIAS

    std::optional<core::ProcedureName> name_;
    data::OpenedTables opened_;
};

}  // namespace

core::Date defaultSheetDate(core::Date today) { return today % 7 == 1 ? today - 3 : today - 1; }

void RelojArmarPartes() { ArmarPartes().run(); }

void registerSheetProcedures() {
    registerProcedure(proc::RelojArmarPartes, RelojArmarPartes);
    registerProcedure(proc::RelojEnviarEmails, RelojEnviarEmails);
}

}  // namespace attendance
