// The e-mail dialog on a demo installation of its own, with the headless front end as the
// operator and the private mail server of the mail fixture as the office's server.
#include "attendance/sheets/enviar_emails.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/sheets/armar_partes.h"
#include "attendance/shell/program.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/mail_server.h"
#include "tests/attendance/demo_installation.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace attendance;

constexpr const char* kCaption = "  Enviar Partes Diarios por eMail";

struct Place {
    int code;
    const char* description;
    int site;
    const char* email;
};

struct Box {
    std::string text;
    std::string caption;
    ui::Icon icon;
};

std::string cp(const char* utf8) { return core::utf8ToCp1252(utf8); }

// The dialog's own installation, built once per process.
const fs::path& installation() {
    static const attendance::testing::SharedDemoInstallation shared("mail-dialog");
    return shared.folder();
}

// Runs `work` with the tables of a thread of its own.
std::string onDataThread(const std::function<void(Dictionary&)>& work) {
    std::string error;
    std::thread worker([&] {
        ThreadDataDictionary managers;
        Dictionary& d = dictionary();
        if (d.lugar.relate().open() != core::Level::Benign) {
            error = "cannot open LUGAR: " + core::errorText();
            return;
        }
        work(d);
        d.lugar.relate().close();
    });
    worker.join();
    return error;
}

// LUGAR holds exactly `places`.
void setPlaces(const std::vector<Place>& places) {
    const std::string error = onDataThread([&](Dictionary& d) {
        data::Table& t = d.lugar.table();
        t.set(-1, true);
        while (t.next() == 0) t.remove();
        for (const Place& p : places) {
            data::Record& r = d.lugar.record();
            r.clear();
            r.setInteger(LUG::LUG_Codigo, p.code);
            r.setText(LUG::LUG_Descripcion, cp(p.description));
            r.setInteger(LUG::LUG_SEDE, p.site);
            r.setText(LUG::LUG_EMAIL, p.email);
            ASSERT_EQ(t.add(), 0) << p.code;
        }
    });
    ASSERT_EQ(error, "");
}

void removePlace(int code) {
    const std::string error = onDataThread([&](Dictionary& d) {
        d.lugar.record().setInteger(LUG::LUG_Codigo, code);
        ASSERT_EQ(d.lugar.table().fetch(LUG::PK_LUGAR), 0);
        ASSERT_EQ(d.lugar.table().remove(), 0);
    });
    ASSERT_EQ(error, "");
}

class MailDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = installation();
        attendance::testing::openInstallation(dir_);
        for (const auto& [entry, value] : server_.settings()) core::appIni().update("Mail", entry, value);
        setSwitch(1);
        ui::installErrorDisplay(core::appErrors());
        GLO::super = 1;
        std::error_code ec;
        fs::remove_all(dir_ / "c" / "pdf", ec);
        fs::create_directories(dir_ / "c" / "pdf");
        server_.clearMailbox();
        connectionsBefore_ = server_.connections();
    }

    void TearDown() override {
        session_.frontEnd().closeDownOrStop(std::chrono::seconds(60));
        core::appErrors().setDisplayHook(nullptr);
    }

    void setSwitch(int on) {
        std::ofstream(dir_ / "c" / "windows" / "win.ini") << "[Mail]\nMAPI=" << on << "\n";
    }

    fs::path pdfOf(int place) const {
        char name[32];
        std::snprintf(name, sizeof name, "parte%03d.pdf", place);
        return dir_ / "c" / "pdf" / name;
    }

    ui::WindowId open() {
        ui::start(RelojEnviarEmails);
        return op_.waitForWindow(kCaption);
    }

    // Presses "Enviar eMail" and answers every box until the dialog has closed: the boxes
    // whose text is in `answers` with that button, the others with their first.
    // `presses` presses all wait before the dialog takes the first (a double click).
    std::vector<Box> send(ui::WindowId w, const std::map<std::string, std::string>& answers = {}, int presses = 1) {
        std::vector<Box> shown;
        op_.press(w, "?OK", presses);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (op_.isOpen(w)) {
            if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the dialog did not close");
            auto box = session_.frontEnd().waitForDialog(std::chrono::milliseconds(50));
            if (!box) continue;
            shown.push_back({box->text, box->caption, box->icon});
            auto it = answers.find(box->text);
            if (it != answers.end()) op_.answer(box, it->second);
            else op_.answer(box, 1);
        }
        op_.waitAllEnded();
        return shown;
    }

    std::vector<testsupport::ArrivedMessage> arrived() { return server_.arrived(parts_.path()); }

    static std::vector<std::string> texts(const std::vector<Box>& boxes) {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }

    fs::path dir_;
    testsupport::MailServer server_;
    testsupport::TempFolder parts_{"mail-dialog-parts"};
    int connectionsBefore_ = 0;
    ui::HeadlessSession session_;
    ui::Operator op_{&session_.frontEnd()};
};

TEST_F(MailDialog, IsStartedByTheFramesName) {
    registerSheetProcedures();
    EXPECT_TRUE(procedureRegistered(proc::RelojEnviarEmails));
}

TEST_F(MailDialog, SubjectIsFortyCharacters) {
    const std::string s = sheetSubject(core::makeDate(3, 4, 2011), core::padTo("ADMINISTRACION CENTRAL", 50));
    EXPECT_EQ(s, "Parte 04/03/11 - ADMINISTRACION CENTRAL ");
    EXPECT_EQ(s.size(), 40u);
    EXPECT_EQ(sheetSubject(core::makeDate(3, 4, 2011), "DEPOSITO DE MATERIALES DE LA ADMINISTRACION"),
              "Parte 04/03/11 - DEPOSITO DE MATERIALES ");
}

// Places 1 (address a), 2 (none) and 3 (address b): after "&Si" the sheets of 1 and 3, in
// that order, each with its own PDF, through one connection.
TEST_F(MailDialog, GeneralSendMailsEachPlaceWithAnAddressInCodeOrder) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"},
               {2, "Segundo sin correo", 2, ""},
               {3, "Tercero", 3, "tercero@tarvo.example"}});
    const ui::WindowId w = open();
    EXPECT_EQ(core::clip(op_.text(w, "?LOC:EMAIL")), " < ENVIO GENERAL >>");
    EXPECT_TRUE(op_.control(w, "?OK").enabled);
    EXPECT_EQ(op_.text(w, "?OK"), "Enviar eMail");

    op_.press(w, "?OK");
    auto confirm = op_.waitForDialog();
    EXPECT_EQ(confirm->text, "CONFIRMA ?");
    EXPECT_EQ(confirm->caption, cp(" ENVíO GENERAL DE PARTES POR E-MAIL"));
    EXPECT_EQ(confirm->icon, ui::Icon::Warning);
    EXPECT_EQ(confirm->buttons, (std::vector<std::string>{"&Si", "&No"}));
    EXPECT_EQ(confirm->defaultButton, 2);
    op_.answer(confirm, "&Si");
    op_.waitForWindowClosed(kCaption);
    op_.waitAllEnded();
    EXPECT_TRUE(session_.frontEnd().dialogs().size() == 1u) << "no box after the confirmation";

    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].header("X-Envelope-To"), "primero@tarvo.example");
    EXPECT_EQ(messages[1].header("X-Envelope-To"), "tercero@tarvo.example");
    EXPECT_EQ(server_.connections(), connectionsBefore_ + 1);
    EXPECT_EQ(messages[0].header("X-Connection"), messages[1].header("X-Connection"));
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(messages[i].parts.size(), 2u);
        EXPECT_EQ(messages[i].parts[1].fileName, "ParteDiarioPersonal.PDF");
    }
    EXPECT_NE(testsupport::pdfText(messages[0].parts[1].saved).find("Primero"), std::string::npos);
    EXPECT_NE(testsupport::pdfText(messages[1].parts[1].saved).find("Tercero"), std::string::npos);
    EXPECT_TRUE(fs::exists(pdfOf(1)));
    EXPECT_FALSE(fs::exists(pdfOf(2)));
    EXPECT_TRUE(fs::exists(pdfOf(3)));
    // The place last sent stays the process's place.
    EXPECT_EQ(GLO::LugarComando.load(), 3);
}

TEST_F(MailDialog, AnsweringNoSendsNothing) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}});
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&No"}});
    EXPECT_EQ(texts(boxes), (std::vector<std::string>{"CONFIRMA ?"}));
    EXPECT_TRUE(arrived().empty());
    EXPECT_FALSE(fs::exists(pdfOf(1)));
    EXPECT_EQ(server_.connections(), connectionsBefore_);
}

// A single place on 4 March 2011: its description names the recipient and ends the 40
// characters of the subject; the file goes as "ParteDiarioPersonal.PDF".
TEST_F(MailDialog, SinglePlaceGoesToItsAddressUnderItsSubject) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}, {5, "ADMINISTRACION CENTRAL", 1, "central@tarvo.example"}});
    const ui::WindowId w = open();
    op_.type(w, "?LOC:FECHA", "04/03/2011");
    op_.type(w, "?LOC:SECTOR", "5");
    EXPECT_EQ(core::clip(op_.text(w, "?LOC:EMAIL")), "central@tarvo.example");
    EXPECT_TRUE(texts(send(w)).empty());

    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ(m.header("Subject"), "Parte 04/03/11 - ADMINISTRACION CENTRAL");
    EXPECT_EQ(m.header("X-Envelope-To"), "central@tarvo.example");
    ASSERT_EQ(m.addresses.size(), 2u);
    EXPECT_EQ(m.addresses[0].name, "VELMARO - OFICINA PERSONAL");
    EXPECT_EQ(m.addresses[0].address, "personal@tarvo.example");
    EXPECT_EQ(m.addresses[1].name, "ADMINISTRACION CENTRAL");
    EXPECT_EQ(m.addresses[1].address, "central@tarvo.example");
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[1].contentType, "application/pdf");
    EXPECT_EQ(m.parts[1].fileName, "ParteDiarioPersonal.PDF");
    const std::string text = testsupport::pdfText(m.parts[1].saved);
    EXPECT_NE(text.find("ADMINISTRACION CENTRAL"), std::string::npos) << text;
    EXPECT_NE(text.find("04/03/2011"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(pdfOf(5)));
}

// "Enviar eMail" pressed twice before the dialog took the first press (a double click, or a
// click while the first sheet was rendered and sent): the sheet goes once, the general send
// asks once, and the dialog closes.
TEST_F(MailDialog, ADoublePressSendsOnce) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}, {3, "Tercero", 3, "tercero@tarvo.example"}});
    ui::WindowId w = open();
    op_.type(w, "?LOC:SECTOR", "3");
    EXPECT_TRUE(texts(send(w, {}, 2)).empty());
    auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header("X-Envelope-To"), "tercero@tarvo.example");

    server_.clearMailbox();
    w = open();
    EXPECT_EQ(texts(send(w, {{"CONFIRMA ?", "&Si"}}, 2)), (std::vector<std::string>{"CONFIRMA ?"}));
    messages = arrived();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].header("X-Envelope-To"), "primero@tarvo.example");
    EXPECT_EQ(messages[1].header("X-Envelope-To"), "tercero@tarvo.example");
}

// "Enviar eMail" follows the address of the place chosen; a code without a place shows none.
TEST_F(MailDialog, SendButtonFollowsTheAddress) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}, {2, "Segundo sin correo", 1, ""}});
    const ui::WindowId w = open();
    op_.type(w, "?LOC:SECTOR", "2");
    EXPECT_FALSE(op_.control(w, "?OK").enabled);
    op_.type(w, "?LOC:SECTOR", "1");
    EXPECT_TRUE(op_.control(w, "?OK").enabled);
    EXPECT_EQ(core::clip(op_.text(w, "?LOC:EMAIL")), "primero@tarvo.example");
    op_.type(w, "?LOC:SECTOR", "99");
    EXPECT_FALSE(op_.control(w, "?OK").enabled);
    EXPECT_EQ(core::clip(op_.text(w, "?LOC:EMAIL")), "");
    EXPECT_EQ(core::clip(op_.text(w, "?LUG:LUG_DESCRIPCION")), "");
    // Choosing from the list copies the place's code and address.
    const ui::ControlView combo = op_.control(w, "?LUG:LUG_DESCRIPCION");
    ASSERT_EQ(combo.rows.size(), 2u);
    op_.pick(w, "?LUG:LUG_DESCRIPCION", 1);
    EXPECT_EQ(core::clip(core::trimLeft(op_.text(w, "?LOC:SECTOR"))), "1");
    EXPECT_EQ(core::clip(op_.text(w, "?LOC:EMAIL")), "primero@tarvo.example");
    EXPECT_TRUE(op_.control(w, "?OK").enabled);
}

// The place was chosen, then its row went; an older sheet of its name lies in c:\pdf. The new
// run writes nothing, so nothing is sent: not the other day's file.
TEST_F(MailDialog, StaleSheetIsNeverSent) {
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}});
    {
        std::ofstream old(pdfOf(1));
        old << "%PDF-1.4 another day's sheet";
    }
    const ui::WindowId w = open();
    op_.type(w, "?LOC:SECTOR", "1");
    removePlace(1);
    const auto boxes = send(w);
    ASSERT_EQ(boxes.size(), 2u) << "the report's No Records, then ours";
    EXPECT_EQ(boxes[0].text, "There are no records available to process.");
    EXPECT_EQ(boxes[1].text, "PDF NO ENCONTRADO");
    EXPECT_EQ(boxes[1].caption, " ENVIAR x eMAIL");
    EXPECT_EQ(boxes[1].icon, ui::Icon::None);
    EXPECT_TRUE(arrived().empty());
    EXPECT_EQ(server_.connections(), connectionsBefore_);
}

// Mail off at the workstation: one box in a general send of three places, whose sheets are
// still written.
TEST_F(MailDialog, MailOffIsSaidOnceAndTheSheetsAreStillWritten) {
    setSwitch(0);
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"},
               {2, "Segundo", 1, "segundo@tarvo.example"},
               {3, "Tercero", 1, "tercero@tarvo.example"}});
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&Si"}});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "CORREO NO HABILITADO EN ESTE EQUIPO");
    EXPECT_EQ(boxes[1].caption, " ENVIAR x eMAIL");
    EXPECT_EQ(boxes[1].icon, ui::Icon::Warning);
    for (int p : {1, 2, 3}) EXPECT_TRUE(fs::exists(pdfOf(p))) << p;
    EXPECT_TRUE(arrived().empty());
    EXPECT_EQ(server_.connections(), connectionsBefore_);
}

TEST_F(MailDialog, NoMailSectionIsMailOff) {
    for (const auto& [entry, value] : server_.settings()) core::appIni().remove("Mail", entry);
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"}, {2, "Segundo", 1, "segundo@tarvo.example"}});
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&Si"}});
    EXPECT_EQ(texts(boxes), (std::vector<std::string>{"CONFIRMA ?", "CORREO NO HABILITADO EN ESTE EQUIPO"}));
}

// A refused logon: one box with the code and the reason, no second logon, every sheet written.
TEST_F(MailDialog, RefusedLogonIsSaidOnceWithItsReason) {
    core::appIni().update("Mail", "Password", "not-the-password");
    setPlaces({{1, "Primero", 1, "primero@tarvo.example"},
               {2, "Segundo", 1, "segundo@tarvo.example"},
               {3, "Tercero", 1, "tercero@tarvo.example"}});
    const int attempts = server_.authAttempts();
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&Si"}});
    ASSERT_EQ(boxes.size(), 2u);
    const std::string expected = cp("No se pudo iniciar la sesión de correo (Código=3)\n");
    EXPECT_EQ(boxes[1].text.substr(0, expected.size()), expected);
    EXPECT_GT(boxes[1].text.size(), expected.size()) << "the reason follows";
    EXPECT_EQ(boxes[1].text.find("not-the-password"), std::string::npos);
    EXPECT_EQ(boxes[1].caption, "Error MAPI");
    EXPECT_EQ(server_.authAttempts(), attempts + 1);
    for (int p : {1, 2, 3}) EXPECT_TRUE(fs::exists(pdfOf(p))) << p;
    EXPECT_TRUE(arrived().empty());
}

// The highest place code: sent once, and the walk ends.
TEST_F(MailDialog, HighestPlaceCodeIsSentOnceAndTheWalkEnds) {
    setPlaces({{32766, "Penultimo", 1, "penultimo@tarvo.example"}, {32767, "Ultimo", 1, "ultimo@tarvo.example"}});
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&Si"}});
    EXPECT_EQ(texts(boxes), (std::vector<std::string>{"CONFIRMA ?"}));
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].header("X-Envelope-To"), "penultimo@tarvo.example");
    EXPECT_EQ(messages[1].header("X-Envelope-To"), "ultimo@tarvo.example");
}

// An address stored with a second recipient in it goes nowhere.
TEST_F(MailDialog, StoredAddressCannotAddRecipients) {
    setPlaces({{1, "Primero", 1, "a@tarvo.example,b@x.example"}, {2, "Segundo", 1, "segundo@tarvo.example"}});
    const ui::WindowId w = open();
    const auto boxes = send(w, {{"CONFIRMA ?", "&Si"}});
    EXPECT_EQ(texts(boxes), (std::vector<std::string>{"CONFIRMA ?", cp("Error al enviar el mensaje (Código=25)")}));
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header("X-Envelope-To"), "segundo@tarvo.example");
}

}  // namespace
