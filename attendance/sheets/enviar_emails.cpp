#include "attendance/sheets/enviar_emails.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/sheets/parte_diario.h"
#include "attendance/sheets/place_sheet_dialog.h"
#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/mail/mapi_session.h"
#include "platform/ui/message_box.h"

namespace attendance {

namespace {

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

class EnviarEmails : public PlaceSheetDialog {
public:
    EnviarEmails()
        : PlaceSheetDialog("RelojEnviarEmails", "  Enviar Partes Diarios por eMail", {0, 0, 232, 96},
                           ui::ResizeStrategy::Spread) {}

private:
    // No place chosen: every place with an address, once the operator confirms.
    void deliver() override {
        if (GLO::LugarComando == 0) {
            const int answer = ui::message("CONFIRMA ?", core::utf8ToCp1252(" ENVíO GENERAL DE PARTES POR E-MAIL"),
                                           ui::Icon::Warning, "&Si|&No", 2);
            if (answer == 1) sendToEveryPlace();
        } else {
            const Destination d{sector_, sede_, description_, trimmed(email_.str())};
            sendSheet(d);
        }
    }

    // The dialog opens on the general send.
    void opened() override {
        GLO::LugarComando = 0;
        email_ = kGeneralSend;
        window_.display();
    }

    // An open connection holds one of the server's slots.
    void release() override { mail_.Logoff(); }

    void describeOwn(ui::Window& w) override {
        w.add(ControlType::Button, "?OK", {112, 74, 56, 14}, "Enviar eMail").defaultButton();
        w.add(ControlType::Button, "?CANCEL", {174, 74, 48, 14}, "&Cancelar");
    }

    // The place chosen, with its description; no place is the general send again, and a place
    // without an address has nothing to send to.
    void refreshPlace() override {
        readPlace();
        description_ = lugar_.record().text(LUG::LUG_Descripcion);
        if (sector_ == 0) email_ = kGeneralSend;
        showPlace();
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

    mail::MapiMailSession mail_;
    std::string description_;   // the chosen place's description, as the refresh read it
    bool mailRefused_ = false;  // mail is off or the logon failed: said once, not tried again
};

}  // namespace

std::string sheetSubject(core::Date date, std::string_view description) {
    return core::padTo("Parte " + core::format(core::Value{std::int64_t{date}}, "@d5") + " - " + std::string(description), 40);
}

void RelojEnviarEmails() { EnviarEmails().run(); }

}  // namespace attendance
