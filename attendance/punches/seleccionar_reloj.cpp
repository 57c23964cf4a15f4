// The clock selection: the operator picks a site, sees its clock file and when its clock was
// last read, and with "Procesar" makes it the current site and imports its punches.
//
// The dialog works on a choice of its own: the process-wide site, clock and clock file change
// only when "Procesar" has read the chosen site's settings row, and all three together. A site
// looked at and left with "Cancelar" changes nothing, so the workstation's next import still
// reads its own file under its own clock.
#include <cstdint>
#include <memory>
#include <string>

#include "attendance/common/globals.h"
#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/punches/ultima_lectura.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/message_box.h"

namespace attendance {

namespace {

class SelectClock : public WindowProcedure<> {
public:
    SelectClock()
        : WindowProcedure("SeleccionarReloj", {dictionary().sedeReloj.relate()}, window_),
          sedeReloj_(dictionary().sedeReloj), sedeini_(dictionary().sedeini), sites_(sedeReloj_.file()) {}

protected:
    Level start() override {
        site_ = 0;
        ufecha_ = "";
        describe();
        cancelControl = window_.number("?OKBUTTON:2");
        addItem(*combo_);
        window_.open();
        return Level::Benign;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == combo_->control() && window_.control(c).selected() > 0) {
            // The combo has copied the chosen site into the buffers and into the choice by now.
            window_.display("?GLO:SEDE");
            showLastRead();
        }
        if (c == window_.number("?GLO:SEDE")) follow();
        if (c == window_.number("?OKBUTTON")) {
            if (!process()) {
                window_.display();
                return Level::Notify;
            }
            const Level level = WindowProcedure::takeAccepted();
            window_.update();
            RelojIncorporarMarcadas();
            window_.display();
            return level;
        }
        return WindowProcedure::takeAccepted();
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
        w.add(ControlType::Entry, "?GLO:SEDE", {34, 10, 16, 10}).picture("@n_02B").use(ui::use(site_));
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
        codeField_ = combo_->addField(ui::useField(sed, SED::SED_Codigo));
        combo_->addUpdate(codeField_, ui::use(site_));
    }

    void showLastRead() {
        ufecha_ = lastReadText(RelojUltimaLectura(site_, 0));
        window_.display("?LOC:UFECHA");
    }

    // A site number typed into the entry: the combo, the folder, the file name and the last
    // read follow it, blank for a site that has no row, so the dialog never shows one site
    // and imports another.
    void follow() {
        ui::ViewRows& rows = combo_->rows();
        rows.refresh();
        int found = 0;  // rows count from 1
        for (std::size_t row = 1; row <= rows.rows() && !found; ++row)
            if (ui::toInteger(rows.cell(row, codeField_)) == site_) found = static_cast<int>(row);
        if (found) {
            rows.restore(static_cast<std::size_t>(found));
            window_.control(combo_->control()).selected(found);
        } else {
            data::Record& sed = sedeReloj_.record();
            data::Record& sei = sedeini_.record();
            sed.setText(SED::SED_Descripcion, "");
            sei.setText(SEI::SEI_RutaRegis, "");
            sei.setText(SEI::SEI_NombreRegis, "");
            window_.control(combo_->control()).selected(0);
        }
        window_.display();
        showLastRead();
    }

    // The chosen site becomes the current one, with its clock and clock file, all three at
    // once. A site without a settings row has no right to be read here: the program ends. A
    // read that fails for another reason (a locked or unreachable database) is shown as the
    // database reports it and changes nothing; false then.
    bool process() {
        data::Record& sei = sedeini_.record();
        const data::SavedFile shown = sedeini_.file().saveFile();
        sei.setInteger(SEI::SEI_Sede, site_);
        if (sedeini_.file().tryFetch(SEI::PK_SEDEINI) != Level::Benign) {
            const int rc = core::errorCode();
            if (rc == core::errc::kRecordNotFound || rc == core::errc::kRecordNotAvailable) {
                ui::message("No tiene autorizacion de uso", "", ui::Icon::None, "&OK");
                ui::halt();
            }
            sedeini_.file().throwMessage(core::msg::kRetrieveError);
            sedeini_.file().restoreFile(shown);
            return false;
        }
        const auto clock = static_cast<std::int16_t>(sei.integer(SEI::SEI_Reloj));
        GLO::makeSiteCurrent(clock, clock,
                        std::string(core::clip(sei.text(SEI::SEI_RutaRegis))) +
                            std::string(core::clip(sei.text(SEI::SEI_NombreRegis))));
        return true;
    }

    ui::Window window_{ui::WindowKind::MdiChild, " Seleccionar Reloj a Procesar"};
    DictionaryTable& sedeReloj_;
    DictionaryTable& sedeini_;
    data::View sites_;
    std::unique_ptr<ui::ViewCombo> combo_;
    core::FixedString<20> ufecha_;  // LOC:UFECHA
    std::int16_t site_ = 0;         // the site chosen here, in the entry ?GLO:SEDE
    int codeField_ = 0;
};

}  // namespace

void SeleccionarReloj() { SelectClock().run(); }

}  // namespace attendance
