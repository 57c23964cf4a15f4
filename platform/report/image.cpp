/*
 * Decodes PNG and JPEG files into cairo image surfaces for reports. loadPicture reads the whole
 * file, picks a decoder from its leading bytes and returns a Picture that holds either a surface
 * or an error text. PNG uses libpng's simplified API and is premultiplied here. JPEG uses libjpeg
 * with an error handler that long-jumps, and the original JPEG bytes are attached to the surface
 * as MIME data.
 */
#include "platform/report/image.h"

#include <cairo.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace report {

namespace {

// Larger pictures are refused rather than decoded into gigabytes of memory.
constexpr int kMaxSide = 20000;

// The Picture has no surface, so it tests false, and the reason goes in `error`.
Picture failed(std::string why) {
    Picture p;
    p.error = std::move(why);
    return p;
}

// Takes ownership of `surface`: the shared pointer destroys it when the last copy of the Picture
// goes.
Picture wrap(cairo_surface_t* surface) {
    Picture p;
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    p.surface.reset(surface, cairo_surface_destroy);
    return p;
}

Picture loadPng(const std::vector<unsigned char>& bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This reads only the header, so the size check below runs before any pixel memory is
    // allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return failed(image.message);
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return failed("picture too large");
    }
    // cairo's ARGB32 is a native-endian 32-bit word: B, G, R, A in memory on little-endian.
    image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        png_image_free(&image);
        return failed("out of memory");
    }
    // The surface is flushed before its pixel data is written directly and marked dirty
    // afterwards, so cairo notices the change.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Eight-bit components: the row stride in components is the stride in bytes.
    if (!png_image_finish_read(&image, nullptr, data, stride, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        cairo_surface_destroy(surface);
        return failed(why);
    }
    // cairo wants the colours premultiplied by alpha.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = row[x];
            // Example: with a=128, a channel of 200 becomes (200*128+127)/255 = 100; opaque pixels
            // are skipped, and a=0 sets every channel to 0.
            const std::uint32_t a = px >> 24;
            if (a == 255) continue;
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (mul((px >> 16) & 0xFF) << 16) | (mul((px >> 8) & 0xFF) << 8) | mul(px & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    return wrap(surface);
}

// `manager` comes first, so the jpeg_error_mgr pointer that libjpeg hands around can be cast back
// to the whole struct in jpegFail.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit: keeps the formatted message, then jumps back to the setjmp in
// decodeJpeg, which cleans up.
void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are dropped rather than printed.
void jpegIgnore(j_common_ptr) {}

// Decodes into a new cairo surface. Only C objects live in this frame, as libjpeg reports
// errors by a long jump. Returns null with `message` filled on failure.
cairo_surface_t* decodeJpeg(const unsigned char* bytes, unsigned long size, char* message) {
    jpeg_decompress_struct info;
    JpegError err;
    // Declared volatile so that a value assigned after setjmp can still be relied on in the error
    // branch after a long jump.
    cairo_surface_t* volatile surface = nullptr;
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = jpegFail;
    err.manager.output_message = jpegIgnore;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    // TRUE makes a stream without an image an error, which arrives through jpegFail.
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "picture too large");
        return nullptr;
    }
    // cairo's RGB24 is a native-endian 32-bit word with the top byte unused.
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // Starting decompression fixes output_width and output_height, which size the surface.
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Each scanline is decoded straight into its own row of the surface, one row per call.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = data + static_cast<std::ptrdiff_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

Picture loadJpeg(std::vector<unsigned char> bytes) {
    char message[JMSG_LENGTH_MAX];
    cairo_surface_t* surface = decodeJpeg(bytes.data(), bytes.size(), message);
    if (!surface) return failed(message);
    // A PDF takes the JPEG as it is instead of a re-compressed copy of its pixels.
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
    if (copy) {
        std::memcpy(copy, bytes.data(), bytes.size());
        if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(), std::free, copy) !=
            CAIRO_STATUS_SUCCESS)
            std::free(copy);
    }
    return wrap(surface);
}

}  // namespace

Picture loadPicture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return failed("cannot open " + file.string());
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets only failbit; bad() reports a real read error.
    if (in.bad()) return failed("cannot read " + file.string());
    static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // At least eight bytes matching the PNG signature select PNG; failing that, a file starting
    // with the bytes FF D8 FF selects JPEG.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return loadPng(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return loadJpeg(std::move(bytes));
    return failed("not a PNG or JPEG file");
}

}  // namespace report
