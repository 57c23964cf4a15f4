// Mail messages as text: the checks a header value must pass, and MIME messages written for
// SMTP and read back from IMAP (GMime does the MIME work). Texts are Windows-1252 on the
// program's side and UTF-8 encoded words on the wire.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mail {

// A header value may hold no control character (CR, LF, TAB or any other below 0x20, DEL):
// a value from the database must not add header lines.
bool headerValueOk(std::string_view value);

// One plain address: one "@" with text on both sides, no blank, comma, semicolon, angle
// bracket, quote, parenthesis, backslash or control character, so that it names exactly one
// recipient.
bool plainAddress(std::string_view address);

struct Mailbox {
    std::string name;     // display name, Windows-1252; may be empty
    std::string address;  // plain address
};

struct Attachment {
    std::string name;         // the name the recipient sees, Windows-1252
    std::string contentType;  // "application/pdf"
    std::string data;         // the file's bytes
};

struct OutgoingMessage {
    Mailbox from;
    std::vector<Mailbox> to;
    std::vector<Mailbox> cc;
    std::string subject;  // Windows-1252
    std::string note;     // the text part, Windows-1252
    std::vector<Attachment> files;
};

// The message as it goes over SMTP: From, To, Cc, Subject, Date, Message-ID and MIME headers,
// a text part and each file in base64, lines ending in CR LF. Display names are quoted or
// encoded as needed; texts that are not plain ASCII become UTF-8 encoded words.
std::string composeMessage(const OutgoingMessage& message);

// The content type a file goes under, by its name's extension.
std::string contentTypeFor(std::string_view fileName);

struct ReceivedMessage {
    std::string subject;  // Windows-1252, decoded
    std::string note;     // the first text part
    Mailbox from;
    std::string date;  // "yyyy/mm/dd hh:mm", local time
    std::vector<Mailbox> to;
    std::vector<Mailbox> cc;
    std::vector<Attachment> files;
};

// Reads a message (or its header alone); `parts` false skips the text and the files.
ReceivedMessage parseMessage(std::string_view raw, bool parts);

// The MIME library's one-time set-up; done before any thread uses it.
void initialiseMime();

}  // namespace mail
