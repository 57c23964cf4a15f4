/*
 * Builds outgoing MIME messages with GMime and parses raw ones back into Windows-1252 fields.
 * composeMessage and parseMessage both call initialiseMime first, and each text is converted
 * between Windows-1252 and UTF-8 where it crosses into or out of GMime. Anonymous-namespace
 * helpers add or read address lists and collect leaf parts during a walk of the parsed tree. GLib
 * objects are held in Ref, so each reference is dropped when its holder leaves scope, on every
 * return path. headerValueOk and plainAddress are pure checks on the text.
 */
#include "platform/mail/message_text.h"

#include <glib.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/core/codepage.h"

namespace mail {

namespace {

// GLib objects released when the holder goes.
struct Unref {
    // A null pointer is skipped, so a Ref can hold a constructor's failed result and be tested, as
    // parseMessage does with the message.
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

std::string utf8(std::string_view cp1252) { return core::cp1252ToUtf8(cp1252); }
std::string cp1252(const char* utf8Text) { return utf8Text ? core::utf8ToCp1252(utf8Text) : std::string(); }

// The domain for the Message-ID is everything after the last '@': "a@b@host" gives "host", and
// text with no '@' gives "localhost".
std::string domainOf(std::string_view address) {
    const auto at = address.rfind('@');
    return at == std::string_view::npos ? std::string("localhost") : std::string(address.substr(at + 1));
}

void addMailboxes(GMimeMessage* m, GMimeAddressType type, const std::vector<Mailbox>& list) {
    InternetAddressList* addresses = g_mime_message_get_addresses(m, type);
    for (const Mailbox& b : list) {
        // An empty name passes null, so the mailbox carries no display name; the UTF-8 temporary
        // lives to the end of the full expression, so its c_str stays valid for the call.
        Ref<InternetAddress> a(internet_address_mailbox_new(b.name.empty() ? nullptr : utf8(b.name).c_str(), b.address.c_str()));
        // A name that is not plain ASCII goes out as UTF-8 encoded words.
        internet_address_set_charset(a.get(), "utf-8");
        internet_address_list_add(addresses, a.get());
    }
}

std::vector<Mailbox> mailboxes(InternetAddressList* list) {
    std::vector<Mailbox> out;
    if (!list) return out;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        // Group addresses are skipped; only single mailboxes are returned, in list order.
        if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
        out.push_back({cp1252(internet_address_get_name(a)),
                       internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))});
    }
    return out;
}

struct PartWalk {
    ReceivedMessage* out;
};

// Called for each part of the tree. The first text part not marked as an attachment becomes the
// note. Every later text part, and every other leaf part, becomes an attachment with its bytes.
// Multipart containers fail the GMIME_IS_PART test and add nothing.
void takePart(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
    ReceivedMessage& out = *static_cast<PartWalk*>(data)->out;
    if (!GMIME_IS_PART(part)) return;
    GMimePart* p = GMIME_PART(part);
    if (GMIME_IS_TEXT_PART(part) && !g_mime_part_is_attachment(p) && out.note.empty()) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        out.note = cp1252(text);
        g_free(text);
        return;
    }
    GMimeDataWrapper* content = g_mime_part_get_content(p);
    if (!content) return;
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    Attachment a;
    a.name = cp1252(g_mime_part_get_filename(p));
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (type) {
        char* mime = g_mime_content_type_get_mime_type(type);
        a.contentType = mime ? mime : "";
        g_free(mime);
    }
    a.data.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    out.files.push_back(std::move(a));
}

}  // namespace

// call_once runs g_mime_init a single time, however many compose or parse calls reach this.
void initialiseMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

bool headerValueOk(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // TAB (0x09), CR and LF all fall below 0x20 and are refused; bytes 0x80 and above pass
        // this check.
        return u < 0x20 || u == 0x7F;
    });
}

bool plainAddress(std::string_view a) {
    if (a.empty() || !headerValueOk(a)) return false;
    if (std::count(a.begin(), a.end(), '@') != 1) return false;
    const auto at = a.find('@');
    if (at == 0 || at + 1 == a.size()) return false;
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return false;
        if (std::string_view(" ,;<>\"'()[]\\:").find(c) != std::string_view::npos) return false;
    }
    const std::string_view domain = a.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
    return true;
}

std::string contentTypeFor(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot + 1));
    // The extension is compared in lower case: "Report.PDF" gives "application/pdf", and a name
    // with no dot or another extension gets "application/octet-stream".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "pdf") return "application/pdf";
    if (ext == "txt") return "text/plain";
    return "application/octet-stream";
}

std::string composeMessage(const OutgoingMessage& message) {
    initialiseMime();
    Ref<GMimeMessage> m(g_mime_message_new(TRUE));
    addMailboxes(m.get(), GMIME_ADDRESS_TYPE_FROM, {message.from});
    addMailboxes(m.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    addMailboxes(m.get(), GMIME_ADDRESS_TYPE_CC, message.cc);
    g_mime_message_set_subject(m.get(), utf8(message.subject).c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(m.get(), now);
    g_date_time_unref(now);
    // The Message-ID's domain comes from the sender's address, as extracted by domainOf.
    char* id = g_mime_utils_generate_message_id(domainOf(message.from.address).c_str());
    g_mime_message_set_message_id(m.get(), id);
    g_free(id);

    Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    Ref<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(text.get(), utf8(message.note).c_str());
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
    for (const Attachment& a : message.files) {
        // A content type already set on the attachment wins over the guess from its name.
        const std::string type = a.contentType.empty() ? contentTypeFor(a.name) : a.contentType;
        const auto slash = type.find('/');
        Ref<GMimePart> part(g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str()));
        g_mime_part_set_filename(part.get(), utf8(a.name).c_str());
        Ref<GMimeStream> data(g_mime_stream_mem_new_with_buffer(a.data.data(), a.data.size()));
        Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(data.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(part.get(), wrapper.get());
        // Every file goes out base64-encoded, whatever its content type.
        g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(mixed.get()));

    GMimeFormatOptions* options = g_mime_format_options_new();
    // DOS newlines give the CR LF line endings the header promises for SMTP.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(m.get()), options, out.get());
    g_mime_format_options_free(options);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

ReceivedMessage parseMessage(std::string_view raw, bool parts) {
    initialiseMime();
    ReceivedMessage out;
    Ref<GMimeStream> in(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(in.get()));
    Ref<GMimeMessage> m(g_mime_parser_construct_message(parser.get(), nullptr));
    // Input GMime cannot parse yields an empty ReceivedMessage, not an error.
    if (!m) return out;
    out.subject = cp1252(g_mime_message_get_subject(m.get()));
    const std::vector<Mailbox> from = mailboxes(g_mime_message_get_from(m.get()));
    // Only the first mailbox of From is kept; a From holding only groups leaves it empty.
    if (!from.empty()) out.from = from.front();
    out.to = mailboxes(g_mime_message_get_to(m.get()));
    out.cc = mailboxes(g_mime_message_get_cc(m.get()));
    if (GDateTime* date = g_mime_message_get_date(m.get())) {
        GDateTime* local = g_date_time_to_local(date);
        // The date is first moved to local time, then formatted, for example "2024/03/05 14:07".
        char* text = g_date_time_format(local, "%Y/%m/%d %H:%M");
        out.date = text ? text : "";
        g_free(text);
        g_date_time_unref(local);
    }
    // With parts false, note and files stay empty and only the header fields are filled.
    if (parts) {
        PartWalk walk{&out};
        g_mime_message_foreach(m.get(), takePart, &walk);
    }
    return out;
}

}  // namespace mail
