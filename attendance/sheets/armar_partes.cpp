#include "attendance/sheets/armar_partes.h"

#include <cstdint>

#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "attendance/sheets/enviar_emails.h"
#include "attendance/sheets/parte_diario.h"
#include "attendance/sheets/place_sheet_dialog.h"

namespace attendance {

namespace {

class ArmarPartes : public PlaceSheetDialog {
public:
    // The form's rows keep their places (spreading them while the place combo and the e-mail,
    // which stretch across, stay put would slide rows onto each other); the combo and the
    // e-mail grow across, the buttons and the note follow the bottom.
    ArmarPartes()
        : PlaceSheetDialog("RelojArmarPartes", "  Imprimir Parte Diario", {0, 0, 232, 112},
                           ui::ResizeStrategy::Fixed) {}

private:
    // Each copy is a run of its own without preview; no copies, one previewed run.
    void deliver() override {
        if (ncopias_ == 0) {
            RelojArmarPartesPRT(fecha_, sector_, sede_, 0);
        } else {
            for (int i = 0; i < ncopias_; ++i) RelojArmarPartesPRT(fecha_, sector_, sede_, ncopias_);
        }
    }

    // The single-place form.
    void opened() override {
        if (GLO::LugarComando == 0) return;
        refreshPlace();
        for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) window_.control(id).disable();
    }

    void describeOwn(ui::Window& w) override {
        w.add(ControlType::Spin, "?LOC:NCOPIAS", {44, 68, 24, 10}).picture("@n1").range(0, 3).use(ui::use(ncopias_));
        w.add(ControlType::Prompt, "?PROMPT:COPIAS", {72, 69, 30, 10}, "Copias");
        w.add(ControlType::Button, "?OK", {120, 90, 48, 14}, "Imprimir").defaultButton();
        w.add(ControlType::Button, "?CANCEL", {174, 90, 48, 14}, "&Cancelar");
        w.add(ControlType::String, "?STRING2", {8, 93, 108, 10}, "( copias=0 para vista previa )");
        resizer_.setAnchor("?STRING2", Anchor::Near, Anchor::Far);
    }

    std::uint8_t ncopias_ = 2;  // LOC:NCOPIAS
};

}  // namespace

void RelojArmarPartes() { ArmarPartes().run(); }

void registerSheetProcedures() {
    registerProcedure(proc::RelojArmarPartes, RelojArmarPartes);
    registerProcedure(proc::RelojEnviarEmails, RelojEnviarEmails);
}

}  // namespace attendance
