// The report previewer of list printing: shows the pages of a report kept as page files, lets
// the operator page through them, zoom, mark which pages to print, print all marked pages or
// only the current one, or put every page into a Word document, and tells its caller whether
// to print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/window/context.h"

namespace listexport {

// Zoom modes besides a percentage; 0 means 100.
constexpr int kZoomFitHeight = -2;
constexpr int kZoomFitWidth = -1;

// The zoom the previewer lands on: `zoom` moved by `step` (in or out) and kept within 25..300.
int zoomedIn(int zoom, int step);
int zoomedOut(int zoom, int step);
// The zoom that fits a page of `pageSize` pixels into `room` pixels; 100 for a page without size.
int fittingZoom(int room, int pageSize);

// The Word document's name for the export title: the working folder, the title's first five
// characters with those that would build a path or cannot be in a file name replaced by "_",
// and ").doc".
std::string previewWordFile(const std::string& folder, std::string_view title);

// Runs the previewer over `pages` (page file names in page order) on the caller's thread.
// Returns 1 when the operator chose to print; `pages` then holds the marked pages only, else it
// is empty. The answer (1 print, 2 not) also goes to context.previewerResponse.
std::uint8_t ovpreview(ExportContext& context, std::vector<std::string>& pages, int zoom, bool maximise,
                       bool showPageList, std::string_view title);

}  // namespace listexport
