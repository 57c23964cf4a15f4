/*
 * Builds a MailSettings from section [Mail], trimming each entry and checking them in a fixed
 * order. The first check that fails writes its reason into problem and returns at once, so only
 * one reason is ever reported and later fields keep their defaults. Ports default by the security
 * chosen, a CA file must resolve to an existing regular file, and a user with no security is
 * refused. mailConfigured only asks whether host and sender are present, and readMailSwitch reads
 * a number from win.ini through the drive map.
 */
#include "platform/mail/mail_settings.h"

#include <filesystem>

#include "platform/core/dospath.h"
#include "platform/core/numbers.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/mail/message_text.h"

namespace mail {

namespace {

constexpr const char* kSection = "Mail";

// trimLeft drops leading blanks and clip is applied to the rest; callers treat an empty result as
// an absent entry.
std::string trimmed(std::string_view text) { return std::string(core::clip(core::trimLeft(text))); }

std::string entry(const core::Settings& s, const char* name) { return trimmed(s.fetch(kSection, name)); }

// Case is ignored, and an absent entry selects StartTls, so the default needs no entry; any other
// word returns false and leaves out unchanged.
bool readSecurity(const std::string& text, Security& out) {
    const std::string t = core::lower(text);
    if (t.empty() || t == "starttls") out = Security::StartTls;
    else if (t == "tls") out = Security::Tls;
    else if (t == "none") out = Security::None;
    else return false;
    return true;
}

// Only digits are accepted, at most five of them, so stoi cannot throw; 0 and 99999 pass the
// length check and are refused by the range test. For example, an empty entry with defaultPort 587
// gives 587.
bool readPort(const std::string& text, int defaultPort, int& out) {
    if (text.empty()) {
        out = defaultPort;
        return true;
    }
    for (char c : text)
        if (c < '0' || c > '9') return false;
    if (text.size() > 5) return false;
    out = std::stoi(text);
    return out > 0 && out < 65536;
}

}  // namespace

bool mailConfigured(const core::Settings& settings) {
    return !entry(settings, "SmtpHost").empty() && !entry(settings, "Sender").empty();
}

MailSettings readMailSettings(const core::Settings& s) {
    MailSettings m;
    m.smtp.host = entry(s, "SmtpHost");
    m.sender = entry(s, "Sender");
    m.user = entry(s, "User");
    // Unlike the other entries, the password is not trimmed, so blanks in it are kept.
    m.password = s.fetch(kSection, "Password");
    m.imap.host = entry(s, "ImapHost");
    // ImapHost falls back to SmtpHost before any check runs, so an absent ImapHost is never a
    // problem.
    if (m.imap.host.empty()) m.imap.host = m.smtp.host;

    if (m.smtp.host.empty()) {
        m.problem = "falta SmtpHost en [Mail]";
        return m;
    }
    if (m.sender.empty()) {
        m.problem = "falta Sender en [Mail]";
        return m;
    }
    if (!plainAddress(m.sender)) {
        m.problem = "Sender de [Mail] no es una direcci\xF3n v\xE1lida";
        return m;
    }
    if (!readSecurity(entry(s, "SmtpSecurity"), m.smtp.security)) {
        m.problem = "SmtpSecurity de [Mail] debe ser none, starttls o tls";
        return m;
    }
    if (!readSecurity(entry(s, "ImapSecurity"), m.imap.security)) {
        m.problem = "ImapSecurity de [Mail] debe ser none, starttls o tls";
        return m;
    }
    // The default SMTP port follows the security already read: None gives 25, Tls 465, StartTls
    // 587.
    if (!readPort(entry(s, "SmtpPort"),
                  m.smtp.security == Security::None ? 25 : m.smtp.security == Security::Tls ? 465 : 587, m.smtp.port)) {
        m.problem = "SmtpPort de [Mail] no es un puerto";
        return m;
    }
    // Only Tls changes the IMAP default, to 993; None and StartTls both give 143.
    if (!readPort(entry(s, "ImapPort"), m.imap.security == Security::Tls ? 993 : 143, m.imap.port)) {
        m.problem = "ImapPort de [Mail] no es un puerto";
        return m;
    }
    if (const std::string t = entry(s, "Timeout"); !t.empty()) {
        // The value must lie in 1..3600; Timeout=30 gives 30 seconds, and an absent entry keeps
        // the struct's default.
        const std::int64_t seconds = core::textToInteger(t);
        if (seconds <= 0 || seconds > 3600) {
            m.problem = "Timeout de [Mail] debe ser de 1 a 3600 segundos";
            return m;
        }
        m.timeoutSeconds = static_cast<int>(seconds);
    }
    if (const std::string ca = entry(s, "CAFile"); !ca.empty()) {
        // A host path is taken as it stands; a Windows path goes through the drive map.
        if (ca.front() == '/') {
            m.caFile = ca;
        } else {
            const core::ResolvedPath p = core::resolvePath(ca);
            if (!p.ok()) {
                m.problem = "CAFile de [Mail]: " + p.error;
                return m;
            }
            m.caFile = p.path.string();
        }
        std::error_code ec;
        // The test runs on the final host path for both kinds of path, so a directory is refused
        // as well as a missing file.
        if (!std::filesystem::is_regular_file(m.caFile, ec)) {
            m.problem = "no se encuentra CAFile de [Mail]";
            return m;
        }
    }
    // This check comes last, so a bad port, timeout or CA file is reported before it.
    if (m.smtp.security == Security::None && !m.user.empty()) {
        m.problem = "con SmtpSecurity=none no se env\xED" "a la contrase\xF1" "a: quite User o use starttls o tls";
        return m;
    }
    return m;
}

int readMailSwitch() {
    // Each failure gives 0: a path the drive map cannot resolve, a missing file, or an absent
    // entry, which takes the default text 0.
    const core::ResolvedPath ini = core::resolvePath("C:\\windows\\win.ini");
    if (!ini.ok()) return 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini.path, ec)) return 0;
    return static_cast<int>(core::textToInteger(trimmed(core::readIniEntry(ini.path, "Mail", "MAPI", "0"))));
}

}  // namespace mail
