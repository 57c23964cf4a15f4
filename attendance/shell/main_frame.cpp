#include "attendance/shell/main_frame.h"

#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/shell/about_window.h"
#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "attendance/common/window_procedure.h"
#include "attendance/shell/program.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resizer.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"

namespace attendance {

namespace {

using ui::StdAction;

constexpr const char* kNotAuthorised = "No tiene autorizacion de uso";

// The workstation's site: "C:\windows\Reloj.ini" [General] Sede, 0 when the file or the entry
// is missing or its drive is not mapped.
std::int16_t workstationSite() {
    const core::ResolvedPath ini = core::resolvePath("C:\\windows\\Reloj.ini");
    if (!ini.ok()) return 0;
    return core::toShort(core::textToInteger(core::readIniEntry(ini.path, "General", "Sede", "0")));
}

// A whole use variable for the site shown on the toolbar.
ui::Use siteUse() {
    return ui::Use([] { return core::Value{std::int64_t{GLO::SEDE.load()}}; },
                   [](const core::Value& v) { GLO::SEDE = core::toShort(ui::toInteger(v)); });
}

class Frame : public WindowProcedure<> {
public:
    Frame() : WindowProcedure("Main", {}, window_), resizer_(window_, ui::ResizeStrategy::Spread, true) {}

    core::Level kill() override {
        GLO::watchSite(0);
        return WindowProcedure::kill();
    }

    // Before the frame's components: the keyboard navigator takes alert keys only, never these.
    core::Level takeEvent() override {
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::Accepted) {
            // The toolbar's daily sheet starts without a preset place.
            if (e.control == partes_) GLO::LugarComando = 0;
            // The standard buttons belong to the active child's browse or form.
            if (ui::forwardToolbarToActive(e)) return core::Level::Notify;
        }
        return WindowProcedure::takeEvent();
    }

    core::Level takeWindowEvent() override {
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::User && e.code == GLO::kSiteChangedEvent) {
            window_.display("?GLO:SEDE");
            return core::Level::Benign;
        }
        return WindowProcedure::takeWindowEvent();
    }

    core::Level takeAccepted() override {
        const int c = event().control;
        // The menu.
        if (c == about_) {
            AboutWindow();
        } else if (c == incorporar_) {
            startProcedure(proc::RelojIncorporarMarcadas);
        } else if (c == verMarcadas_) {
            startProcedure(proc::VerMarcadas);
        } else if (c == armarPartes_) {
            // The place a daily-sheet dialog chose last stays preset.
            startProcedure(proc::RelojArmarPartes);
        } else if (c == verEmpleados_) {
            startProcedure(proc::Browse_Emplea);
        } else if (c == horasDevolucion_) {
            startProcedure(proc::Browse_HoraDev);
        } else if (c == informes_) {
            startProcedure(proc::Informes_HorasDev);
        }
        const core::Level l = WindowProcedure::takeAccepted();
        // The toolbar's own buttons.
        if (c == rsede_) startProcedure(proc::PersonalSedes);
        else if (c == rlugar_) startProcedure(proc::PersonalLugar);
        else if (c == rubicacion_) startProcedure(proc::PersonalUbicacionPersonal);
        else if (c == rtarjeta_) startProcedure(proc::PersonalTarjetas);
        else if (c == sreloj_) startProcedure(proc::SeleccionarReloj);
        else if (c == partes_) startProcedure(proc::RelojArmarPartes);
        else if (c == mails_) startProcedure(proc::RelojEnviarEmails);
        return l;
    }

protected:
    core::Level start() override {
        // The single-place mode: only the daily-sheet dialog, on this thread.
        if (GLO::LugarComando != 0) {
            callProcedure(proc::RelojArmarPartes);
            return core::Level::Fatal;
        }
        GLO::LugarComando = 0;

        firstField = 1;
        vcrRequest = &ui::threadValues().vcrRequest;
        errors = &core::appErrors();
        addItem(toolbar_);
        ui::threadValues().request = 0;
        ui::threadValues().response = 0;

        // Connecting must never stop to ask for credentials.
        Dictionary& d = dictionary();
        d.sedeini.table().send("/LOGONSCREEN=FALSE");
        d.tmpPersonal.table().send("/LOGONSCREEN=FALSE");
        // A table that does not open has been reported by its file manager already.
        tables().open(d.sedeini.relate());
        tables().open(d.tmpPersonal.relate());

        describe();
        window_.open();

        GLO::SEDE = workstationSite();
        if (GLO::SEDE == 0) {
            // A workstation without a site runs only for the developer.
            const std::string word = developerWord();
            if (word.empty() || commandArgument(2) != word) refuse();
            GLO::SEDE = 1;
            enableMaintenance(true);
        } else {
            // A direct read: no message of the file manager's when the row is missing.
            data::Table& sei = d.sedeini.table();
            sei.record().setInteger(SEI::SEI_Sede, GLO::SEDE);
            const int rc = sei.fetch(SEI::PK_SEDEINI);
            if (rc == core::errc::kRecordNotFound) refuse();
            // A read that failed (a damaged or unreachable database) says nothing about the
            // site's rights: it is reported as the failed read it is, and the program ends. A
            // table that did not open was reported by its file manager already.
            if (rc != 0) {
                if (sei.isOpen())
                    d.sedeini.file().throwMessage(core::msg::kRetrieveError,
                                                  d.sedeini.file().keyDescription(SEI::PK_SEDEINI));
                ui::halt();
            }
            const data::Record& r = sei.record();
            const auto clock = core::toShort(r.integer(SEI::SEI_Reloj));
            GLO::SEDE = clock;
            GLO::Reloj = clock;
            GLO::setArchivoReloj(std::string(core::clip(r.text(SEI::SEI_RutaRegis))) +
                                 std::string(core::clip(r.text(SEI::SEI_NombreRegis))));
            GLO::LeerReloj = firstChar(r.text(SEI::SEI_LeerReloj));
            GLO::Modificar_Datos = firstChar(r.text(SEI::SEI_Modificar_Datos));
            GLO::Sacar_Partes = firstChar(r.text(SEI::SEI_Sacar_Partes));
            GLO::Armar_Partes = firstChar(r.text(SEI::SEI_Armar_Partes));
            GLO::super = clock == 1 ? 1 : 0;
            // Upper case only: 's' does not allow changes.
            enableMaintenance(GLO::Modificar_Datos == 'S');
        }

        window_.display();
        // A clock selection that makes another site current redisplays it on the toolbar.
        GLO::watchSite(window_.id());

        // The window follows the operator's resizing.
        addItem(resizer_);
        window_.mdiTabs(false);
        return core::Level::Benign;
    }

private:
    static char firstChar(const std::string& s) { return s.empty() ? ' ' : s[0]; }

    // The workstation may not use the program: the process ends, as at any refused start.
    [[noreturn]] static void refuse() {
        ui::message(kNotAuthorised);
        ui::halt();
    }

    void enableMaintenance(bool on) {
        for (int c : {rsede_, rubicacion_, rlugar_, rtarjeta_, sreloj_}) window_.control(c).enable(on);
    }

    void describe() {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8}).at({0, 0, 720, 380}).icon("tarvo.png");
        w.resizable(true);

        const int bar = w.add(ControlType::Menubar, "?MENUBAR").number();
        const int file = w.add(ControlType::Menu, "?MENUARCHIVO", {}, "&Archivo", bar).number();
        w.add(ControlType::Item, "?PRINTSETUP", {}, "&Print Setup ...", file).msg("Setup printer").std(StdAction::PrintSetup);
        w.add(ControlType::Item, "?ABORT", {}, "E&xit", file).std(StdAction::Close);
        const int edit = w.add(ControlType::Menu, "?MENUEDICION", {}, "&Edicion", bar).number();
        w.add(ControlType::Item, "?CUT", {}, "C&ortar", edit).std(StdAction::Cut);
        w.add(ControlType::Item, "?COPY", {}, "&Copiar", edit).msg("Copy item to Windows Clipboard").std(StdAction::Copy);
        w.add(ControlType::Item, "?PASTE", {}, "&Pegar", edit).msg("Paste contents of Windows Clipboard").std(StdAction::Paste);
        const int reloj = w.add(ControlType::Menu, "?MENURELOJ", {}, "Reloj", bar).number();
        incorporar_ = w.add(ControlType::Item, "?RELOJINCORPORARMARCADAS", {}, "Incorporar Marcadas", reloj).number();
        verMarcadas_ = w.add(ControlType::Item, "?RELOJVERMARCADAS", {}, "Ver Marcadas", reloj).number();
        armarPartes_ = w.add(ControlType::Item, "?RELOJARMARPARTES", {}, "ArmarPartes", reloj).number();
        verEmpleados_ = w.add(ControlType::Item, "?RELOJVEREMPLEADAT", {}, "Ver Datos Empleados", reloj).number();
        horasDevolucion_ = w.add(ControlType::Item, "?RELOJHORASDEVOLUCION", {}, "Horas Devolucion", reloj)
                               .key(ui::key::ctrl('H'))
                               .number();
        informes_ = w.add(ControlType::Item, "?RELOJINFORMESHORASDEVOLUCI\xD3N", {}, "Informes Horas Devoluci\xF3n", reloj)
                        .number();
        const int win = w.add(ControlType::Menu, "?MENUWINDOW", {}, "&Window", bar).windowList().number();
        w.add(ControlType::Item, "?CASCADE", {}, "&Cascade", win).msg("Stack all open windows").std(StdAction::Cascade);
        w.add(ControlType::Item, "?TILEHORIZONTAL", {}, "Tile &Horizontal", win)
            .msg("Make all open windows visible")
            .std(StdAction::TileHorizontal);
        w.add(ControlType::Item, "?TILEVERTICAL", {}, "Tile &Vertical", win)
            .msg("Make all open windows visible")
            .std(StdAction::TileVertical);
        w.add(ControlType::Item, "?ARRANGE", {}, "&Arrange Icons", win).msg("Align all window icons").std(StdAction::ArrangeIcons);
        const int help = w.add(ControlType::Menu, "?MENUHELP", {}, "&Help", bar).number();
        w.add(ControlType::Item, "?HELPINDEX", {}, "&Contents", help).msg("View the contents of the help file").std(StdAction::HelpIndex);
        w.add(ControlType::Item, "?HELPSEARCH", {}, "&Search for Help On...", help)
            .msg("Search for help on a subject")
            .std(StdAction::HelpSearch);
        w.add(ControlType::Item, "?HELPONHELP", {}, "&How to Use Help", help).msg("How to use Windows Help").std(StdAction::HelpOnHelp);
        about_ = w.add(ControlType::Item, "?ABOUT", {}, "&About...", help).number();

        // The first row: the standard record buttons, which act on the active child window.
        const int row1 = w.add(ControlType::Toolbar, "?TOOLBAR1").number();
        ui::addStandardToolbar(w, row1);

        // The second row. The buttons' texts show where their icons are missing.
        const int row2 = w.add(ControlType::Toolbar, "?TOOLBAR2").number();
        auto tool = [&](const char* id, const char* text, const char* icon, const char* tip) {
            ui::ControlRef b = w.add(ControlType::Button, id, {}, text, row2).icon(icon);
            if (*tip) b.tip(tip).msg(tip);
            return b.number();
        };
        rsede_ = tool("?RSEDE", "Sedes", "sedes.png", "Sedes Donde Estan los Relojes");
        rlugar_ = tool("?RLUGAR", "Lugares", "lugares.png",
                       "Lugares asociados a las sedes de los Relojes Para impresion de Partes");
        rubicacion_ = tool("?RUBICACION", "Ubicaci\xF3n", "ubicacion.png", "Ubicacion del Personal");
        rtarjeta_ = tool("?RTARJETA", "Tarjetas", "tarjetas.png", "Numeros de Tarjetas");
        w.add(ControlType::String, "?GLO:SEDE", {}, {}, row2).picture("@n1").use(siteUse());
        w.add(ControlType::String, "?STRING1", {}, "Incorporar Marcadas -->", row2);
        sreloj_ = tool("?SRELOJ", "Reloj", "reloj.png", "Seleccionar Reloj");
        w.add(ControlType::String, "?STRING2", {}, "Imprimir Partes -->", row2);
        partes_ = tool("?BUTTON13:2", "Partes", "partes.png", "");
        w.add(ControlType::String, "?STRING3", {}, "Enviar eMails -->", row2);
        mails_ = tool("?ENVIARMAILS", "eMails", "mails.png", "");
        w.add(ControlType::String, "?STRING4", {}, "Salir -->", row2);
        w.add(ControlType::Button, "?BUTTON13:3", {}, "Salir", row2).icon("salir.png").std(StdAction::Close);
    }

    ui::Window window_{ui::WindowKind::MdiFrame, kFrameCaption};
    ui::Resizer resizer_;
    ui::ToolbarManager toolbar_;
    int about_ = 0, incorporar_ = 0, verMarcadas_ = 0, armarPartes_ = 0, verEmpleados_ = 0, horasDevolucion_ = 0,
        informes_ = 0;
    int rsede_ = 0, rlugar_ = 0, rubicacion_ = 0, rtarjeta_ = 0, sreloj_ = 0, partes_ = 0, mails_ = 0;
};

}  // namespace

void Main() { Frame().run(); }

}  // namespace attendance
