// The hours and minutes entry: a length of time typed as hours and minutes, returned as
// minutes.
#include "attendance/common/window_procedure.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace attendance {

namespace {

// The result is a 16-bit number of minutes: 546 hours and 7 minutes are the most it holds.
constexpr std::int32_t kMostMinutes = 32767;

// The entry dialog binds HTOTAL and MTOTAL to two entries. Accept checks them and composes
// result_; cancel leaves result_ at 0. The response tells the caller which of the two happened.
class HoursEntry : public WindowProcedure<> {
public:
    HoursEntry() : WindowProcedure("IngresoHHMM", {}, window_) {}

    std::int16_t result() const { return result_; }

    Level takeAccepted() override {
        const int control = event().control;
        if (control == accept_) {
            window_.update();
            // Minutes outside 0 to 59 keep the dialog open with the minutes entry selected, and
            // nothing is stored.
            if (MTOTAL < 0 || MTOTAL > 59) {
                window_.select(minutes_);
                return Level::Notify;
            }
            // The total is computed in 64 bits, so HTOTAL*60 cannot overflow before the range
            // test. For example, 546:07 gives 32767 and passes, while 546:08 gives 32768 and is
            // refused.
            const std::int64_t total = std::int64_t{HTOTAL} * 60 + MTOTAL;
            // More than the result holds is refused, never wrapped into another length.
            if (total > kMostMinutes || total < 0) {
                ui::message("EL TOTAL NO PUEDE SUPERAR 546:07", " MENSAJE AL OPERADOR");
                window_.select(hours_);
                return Level::Notify;
            }
            result_ = static_cast<std::int16_t>(total);
            setResponse(ui::response::Completed);
            return Level::Benign;
        }
        if (control == cancel_) {
            window_.update();
            result_ = 0;
            setResponse(ui::response::Cancelled);
            return Level::Benign;
        }
        return WindowProcedure::takeAccepted();
    }

protected:
    Level start() override {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8}).at({0, 0, 150, 64});
        w.add(ControlType::Prompt, "?STRING1", {10, 10, 40, 10}, "HORAS:");
        // number() returns the control's number, kept for select() and for takeAccepted's
        // comparisons.
        hours_ = w.add(ControlType::Entry, "?HTOTAL", {56, 10, 30, 10}).picture("@n_3B").use(ui::use(HTOTAL)).number();
        w.add(ControlType::Prompt, "?STRING1:2", {10, 24, 40, 10}, "MINUTOS:");
        minutes_ = w.add(ControlType::Entry, "?MTOTAL", {56, 24, 20, 10}).picture("@n_2B").use(ui::use(MTOTAL)).number();
        accept_ = w.add(ControlType::Button, "?BUTTON3", {20, 42, 50, 14}, "ACEPTAR").number();
        cancel_ = w.add(ControlType::Button, "?BUTTON3:2", {80, 42, 50, 14}, "CANCELAR").number();
        w.open();
        return Level::Benign;
    }

private:
    ui::Window window_{ui::WindowKind::Dialog, " Conversion de HORAS y MINUTOS "};
    std::int32_t HTOTAL = 0;
    std::int32_t MTOTAL = 0;
    std::int16_t result_ = 0;
    int hours_ = 0, minutes_ = 0, accept_ = 0, cancel_ = 0;
};

}  // namespace

// The dialog runs to completion, and the result is returned: 0 when it was cancelled.
std::int16_t IngresoHHMM() {
    HoursEntry entry;
    entry.run();
    return entry.result();
}

}  // namespace attendance
