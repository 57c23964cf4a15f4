#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
// qpdf 11: no PointerHolder compatibility wanted.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/core/atomic_file.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/report/render.h"
#include "platform/report/targets.h"

namespace report {

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void setMetadata(cairo_surface_t* pdf, cairo_pdf_metadata_t what, const std::string& text) {
    if (text.empty()) return;
    cairo_pdf_surface_set_metadata(pdf, what, core::cp1252ToUtf8(text).c_str());
}

// cairo names itself as the producer; the document information names the program instead.
bool setProducer(std::string& pdf, const std::string& producer, std::string& why) {
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("report", pdf.data(), pdf.size());
        QPDFObjectHandle trailer = doc.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(core::cp1252ToUtf8(producer)));
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        // cairo's streams are already compressed: copy them as they are, compress any other.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

bool renderPdf(const Document& document, const DocumentInfo& info, std::string& out, std::string& why) {
    out.clear();
    if (document.empty()) {
        why = "the report has no pages";
        return false;
    }
    const Page& first = document.pages().front();
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(appendTo, &out, first.width() * kPointsPerUnit,
                                                               first.height() * kPointsPerUnit);
    setMetadata(pdf, CAIRO_PDF_METADATA_TITLE, info.title);
    setMetadata(pdf, CAIRO_PDF_METADATA_SUBJECT, info.subject);
    setMetadata(pdf, CAIRO_PDF_METADATA_AUTHOR, info.author);
    setMetadata(pdf, CAIRO_PDF_METADATA_KEYWORDS, info.keywords);
    setMetadata(pdf, CAIRO_PDF_METADATA_CREATOR, info.creator);
    cairo_t* cr = cairo_create(pdf);
    for (const Page& page : document.pages()) {
        cairo_pdf_surface_set_size(pdf, page.width() * kPointsPerUnit, page.height() * kPointsPerUnit);
        page.playBack(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        out.clear();
        return false;
    }
    if (!info.producer.empty() && !setProducer(out, info.producer, why)) {
        out.clear();
        return false;
    }
    return true;
}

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
    std::string out;
    std::string why;
    renderPdf(document, info, out, why);
    return out;
}

OutputResult writePdf(const Document& document, const std::filesystem::path& file, const DocumentInfo& info,
                      ErrorDisplay display) {
    std::string bytes;
    std::string why;
    if (!renderPdf(document, info, bytes, why)) {
        OutputResult result;
        const std::string name = file.string();
        std::string text = "Cannot write " + name + ": " + why;
        removeOlder(file, text);
        fail(result, document.empty() ? core::errc::kNotSupported : core::errc::kFileSystemError, why,
             std::move(text), name, display, core::msg::kCreateError);
        return result;
    }
    return replaceFile(file, bytes, display);
}

}  // namespace report
