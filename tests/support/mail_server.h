// The tests' view of the private mail server that tests/platform/mail/mail_fixture.sh starts:
// its ports and account (from the state file named by TARVO_MAIL_STATE), a "[Mail]" section
// for a settings file, and the messages that arrived in its maildir, read with Python's email
// package (read_maildir.py, named by TARVO_MAIL_READER at build time).
#pragma once

#include <stdio.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// One body part or attachment, filled from a 'P' line of the reader: its content type, its file
// name, the path of its saved copy and its size. bytes is 0 when the size field is not a number,
// since atol gives 0.
struct ArrivedPart {
    std::string contentType;
    std::string fileName;
    std::filesystem::path saved;
    long bytes = 0;
};

// One address from an 'A' line: the header it came from, the display name and the address.
struct ArrivedAddress {
    std::string header;  // From, To, Cc
    std::string name;
    std::string address;
};

// Both maps keep duplicates side by side, keyed by the name as the reader spelled it, so lookups
// go through find to ignore case.
struct ArrivedMessage {
    std::multimap<std::string, std::string> headers;     // decoded
    std::multimap<std::string, std::string> rawHeaders;  // as they stand
    std::vector<ArrivedAddress> addresses;
    std::vector<ArrivedPart> parts;

    // The first header of that name, matched without regard to case.
    std::string header(const std::string& name) const { return find(headers, name); }
    std::string raw(const std::string& name) const { return find(rawHeaders, name); }

private:
    // Walks the map in its case-sensitive key order. If "Subject" and "SUBJECT" are both present,
    // "SUBJECT" sorts first and wins. A missing name gives an empty string, the same as an empty
    // header.
    static std::string find(const std::multimap<std::string, std::string>& m, const std::string& name) {
        for (const auto& [key, value] : m)
            if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
        return {};
    }
};

// Returns all of the command's standard output; standard error is not captured. Throws if the pipe
// cannot open or pclose reports a non-zero wait status, which covers exit codes and signals alike.
inline std::string runCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

// Each inner quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class MailServer {
public:
    // Whether the fixture runs (TARVO_MAIL_STATE names its state file).
    static bool available() {
        // The file must exist here, but the constructor does not check this; there a missing file
        // only shows as an incomplete state.
        const char* state = std::getenv("TARVO_MAIL_STATE");
        return state && *state && std::filesystem::exists(state);
    }

    // Splits each line at its first '=', so values may contain '='. Lines without one are skipped,
    // and a later key overwrites an earlier one. operator[] inserts an empty port when the key is
    // absent, which the check then catches.
    MailServer() {
        const char* state = std::getenv("TARVO_MAIL_STATE");
        if (!state || !*state) throw std::runtime_error("TARVO_MAIL_STATE is not set: the mail fixture did not run");
        std::ifstream in(state);
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
        }
        if (values_["MAIL_SMTP_PORT"].empty()) throw std::runtime_error("the mail fixture's state is incomplete");
    }

    std::string value(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second;
    }
    std::string smtpPort() const { return value("MAIL_SMTP_PORT"); }
    std::string smtpsPort() const { return value("MAIL_SMTPS_PORT"); }
    std::string imapPort() const { return value("MAIL_IMAP_PORT"); }
    std::string imapsPort() const { return value("MAIL_IMAPS_PORT"); }
    std::string user() const { return value("MAIL_USER"); }
    std::string password() const { return value("MAIL_PASSWORD"); }
    std::string caFile() const { return value("MAIL_CA_FILE"); }
    std::filesystem::path maildir() const { return value("MAIL_MAILDIR"); }
    std::filesystem::path logFolder() const { return value("MAIL_SMTP_LOG"); }

    // The "[Mail]" entries for this server: STARTTLS on both, the fixture's authority.
    std::map<std::string, std::string> settings() const {
        return {{"SmtpHost", "127.0.0.1"},  {"SmtpPort", smtpPort()},      {"SmtpSecurity", "starttls"},
                {"User", user()},           {"Password", password()},      {"Sender", "personal@tarvo.example"},
                {"ImapHost", "127.0.0.1"},  {"ImapPort", imapPort()},      {"ImapSecurity", "starttls"},
                {"CAFile", caFile()},       {"Timeout", "10"}};
    }

    // Empties the mailbox (the tests that use the server hold its lock).
    void clearMailbox() const {
        // Only new and cur are emptied. The error_code overloads ignore a missing folder or a
        // failed removal instead of throwing.
        std::error_code ec;
        for (const char* sub : {"new", "cur"})
            for (const auto& e : std::filesystem::directory_iterator(maildir() / sub, ec))
                std::filesystem::remove(e.path(), ec);
    }

    // Connections the SMTP server has taken so far.
    int connections() const { return lines("connections.log"); }
    int authAttempts() const { return lines("auth.log"); }

    // A "MESSAGE " line opens a message. Each other line holds a tag letter, one more skipped
    // character, then tab-separated fields: "H\tSubject\tHi" records Subject = Hi. Lines before
    // the first message, lines shorter than three characters, and lines with too few fields are
    // dropped.
    std::vector<ArrivedMessage> arrived(const std::filesystem::path& partsFolder) const {
        const std::string out =
            runCommand("/usr/bin/python3 " + shellQuote(TARVO_MAIL_READER) + " " + shellQuote(maildir().string()) + " " +
                       shellQuote(partsFolder.string()));
        std::vector<ArrivedMessage> messages;
        std::istringstream in(out);
        std::string line;
        // Keeps empty fields: "a\t\tb" gives a, an empty field and b, so the size checks below
        // count fields exactly.
        auto fields = [](const std::string& s) {
            std::vector<std::string> f;
            size_t start = 0;
            for (;;) {
                const auto tab = s.find('\t', start);
                f.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            return f;
        };
        while (std::getline(in, line)) {
            if (line.rfind("MESSAGE ", 0) == 0) {
                messages.emplace_back();
            } else if (line.size() > 2 && !messages.empty()) {
                const std::vector<std::string> f = fields(line.substr(2));
                ArrivedMessage& m = messages.back();
                if (line[0] == 'H' && f.size() >= 2) m.headers.emplace(f[0], f[1]);
                if (line[0] == 'R' && f.size() >= 2) m.rawHeaders.emplace(f[0], f[1]);
                if (line[0] == 'A' && f.size() >= 3) m.addresses.push_back({f[0], f[1], f[2]});
                if (line[0] == 'P' && f.size() >= 4) m.parts.push_back({f[0], f[1], f[2], std::atol(f[3].c_str())});
            }
        }
        return messages;
    }

private:
    // A file that cannot be opened counts as 0 lines.
    int lines(const char* name) const {
        std::ifstream in(logFolder() / name);
        int n = 0;
        std::string line;
        while (std::getline(in, line)) ++n;
        return n;
    }

    std::map<std::string, std::string> values_;
};

// The text pdftotext reads from a PDF file.
inline std::string pdfText(const std::filesystem::path& pdf) {
    return runCommand("pdftotext -layout " + shellQuote(pdf.string()) + " -");
}

}  // namespace testsupport
