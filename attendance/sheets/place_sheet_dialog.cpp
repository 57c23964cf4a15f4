/*
 * Shared base for the per-place sheet dialogs. It lays out the date, the calendar button, the
 * place code, the address and a combo of places, and keeps sector_, sede_ and email_ in step with
 * the chosen place. start builds and opens the window, then calls the subclass's opened hook;
 * after each event, a changed sector_ is copied into GLO::LugarComando and refreshPlace is called.
 * Pressing OK pulls the fields from the window and calls the subclass's deliver. Subclasses add
 * their own controls through describeOwn and may override refreshPlace.
 */
#include "attendance/sheets/place_sheet_dialog.h"

#include "attendance/common/globals.h"
#include "attendance/punches/ultima_lectura.h"
#include "platform/core/codepage.h"
#include "platform/ui/dialogs.h"

namespace attendance {

using core::Level;
using ui::ControlType;

// A day number with remainder 1 modulo 7 goes back three days, any other goes back one: today 8
// gives 5, today 9 gives 8.
core::Date defaultSheetDate(core::Date today) { return today % 7 == 1 ? today - 3 : today - 1; }

PlaceSheetDialog::PlaceSheetDialog(const char* procedure, const char* caption, const ui::Rect& at,
                                   ui::ResizeStrategy strategy)
    : WindowProcedure(procedure, {dictionary().lugar.relate()}, window_),
      window_(ui::WindowKind::MdiChild, caption),
      lugar_(dictionary().lugar),
      places_(lugar_.file()),
      resizer_(window_, strategy, true),
      at_(at) {}

// describe must run before the OK and Cancel numbers are looked up, since describeOwn adds those
// buttons; opened runs after open, so its changes act on a live window.
Level PlaceSheetDialog::start() {
    fecha_ = defaultSheetDate(core::today());
    describe();
    okControl = window_.number("?OK");
    cancelControl = window_.number("?CANCEL");
    addItem(*combo_);
    addItem(resizer_);
    window_.open();
    opened();
    return Level::Benign;
}

Level PlaceSheetDialog::takeEvent() {
    const Level level = WindowProcedure::takeEvent();
    // A combo pick or a typed code changes sector_; writing it to GLO::LugarComando first means
    // readPlace keeps it, and only an actual change triggers the refetch.
    if (sector_ != GLO::LugarComando) {
        GLO::LugarComando = sector_;
        refreshPlace();
    }
    return level;
}

Level PlaceSheetDialog::takeAccepted() {
    if (okControl && event().control == okControl) {
        window_.update();
        deliver();
        // Under a Select request the dialog answers Cancelled after delivering, instead of handing
        // the accept to the base.
        if (request == ui::request::Select) {
            setResponse(ui::response::Cancelled);
            return Level::Benign;
        }
        return WindowProcedure::takeAccepted();
    }
    if (event().control != window_.number("?CALENDAR")) return WindowProcedure::takeAccepted();
    // The base handles the accept first; update then pulls a typed date into fecha_ so the
    // calendar opens on it, and a closed calendar leaves fecha_ unchanged.
    const Level level = WindowProcedure::takeAccepted();
    window_.update();
    if (const auto chosen = ui::calendar("Select a Date", fecha_)) {
        fecha_ = *chosen;
        window_.display("?LOC:FECHA");
    }
    window_.display();
    return level;
}

void PlaceSheetDialog::describe() {
    ui::Window& w = window_;
    w.font({"MS Sans Serif", 8});
    w.at(at_);
    w.resizable(true);
    w.add(ControlType::String, "?STRING1", {8, 6, 76, 10}, core::utf8ToCp1252("Ultima Actualización:"));
    w.add(ControlType::Prompt, "?LOC:FECHA:PROMPT", {8, 22, 30, 10}, "Fecha:");
    w.add(ControlType::Entry, "?LOC:FECHA", {44, 22, 56, 10}).picture("@d17").use(ui::use(fecha_));
    // The calendar button is a tab stop like the date before it; its text shows only where the
    // icon is missing.
    w.add(ControlType::Button, "?CALENDAR", {102, 21, 14, 12}, "...").icon("calendar.png").tip("Calendario");
    w.add(ControlType::String, "?LOC:UFECHA", {88, 6, 80, 10}).picture("@s16").use(ui::use(ufecha_));
    w.add(ControlType::Prompt, "?LOC:SECTOR:PROMPT", {8, 38, 30, 10}, "Sector:");
    w.add(ControlType::Entry, "?LOC:SECTOR", {44, 38, 20, 10}).picture("@n_3").use(ui::use(sector_));
    w.add(ControlType::String, "?LOC:EMAIL", {70, 38, 150, 10}).picture("@s30").use(ui::use(email_));
    w.add(ControlType::DropCombo, "?LUG:LUG_DESCRIPCION", {44, 52, 150, 10})
        .picture("@s30")
        .use(ui::useField(lugar_.record(), LUG::LUG_Descripcion))
        .columns({{"Descripcion", 120, "@s30", ui::Align::Left, 1}, {"LUG Sede", 30, "@n_5", ui::Align::Right, 2}});

    places_.setOrder(LUG::IX_Descripcion);
    data::Record& lug = lugar_.record();
    // The combo lists only places of the workstation's GLO::SEDE unless GLO::super is nonzero; the
    // filter reads the shared record for each row.
    places_.setFilter([&lug] { return lug.integer(LUG::LUG_SEDE) == GLO::SEDE.load() || GLO::super.load() != 0; });
    combo_ = std::make_unique<ui::ViewCombo>(w, "?LUG:LUG_DESCRIPCION", places_);
    combo_->addField(ui::useField(lug, LUG::LUG_Descripcion));
    const int site = combo_->addField(ui::useField(lug, LUG::LUG_SEDE));
    const int code = combo_->addField(ui::useField(lug, LUG::LUG_Codigo));
    const int email = combo_->addField(ui::useField(lug, LUG::LUG_EMAIL));
    // Picking a row copies its code, site and address into sector_, sede_ and email_; takeEvent
    // then sees the new sector_ and refreshes.
    combo_->addUpdate(code, ui::use(sector_));
    combo_->addUpdate(site, ui::use(sede_));
    combo_->addUpdate(email, ui::use(email_));

    describeOwn(w);

    // Anchors are set after describeOwn, which is where ?OK and ?CANCEL are added.
    resizer_.setAnchor("?LUG:LUG_DESCRIPCION", ui::Anchor::Stretch, ui::Anchor::Near);
    resizer_.setAnchor("?LOC:EMAIL", ui::Anchor::Stretch, ui::Anchor::Near);
    resizer_.setAnchor("?OK", ui::Anchor::Far, ui::Anchor::Far);
    resizer_.setAnchor("?CANCEL", ui::Anchor::Far, ui::Anchor::Far);
}

void PlaceSheetDialog::refreshPlace() {
    readPlace();
    showPlace();
}

void PlaceSheetDialog::readPlace() {
    if (GLO::LugarComando != 0) sector_ = GLO::LugarComando;
    data::Record& lug = lugar_.record();
    lug.setInteger(LUG::LUG_Codigo, sector_);
    // A code without a row leaves a cleared record that holds only that code, so the site and
    // address taken next are not those of the place read before.
    if (lugar_.file().tryFetch(LUG::PK_LUGAR) != Level::Benign) {
        lug.clear();
        lug.setInteger(LUG::LUG_Codigo, sector_);
    }
    sede_ = static_cast<std::int16_t>(lug.integer(LUG::LUG_SEDE));
    email_ = lug.text(LUG::LUG_EMAIL);
}

void PlaceSheetDialog::showPlace() {
    for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) window_.display(id);
    ufecha_ = lastReadText(RelojUltimaLectura(0, sector_));
    window_.display("?LOC:UFECHA");
}

}  // namespace attendance
