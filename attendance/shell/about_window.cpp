/*
 * Shows the about box, a fixed dialog of texts over a tiled picture with one Close button, and
 * runs it until it closes. start() builds and opens the window and remembers the Close button's
 * number. takeAccepted() uses that number to set the response before the base handling.
 * takeWindowEvent() posts a close request when the box loses the focus.
 */
#include "attendance/shell/about_window.h"

#include "attendance/common/window_procedure.h"
#include "platform/core/errors.h"
#include "platform/ui/runtime.h"

namespace attendance {

namespace {

class AboutBox : public WindowProcedure<> {
public:
    AboutBox() : WindowProcedure("AboutWindow", {}, window_) {}

    core::Level takeAccepted() override {
        // Close answers a pending select request with cancelled and anything else with completed.
        // The base handling follows for every accepted control.
        if (event().control == close_)
            setResponse(request == ui::request::Select ? ui::response::Cancelled : ui::response::Completed);
        return WindowProcedure::takeAccepted();
    }

    core::Level takeWindowEvent() override {
        // The box goes away as soon as the operator turns to another window.
        if (event().kind == ui::EventKind::LoseFocus) window_.post(ui::Event{ui::EventKind::CloseWindow});
        return WindowProcedure::takeWindowEvent();
    }

protected:
    core::Level start() override {
        firstField = 1;
        vcrRequest = &ui::threadValues().vcrRequest;
        errors = &core::appErrors();

        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8}).at({0, 0, 220, 118}).icon("tarvo.png").background(kAboutBackground);
        // Texts in Windows-1252, as everywhere inside the program.
        w.add(ControlType::String, "?String1", {10, 8, 200, 10}, "Versi\xF3n 1.0");
        w.add(ControlType::String, "?String2", {10, 20, 200, 10}, "Oficina de Personal - Velmaro");
        w.add(ControlType::String, "?String3", {10, 34, 200, 14}, "Control Horario del Personal")
            .font({"MS Sans Serif", 12, true});
        // The panel's number becomes the parent of the two notice texts, which sit inside its
        // rectangle.
        const int panel = w.add(ControlType::Panel, "?Panel1", {8, 52, 204, 38}).number();
        // The legal notice, a line per text: a label does not wrap.
        w.add(ControlType::String, "?String4", {12, 58, 196, 10},
              "Programa de uso interno de la oficina de personal.", panel)
            .font({"MS Sans Serif", 7});
        w.add(ControlType::String, "?String5", {12, 72, 196, 10},
              "Prohibida su copia o distribuci\xF3n sin autorizaci\xF3n.", panel)
            .font({"MS Sans Serif", 7});
        // The button's number is kept so takeAccepted() can tell Close from other controls.
        close_ = w.add(ControlType::Button, "?Close", {160, 96, 50, 14}, "&Close").number();
        w.open();
        return core::Level::Benign;
    }

private:
    ui::Window window_{ui::WindowKind::Dialog, kAboutCaption};
    int close_ = 0;
};

}  // namespace

void AboutWindow() { AboutBox().run(); }

}  // namespace attendance
