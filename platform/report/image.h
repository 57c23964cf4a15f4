// Pictures for reports, read from PNG files (libpng) and JPEG files (libjpeg).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace report {

// A decoded picture as a cairo image surface (ARGB32 premultiplied for PNG, RGB24 for JPEG;
// a JPEG keeps its original bytes attached so that a PDF embeds them unchanged).
struct Picture {
    std::shared_ptr<cairo_surface_t> surface;  // empty when the file could not be read
    int width = 0;
    int height = 0;
    std::string error;  // why it could not be read
    explicit operator bool() const { return static_cast<bool>(surface); }
};

// Reads a PNG or JPEG file, telling them apart by their first bytes. Files of another kind,
// damaged files and pictures wider or taller than 20000 pixels give an error.
Picture loadPicture(const std::filesystem::path& file);

}  // namespace report
