#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>

#include "platform/core/atomic_file.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/report/render.h"
#include "platform/report/targets.h"

namespace report {

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// A nameless scratch file: a long report's PDF is never held whole in memory.
File scratchFile() { return File(std::tmpfile(), std::fclose); }

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_WRITE_ERROR;
}

void setMetadata(cairo_surface_t* pdf, cairo_pdf_metadata_t what, const std::string& text) {
    if (text.empty()) return;
    cairo_pdf_surface_set_metadata(pdf, what, core::cp1252ToUtf8(text).c_str());
}

// A PDF text string for `text` (Windows-1252): literal when it is plain ASCII, else UTF-16BE
// with its byte-order mark, as hexadecimal digits.
std::string pdfString(const std::string& text) {
    bool plain = true;
    for (unsigned char c : text) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) {
        std::string out = "(";
        for (char c : text) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ")";
    }
    std::string out = "<FEFF";
    const std::string utf8 = core::cp1252ToUtf8(text);
    char hex[8];
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? b : b & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Windows-1252 holds nothing past the first plane.
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp & 0xFFFF));
        out += hex;
    }
    return out + ">";
}

// The end of a string or dictionary value starting at `at` ("(...)" with nested parentheses
// and escapes, or "<...>"); npos when it does not end.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] == '<') {
        const std::size_t close = text.find('>', at);
        return close == std::string_view::npos ? close : close + 1;
    }
    if (text[at] != '(') return std::string_view::npos;
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

// The number after `key` in `dict` ("/Size 27", "/Root 1 0 R": the first number); -1 when absent.
long long numberAfter(std::string_view dict, std::string_view key) {
    const std::size_t at = dict.find(key);
    if (at == std::string_view::npos) return -1;
    return std::strtoll(std::string(dict.substr(at + key.size(), 24)).c_str(), nullptr, 10);
}

// Reads `length` bytes at `offset` of `file` (fewer at its end); empty on failure.
std::string readAt(FILE* file, long long offset, std::size_t length) {
    std::string bytes(length, '\0');
    if (offset < 0 || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return {};
    bytes.resize(std::fread(bytes.data(), 1, length, file));
    return bytes;
}

// Object `number` of the PDF in `file` up to its "endobj", found through the cross-reference
// table at `xref` (one section, as cairo writes it); empty when it is not there.
std::string objectText(FILE* file, long long xref, long long number) {
    const std::string table = readAt(file, xref, 64);
    if (table.rfind("xref", 0) != 0) return {};
    char* end = nullptr;
    const long long first = std::strtoll(table.c_str() + 4, &end, 10);
    const long long count = std::strtoll(end, &end, 10);
    if (number < first || number >= first + count) return {};
    // The entries follow the section's line, 20 bytes each: "oooooooooo ggggg n" and an end.
    std::size_t entries = static_cast<std::size_t>(end - table.c_str());
    while (entries < table.size() && (table[entries] == '\r' || table[entries] == '\n' || table[entries] == ' '))
        ++entries;
    const std::string entry = readAt(file, xref + static_cast<long long>(entries) + (number - first) * 20, 20);
    if (entry.size() < 18 || entry[17] != 'n') return {};
    std::string object = readAt(file, std::strtoll(entry.c_str(), nullptr, 10), 1 << 16);
    const std::size_t stop = object.find("endobj");
    if (object.rfind(std::to_string(number) + " 0 obj", 0) != 0 || stop == std::string::npos) return {};
    object.resize(stop);
    return object;
}

// cairo names itself as the producer; the document information names the program instead. The
// PDF in `pdf` gets an update at its end, as PDF provides for changes to a finished file: its
// information dictionary again with `producer` as the producer, a cross-reference section for
// it and a trailer pointing back to cairo's. Nothing of the pages is read or held.
bool nameProducer(FILE* pdf, const std::string& producer, std::string& why) {
    why = "the PDF's trailer could not be read";
    if (std::fseek(pdf, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(pdf);
    const long tailSize = std::min<long>(size, 1 << 16);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    if (size <= 0 || std::fseek(pdf, size - tailSize, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), pdf) != tail.size())
        return false;
    const std::size_t startxref = tail.rfind("startxref");
    const std::size_t trailer = tail.rfind("trailer", startxref);
    if (startxref == std::string::npos || trailer == std::string::npos) return false;
    const long long previous = std::strtoll(tail.c_str() + startxref + 9, nullptr, 10);
    const std::string_view dict = std::string_view(tail).substr(trailer, startxref - trailer);
    const long long entries = numberAfter(dict, "/Size"), root = numberAfter(dict, "/Root");
    long long info = numberAfter(dict, "/Info");
    if (previous <= 0 || entries <= 0 || root < 0) return false;
    // The dictionary as cairo wrote it, when there is one, keeps every other entry.
    std::string body = "<< >>";
    if (info >= 0) {
        const std::string object = objectText(pdf, previous, info);
        const std::size_t open = object.find("<<");
        const std::size_t close = object.rfind(">>");
        if (open == std::string::npos || close == std::string::npos || close < open) return false;
        body = object.substr(open, close + 2 - open);
    }
    const std::string value = pdfString(producer);
    if (const std::size_t key = body.find("/Producer"); key != std::string::npos) {
        const std::size_t from = body.find_first_not_of(" \r\n\t", key + 9);
        const std::size_t to = valueEnd(body, from);
        if (to == std::string::npos) return false;
        body.replace(from, to - from, value);
    } else {
        body.insert(2, " /Producer " + value);
    }
    const long long number = info >= 0 ? info : entries;
    std::string update = "\n" + std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    const long long xref = static_cast<long long>(size) + static_cast<long long>(update.size());
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(size) + 1);
    update += "xref\n" + std::to_string(number) + " 1\n" + entry;
    update += "trailer\n<< /Size " + std::to_string(std::max(entries, number + 1)) + " /Root " + std::to_string(root) +
              " 0 R /Info " + std::to_string(number) + " 0 R /Prev " + std::to_string(previous) + " >>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n";
    if (std::fseek(pdf, 0, SEEK_END) != 0 || std::fwrite(update.data(), 1, update.size(), pdf) != update.size() ||
        std::fflush(pdf) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// The pages drawn one after the other into a PDF written to `out`.
bool drawPdf(const Document& document, const DocumentInfo& info, FILE* out, std::string& why) {
    const Page& first = document.pages().front();
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(appendTo, out, first.width() * kPointsPerUnit,
                                                               first.height() * kPointsPerUnit);
    setMetadata(pdf, CAIRO_PDF_METADATA_TITLE, info.title);
    setMetadata(pdf, CAIRO_PDF_METADATA_SUBJECT, info.subject);
    setMetadata(pdf, CAIRO_PDF_METADATA_AUTHOR, info.author);
    setMetadata(pdf, CAIRO_PDF_METADATA_KEYWORDS, info.keywords);
    setMetadata(pdf, CAIRO_PDF_METADATA_CREATOR, info.creator);
    cairo_t* cr = cairo_create(pdf);
    bool everyPage = true;
    for (const Page& page : document.pages()) {
        cairo_pdf_surface_set_size(pdf, page.width() * kPointsPerUnit, page.height() * kPointsPerUnit);
        if (!page.playBack(cr)) {
            everyPage = false;
            break;
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (!everyPage) {
        // A PDF without one of its pages must not pass for the report.
        why = "a page of the report could not be read back";
        return false;
    }
    if (status != CAIRO_STATUS_SUCCESS || std::fflush(out) != 0) {
        why = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

PdfFile renderPdf(const Document& document, const DocumentInfo& info, std::string& why) {
    if (document.empty()) {
        why = "the report has no pages";
        return PdfFile(nullptr, std::fclose);
    }
    File drawn = scratchFile();
    if (!drawn) {
        why = std::strerror(errno);
        return PdfFile(nullptr, std::fclose);
    }
    if (!drawPdf(document, info, drawn.get(), why)) return PdfFile(nullptr, std::fclose);
    if (!info.producer.empty() && !nameProducer(drawn.get(), info.producer, why)) return PdfFile(nullptr, std::fclose);
    std::rewind(drawn.get());
    return drawn;
}

bool copyPdf(FILE* pdf, const std::function<bool(std::string_view)>& to) {
    std::string chunk(1 << 16, '\0');
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pdf);
        if (n > 0 && !to(std::string_view(chunk.data(), n))) return false;
        if (n < chunk.size()) return !std::ferror(pdf);
    }
}

namespace {

int codeOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return core::errc::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return core::errc::kAccessDenied;
    case EMFILE:
    case ENFILE:
        return core::errc::kTooManyOpenFiles;
    default:
        return core::errc::kFileSystemError;
    }
}


// Whatever file stood under this name is older than the output that failed: it must not
// pass for it. A folder of that name is no older output and stays.
void removeOlder(const std::filesystem::path& file, std::string& text) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) return;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        text += "; the older file of that name could not be removed: " + std::string(std::strerror(errno));
}

}  // namespace

void fail(OutputResult& result, int code, std::string_view cause, std::string text, std::string_view about,
          ErrorDisplay display, int messageId) {
    result.code = code;
    result.text = std::move(text);
    if (code == core::errc::kFileSystemError) core::setFileError(code, cause);
    else core::setError(code, cause);
    if (display == ErrorDisplay::Show) core::appErrors().throwFile(messageId, about);
}

WriteFailure replaceFileQuietly(const std::filesystem::path& file, std::string_view bytes, core::Durability durability) {
    WriteFailure failure;
    int error = 0;
    if (core::replaceFileContents(file, bytes, &failure.cause, &error, durability)) return failure;
    failure.code = codeOf(error);
    failure.text = "Cannot write " + file.string() + ": " + failure.cause;
    removeOlder(file, failure.text);
    return failure;
}

OutputResult replaceFile(const std::filesystem::path& file, std::string_view bytes, ErrorDisplay display,
                         core::Durability durability) {
    OutputResult result;
    WriteFailure failure = replaceFileQuietly(file, bytes, durability);
    if (failure.code != 0)
        fail(result, failure.code, failure.cause, std::move(failure.text), file.string(), display,
             core::msg::kCreateError);
    return result;
}

std::string pdfBytes(const Document& document, const DocumentInfo& info) {
    std::string why;
    std::string out;
    const PdfFile pdf = renderPdf(document, info, why);
    if (pdf && !copyPdf(pdf.get(), [&](std::string_view bytes) {
            out.append(bytes);
            return true;
        }))
        out.clear();
    return out;
}

OutputResult writePdf(const Document& document, const std::filesystem::path& file, const DocumentInfo& info,
                      ErrorDisplay display) {
    std::string why;
    const PdfFile pdf = renderPdf(document, info, why);
    const std::string name = file.string();
    OutputResult result;
    if (!pdf) {
        std::string text = "Cannot write " + name + ": " + why;
        removeOlder(file, text);
        fail(result, document.empty() ? core::errc::kNotSupported : core::errc::kFileSystemError, why,
             std::move(text), name, display, core::msg::kCreateError);
        return result;
    }
    // Copied into place through a temporary file of the target's folder, as every file the
    // program writes.
    core::AtomicFile out(file);
    const bool copied = copyPdf(pdf.get(), [&](std::string_view bytes) { return out.write(bytes); });
    if (copied && out.commit()) return result;
    const int error = out.ok() ? EIO : out.errorNumber();
    const std::string cause = out.ok() ? std::string("the PDF could not be read back") : out.error();
    out.discard();
    std::string text = "Cannot write " + name + ": " + cause;
    removeOlder(file, text);
    fail(result, codeOf(error), cause, std::move(text), name, display, core::msg::kCreateError);
    return result;
}

}  // namespace report
