// Pages kept as files: each page of a finished report written on its own as a one-page PDF
// (vector text with its font subset, the page's own size), and read back as a page that the
// targets play like any other.
//
// Page files are scratch files for one preview, in a private folder: written under a
// temporary name and renamed, but not flushed to disk (core::Durability::Scratch).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/report/document.h"
#include "platform/report/targets.h"

namespace report {

// Writes `page` to `file` as a one-page PDF (under a temporary name, then renamed).
OutputResult writePageFile(const Page& page, const std::filesystem::path& file,
                           ErrorDisplay display = ErrorDisplay::Silent);

// Writes page i of `document` to files[i - 1], for every page, as writePageFile does. The
// pages are drawn on a few threads at once (each page by one of them); the caller waits for
// all. The first page in page order that fails is the one told (on the caller's thread, as
// writePageFile tells it); the pages before it are written, those after it may or may not be.
// `files` names one file per page.
OutputResult writePageFiles(const Document& document, const std::vector<std::filesystem::path>& files,
                            ErrorDisplay display = ErrorDisplay::Silent);

// The first page of the PDF `file` as a page; nothing when it cannot be read.
std::optional<Page> readPageFile(const std::filesystem::path& file);

}  // namespace report
