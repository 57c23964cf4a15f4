// Where the mail session sends and reads: section "[Mail]" of the settings file, and the
// workstation's mail switch, entry "MAPI" of section "Mail" of "C:\windows\win.ini".
//
//   [Mail]
//   SmtpHost=mail.example.org      the server that takes the messages (required)
//   SmtpPort=587                   default: 25 with none, 587 with starttls, 465 with tls
//   SmtpSecurity=starttls          none, starttls (the default) or tls
//   User=oficina                   the account; absent: no AUTH (only with none it may be)
//   Password=...                   the account's password
//   Sender=personal@example.org    the originator's address (required)
//   ImapHost=mail.example.org      the server that holds the mailbox (default: SmtpHost)
//   ImapPort=143                   default: 143 with none and starttls, 993 with tls
//   ImapSecurity=starttls          none, starttls (the default) or tls
//   CAFile=c:\certs\ca.pem         an authority to trust besides the system's (Windows or host path)
//   Timeout=30                     seconds to wait for the server (default 30)
//
// Certificates are always verified. With security none a password is never sent, so a user
// set with none is a logon error.
#pragma once

#include <string>

namespace core {
class Settings;
}

namespace mail {

enum class Security { None, StartTls, Tls };

struct ServerSettings {
    std::string host;
    int port = 0;
    Security security = Security::StartTls;
};

struct MailSettings {
    ServerSettings smtp;
    ServerSettings imap;
    std::string user;
    std::string password;
    std::string sender;
    std::string caFile;  // host path, resolved; empty: the system's authorities only
    int timeoutSeconds = 30;

    // Why these settings cannot be used (empty when they can). Never names the password.
    std::string problem;
    bool usable() const { return problem.empty(); }
};

// Reads section "Mail" of `settings`.
MailSettings readMailSettings(const core::Settings& settings);

// Whether the section names a server and a sender at all: without them mail is not set up on
// this workstation (a different thing from settings that are wrong).
bool mailConfigured(const core::Settings& settings);

// The mail switch: entry "MAPI" of section "Mail" of "C:\windows\win.ini" as a number; 0 when
// the drive, the file or the entry is missing.
int readMailSwitch();

}  // namespace mail
