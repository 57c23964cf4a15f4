/*
 * Sends and reads mail for a MAPI-style session over SMTP and IMAP through libcurl. Init reads the
 * switch, and Logon, only when it is on, reads the settings, opens an SMTP connection with NOOP
 * and keeps it for the sends that SendMail builds from MESSAGEGROUP. FindNext asks IMAP for the
 * lowest matching UID and stores it with the mailbox's UIDVALIDITY in MESSAGEID, which ReadMail
 * then fetches into read_, writing the body and attachments into a temporary folder. Both
 * connections need a logged-on session, the IMAP one being opened lazily. Every failure goes
 * through fail(), which records the code and text and writes one debug line.
 */
#include "platform/mail/mapi_session.h"

#include <curl/curl.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/codepage.h"
#include "platform/core/debug_log.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/mail/mail_settings.h"
#include "platform/mail/message_text.h"
#include "platform/ui/message_box.h"

namespace mail {

namespace {

// Shared by the whole process: each successful Logon takes the next number, starting at 1.
std::atomic<std::uint32_t> sessionNumbers{0};

// libcurl hands a response over in pieces.
size_t collect(char* data, size_t size, size_t count, void* target) {
    // Appends each piece to the std::string given as WRITEDATA; returning the full size tells
    // libcurl the piece was taken, and any other value would abort the transfer.
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The text is not owned and must outlive the transfer; at counts the bytes already handed to
// libcurl.
struct Upload {
    const std::string* text;
    size_t at = 0;
};

size_t supply(char* buffer, size_t size, size_t count, void* source) {
    Upload& u = *static_cast<Upload*>(source);
    // Hands over at most what libcurl's buffer holds, and 0 once at reaches the end, which libcurl
    // takes as the end of the upload. For example, 100 bytes with a 64-byte buffer go as 64, then
    // 36, then 0.
    const size_t n = std::min(size * count, u.text->size() - u.at);
    std::memcpy(buffer, u.text->data() + u.at, n);
    u.at += n;
    return n;
}

// The mail system's code for a libcurl failure.
int codeFor(CURLcode rc, const char* error) {
    switch (rc) {
    case CURLE_OK:
        return MapiCode::Success;
    case CURLE_LOGIN_DENIED:
        return MapiCode::LoginFailure;
    case CURLE_SEND_ERROR:
        // The SMTP state machine reports the server's refusals this way (a recipient, the
        // sender, the message); a broken connection too.
        if (std::strstr(error, "RCPT failed")) return MapiCode::UnknownRecipient;
        if (std::strstr(error, "MAIL failed") || std::strstr(error, "DATA failed")) return MapiCode::Failure;
        return MapiCode::NetworkFailure;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return MapiCode::InvalidMessage;
    // Every failure to reach or trust the server, including timeouts and TLS or certificate
    // errors, maps to the one network code.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return MapiCode::NetworkFailure;
    // Any libcurl code not listed is a generic failure.
    default:
        return MapiCode::Failure;
    }
}

std::string decimal(int n) { return std::to_string(n); }

// A file the caller names: a Windows path ("c:\pdf\parte001.pdf") through the drive map, or
// a host path.
core::ResolvedPath hostPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return {path, {}};
    return core::resolvePath(path);
}

std::string baseName(const std::string& path) {
    // Both separators count, so Windows and host paths both give their last part: c:\pdf\a.pdf
    // gives a.pdf, and a path ending in a separator gives an empty name.
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A file name that stays inside the session's folder.
std::string safeName(std::string name) {
    // Separators and control bytes become underscores, so no separator remains, and names that are
    // empty or only dots get a fixed name. For example, ../x becomes .._x.
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (name.empty() || name == "." || name == "..") name = "adjunto";
    return name;
}

}  // namespace

void initialiseMailLibraries() {
    // call_once runs libcurl's global setup and the MIME setup a single time per process; every
    // session constructor calls this.
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        initialiseMime();
    });
}

// One server connection: a libcurl handle keeps its connection between transfers.
struct MapiMailSession::Connection {
    CURL* curl = nullptr;
    MailSettings settings;
    std::string base;  // "smtp://127.0.0.1:587"
    // libcurl writes its message here on a failure; perform clears it first, so why() never shows
    // a message left by an earlier transfer.
    char error[CURL_ERROR_SIZE] = {};

    Connection(const MailSettings& s, const ServerSettings& server, const char* plain, const char* secure)
        : curl(curl_easy_init()), settings(s) {
        base = std::string(server.security == Security::Tls ? secure : plain) + "://" + server.host + ":" +
               std::to_string(server.port);
        // NOSIGNAL keeps libcurl from using signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        // The one timeout bounds connecting and each server reply, and with the low-speed limit a
        // transfer stalled below 1 byte per second for that long is aborted.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long{s.timeoutSeconds});
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long{s.timeoutSeconds});
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long{s.timeoutSeconds});
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
        // CURLUSESSL_ALL makes the StartTls upgrade required, so a server that refuses it fails
        // rather than going on in plain text; with Tls the connection is encrypted from the start.
        curl_easy_setopt(curl, CURLOPT_USE_SSL,
                         server.security == Security::StartTls ? long{CURLUSESSL_ALL} : long{CURLUSESSL_NONE});
        // With no security the password never goes over the wire.
        if (server.security != Security::None && !s.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
        }
    }
    ~Connection() {
        if (curl) curl_easy_cleanup(curl);
    }

    // One transfer; `response` gets what the server answers.
    CURLcode perform(const std::string& url, const char* command, std::string& response) {
        error[0] = 0;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // A null command lets libcurl use its default request for the URL, which for SMTP is the
        // send itself.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        // The response string must live until perform returns; the options stay set on the handle
        // for later transfers.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
        return curl_easy_perform(curl);
    }

    std::string why(CURLcode rc) const { return error[0] ? std::string(error) : curl_easy_strerror(rc); }
};

MapiMailSession::MapiMailSession() { initialiseMailLibraries(); }

// The read folder and every file ReadMail left in it are deleted here, and errors are ignored.
MapiMailSession::~MapiMailSession() {
    smtp_.reset();
    imap_.reset();
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

bool MapiMailSession::configured() { return mailConfigured(core::appIni()); }

// Returns code unchanged, so callers can write return fail(...).
int MapiMailSession::fail(int code, std::string why) {
    lastCode_ = code;
    lastError_ = std::move(why);
    // One line of debug output whatever the text holds.
    std::string line = core::cp1252ToUtf8(lastError_);
    // Control bytes, line breaks included, become spaces after conversion to UTF-8.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    core::debugOutput("mail: " + line + " (code " + decimal(code) + ")");
    return code;
}

void MapiMailSession::showSendError(int code) {
    ui::message("Error al enviar el mensaje (C\xF3" "digo=" + decimal(code) + ")", "Error MAPI", ui::Icon::Information);
}

void MapiMailSession::showReadError(int code) {
    ui::message("Error al leer mensajes (C\xF3" "digo=" + decimal(code) + ")", "Error MAPI", ui::Icon::Information);
}

// While the switch reads 0, Logon and Logoff do nothing and report success.
void MapiMailSession::Init() { MAPIENABLED = static_cast<std::uint8_t>(readMailSwitch()); }

std::uint8_t MapiMailSession::Logon(std::string_view, std::string_view, bool, bool, bool) {
    if (MAPIENABLED == 0) return 0;
    // A Logon on a live session reuses it; the arguments are ignored and only the settings file
    // decides.
    if (LOGGEDON && smtp_) return 0;
    const MailSettings settings = readMailSettings(core::appIni());
    // Unusable settings are reported as a login failure, with the settings' own reason as the
    // text.
    if (!settings.usable()) {
        fail(MapiCode::LoginFailure, settings.problem);
        return 1;
    }
    auto connection = std::make_unique<Connection>(settings, settings.smtp, "smtp", "smtps");
    // NOOP after the greeting, TLS and AUTH: the connection stays open for the sends.
    std::string response;
    const CURLcode rc = connection->perform(connection->base, "NOOP", response);
    if (rc != CURLE_OK) {
        fail(codeFor(rc, connection->error),
             "no se pudo iniciar la sesi\xF3n en " + connection->base + ": " + connection->why(rc));
        return 1;
    }
    // The custom command is cleared so that later transfers on this handle use libcurl's default,
    // the send.
    curl_easy_setopt(connection->curl, CURLOPT_CUSTOMREQUEST, nullptr);
    smtp_ = std::move(connection);
    LOGGEDON = 1;
    // A session number is taken only after the connection is up.
    SESSION = ++sessionNumbers;
    return 0;
}

int MapiMailSession::Logoff() {
    if (MAPIENABLED == 0) return 0;
    if (!LOGGEDON) return 0;
    smtp_.reset();  // QUIT and close
    imap_.reset();
    LOGGEDON = 0;
    return 0;
}

std::uint8_t MapiMailSession::SendMail(bool, bool, bool) {
    const int code = sendMessage();
    // The flags are not used; any failure code becomes a message box and a result of 1.
    if (code == MapiCode::Success) return 0;
    showSendError(code);
    return 1;
}

int MapiMailSession::sendMessage() {
    if (!LOGGEDON || !smtp_) return fail(MapiCode::LoginFailure, "no hay una sesi\xF3n de correo abierta");
    const MapiMessage& m = MESSAGEGROUP;
    // Only the first RECIPCOUNT recipients and FILECOUNT files are used, so extra vector entries
    // are ignored, while counts beyond the vectors are refused.
    if (m.RECIPCOUNT > m.RECIPS.size() || m.FILECOUNT > m.FILES.size())
        return fail(MapiCode::InvalidMessage, "el mensaje cuenta m\xE1s destinatarios o archivos de los que tiene");
    if (m.RECIPCOUNT == 0) return fail(MapiCode::InvalidRecips, "el mensaje no tiene destinatarios");
    // Text that becomes a header is refused if it holds control characters, so a line break cannot
    // start a header of its own.
    if (!headerValueOk(m.SUBJECT)) return fail(MapiCode::InvalidMessage, "el asunto tiene caracteres de control");
    if (!headerValueOk(m.ORIGINATOR.NAME))
        return fail(MapiCode::InvalidMessage, "el nombre del remitente tiene caracteres de control");

    OutgoingMessage out;
    // The From address is always the configured sender, and only the display name comes from the
    // message.
    out.from = {m.ORIGINATOR.NAME, smtp_->settings.sender};
    out.subject = m.SUBJECT;
    out.note = m.NOTETEXT;
    std::vector<std::string> envelope;
    for (std::uint32_t i = 0; i < m.RECIPCOUNT; ++i) {
        const MapiRecipDesc& r = m.RECIPS[i];
        if (!headerValueOk(r.NAME))
            return fail(MapiCode::InvalidMessage, "el nombre de un destinatario tiene caracteres de control");
        if (!plainAddress(r.ADDRESS))
            return fail(MapiCode::InvalidRecips, "\"" + r.ADDRESS + "\" no es una direcci\xF3n de correo");
        // Bcc recipients get no header but, like every other class, are added to the envelope
        // below.
        if (r.RECIPCLASS == MAPI_TO) out.to.push_back({r.NAME, r.ADDRESS});
        else if (r.RECIPCLASS == MAPI_CC) out.cc.push_back({r.NAME, r.ADDRESS});
        else if (r.RECIPCLASS != MAPI_BCC) return fail(MapiCode::InvalidMessage, "clase de destinatario desconocida");
        envelope.push_back(r.ADDRESS);
    }
    for (std::uint32_t i = 0; i < m.FILECOUNT; ++i) {
        const MapiFileDesc& f = m.FILES[i];
        const core::ResolvedPath path = hostPath(f.PATHNAME);
        std::error_code ec;
        // A path that does not resolve or does not exist gives AttachmentNotFound; an existing
        // path that is not a regular file, or cannot be read, gives AttachmentOpenFailure below.
        if (!path.ok() || !std::filesystem::exists(path.path, ec))
            return fail(MapiCode::AttachmentNotFound, "no se encuentra el archivo " + f.PATHNAME);
        std::ifstream in;
        if (std::filesystem::is_regular_file(path.path, ec)) in.open(path.path, std::ios::binary);
        std::ostringstream data;
        if (in) data << in.rdbuf();
        if (!in.is_open() || in.bad())
            return fail(MapiCode::AttachmentOpenFailure, "no se puede leer el archivo " + f.PATHNAME);
        Attachment a;
        // FILENAME, when set, is the name shown; otherwise the last part of the path is.
        a.name = f.FILENAME.empty() ? baseName(f.PATHNAME) : f.FILENAME;
        if (!headerValueOk(a.name))
            return fail(MapiCode::InvalidMessage, "el nombre de un archivo tiene caracteres de control");
        a.contentType = contentTypeFor(a.name);
        a.data = std::move(data).str();
        out.files.push_back(std::move(a));
    }

    const std::string text = composeMessage(out);
    curl_slist* recipients = nullptr;
    // MAIL FROM and RCPT TO take their addresses inside angle brackets.
    for (const std::string& a : envelope) recipients = curl_slist_append(recipients, ("<" + a + ">").c_str());
    const std::string from = "<" + smtp_->settings.sender + ">";
    Upload upload{&text};
    CURL* c = smtp_->curl;
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, supply);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // The size is given ahead, so libcurl knows the upload's length before supply is called.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    std::string response;
    const CURLcode rc = smtp_->perform(smtp_->base, nullptr, response);
    // Upload mode, the recipient list and the read data are unset right after the transfer, since
    // the list and upload are freed next while the handle is reused for later sends.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_slist_free_all(recipients);
    if (rc != CURLE_OK) return fail(codeFor(rc, smtp_->error), "no se pudo enviar el mensaje: " + smtp_->why(rc));
    return MapiCode::Success;
}

int MapiMailSession::openImap() {
    if (!LOGGEDON || !smtp_) return fail(MapiCode::LoginFailure, "no hay una sesi\xF3n de correo abierta");
    // Made on first use and kept; it takes the settings read at Logon with IMAP's host, port and
    // security, and connects at its first transfer.
    if (!imap_) imap_ = std::make_unique<Connection>(smtp_->settings, smtp_->settings.imap, "imap", "imaps");
    return MapiCode::Success;
}

int MapiMailSession::imapCall(const std::string& url, const std::string& command, std::string& response) {
    const CURLcode rc = imap_->perform(url, command.empty() ? nullptr : command.c_str(), response);
    if (rc == CURLE_OK) return MapiCode::Success;
    return fail(codeFor(rc, imap_->error), "IMAP " + imap_->base + ": " + imap_->why(rc));
}

std::uint8_t MapiMailSession::FindNext(bool unreadOnly) {
    int code = openImap();
    std::string status, search;
    // UIDVALIDITY is stored beside the UID, so that MESSAGEID names the message together with the
    // mailbox's numbering.
    if (code == 0) code = imapCall(imap_->base + "/", "STATUS INBOX (UIDVALIDITY)", status);
    if (code == 0) code = imapCall(imap_->base + "/INBOX", unreadOnly ? "UID SEARCH UNSEEN" : "UID SEARCH ALL", search);
    unsigned long validity = 0, first = 0;
    if (code == 0) {
        const auto v = status.find("UIDVALIDITY ");
        // 12 is the length of "UIDVALIDITY "; when the field is missing, validity stays 0.
        if (v != std::string::npos) validity = std::strtoul(status.c_str() + v + 12, nullptr, 10);
        std::istringstream lines(search);
        std::string word;
        bool inSearch = false;
        // The words after SEARCH are UIDs, and the smallest nonzero one is kept: * SEARCH 42 7 19
        // gives 7.
        while (lines >> word) {
            if (word == "SEARCH") {
                inSearch = true;
                continue;
            }
            if (!inSearch || word == "*") continue;
            const unsigned long uid = std::strtoul(word.c_str(), nullptr, 10);
            if (uid && (!first || uid < first)) first = uid;
        }
        if (!first) code = fail(MapiCode::NoMessages, unreadOnly ? "no hay mensajes sin leer" : "no hay mensajes");
    }
    if (code != 0) {
        showReadError(code);
        return 1;
    }
    // For example, validity 3 and UID 7 give 3:7, the form ReadMail splits at the colon.
    MESSAGEID = std::to_string(validity) + ":" + std::to_string(first);
    return 0;
}

std::filesystem::path MapiMailSession::readFolder() {
    std::error_code ec;
    if (folder_.empty()) {
        // mkdtemp fills in the XXXXXX and creates the folder once, and later calls empty and reuse
        // it; if mkdtemp fails, folder_ stays empty and an empty path is returned.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tarvo-mail-read.XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    } else {
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) std::filesystem::remove_all(entry, ec);
    }
    return folder_;
}

std::uint8_t MapiMailSession::ReadMail(bool bodyAsFile, bool envelopeOnly, bool peek, bool suppressAttachments) {
    const auto colon = MESSAGEID.find(':');
    const std::string validity = colon == std::string::npos ? std::string() : MESSAGEID.substr(0, colon);
    const std::string uid = colon == std::string::npos ? std::string() : MESSAGEID.substr(colon + 1);
    int code = 0;
    // Both parts must be nonempty and digits only, so neither can carry other text into the IMAP
    // command or URL.
    if (validity.empty() || uid.empty() || uid.find_first_not_of("0123456789") != std::string::npos ||
        validity.find_first_not_of("0123456789") != std::string::npos)
        code = fail(MapiCode::InvalidMessage, "no hay un mensaje buscado");
    if (code == 0) code = openImap();
    std::string flags, raw;
    if (code == 0) code = imapCall(imap_->base + "/INBOX", "UID FETCH " + uid + " (FLAGS)", flags);
    // An answer without FETCH means the mailbox holds no message with this UID.
    if (code == 0 && flags.find("FETCH") == std::string::npos)
        code = fail(MapiCode::InvalidMessage, "el mensaje ya no est\xE1 en el buz\xF3n");
    const bool wasUnread = flags.find("\\Seen") == std::string::npos;
    // The URL names the message by UIDVALIDITY and UID, and with envelopeOnly only its header
    // section is fetched.
    if (code == 0)
        code = imapCall(imap_->base + "/INBOX;UIDVALIDITY=" + validity + "/;UID=" + uid +
                            (envelopeOnly ? "/;SECTION=HEADER" : ""),
                        {}, raw);
    // Fetching marks the message read; a peek leaves it as it was.
    if (code == 0 && peek && wasUnread) {
        // The flag is removed only when the message was unread before the fetch, so one already
        // read stays read.
        std::string ignored;
        code = imapCall(imap_->base + "/INBOX", "UID STORE " + uid + " -FLAGS (\\Seen)", ignored);
    }
    if (code != 0) {
        showReadError(code);
        return 1;
    }

    const ReceivedMessage r = parseMessage(raw, !envelopeOnly);
    // read_ is rebuilt from scratch, so nothing of a previous read remains in it.
    read_ = MapiMessage{};
    read_.SUBJECT = r.subject;
    read_.DATERECEIVED = r.date;
    read_.FLAGS = wasUnread ? MAPI_UNREAD : 0;
    read_.ORIGINATOR = {0, MAPI_ORIG, r.from.name, r.from.address};
    for (const Mailbox& b : r.to) read_.RECIPS.push_back({0, MAPI_TO, b.name, b.address});
    for (const Mailbox& b : r.cc) read_.RECIPS.push_back({0, MAPI_CC, b.name, b.address});
    read_.RECIPCOUNT = static_cast<std::uint32_t>(read_.RECIPS.size());

    const std::filesystem::path folder = readFolder();
    auto keep = [&](const std::string& name, const std::string& data) {
        // Files are numbered in the order they are kept, starting at 1, so two attachments with
        // the same name do not collide; the name is converted to UTF-8 and made a single path
        // part.
        const std::filesystem::path file = folder / (std::to_string(read_.FILES.size() + 1) + "-" + safeName(core::cp1252ToUtf8(name)));
        std::ofstream out(file, std::ios::binary);
        out << data;
        read_.FILES.push_back({0, 0, -1, file.string(), name});
    };
    if (!envelopeOnly) {
        // With bodyAsFile the note becomes the first file, MENSAJE.TXT, ahead of the attachments.
        if (bodyAsFile) keep("MENSAJE.TXT", r.note);
        else read_.NOTETEXT = r.note;
        if (!suppressAttachments)
            for (const Attachment& a : r.files) keep(a.name, a.data);
    }
    read_.FILECOUNT = static_cast<std::uint32_t>(read_.FILES.size());
    return 0;
}

}  // namespace mail
