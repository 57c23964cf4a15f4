#include "attendance/sheets/enviar_emails.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/common/keyboard_navigator.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/ultima_lectura.h"
#include "attendance/sheets/armar_partes.h"
#include "attendance/sheets/parte_diario.h"
#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/data/opened.h"
#include "platform/data/view.h"
#include "platform/mail/mapi_session.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resizer.h"
#include "platform/ui/window_manager.h"

namespace attendance {

namespace {

using core::Level;
using ui::ControlType;

constexpr const char* kGeneralSend = " < ENVIO GENERAL >>";
constexpr const char* kSendCaption = " ENVIAR x eMAIL";
constexpr const char* kOriginator = "VELMARO - OFICINA PERSONAL";
constexpr const char* kAttachmentName = "ParteDiarioPersonal.PDF";

// Two dialogs that send the same place's sheet name the same file: each holds the file's lock
// from rendering through sending, so neither mails the other's.
std::mutex& fileLock(const std::string& file) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard g(guard);
    auto& lock = locks[core::upper(file)];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

std::string trimmed(std::string_view text) { return std::string(core::clip(core::trimLeft(text))); }

// A place to send to, taken from LUGAR before any sheet is rendered.
struct Destination {
    std::int16_t code = 0;
    std::int16_t site = 0;
    std::string description;  // the whole 50-character field
    std::string email;
};

class EnviarEmails : public ui::WindowManager {
public:
    EnviarEmails()
        : WindowManager(window_),
          lugar_(dictionary().lugar),
          places_(lugar_.file()),
          resizer_(window_, ui::ResizeStrategy::Spread, true),
          navigator_(window_) {}

    Level init() override {
        name_.emplace("RelojEnviarEmails");
        takeRequest();
        WindowManager::init();
        if (opened_.open(lugar_.relate()) != Level::Benign) return Level::Fatal;
        describe();
        okControl = window_.number("?OK");
        cancelControl = window_.number("?CANCEL");
        addItem(*combo_);
        addItem(resizer_);
        window_.open();
        setAlerts();
        fecha_ = defaultSheetDate(core::today());
        GLO::LugarComando = 0;
        email_ = kGeneralSend;
        window_.display();
        navigator_.Init(false);
        return Level::Benign;
    }

    Level kill() override {
        const Level level = WindowManager::kill();
        // An open connection holds one of the server's slots.
        mail_.Logoff();
        if (combo_) combo_->kill();
        opened_.closeAll();
        name_.reset();
        return level;
    }

    Level takeEvent() override {
        const Level level = navigator_.TakeEvent() ? Level::Notify : WindowManager::takeEvent();
        if (sector_ != GLO::LugarComando) {
            GLO::LugarComando = sector_;
            refreshPlace();
        }
        return level;
    }

    Level takeAccepted() override {
        const int c = event().control;
        if (c == window_.number("?CALENDAR")) {
            const Level level = WindowManager::takeAccepted();
            window_.update();
            if (const auto chosen = ui::calendar("Select a Date", fecha_)) {
                fecha_ = *chosen;
                window_.display("?LOC:FECHA");
            }
            window_.display();
            return level;
        }
        if (c == okControl) {
            window_.update();
            if (GLO::LugarComando == 0) {
                const int answer = ui::message("CONFIRMA ?", core::utf8ToCp1252(" ENVíO GENERAL DE PARTES POR E-MAIL"),
                                               ui::Icon::Warning, "&Si|&No", 2);
                if (answer == 1) sendToEveryPlace();
            } else {
                const Destination d{sector_, sede_, description_, trimmed(email_.str())};
                sendSheet(d);
            }
            if (request == ui::request::Select) {
                setResponse(ui::response::Cancelled);
                return Level::Benign;
            }
        }
        return WindowManager::takeAccepted();
    }

private:
    void describe() {
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8});
        w.at({0, 0, 232, 96});
        w.resizable(true);
        w.add(ControlType::String, "?STRING1", {8, 6, 76, 10}, core::utf8ToCp1252("Ultima Actualización:"));
        w.add(ControlType::Prompt, "?LOC:FECHA:PROMPT", {8, 22, 30, 10}, "Fecha:");
        w.add(ControlType::Entry, "?LOC:FECHA", {44, 22, 56, 10}).picture("@d17").use(ui::use(fecha_));
        w.add(ControlType::Button, "?CALENDAR", {102, 21, 14, 12}, "...").icon("Calendar.ico").tip("Calendario").skip();
        w.add(ControlType::String, "?LOC:UFECHA", {88, 6, 80, 10}).picture("@s16").use(ui::use(ufecha_));
        w.add(ControlType::Prompt, "?LOC:SECTOR:PROMPT", {8, 38, 30, 10}, "Sector:");
        w.add(ControlType::Entry, "?LOC:SECTOR", {44, 38, 20, 10}).picture("@n_3").use(ui::use(sector_));
        w.add(ControlType::String, "?LOC:EMAIL", {70, 38, 150, 10}).picture("@s30").use(ui::use(email_));
        w.add(ControlType::DropCombo, "?LUG:LUG_DESCRIPCION", {44, 52, 150, 10})
            .picture("@s30")
            .use(ui::useField(lugar_.record(), LUG::LUG_Descripcion))
            .columns({{"Descripcion", 120, "@s30", ui::Align::Left, 1}, {"LUG Sede", 30, "@n_5", ui::Align::Right, 2}});
        w.add(ControlType::Button, "?OK", {112, 74, 56, 14}, "Enviar eMail").defaultButton();
        w.add(ControlType::Button, "?CANCEL", {174, 74, 48, 14}, "&Cancelar");

        places_.setOrder(LUG::IX_Descripcion);
        data::Record& lug = lugar_.record();
        places_.setFilter([&lug] { return lug.integer(LUG::LUG_SEDE) == GLO::SEDE.load() || GLO::super.load() != 0; });
        combo_ = std::make_unique<ui::ViewCombo>(w, "?LUG:LUG_DESCRIPCION", places_);
        combo_->addField(ui::useField(lug, LUG::LUG_Descripcion));
        const int site = combo_->addField(ui::useField(lug, LUG::LUG_SEDE));
        const int code = combo_->addField(ui::useField(lug, LUG::LUG_Codigo));
        const int email = combo_->addField(ui::useField(lug, LUG::LUG_EMAIL));
        combo_->addUpdate(code, ui::use(sector_));
        combo_->addUpdate(site, ui::use(sede_));
        combo_->addUpdate(email, ui::use(email_));

        resizer_.setAnchor("?LUG:LUG_DESCRIPCION", ui::Anchor::Stretch, ui::Anchor::Near);
        resizer_.setAnchor("?LOC:EMAIL", ui::Anchor::Stretch, ui::Anchor::Near);
        resizer_.setAnchor("?OK", ui::Anchor::Far, ui::Anchor::Far);
        resizer_.setAnchor("?CANCEL", ui::Anchor::Far, ui::Anchor::Far);
    }

    // The place chosen: its site, address, description and last clock read. A code without a
    // row shows nothing of the place looked at before, and there is nothing to send to.
    void refreshPlace() {
        if (GLO::LugarComando != 0) sector_ = GLO::LugarComando;
        data::Record& lug = lugar_.record();
        lug.setInteger(LUG::LUG_Codigo, sector_);
        if (lugar_.file().tryFetch(LUG::PK_LUGAR) != Level::Benign) {
            lug.clear();
            lug.setInteger(LUG::LUG_Codigo, sector_);
        }
        sede_ = static_cast<std::int16_t>(lug.integer(LUG::LUG_SEDE));
        email_ = lug.text(LUG::LUG_EMAIL);
        description_ = lug.text(LUG::LUG_Descripcion);
        // Back to no place: the general send again.
        if (sector_ == 0) email_ = kGeneralSend;
        for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) window_.display(id);
        ufecha_ = lastReadText(RelojUltimaLectura(0, sector_));
        window_.display("?LOC:UFECHA");
        if (core::clip(email_.str()).empty()) window_.control("?OK").disable();
        else window_.control("?OK").enable();
    }

    // Every place with an address, of every site, in code order: taken first, so that each
    // is sent once and the walk ends whatever the codes are.
    std::vector<Destination> placesWithAddress() {
        std::vector<Destination> out;
        data::Table& t = lugar_.table();
        data::Record& lug = lugar_.record();
        lug.clear();
        lug.setInteger(LUG::LUG_Codigo, 0);
        if (t.set(LUG::PK_LUGAR) != 0) return out;
        while (t.next() == 0) {
            Destination d;
            d.email = trimmed(lug.text(LUG::LUG_EMAIL));
            if (d.email.empty()) continue;
            d.code = static_cast<std::int16_t>(lug.integer(LUG::LUG_Codigo));
            d.site = static_cast<std::int16_t>(lug.integer(LUG::LUG_SEDE));
            d.description = lug.text(LUG::LUG_Descripcion);
            out.push_back(std::move(d));
        }
        return out;
    }

    void sendToEveryPlace() {
        for (const Destination& d : placesWithAddress()) {
            sector_ = d.code;
            email_ = d.email;
            sendSheet(d);
        }
    }

    // Renders the place's sheet and mails it; never stops a general send.
    void sendSheet(const Destination& d) {
        const std::string subject = sheetSubject(fecha_, d.description);
        const std::string file = parteFileName(d.code);
        std::lock_guard hold(fileLock(file));
        const ui::ReportOutcome outcome = RelojArmarPartesPDF(fecha_, d.code, d.site, 1);
        // Only a file this run wrote goes: an older one of the same name is another day's.
        const core::ResolvedPath path = core::resolvePath(file);
        std::error_code ec;
        if (outcome != ui::ReportOutcome::Written || !path.ok() || !std::filesystem::is_regular_file(path.path, ec)) {
            ui::message("PDF NO ENCONTRADO", kSendCaption);
            return;
        }
        if (!openSession()) return;

        mail::MapiMessage& m = mail_.MESSAGEGROUP;
        m = {};
        m.SUBJECT = subject;
        m.NOTETEXT.clear();
        // The address is the sender of [Mail]; the session sends from it.
        m.ORIGINATOR = {0, mail::MAPI_ORIG, kOriginator, {}};
        const std::string name = trimmed(d.description);
        m.RECIPS = {{0, mail::MAPI_TO, name, d.email}, {0, mail::MAPI_CC, name, d.email}};
        m.RECIPCOUNT = 1;  // no copy goes
        m.FILES = {{0, 0, -1, trimmed(file), kAttachmentName}};
        m.FILECOUNT = 1;
        mail_.SendMail(false, false, false);
    }

    // An open session, or the operator told once why there is none.
    bool openSession() {
        mail_.Init();
        if (mail_.LOGGEDON) return true;
        if (mailRefused_) return false;
        if (mail_.MAPIENABLED == 0 || !mail::MapiMailSession::configured()) {
            mailRefused_ = true;
            ui::message("CORREO NO HABILITADO EN ESTE EQUIPO", kSendCaption, ui::Icon::Warning);
            return false;
        }
        if (mail_.Logon("", "", false, false, false) != 0 || !mail_.LOGGEDON) {
            mailRefused_ = true;
            ui::message("No se pudo iniciar la sesi\xF3n de correo (C\xF3" "digo=" + std::to_string(mail_.lastCode()) +
                            ")\n" + mail_.lastError(),
                        "Error MAPI", ui::Icon::Warning);
            return false;
        }
        return true;
    }

    ui::Window window_{ui::WindowKind::MdiChild, "  Enviar Partes Diarios por eMail"};
    DictionaryTable& lugar_;
    data::View places_;
    std::unique_ptr<ui::ViewCombo> combo_;
    ui::Resizer resizer_;
    KeyboardNavigator navigator_;
    mail::MapiMailSession mail_;

    core::Date fecha_ = 0;         // LOC:FECHA
    std::int16_t sector_ = 0;      // LOC:SECTOR
    std::int16_t sede_ = 0;        // LOC:SEDE
    core::FixedString<30> email_;  // LOC:EMAIL
    core::FixedString<20> ufecha_; // LOC:UFECHA
    std::string description_;      // the chosen place's description, as the refresh read it

    bool mailRefused_ = false;  // mail is off or the logon failed: said once, not tried again
    std::optional<core::ProcedureName> name_;
    data::OpenedTables opened_;
};

}  // namespace

std::string sheetSubject(core::Date date, std::string_view description) {
    return core::padTo("Parte " + core::format(core::Value{std::int64_t{date}}, "@d5") + " - " + std::string(description), 40);
}

void RelojEnviarEmails() { EnviarEmails().run(); }

}  // namespace attendance
