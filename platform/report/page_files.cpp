#include "platform/report/page_files.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "platform/core/errors.h"
#include "platform/report/render.h"

namespace report {

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// One page as a one-page PDF file, telling nobody: safe on any thread, one page per thread.
WriteFailure writeQuietly(const Page& page, const std::filesystem::path& file) {
    std::string bytes;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(appendTo, &bytes, page.width() * kPointsPerUnit,
                                                               page.height() * kPointsPerUnit);
    cairo_t* cr = cairo_create(pdf);
    const bool drawn = page.playBack(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (!drawn)
        return {core::errc::kFileSystemError, "page not read back",
                "Cannot write " + file.string() + ": the page could not be read back"};
    if (status != CAIRO_STATUS_SUCCESS)
        return {core::errc::kFileSystemError, cairo_status_to_string(status),
                "Cannot write " + file.string() + ": " + cairo_status_to_string(status)};
    return replaceFileQuietly(file, bytes, core::Durability::Scratch);
}

OutputResult told(WriteFailure failure, const std::filesystem::path& file, ErrorDisplay display) {
    OutputResult result;
    if (failure.code != 0)
        fail(result, failure.code, failure.cause, std::move(failure.text), file.string(), display,
             core::msg::kCreateError);
    return result;
}

// Threads drawing pages at once: drawing a page is processor work (font subsets, compression),
// and a few threads take most of it off a long list.
unsigned pageWorkers(std::size_t pages) {
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({pages, processors, 4}));
}

}  // namespace

OutputResult writePageFile(const Page& page, const std::filesystem::path& file, ErrorDisplay display) {
    return told(writeQuietly(page, file), file, display);
}

OutputResult writePageFiles(const Document& document, const std::vector<std::filesystem::path>& files,
                            ErrorDisplay display) {
    const std::size_t pages = document.pages().size();
    if (files.size() != pages) {
        OutputResult result;
        fail(result, core::errc::kNotSupported, "one file per page",
             "Cannot write page files: " + std::to_string(files.size()) + " names for " +
                 std::to_string(document.pageCount()) + " pages",
             files.empty() ? std::string() : files.front().string(), display, core::msg::kCreateError);
        return result;
    }
    std::vector<WriteFailure> failures(pages);
    std::atomic<std::size_t> next{0};
    // The lowest page index that failed so far: pages after it are left, those before it are
    // all written, so the failure told is the first in page order.
    std::atomic<std::size_t> firstFailed{pages};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < pages && i < firstFailed.load(); i = next.fetch_add(1)) {
            failures[i] = writeQuietly(document.pages()[i], files[i]);
            if (failures[i].code == 0) continue;
            std::size_t seen = firstFailed.load();
            while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        try {
            for (unsigned w = 1; w < pageWorkers(pages); ++w) workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those that started and the caller draw the pages.
        }
        work();  // the caller draws pages too
    }
    for (std::size_t i = 0; i < pages; ++i)
        if (failures[i].code != 0) return told(std::move(failures[i]), files[i], display);
    return {};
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
