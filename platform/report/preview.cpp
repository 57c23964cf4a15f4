/*
 * Draws one page of a Document onto a white ARGB32 image at a zoom percent from 1 to 1000, for the
 * previewer and for PNG output. pagePixels fixes the image size, drawPage fills it by playing the
 * page's recording back through a scale, renderPage copies the pixels out, and writePagePng
 * encodes a PNG in memory. writePagePng then adds the picture's resolution to that PNG and writes
 * it through replaceFile. A missing page, a zoom out of range or a page that cannot be read back
 * yields an empty result, never a partial image.
 */
#include <cairo.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/report/render.h"
#include "platform/report/targets.h"

namespace report {

namespace {

constexpr int kScreenDpi = 96;

// Both pagePixels and drawPage check this range, so an image is never sized or scaled from a zoom
// of zero or below.
bool zoomInRange(int zoomPercent) { return zoomPercent >= 1 && zoomPercent <= 1000; }

// At 100 percent a page inch becomes 96 pixels; at 200 percent it becomes 192.
double pixelsPerUnit(int zoomPercent) { return zoomPercent / 100.0 * kScreenDpi / kUnitsPerInch; }

// Collects the encoded PNG in a string and never reports a write error, so encoding fails only on
// cairo's own errors.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws the page onto a new white image surface; null when there is no such page or zoom, or
// the page could not be read back.
cairo_surface_t* drawPage(const Document& document, int number, int zoomPercent) {
    const Page* page = document.page(number);
    if (!page || !zoomInRange(zoomPercent)) return nullptr;
    // Uses the same rounded size the previewer asks for, so the image and pagePixels always agree.
    const PixelSize size = pagePixels(document, number, zoomPercent);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Fills the background before drawing, since a new ARGB32 surface starts transparent.
    cairo_paint(cr);
    // The recording is in points.
    const double scale = pixelsPerUnit(zoomPercent) / kPointsPerUnit;
    // Dividing pixels per unit by points per unit gives pixels per point, so the point-based
    // recording lands at the zoom's size.
    cairo_scale(cr, scale, scale);
    const bool drawn = page->playBack(cr);
    cairo_destroy(cr);
    if (!drawn) {
        // A page that could not be read back is no page to show.
        cairo_surface_destroy(image);
        return nullptr;
    }
    // Flushes cairo's pending drawing before the caller reads the surface's pixel data directly.
    cairo_surface_flush(image);
    return image;
}

// Tells readers the picture's resolution (a pHYs chunk after the header), so that a document
// that takes the picture gives it the page's own size.
void markResolution(std::string& png, int zoomPercent) {
    // Counts 8 bytes of signature, 4 of length, 4 of type, 13 of IHDR data and 4 of CRC, which is
    // 33 in all, so the new chunk comes right after IHDR and before any image data.
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.size() < kAfterHeader) return;
    // At 100 percent, 96 / 0.0254 is about 3779.5, which rounds to 3780 pixels per metre.
    const std::uint32_t perMetre = static_cast<std::uint32_t>(std::lround(kScreenDpi * zoomPercent / 100.0 / 0.0254));
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    std::string body = "pHYs";
    be32(body, perMetre);
    be32(body, perMetre);
    body.push_back(1);  // the unit is the metre
    std::string chunk;
    // The length counts only the 9 data bytes; the CRC covers the type and the data, which is why
    // body holds both.
    be32(chunk, 9);
    chunk += body;
    be32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    png.insert(kAfterHeader, chunk);
}

}  // namespace

std::uint32_t PageImage::at(int x, int y) const {
    std::uint32_t px = 0;
    // Row y starts y strides in and column x is 4 bytes further per pixel; the value is cairo's
    // native-endian, premultiplied ARGB32.
    std::memcpy(&px, pixels.data() + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
    return px;
}

PixelSize pagePixels(const Document& document, int number, int zoomPercent) {
    const Page* page = document.page(number);
    if (!page || !zoomInRange(zoomPercent)) return {};
    const double k = pixelsPerUnit(zoomPercent);
    // Each side is at least 1 pixel, so a tiny page at 1 percent still gets a surface cairo can
    // create.
    return {std::max(1, static_cast<int>(std::lround(page->width() * k))),
            std::max(1, static_cast<int>(std::lround(page->height() * k)))};
}

PageImage renderPage(const Document& document, int number, int zoomPercent) {
    PageImage out;
    cairo_surface_t* image = drawPage(document, number, zoomPercent);
    if (!image) return out;
    out.width = cairo_image_surface_get_width(image);
    out.height = cairo_image_surface_get_height(image);
    out.stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // The copy keeps the stride's row padding, so at() must step by stride, not by width * 4.
    out.pixels.assign(data, data + static_cast<std::ptrdiff_t>(out.stride) * out.height);
    cairo_surface_destroy(image);
    return out;
}

OutputResult writePagePng(const Document& document, int number, int zoomPercent, const std::filesystem::path& file,
                          ErrorDisplay display, core::Durability durability) {
    cairo_surface_t* image = drawPage(document, number, zoomPercent);
    if (!image) {
        OutputResult result;
        fail(result, core::errc::kNotSupported, "no such page or zoom",
             "Cannot write " + file.string() + ": no page " + std::to_string(number) + " at zoom " +
                 std::to_string(zoomPercent),
             file.string(), display, core::msg::kCreateError);
        return result;
    }
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(image, appendTo, &png);
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) {
        OutputResult result;
        fail(result, core::errc::kFileSystemError, cairo_status_to_string(status),
             "Cannot write " + file.string() + ": " + cairo_status_to_string(status), file.string(), display,
             core::msg::kCreateError);
        return result;
    }
    markResolution(png, zoomPercent);
    // Writes the whole PNG under a temporary name and renames it into place, so a failed write
    // leaves no partial picture.
    return replaceFile(file, png, display, durability);
}

}  // namespace report
