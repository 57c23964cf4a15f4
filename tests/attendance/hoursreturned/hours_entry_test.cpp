// The hours and minutes entry on its own: what it returns, what it refuses and how it ends.
#include "tests/attendance/hoursreturned/ledger_support.h"

namespace attendance::testing {
namespace {

class HoursEntry : public LedgerTest {};

// Each case drives the dialog on a fresh thread and checks what IngresoHHMM returns as total
// minutes, e.g. "1" and "30" give 1*60+30 = 90, and empty minutes count as 0, so "2" gives 120.
TEST_F(HoursEntry, ReturnsMinutesRefusesWhatDoesNotFitAndCancelsToNothing) {
    const struct {
        std::string hours, minutes;
        bool cancel;
        // Refusals before the final answer: minutes out of range, or a total too large.
        bool badMinutes, tooLarge;
        // result is the minutes expected after any refusal has been retyped; response is the
        // expected thread response, Completed or Cancelled.
        int result, response;
    } cases[] = {
        {"1", "30", false, false, false, 90, ui::response::Completed},
        {"0", "59", false, false, false, 59, ui::response::Completed},
        {"2", "", false, false, false, 120, ui::response::Completed},
        {"1", "60", false, true, false, 60, ui::response::Completed},
        {"546", "7", false, false, false, 32767, ui::response::Completed},
        {"546", "8", false, false, true, 32767, ui::response::Completed},
        {"3", "", true, false, false, 0, ui::response::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours + ":" + c.minutes);
        // Both start at -1 so that a value the thread never wrote fails the comparison; they are
        // atomic because the dialog thread writes them.
        std::atomic<int> result{-1}, response{-1};
        ui::start([&] {
            result = IngresoHHMM();
            response = ui::threadValues().response;
        });
        const ui::WindowId w = op->waitForWindow(" Conversion de HORAS y MINUTOS ");
        op->type(w, "?HTOTAL", c.hours);
        op->type(w, "?MTOTAL", c.minutes);
        if (c.cancel) {
            // The second "?BUTTON3" is pressed to cancel, which must give 0 minutes even though
            // hours were typed.
            op->press(w, "?BUTTON3:2");
        } else {
            op->press(w, "?BUTTON3");
            if (c.badMinutes) {
                // No message: the focus goes to the minutes and the dialog stays.
                op->waitIdle();
                EXPECT_TRUE(dialogs().empty());
                EXPECT_EQ(op->focus(w), op->control(w, "?MTOTAL").number);
                EXPECT_TRUE(op->isOpen(w));
                // Minutes of 0 let the second press complete, so "1":"60" ends as 1*60+0 = 60.
                op->type(w, "?MTOTAL", "0");
                op->press(w, "?BUTTON3");
            }
            if (c.tooLarge) {
                auto refused = box(" MENSAJE AL OPERADOR");
                EXPECT_EQ(refused->text, "EL TOTAL NO PUEDE SUPERAR 546:07");
                op->answer(refused, "&OK");
                op->waitIdle();
                EXPECT_EQ(op->focus(w), op->control(w, "?HTOTAL").number);
                // Retyping 7 gives 546*60+7 = 32767, the largest accepted total; "546":"8" would
                // give 32768 and be refused.
                op->type(w, "?MTOTAL", "7");
                op->press(w, "?BUTTON3");
            }
        }
        // The atomics are read only after every program thread has ended.
        op->waitAllEnded();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(response, c.response);
    }
}

TEST_F(HoursEntry, TheCloseBoxCancels) {
    std::atomic<int> result{-1}, response{-1};
    ui::start([&] {
        result = IngresoHHMM();
        response = ui::threadValues().response;
    });
    const ui::WindowId w = op->waitForWindow(" Conversion de HORAS y MINUTOS ");
    op->type(w, "?HTOTAL", "4");
    // Closing the window cancels like the cancel button, with result 0.
    op->close(w);
    op->waitAllEnded();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(response, ui::response::Cancelled);
}

}  // namespace
}  // namespace attendance::testing
