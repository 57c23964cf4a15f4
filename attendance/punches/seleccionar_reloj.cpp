// The clock selection: the operator picks a site, sees its clock file and when its clock was
// last read, and with "Procesar" makes it the current site and imports its punches.
#include <cstdint>
#include <memory>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/common/globals.h"
#include "attendance/common/keyboard_navigator.h"
#include "attendance/punches/ultima_lectura.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/window_manager.h"

namespace attendance {

namespace {

using core::Level;
using ui::ControlType;

// A use variable over one of the process-wide numbers.
ui::Use useGlobal(std::atomic<std::int16_t>& value) {
    return ui::Use([&value] { return core::Value{static_cast<std::int64_t>(value.load())}; },
                   [&value](const core::Value& v) { value = static_cast<std::int16_t>(ui::toInteger(v)); });
}

class SelectClock : public ui::WindowManager {
public:
    SelectClock()
        : WindowManager(window_), sedeReloj_(dictionary().sedeReloj), sedeini_(dictionary().sedeini),
          sites_(sedeReloj_.file()), navigator_(window_) {}

    Level init() override {
        core::appErrors().pushProcedure("SeleccionarReloj");
        named_ = true;
        takeRequest();
        WindowManager::init();
        // The current site is cleared for the whole process, also if the dialog is left
        // without a choice.
        GLO::SEDE = 0;
        if (sedeReloj_.relate().open() != Level::Benign) return Level::Fatal;
        sitesOpen_ = true;
        ufecha_ = "";
        describe();
        cancelControl = window_.number("?OKBUTTON:2");
        addItem(*combo_);
        window_.open();
        setAlerts();
        navigator_.Init(false);
        return Level::Benign;
    }

    Level takeEvent() override {
        if (navigator_.TakeEvent()) return Level::Notify;
        return WindowManager::takeEvent();
    }

    Level kill() override {
        const Level level = WindowManager::kill();
        if (sitesOpen_) sedeReloj_.relate().close();
        sitesOpen_ = false;
        if (named_) core::appErrors().popProcedure();
        named_ = false;
        return level;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == combo_->control() && window_.control(c).selected() > 0) {
            // The combo has copied the chosen site into the buffers and the globals by now.
            ufecha_ = lastReadText(RelojUltimaLectura(GLO::SEDE.load(), 0));
            window_.display("?LOC:UFECHA");
        }
        if (c == window_.number("?OKBUTTON")) {
            process();
            const Level level = WindowManager::takeAccepted();
            window_.update();
            RelojIncorporarMarcadas();
            window_.display();
            return level;
        }
        return WindowManager::takeAccepted();
    }

private:
    void describe() {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8});
        w.at({0, 0, 208, 92});
        data::Record& sed = sedeReloj_.record();
        data::Record& sei = sedeini_.record();
        w.add(ControlType::Prompt, "?PROMPT1", {8, 10, 22, 10}, "Sede:");
        w.add(ControlType::String, "?SEI:SEI_RutaRegis", {8, 28, 64, 10})
            .picture("@s15")
            .use(ui::useField(sei, SEI::SEI_RutaRegis));
        w.add(ControlType::String, "?SEI:SEI_NombreRegis", {76, 28, 124, 10})
            .picture("@s30")
            .use(ui::useField(sei, SEI::SEI_NombreRegis));
        const int group = w.add(ControlType::Group, "?GROUP1", {8, 42, 192, 22}).number();
        w.add(ControlType::String, "?LOC:UFECHA", {14, 50, 90, 10}, {}, group).picture("@s19").use(ui::use(ufecha_));
        w.add(ControlType::Entry, "?GLO:SEDE", {34, 10, 16, 10}).picture("@n_02B").use(useGlobal(GLO::SEDE));
        w.add(ControlType::DropCombo, "?SED:SED_DESCRIPCION", {54, 10, 146, 10})
            .picture("@s20")
            .use(ui::useField(sed, SED::SED_Descripcion))
            .columns({{"SED Descripcion", 200, "@s50", ui::Align::Left, 1}});
        w.add(ControlType::Button, "?OKBUTTON", {96, 72, 50, 14}, "Procesar").defaultButton();
        w.add(ControlType::Button, "?OKBUTTON:2", {150, 72, 50, 14}, "Cancelar");

        // Every site in the order of its name, each with its settings row.
        sites_.setOrder(SED::IX_Descripcion);
        if (const data::Relation* settings = sedeReloj_.relate().relationTo(sedeini_.relate()))
            sites_.addJoin(*settings);
        combo_ = std::make_unique<ui::ViewCombo>(w, "?SED:SED_DESCRIPCION", sites_);
        combo_->keep(sedeini_.file());
        combo_->addField(ui::useField(sed, SED::SED_Descripcion));
        combo_->addField(ui::useField(sei, SEI::SEI_RutaRegis));
        combo_->addField(ui::useField(sei, SEI::SEI_NombreRegis));
        const int code = combo_->addField(ui::useField(sed, SED::SED_Codigo));
        const int clock = combo_->addField(ui::useField(sed, SED::SED_Reloj));
        combo_->addUpdate(code, useGlobal(GLO::SEDE));
        combo_->addUpdate(clock, useGlobal(GLO::Reloj));
    }

    // The chosen site becomes the current one, with its clock and clock file. A site without
    // a settings row has no right to be read here: the program ends.
    void process() {
        data::Record& sei = sedeini_.record();
        sei.setInteger(SEI::SEI_Sede, GLO::SEDE.load());
        if (sedeini_.file().tryFetch(SEI::PK_SEDEINI) != Level::Benign) {
            ui::message("No tiene autorizacion de uso", "", ui::Icon::None, "&OK");
            ui::halt();
        }
        const auto clock = static_cast<std::int16_t>(sei.integer(SEI::SEI_Reloj));
        GLO::SEDE = clock;
        GLO::Reloj = clock;
        GLO::setArchivoReloj(std::string(core::clip(sei.text(SEI::SEI_RutaRegis))) +
                             std::string(core::clip(sei.text(SEI::SEI_NombreRegis))));
    }

    ui::Window window_{ui::WindowKind::MdiChild, " Seleccionar Reloj a Procesar"};
    DictionaryTable& sedeReloj_;
    DictionaryTable& sedeini_;
    data::View sites_;
    std::unique_ptr<ui::ViewCombo> combo_;
    KeyboardNavigator navigator_;
    core::FixedString<20> ufecha_;  // LOC:UFECHA
    bool sitesOpen_ = false;
    bool named_ = false;
};

}  // namespace

void SeleccionarReloj() { SelectClock().run(); }

}  // namespace attendance
