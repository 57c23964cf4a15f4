// Pages kept as files: each page of a finished report written on its own as a one-page PDF
// (vector text with its font subset, the page's own size), and read back as a page that the
// targets play like any other.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/report/document.h"
#include "platform/report/targets.h"

namespace report {

// Writes `page` to `file` as a one-page PDF (under a temporary name, then renamed).
OutputResult writePageFile(const Page& page, const std::filesystem::path& file,
                           ErrorDisplay display = ErrorDisplay::Silent);

// The first page of the PDF `file` as a page; nothing when it cannot be read.
std::optional<Page> readPageFile(const std::filesystem::path& file);

}  // namespace report
