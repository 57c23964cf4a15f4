// The punch viewer: a read-only list of the payroll's punch file, in the file's own order or
// sorted by a column header.
#include <memory>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "platform/core/datetime.h"
#include "platform/data/view.h"
#include "platform/ui/managers/browse_manager.h"
#include "platform/ui/resizer.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace attendance {

namespace {

int twoDigits(const std::string& text, std::size_t at) {
    if (text.size() < at + 2) return -1;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// The punch's yymmdd as a date, the two-digit year placed in the calendar's window; 0 when the
// text is no date.
core::Date punchDate(const std::string& yymmdd) {
    const int y = twoDigits(yymmdd, 0), m = twoDigits(yymmdd, 2), d = twoDigits(yymmdd, 4);
    if (y < 0 || m < 1 || m > 12 || d < 1) return 0;
    return core::makeDate(m, d, y);
}

// The punch's hhmm as a time of day; 0 when the text is no time.
core::Time punchTime(const std::string& hhmm) {
    const int h = twoDigits(hhmm, 0), m = twoDigits(hhmm, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59) return 0;
    return core::makeTime(h, m);
}

class VerMarcadasWindow : public WindowProcedure<> {
public:
    VerMarcadasWindow()
        : WindowProcedure("VerMarcadas", {dictionary().reloj.relate()}, window_), view_(dictionary().reloj.file()) {}

protected:
    Level start() override {
        addItem(toolbar_);
        ui::Window& w = window_;
        w.at({0, 0, 190, 220}).resizable(true);
        const int list = w.add(ControlType::List, "?LIST", {4, 4, 182, 196})
            .columns({{.header = "Fecha", .width = 52, .picture = "@d6"},
                      {.header = "Hora", .width = 32, .picture = "@t1"},
                      {.header = "R", .width = 16, .picture = "@s1", .align = Align::Center},
                      {.header = "Nro Tarjeta", .width = 48, .picture = "@s4"}})
                             .number();
        // Nothing is attached to them and nothing shows them: the window is the list alone.
        w.add(ControlType::Button, "?INSERT", {4, 204, 36, 12}, "&Insertar").hide();
        w.add(ControlType::Button, "?CHANGE", {42, 204, 36, 12}, "&Cambiar").hide();
        w.add(ControlType::Button, "?DELETE", {80, 204, 36, 12}, "&Borrar").hide();
        w.add(ControlType::Button, "?SELECT", {118, 204, 36, 12}, "&Seleccionar").hide();
        close_ = w.add(ControlType::Button, "?CLOSE", {156, 204, 30, 12}, "Cerrar").hide().number();

        // The window is the list: maximised or made larger, the list fills it, and the browse
        // reads as many rows as it then shows. The resizer takes the window's size before the
        // browse does.
        resizer_ = std::make_unique<ui::Resizer>(window_, ui::ResizeStrategy::Fixed, true);
        resizer_->setAnchor(list, ui::Anchor::Stretch, ui::Anchor::Stretch);
        addItem(*resizer_);

        data::Record& rel = dictionary().reloj.record();
        browse_ = std::make_unique<ui::BrowseManager>(*this, "?LIST", view_);
        // The date is shown and ordered as the date it reads as: its stored yymmdd would put
        // 31/12/1999 after 10/03/2026, so its header order ranks the dates themselves. The time
        // is ordered by its stored hhmm, which sorts as the times do, inside the punch file.
        browse_->addField({"REL:FECHA", core::FieldType::Date},
                          ui::Use([&rel] { return core::Value{std::int64_t{punchDate(rel.text(REL::FECHA))}}; }, {}));
        browse_->addField({"REL:HORA", core::FieldType::Time},
                          ui::Use([&rel] { return core::Value{std::int64_t{punchTime(rel.text(REL::HORA))}}; }, {}),
                          rel, REL::HORA);
        browse_->addField(rel, REL::NRO_RELOJ);
        browse_->addField(rel, REL::NRO_TARJETA);
        browse_->addField(rel, REL::HORA_GROUP);
        browse_->addSortOrder({.key = -1});
        browse_->setButtons("?INSERT", "?CHANGE", "?DELETE", "?SELECT");
        browse_->setRequest(ui::request::View);
        browse_->setHeaderSort(true);
        toolbar_.addTarget(*browse_);

        window_.open();
        browse_->open();
        return Level::Benign;
    }

    Level takeAccepted() override {
        if (event().control == close_) {
            setResponse(request == ui::request::Select ? ui::response::Cancelled : ui::response::Completed);
            return Level::Benign;
        }
        return WindowProcedure::takeAccepted();
    }

    void release() override { browse_.reset(); }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Marcadas Solo Vista"};
    data::View view_;
    ui::ToolbarManager toolbar_;
    std::unique_ptr<ui::Resizer> resizer_;
    std::unique_ptr<ui::BrowseManager> browse_;
    int close_ = 0;
};

}  // namespace

void VerMarcadas() { VerMarcadasWindow().run(); }

}  // namespace attendance
