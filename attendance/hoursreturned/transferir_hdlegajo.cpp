// The transfer dialog: the operator names the previous service digit of the employee the
// ledger shows, and the rows kept under that previous number move to the current one.
//
// The dialog reads the previous employee into the Emplea buffer it shares with the ledger; it
// puts the ledger's employee back when it closes, so that the ledger goes on with the current
// number (and new rows are never filed under the old one).
#include <optional>
#include <string>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace attendance {

namespace {

constexpr const char* kNotInactive = "SERV-LEGAJO ANTERIOR NO EXISTE O ESTA ACTIVO";

class TransferDialog : public WindowProcedure<> {
public:
    TransferDialog(std::int16_t servicio, std::int16_t legajo)
        : WindowProcedure("Transferir_HDLegajo", {dictionary().emplea.relate(), dictionary().horadev.relate()}, window_),
          servic_(core::format(std::int64_t{servicio}, "@n01")), legajo_(core::format(std::int64_t{legajo}, "@n03")) {}

protected:
    Level start() override {
        ledgersEmployee_ = dictionary().emplea.file().saveFile();
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8}).at({0, 0, 170, 70});
        w.add(ControlType::String, "?STRING4", {8, 8, 70, 10}, "SERV-LEG ACTUAL:");
        w.add(ControlType::String, "?LOC:SERVIC", {84, 8, 10, 10}).picture("@n01").use(ui::use(servic_));
        w.add(ControlType::String, "?LOC:LEGAJO", {96, 8, 20, 10}).picture("@n03").use(ui::use(legajo_));
        servant_ = w.add(ControlType::Entry, "?LOC:SERVANT", {84, 24, 12, 10}).picture("@n01").use(ui::use(SERVANT)).number();
        ok_ = w.add(ControlType::Button, "?OK", {30, 46, 50, 14}, "&Aceptar").icon("wizOk.png").disable().number();
        cancel_ = w.add(ControlType::Button, "?CANCEL", {90, 46, 50, 14}, "&Cancelar").icon("wizCncl.png").number();
        w.add(ControlType::String, "?STRING1", {8, 24, 74, 10}, "SERVICIO ANTERIOR:");
        w.open();
        return Level::Benign;
    }

    // The ledger's employee back in the buffer the dialog shared with it; only a dialog that
    // took it has one to give back.
    void release() override {
        if (ledgersEmployee_) dictionary().emplea.file().restoreFile(*ledgersEmployee_);
    }

    Level takeAccepted() override {
        const int control = event().control;
        if (control == servant_) {
            if (previousIsInactive()) {
                window_.control(ok_).enable();
            } else {
                refuse();
            }
            return Level::Benign;
        }
        if (control == ok_) {
            window_.update();
            // The digit may have changed since it was checked: nothing moves unless it still
            // names another, inactive employee.
            if (!previousIsInactive()) {
                refuse();
                return Level::Notify;
            }
            transfer();
            setResponse(ui::response::Completed);
            return Level::Benign;
        }
        if (control == cancel_) {
            setResponse(ui::response::Cancelled);
            return Level::Benign;
        }
        return WindowProcedure::takeAccepted();
    }

private:
    std::string previousNumber() const { return core::padTo(SERVANT, 1).substr(0, 1) + legajo_; }

    bool previousIsInactive() {
        Dictionary& d = dictionary();
        data::Record& epd = d.emplea.record();
        const std::string servant(core::clip(SERVANT));
        if (servant.size() != 1 || servant[0] < '0' || servant[0] > '9' || servant == servic_) return false;
        epd.setText(EPD::SERVIC_SUE, servant);
        epd.setText(EPD::LEGAJO_SUE, legajo_);
        if (d.emplea.file().tryFetch(EPD::KEY1_SUE) != Level::Benign) return false;
        return epd.text(EPD::ACTIVO_SUE) != "S";
    }

    void refuse() {
        ui::message(kNotInactive, " MENSAJE AL OPERADOR");
        window_.control(ok_).disable();
        window_.select(servant_);
    }

    void transfer() {
        const TransferOutcome done = transferHoursReturned(previousNumber(), servic_ + legajo_);
        if (done.failed) {
            ui::message(done.error, " MENSAJE AL OPERADOR", ui::Icon::Stop);
            return;
        }
        std::string text = core::format(std::int64_t{done.moved}, "@n_6") + " registros transferidos";
        if (done.refused > 0)
            text += "\n" + core::format(std::int64_t{done.refused}, "@n_6") + " registros no transferidos (fecha y hora repetidas)";
        ui::message(text);
    }

    ui::Window window_{ui::WindowKind::Dialog, " TRANSFERIR DESDE SERVICIO ANTERIOR"};
    std::optional<data::SavedFile> ledgersEmployee_;
    std::string servic_;   // LOC:SERVIC
    std::string legajo_;   // LOC:LEGAJO
    std::string SERVANT;   // LOC:SERVANT, blank at start
    int servant_ = 0, ok_ = 0, cancel_ = 0;
};

}  // namespace

void Transferir_HDLegajo(std::int16_t servicio, std::int16_t legajo) { TransferDialog(servicio, legajo).run(); }

}  // namespace attendance
