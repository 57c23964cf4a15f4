// Drawing helpers shared by the report's layout and the targets (internal to the library).
#pragma once

#include <pango/pangocairo.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/report/report.h"

namespace report {

// A Pango description of the free font that stands in for `font` (size in points). The
// caller frees it with pango_font_description_free.
PangoFontDescription* fontDescription(const Font& font);

// Pango keeps one font map per thread by default, and a report runs on its own short-lived
// program thread, so each report would look up and load its fonts again through fontconfig.
// The library keeps one font map for the whole program instead. Pango objects are not safe to
// use from two threads at once: whatever touches that map, a context made from it or a layout
// of such a context (creating, measuring, drawing, releasing) holds textLock().
std::mutex& textLock();
PangoFontMap* sharedFontMap();

// A Pango context for drawing on `cr`, whose user space is in report units. Hinting and
// rounding of glyph positions are off, so that a text takes the same room in the PDF, on
// the printer and at every zoom of the previewer. The caller holds textLock() and releases
// the context with g_object_unref under it.
PangoContext* textContext(cairo_t* cr);

// A finished PDF in a nameless scratch file, read from its start; empty when it could not be
// made (`why` says why). A report of any length is never held whole in memory on its way out.
struct DocumentInfo;
using PdfFile = std::unique_ptr<FILE, int (*)(FILE*)>;
PdfFile renderPdf(const Document& document, const DocumentInfo& info, std::string& why);
// Hands the PDF's bytes to `to` in pieces until it refuses one (false) or the end (true).
bool copyPdf(FILE* pdf, const std::function<bool(std::string_view)>& to);

// The report units of a length in points, for cairo user spaces.
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;

}  // namespace report

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/atomic_file.h"
#include "platform/report/targets.h"

namespace report {

// Fills `result` with a failure, sets the calling thread's error status to it and, with
// ErrorDisplay::Show, hands message `messageId` about `about` (%File) to the error manager.
// `cause` is the short reason (%ErrorText); `text` the whole sentence for the caller.
void fail(OutputResult& result, int code, std::string_view cause, std::string text, std::string_view about,
          ErrorDisplay display, int messageId);

// A write that failed, as found, before anybody is told: the error code, the short reason
// (%ErrorText) and the whole sentence. A worker thread hands it to the caller's thread, whose
// error status and error manager it belongs to. Code 0: nothing failed.
struct WriteFailure {
    int code = 0;
    std::string cause;
    std::string text;
};

// Writes `bytes` to `file` under a temporary name in the same folder, then renames it into
// place. On failure the temporary file and any older `file` are removed. Tells nobody.
WriteFailure replaceFileQuietly(const std::filesystem::path& file, std::string_view bytes,
                                core::Durability durability = core::Durability::Durable);

// The same, the failure told as fail() tells it (message core::msg::kCreateError about `file`).
OutputResult replaceFile(const std::filesystem::path& file, std::string_view bytes, ErrorDisplay display,
                         core::Durability durability = core::Durability::Durable);

}  // namespace report
