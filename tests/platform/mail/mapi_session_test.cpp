// The mail session against the private SMTP and IMAP servers of the mail fixture.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "mail_test_support.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/mail/mapi_session.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "tests/support/mail_server.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using mail::MapiMailSession;
using mailtest::ShownBox;

// Start of the text of the box a failed send shows; the tests append the code and ")". The literal
// is split after the \x escape because a hex digit right after it would otherwise be read as part
// of the same escape.
const std::string kSendError = "Error al enviar el mensaje (C\xF3" "digo=";
// Same prefix for the box a failed read or search shows, checked against an empty inbox at the end
// of the file.
const std::string kReadError = "Error al leer mensajes (C\xF3" "digo=";

// A socket that listens but never answers, and a port where nothing listens.
class SilentServer {
public:
    // Binds a TCP socket to loopback with a zero port, which the value-initialised address leaves
    // in place, so the system picks a free port. It then listens with a backlog of 4 but never
    // accepts or writes, so a client can connect and then wait forever for a greeting.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        // getsockname rewrites `a` with the bound address, so the port read back is the one the
        // system chose; ntohs turns it into host order.
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { close(); }
    // Can be called more than once: fd_ becomes -1, so the destructor after an explicit close does
    // nothing. port_ keeps its value after closing, which lets a test take a port where nothing
    // listens any more.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Each test gets a temporary folder that serves as drive C:, an application INI pointing at the
// fixture's mail servers, an empty mailbox and the PDF that the sheet attaches.
class MailSession : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "c" / "windows");
        fs::create_directories(dir_.path() / "c" / "pdf");
        core::driveMap().map('C', dir_.path() / "c");
        setSwitch("[Mail]\nMAPI=1\n");
        // Closing first makes the following open point the application INI at this test's own
        // file.
        core::appIni().close();
        core::appIni().open(dir_.path() / "Tarvo.INI");
        for (const auto& [entry, value] : server_.settings()) core::appIni().update("Mail", entry, value);
        server_.clearMailbox();
        mailtest::writePdf(dir_.path() / "c" / "pdf" / "parte007.pdf", "Parte Diario del sector 7");
    }
    void TearDown() override {
        core::appIni().close();
        core::driveMap().clear();
    }

    // Replaces the whole switch file, so each call fixes the switch on its own, regardless of
    // earlier content.
    void setSwitch(const std::string& winIni) {
        std::ofstream(dir_.path() / "c" / "windows" / "win.ini") << winIni;
    }
    // An empty value removes the entry rather than writing it empty, so the cases that pass ""
    // test a missing setting.
    void set(const std::string& entry, const std::string& value) {
        if (value.empty()) core::appIni().remove("Mail", entry);
        else core::appIni().update("Mail", entry, value);
    }

    // The sheet's message as the e-mail dialog fills it.
    static void fillSheet(MapiMailSession& s, const std::string& name = "Ca\xF1" "ada, Dep\xF3sito",
                          const std::string& address = "canada@tarvo.example") {
        // `m = {}` drops whatever an earlier send or read left in the message group before the
        // sheet's fields are set.
        mail::MapiMessage& m = s.MESSAGEGROUP;
        m = {};
        m.SUBJECT = "Parte 04/03/11 - CA\xD1" "ADA";
        m.ORIGINATOR = {0, mail::MAPI_ORIG, "VELMARO - OFICINA PERSONAL", "personal@tarvo.example"};
        m.RECIPS = {{0, mail::MAPI_TO, name, address}, {0, mail::MAPI_CC, name, address}};
        // Two descriptors are filled, a To and a Cc, but the count is 1, so only the first is
        // meant to be sent; the envelope check in the first test relies on this.
        m.RECIPCOUNT = 1;
        m.FILES = {{0, 0, -1, "c:\\pdf\\parte007.pdf", "ParteDiarioPersonal.PDF"}};
        m.FILECOUNT = 1;
    }

    // Every call on the session goes through a program thread; the boxes it showed are returned,
    // each answered with its first button.
    std::vector<ShownBox> run(std::function<void()> work) {
        return mailtest::runAnswering(headless_.frontEnd(), op_, std::move(work));
    }

    // Init and Logon on a program thread; the logon's result.
    int logon(MapiMailSession& s) {
        // Starts at -1 so that a logon that never ran cannot pass as 0 or 1.
        int result = -1;
        // A logon, whether it succeeds or is refused, is expected to show no box.
        EXPECT_TRUE(run([&] {
                        s.Init();
                        result = s.Logon("", "", false, false, false);
                    }).empty());
        return result;
    }

    // Declaration order matters: op_ takes the address of headless_'s front end, so it must be
    // built after headless_.
    testsupport::TempFolder dir_{"mail"};
    testsupport::MailServer server_;
    ui::HeadlessSession headless_;
    ui::Operator op_{&headless_.frontEnd()};
};

// Two sends on one logon, checked on the server side: one connection for both, the headers, the
// envelope and the attachment as it arrived.
TEST_F(MailSession, SentSheetArrivesWithItsHeadersEnvelopeAndAttachment) {
    const int before = server_.connections();
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    EXPECT_EQ(s.LOGGEDON, 1);
    EXPECT_NE(s.SESSION, 0u);
    fillSheet(s);
    int first = -1, second = -1;
    EXPECT_TRUE(run([&] {
                    first = s.SendMail(false, false, false);
                    second = s.SendMail(false, false, false);
                }).empty());
    EXPECT_EQ(first, 0) << s.lastError();
    EXPECT_EQ(second, 0) << s.lastError();
    // The logon's connection carried both messages.
    EXPECT_EQ(server_.connections(), before + 1);

    testsupport::TempFolder parts("mail-parts");
    // The server saves each message's parts into the temporary folder, so that the PDF can be read
    // back below.
    const auto arrived = server_.arrived(parts.path());
    ASSERT_EQ(arrived.size(), 2u);
    const testsupport::ArrivedMessage& m = arrived[0];
    EXPECT_EQ(m.header("Subject"), "Parte 04/03/11 - CAÑADA");
    // The subject holds a non-ASCII letter, so its raw header must carry an encoded word.
    EXPECT_NE(m.raw("Subject").find("=?UTF-8?"), std::string::npos) << m.raw("Subject");
    EXPECT_EQ(m.header("Return-Path"), "<personal@tarvo.example>");
    // The copy descriptor is not counted: one recipient in the envelope.
    EXPECT_EQ(m.header("X-Envelope-To"), "canada@tarvo.example");
    // Both messages carry the same connection header, which confirms that the two sends shared one
    // connection.
    EXPECT_EQ(m.header("X-Connection"), arrived[1].header("X-Connection"));
    EXPECT_FALSE(m.header("Date").empty());
    EXPECT_FALSE(m.header("Message-ID").empty());
    EXPECT_NE(m.header("Message-ID"), arrived[1].header("Message-ID"));
    ASSERT_EQ(m.addresses.size(), 2u);
    EXPECT_EQ(m.addresses[0].header, "From");
    EXPECT_EQ(m.addresses[0].name, "VELMARO - OFICINA PERSONAL");
    EXPECT_EQ(m.addresses[0].address, "personal@tarvo.example");
    EXPECT_EQ(m.addresses[1].header, "To");
    EXPECT_EQ(m.addresses[1].name, "Cañada, Depósito");
    EXPECT_EQ(m.addresses[1].address, "canada@tarvo.example");
    EXPECT_NE(m.raw("To").find("=?UTF-8?"), std::string::npos) << m.raw("To");
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].contentType, "text/plain");
    // The sheet sets no note, so the text part is empty.
    EXPECT_EQ(m.parts[0].bytes, 0);
    EXPECT_EQ(m.parts[1].contentType, "application/pdf");
    EXPECT_EQ(m.parts[1].fileName, "ParteDiarioPersonal.PDF");
    // The attachment arrives byte for byte as large as the file on the C: drive.
    EXPECT_EQ(static_cast<std::uintmax_t>(m.parts[1].bytes), fs::file_size(dir_.path() / "c" / "pdf" / "parte007.pdf"));
    EXPECT_NE(testsupport::pdfText(m.parts[1].saved).find("Parte Diario del sector 7"), std::string::npos);

    EXPECT_EQ(s.Logoff(), 0);
    EXPECT_EQ(s.LOGGEDON, 0);
    EXPECT_EQ(s.Logoff(), 0);  // the second does nothing
}

// Same sheet over the implicit-TLS port, with the security setting changed to match.
TEST_F(MailSession, ImplicitTlsPortTakesTheSheetToo) {
    set("SmtpSecurity", "tls");
    set("SmtpPort", server_.smtpsPort());
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    fillSheet(s);
    int sent = -1;
    EXPECT_TRUE(run([&] { sent = s.SendMail(false, false, false); }).empty());
    EXPECT_EQ(sent, 0) << s.lastError();
    testsupport::TempFolder parts("mail-parts");
    EXPECT_EQ(server_.arrived(parts.path()).size(), 1u);
}

struct SwitchCase {
    const char* name;
    const char* winIni;  // nullptr: no file
};

// Lets the test framework print a case by its name.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class MailSessionSwitch : public MailSession, public ::testing::WithParamInterface<SwitchCase> {};

// With the switch off the logon succeeds without a session and the caller sends nothing; a
// send attempted anyway has no session and says so.
TEST_P(MailSessionSwitch, OffMeansLogonZeroAndNoSession) {
    // A null winIni stands for no switch file at all, so the file SetUp wrote is removed.
    if (GetParam().winIni) setSwitch(GetParam().winIni);
    else fs::remove(dir_.path() / "c" / "windows" / "win.ini");
    const int before = server_.connections();
    MapiMailSession s;
    EXPECT_EQ(logon(s), 0);
    EXPECT_EQ(s.MAPIENABLED, 0);
    EXPECT_EQ(s.LOGGEDON, 0);
    EXPECT_EQ(s.SESSION, 0u);
    EXPECT_EQ(s.Logoff(), 0);
    fillSheet(s);
    int sent = -1;
    const auto boxes = run([&] { sent = s.SendMail(false, false, false); });
    // The send fails with code 3, and the connection count below shows that the server was never
    // contacted.
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSendError + "3)");
    EXPECT_EQ(server_.connections(), before);
}

// Each case is named after its name field in the test names.
INSTANTIATE_TEST_SUITE_P(MailSession, MailSessionSwitch,
                         ::testing::Values(SwitchCase{"NoMailSection", "[Windows]\nload=\n"},
                                           SwitchCase{"SwitchZero", "[Mail]\nMAPI=0\n"},
                                           SwitchCase{"NoFile", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no drive mapped, the switch file cannot be reached through C:, and Init alone is enough to
// read the switch as off.
TEST_F(MailSession, NoDriveForWinIniReadsOff) {
    core::driveMap().clear();
    MapiMailSession s;
    s.Init();
    EXPECT_EQ(s.MAPIENABLED, 0);
}

struct LogonCase {
    const char* name;
    std::map<std::string, std::string> changes;
    int code;
    bool connects;  // whether the server sees a connection
};

void PrintTo(const LogonCase& c, std::ostream* os) { *os << c.name; }

class MailSessionLogon : public MailSession, public ::testing::WithParamInterface<LogonCase> {};

TEST_P(MailSessionLogon, RefusedLogonSaysWhyAndOpensNoSession) {
    const LogonCase& c = GetParam();
    // The "<closed>" marker becomes the port of a SilentServer that is closed at once, so nothing
    // listens there when the logon tries it.
    for (const auto& [entry, value] : c.changes) set(entry, value == "<closed>" ? std::to_string([] {
                                                                                        SilentServer gone;
                                                                                        gone.close();
                                                                                        return gone.port();
                                                                                    }())
                                                                                : value);
    const int before = server_.connections();
    MapiMailSession s;
    EXPECT_EQ(logon(s), 1);
    EXPECT_EQ(s.LOGGEDON, 0);
    EXPECT_EQ(s.lastCode(), c.code) << s.lastError();
    EXPECT_FALSE(s.lastError().empty());
    // The error text must not contain the configured password.
    EXPECT_EQ(s.lastError().find(server_.password()), std::string::npos) << "the password never shows";
    // connects tells whether the server saw a new connection. Cases refused from the settings
    // alone, or from a closed port, must not reach it.
    EXPECT_EQ(server_.connections() > before, c.connects);
}

// Code 3 comes from the credentials or the settings, code 23 from the connection or certificate;
// only the wrong password and the untrusted certificate get as far as the server.
INSTANTIATE_TEST_SUITE_P(
    MailSession, MailSessionLogon,
    ::testing::Values(LogonCase{"WrongPassword", {{"Password", "not-the-password"}}, 3, true},
                      LogonCase{"UntrustedCertificate", {{"CAFile", ""}}, 23, true},
                      LogonCase{"ServerDown", {{"SmtpPort", "<closed>"}}, 23, false},
                      LogonCase{"UserWithoutSecurity", {{"SmtpSecurity", "none"}}, 3, false},
                      LogonCase{"NoSender", {{"Sender", ""}}, 3, false},
                      LogonCase{"UnknownSecurity", {{"SmtpSecurity", "ssl3"}}, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The silent socket accepts the connection but never answers, so the logon can only fail by the
// short timeout set here, with the network code 23.
TEST_F(MailSession, SilentServerFailsWithNetworkCodeAfterTheTimeOut) {
    SilentServer silent;
    set("SmtpPort", std::to_string(silent.port()));
    set("Timeout", "1");
    MapiMailSession s;
    EXPECT_EQ(logon(s), 1);
    EXPECT_EQ(s.lastCode(), 23) << s.lastError();
}

// change edits the filled sheet into the refused form, and code is the code the session must
// report.
struct SendCase {
    const char* name;
    std::function<void(mail::MapiMessage&)> change;
    int code;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class MailSessionSend : public MailSession, public ::testing::WithParamInterface<SendCase> {};

// A message the session refuses, or the server refuses, shows the send box with its code and
// nothing arrives.
TEST_P(MailSessionSend, RefusedSendShowsItsCodeAndNothingArrives) {
    const SendCase& c = GetParam();
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    fillSheet(s);
    // Applied after fillSheet, so each case differs from the working sheet in one field only.
    c.change(s.MESSAGEGROUP);
    int sent = -1;
    const auto boxes = run([&] { sent = s.SendMail(false, false, false); });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(s.lastCode(), c.code) << s.lastError();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSendError + std::to_string(c.code) + ")");
    EXPECT_EQ(boxes[0].caption, "Error MAPI");
    EXPECT_EQ(boxes[0].icon, ui::Icon::Information);
    testsupport::TempFolder parts("mail-parts");
    EXPECT_TRUE(server_.arrived(parts.path()).empty());
}

// CR or LF in any header field, and a count beyond the two descriptors, give 17. Malformed
// addresses and a zero count give 25. The server refusing a recipient gives 14, a missing file 11,
// and a folder given as the attachment 12.
INSTANTIATE_TEST_SUITE_P(
    MailSession, MailSessionSend,
    ::testing::Values(
        SendCase{"RefusedRecipient", [](mail::MapiMessage& m) { m.RECIPS[0].ADDRESS = "refused@tarvo.example"; }, 14},
        SendCase{"MissingAttachment", [](mail::MapiMessage& m) { m.FILES[0].PATHNAME = "c:\\pdf\\parte999.pdf"; }, 11},
        SendCase{"UnreadableAttachment", [](mail::MapiMessage& m) { m.FILES[0].PATHNAME = "c:\\pdf"; }, 12},
        SendCase{"SubjectWithCrLf", [](mail::MapiMessage& m) { m.SUBJECT = "Parte\r\nBcc: otro@x.example"; }, 17},
        SendCase{"SubjectWithLf", [](mail::MapiMessage& m) { m.SUBJECT = "Parte\nX: y"; }, 17},
        SendCase{"NameWithCr", [](mail::MapiMessage& m) { m.RECIPS[0].NAME = "Sector\rX"; }, 17},
        SendCase{"OriginatorWithLf", [](mail::MapiMessage& m) { m.ORIGINATOR.NAME = "VELMARO\nBcc: x@y.z"; }, 17},
        SendCase{"AddressWithComma", [](mail::MapiMessage& m) { m.RECIPS[0].ADDRESS = "a@tarvo.example,b@x.example"; }, 25},
        SendCase{"AddressWithBlank", [](mail::MapiMessage& m) { m.RECIPS[0].ADDRESS = "a@tarvo.example b@x.example"; }, 25},
        SendCase{"AddressWithLf", [](mail::MapiMessage& m) { m.RECIPS[0].ADDRESS = "a@tarvo.example\nBcc: b@x.example"; }, 25},
        SendCase{"AddressWithBrackets", [](mail::MapiMessage& m) { m.RECIPS[0].ADDRESS = "X <a@tarvo.example>"; }, 25},
        SendCase{"NoRecipient", [](mail::MapiMessage& m) { m.RECIPCOUNT = 0; }, 25},
        SendCase{"CountBeyondRecipients", [](mail::MapiMessage& m) { m.RECIPCOUNT = 3; }, 17}),
    [](const auto& info) { return std::string(info.param.name); });

// The server refuses this sender at send time, after a logon that succeeded, and the code is 2.
TEST_F(MailSession, SenderRefusedByTheServerIsCodeTwo) {
    set("Sender", "refused@tarvo.example");
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    fillSheet(s);
    int sent = -1;
    const auto boxes = run([&] { sent = s.SendMail(false, false, false); });
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSendError + "2)");
    EXPECT_EQ(boxes[0].caption, "Error MAPI");
}

// After Logoff a send fails with the same code 3 as with the switch off.
TEST_F(MailSession, SendAfterLogoffHasNoSession) {
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    EXPECT_EQ(s.Logoff(), 0);
    fillSheet(s);
    int sent = -1;
    const auto boxes = run([&] { sent = s.SendMail(false, false, false); });
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSendError + "3)");
}

// Two messages in the inbox: finding the first unread, reading it with and without peek, the
// envelope alone, without attachments and with the note as a file.
TEST_F(MailSession, FindNextAndReadMailOverImap) {
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    fillSheet(s);
    s.MESSAGEGROUP.NOTETEXT = "Nota del primero";
    std::string firstId, secondId;
    // All sends, searches and reads run in one program thread, so FindNext sees the two messages
    // just sent. The third ReadMail argument asks for a peek.
    std::vector<ShownBox> boxes = run([&] {
        ASSERT_EQ(s.SendMail(false, false, false), 0);
        s.MESSAGEGROUP.SUBJECT = "Segundo";
        s.MESSAGEGROUP.NOTETEXT = "Nota del segundo";
        ASSERT_EQ(s.SendMail(false, false, false), 0);

        ASSERT_EQ(s.FindNext(true), 0);
        firstId = s.MESSAGEID;
        // Peek leaves it unread: it is found again.
        ASSERT_EQ(s.ReadMail(false, false, true, false), 0);
        // A peek keeps the unread flag, which is why the next FindNext(true) returns the same
        // message.
        EXPECT_EQ(s.readMessage().FLAGS & mail::MAPI_UNREAD, mail::MAPI_UNREAD);
        ASSERT_EQ(s.FindNext(true), 0);
        EXPECT_EQ(s.MESSAGEID, firstId);
        // Read for real: the next unread is the second.
        ASSERT_EQ(s.ReadMail(false, false, false, false), 0);
        ASSERT_EQ(s.FindNext(true), 0);
        secondId = s.MESSAGEID;
        // Without "unread only" the first comes first again.
        ASSERT_EQ(s.FindNext(false), 0);
        EXPECT_EQ(s.MESSAGEID, firstId);
    });
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(firstId, secondId);

    // MESSAGEID chooses which message ReadMail reads; here it is the first one, read for real
    // earlier.
    s.MESSAGEID = firstId;
    run([&] { ASSERT_EQ(s.ReadMail(false, false, true, false), 0); });
    const mail::MapiMessage& m = s.readMessage();
    EXPECT_EQ(m.SUBJECT, "Parte 04/03/11 - CA\xD1" "ADA");
    // Only the 16 characters of the note are compared, so text added after the body in transit
    // does not matter.
    EXPECT_EQ(m.NOTETEXT.substr(0, 16), "Nota del primero");
    EXPECT_EQ(m.ORIGINATOR.NAME, "VELMARO - OFICINA PERSONAL");
    EXPECT_EQ(m.ORIGINATOR.ADDRESS, "personal@tarvo.example");
    // The unread flag is clear because the first message was read without peeking inside the run
    // above.
    EXPECT_EQ(m.FLAGS & mail::MAPI_UNREAD, 0u);
    EXPECT_EQ(m.DATERECEIVED.size(), 16u) << m.DATERECEIVED;
    // Only the To descriptor was sent, since the sheet's count was 1, so the message read back has
    // one recipient.
    ASSERT_EQ(m.RECIPCOUNT, 1u);
    EXPECT_EQ(m.RECIPS[0].RECIPCLASS, mail::MAPI_TO);
    EXPECT_EQ(m.RECIPS[0].NAME, "Ca\xF1" "ada, Dep\xF3sito");
    EXPECT_EQ(m.RECIPS[0].ADDRESS, "canada@tarvo.example");
    ASSERT_EQ(m.FILECOUNT, 1u);
    EXPECT_EQ(m.FILES[0].FILENAME, "ParteDiarioPersonal.PDF");
    // PATHNAME points at the saved copy of the attachment, whose text is read back from the PDF.
    EXPECT_NE(testsupport::pdfText(m.FILES[0].PATHNAME).find("Parte Diario del sector 7"), std::string::npos);

    // Envelope only: the header, no note and no files.
    run([&] { ASSERT_EQ(s.ReadMail(false, true, true, false), 0); });
    EXPECT_EQ(s.readMessage().SUBJECT, "Parte 04/03/11 - CA\xD1" "ADA");
    EXPECT_EQ(s.readMessage().NOTETEXT, "");
    EXPECT_EQ(s.readMessage().FILECOUNT, 0u);
    EXPECT_EQ(s.readMessage().RECIPCOUNT, 1u);

    // Suppress attachments: the note, no files.
    run([&] { ASSERT_EQ(s.ReadMail(false, false, true, true), 0); });
    EXPECT_EQ(s.readMessage().NOTETEXT.substr(0, 16), "Nota del primero");
    EXPECT_EQ(s.readMessage().FILECOUNT, 0u);

    // Body as file: the note is the first file.
    run([&] { ASSERT_EQ(s.ReadMail(true, false, true, false), 0); });
    // With the body as a file, the note moves out of NOTETEXT into the first file and the
    // attachment comes second.
    ASSERT_EQ(s.readMessage().FILECOUNT, 2u);
    EXPECT_EQ(s.readMessage().NOTETEXT, "");
    std::ifstream note(s.readMessage().FILES[0].PATHNAME);
    std::string noteText((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    EXPECT_EQ(noteText.substr(0, 16), "Nota del primero");
    EXPECT_EQ(s.readMessage().FILES[1].FILENAME, "ParteDiarioPersonal.PDF");
}

// An empty inbox makes FindNext return 1 and show the read box with code 16.
TEST_F(MailSession, FindNextInAnEmptyInboxShowsNoMessages) {
    MapiMailSession s;
    ASSERT_EQ(logon(s), 0) << s.lastError();
    int found = -1;
    const auto boxes = run([&] { found = s.FindNext(false); });
    EXPECT_EQ(found, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kReadError + "16)");
    EXPECT_EQ(boxes[0].caption, "Error MAPI");
}

}  // namespace
