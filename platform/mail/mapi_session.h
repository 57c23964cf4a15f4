// The mail session: whether mail is switched on at this workstation, logon, sending a message
// with its recipients and files, logoff, and finding and reading the messages of the mailbox.
// It speaks SMTP (to send) and IMAP (to find and read) through libcurl, with the settings of
// section "[Mail]" of the settings file (mail_settings.h).
//
// The operations answer with the mail system's result codes (MapiCode) and, where the caller
// cannot go on without knowing, show a box: "Error al enviar el mensaje (Código=n)" or "Error
// al leer mensajes (Código=n)" under "Error MAPI". The text of the last failure stays in
// lastError() for the caller; it never holds the password.
//
//     mail::MapiMailSession session;
//     session.Init();                                   // reads the switch in win.ini
//     if (session.Logon("", "", false, false, false) == 0 && session.LOGGEDON) {
//         session.MESSAGEGROUP = {...};                 // subject, recipients, files
//         session.SendMail(false, false, false);
//     }
//
// A logon opens an authenticated SMTP connection that the session keeps for every later send
// (a run of sends costs one connection); Logoff closes it, and so does destroying the
// session. A session belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// The result codes of the mail system.
namespace MapiCode {
inline constexpr int Success = 0;
inline constexpr int Failure = 2;              // any other failure
inline constexpr int LoginFailure = 3;         // credentials refused, or no open session
inline constexpr int AttachmentNotFound = 11;
inline constexpr int AttachmentOpenFailure = 12;
inline constexpr int UnknownRecipient = 14;    // the server refused a recipient
inline constexpr int NoMessages = 16;
inline constexpr int InvalidMessage = 17;      // a header value that cannot be sent, a bad count
inline constexpr int NetworkFailure = 23;      // connect, time-out, TLS, certificate
inline constexpr int InvalidRecips = 25;       // an address that is not one plain address
}  // namespace MapiCode

// Recipient classes.
inline constexpr std::uint32_t MAPI_ORIG = 0;
inline constexpr std::uint32_t MAPI_TO = 1;
inline constexpr std::uint32_t MAPI_CC = 2;
inline constexpr std::uint32_t MAPI_BCC = 3;

// Message flags of a message read.
inline constexpr std::uint32_t MAPI_UNREAD = 1;

// A recipient or originator (texts Windows-1252).
struct MapiRecipDesc {
    std::uint32_t RESERVED = 0;
    std::uint32_t RECIPCLASS = MAPI_ORIG;
    std::string NAME;
    std::string ADDRESS;
};

// A file: `PATHNAME` is where it lies (a Windows path through the drive map, or a host path),
// `FILENAME` the name the recipient sees (the path's own name when empty).
struct MapiFileDesc {
    std::uint32_t RESERVED = 0;
    std::uint32_t FLAGS = 0;
    std::int32_t POSITION = -1;
    std::string PATHNAME;
    std::string FILENAME;
};

// A message: the one to send (filled by the caller before SendMail) or the one read.
// RECIPCOUNT and FILECOUNT say how many of RECIPS and FILES count.
struct MapiMessage {
    std::uint32_t RESERVED = 0;
    std::string SUBJECT;
    std::string NOTETEXT;
    std::string MESSAGETYPE;
    std::string DATERECEIVED;  // "yyyy/mm/dd hh:mm" (a message read)
    std::string CONVERSATIONID;
    std::uint32_t FLAGS = 0;
    MapiRecipDesc ORIGINATOR;
    std::uint32_t RECIPCOUNT = 0;
    std::vector<MapiRecipDesc> RECIPS;
    std::uint32_t FILECOUNT = 0;
    std::vector<MapiFileDesc> FILES;
};

// libcurl's and the MIME library's one-time set-up: the program calls it at its start,
// before any program thread. Sessions call it too, for programs that do not.
void initialiseMailLibraries();

class MapiMailSession {
public:
    MapiMailSession();
    ~MapiMailSession();
    MapiMailSession(const MapiMailSession&) = delete;
    MapiMailSession& operator=(const MapiMailSession&) = delete;

    std::uint8_t MAPIENABLED = 0;  // the switch of win.ini; 0: mail is off
    std::uint8_t LOGGEDON = 0;     // 1 while a session is open
    std::uint32_t SESSION = 0;     // the open session's number; 0 before the first logon
    std::string MESSAGEID;         // the message last found: "<validity>:<uid>" of the inbox
    MapiMessage MESSAGEGROUP;      // the message to send

    // Reads the switch: entry "MAPI" of section "Mail" of "C:\windows\win.ini" (0 when missing).
    void Init();

    // With the switch off: 0 at once, no session. Otherwise reads "[Mail]", connects to the
    // SMTP server and logs on; 0 and LOGGEDON 1 on success, else 1 with lastCode()/lastError()
    // telling why (3 settings or credentials, 23 network). The profile name and password are
    // the mail system's own and are not used: the account is the one of "[Mail]". The flags
    // are accepted and ignored (no logon dialog exists).
    std::uint8_t Logon(std::string_view profileName, std::string_view password, bool forceDownload,
                       bool newSession, bool logonDialog);

    // Closes the session's connections; 0 (also when there was none or the switch is off).
    int Logoff();

    // Sends MESSAGEGROUP through the open session: 0 sent; 1 after the "Error MAPI" box. The
    // message goes from the originator's name at the sender address of "[Mail]" (the
    // originator's own address is not used) to the counted recipients; each counted file is
    // attached under its FILENAME. A header value with a control character (17), an address
    // that is not one plain address (25) or a file that is missing (11) or unreadable (12)
    // sends nothing. The flags are accepted and ignored (no send dialog exists).
    std::uint8_t SendMail(bool logonDialog, bool newSession, bool sendDialog);

    // Finds the inbox's first message (first unread with `unreadOnly`) into MESSAGEID: 0
    // found; 1 after the "Error MAPI" box (16 when there is none).
    std::uint8_t FindNext(bool unreadOnly);

    // Reads the message of MESSAGEID into readMessage(): 0, or 1 after the "Error al leer
    // mensajes" box. "Body as file" gives the note as the first file; "envelope only" reads
    // the header alone; "peek" leaves the message unread; "suppress attachments" writes no
    // files. Files go to a folder of the session, emptied on the next read.
    std::uint8_t ReadMail(bool bodyAsFile, bool envelopeOnly, bool peek, bool suppressAttachments);
    const MapiMessage& readMessage() const { return read_; }

    int lastCode() const { return lastCode_; }
    const std::string& lastError() const { return lastError_; }

    // Whether "[Mail]" names a server and a sender at all.
    static bool configured();

private:
    struct Connection;
    int fail(int code, std::string why);
    void showSendError(int code);
    void showReadError(int code);
    int sendMessage();
    int imapCall(const std::string& url, const std::string& command, std::string& response);
    int openImap();
    std::filesystem::path readFolder();

    std::unique_ptr<Connection> smtp_;
    std::unique_ptr<Connection> imap_;
    MapiMessage read_;
    std::filesystem::path folder_;
    int lastCode_ = 0;
    std::string lastError_;
};

}  // namespace mail
