// Where a finished report goes: a PDF file, a printer (through CUPS), or the previewer's
// page images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/atomic_file.h"
#include "platform/report/document.h"

namespace report {

// The PDF's document information; texts are Windows-1252.
struct DocumentInfo {
    std::string title;
    std::string subject;
    std::string author;
    std::string keywords;
    std::string creator;   // the application's name
    std::string producer;  // the program's name
};

// How a failing target tells it: the result always carries it; Show also hands it to the
// error manager (core::appErrors()), whose display hook shows it to the operator.
enum class ErrorDisplay { Silent, Show };

// code is 0 on success, else one of core::errc (kPathNotFound for a missing folder,
// kAccessDenied, kFileNotFound for an unknown printer, kFileSystemError for the rest), and
// text says what failed and why. The calling thread's error status (core::errorCode()) is
// set to the same.
struct OutputResult {
    int code = 0;
    std::string text;
    bool ok() const { return code == 0; }
};

// The document as the bytes of a PDF file: vector text with the fonts embedded, compressed
// streams, the document information. Empty for a document without pages.
std::string pdfBytes(const Document& document, const DocumentInfo& info);

// Writes the document to `file` as PDF. It is written under a temporary name in the same
// folder and renamed into place, so a reader never sees half a file. When it cannot be
// written (missing folder, no permission, disk full, no pages), any older file of that name
// is removed as well, so that an older report never passes for this one.
OutputResult writePdf(const Document& document, const std::filesystem::path& file,
                      const DocumentInfo& info, ErrorDisplay display = ErrorDisplay::Show);

// The error manager's message for a failed print job (%File is the destination).
constexpr int kPrintErrorMessage = 1201;

struct PrintRequest {
    std::string destination;  // a CUPS destination, "name" or "name/instance"; empty: the default
    int copies = 1;
    std::string title;        // the job's title (Windows-1252)
    DocumentInfo info;        // carried in the PDF sent
};

struct PrintResult : OutputResult {
    int jobId = 0;
    std::string destination;  // the destination the job went to
};

// The destinations the CUPS server the program uses knows, "name" or "name/instance", the
// default destination first.
std::vector<std::string> printerDestinations();

// Sends the document to a printer as one PDF job of the CUPS server the program uses (the
// default server, or the one named by CUPS_SERVER). The destination's saved options apply.
PrintResult printDocument(const Document& document, const PrintRequest& request,
                          ErrorDisplay display = ErrorDisplay::Show);

// Preview: a page drawn as pixels. At zoom 100 a page shows at 96 pixels to the inch.
struct PageImage {
    int width = 0;
    int height = 0;
    int stride = 0;                     // bytes per row
    std::vector<std::uint8_t> pixels;   // cairo ARGB32: 32-bit native-endian 0xAARRGGBB, white page
    bool empty() const { return pixels.empty(); }
    // The pixel at (x, y) as 0xAARRGGBB.
    std::uint32_t at(int x, int y) const;
};

// The size in pixels of page `number` (from 1) at `zoomPercent`; 0 x 0 for no such page.
struct PixelSize {
    int width = 0;
    int height = 0;
};
PixelSize pagePixels(const Document& document, int number, int zoomPercent);

// Draws page `number` (from 1) at `zoomPercent` (1 to 1000); an empty image for no such page
// or zoom.
PageImage renderPage(const Document& document, int number, int zoomPercent);

// The same page written as a PNG file; a picture for a window or a document of the moment, in
// a private folder, is a core::Durability::Scratch file.
OutputResult writePagePng(const Document& document, int number, int zoomPercent,
                          const std::filesystem::path& file, ErrorDisplay display = ErrorDisplay::Silent,
                          core::Durability durability = core::Durability::Durable);

}  // namespace report
