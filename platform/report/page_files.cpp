#include "platform/report/page_files.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include "platform/core/errors.h"
#include "platform/report/render.h"

namespace report {

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

OutputResult writePageFile(const Page& page, const std::filesystem::path& file, ErrorDisplay display) {
    std::string bytes;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(appendTo, &bytes, page.width() * kPointsPerUnit,
                                                               page.height() * kPointsPerUnit);
    cairo_t* cr = cairo_create(pdf);
    page.playBack(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status != CAIRO_STATUS_SUCCESS) {
        OutputResult result;
        fail(result, core::errc::kFileSystemError, cairo_status_to_string(status),
             "Cannot write " + file.string() + ": " + cairo_status_to_string(status), file.string(), display,
             core::msg::kCreateError);
        return result;
    }
    return replaceFile(file, bytes, display);
}

std::optional<Page> readPageFile(const std::filesystem::path& file) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return std::nullopt;
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!document) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<Page> result;
    if (PopplerPage* page = poppler_document_get_n_pages(document) > 0 ? poppler_document_get_page(document, 0)
                                                                         : nullptr) {
        double width = 0, height = 0;  // points
        poppler_page_get_size(page, &width, &height);
        // Played back like the report's own pages: a recording in points.
        cairo_rectangle_t extents{0, 0, width, height};
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* cr = cairo_create(recording);
        poppler_page_render_for_printing(page, cr);
        cairo_destroy(cr);
        result.emplace(static_cast<int>(width / kPointsPerUnit + 0.5), static_cast<int>(height / kPointsPerUnit + 0.5),
                       recording);
        g_object_unref(page);
    }
    g_object_unref(document);
    return result;
}

}  // namespace report
