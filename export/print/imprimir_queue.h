// List printing: the chosen columns of the data queue as a fixed-width text report with a
// heading block, one monospaced line per row, totals and page numbers, shown in the previewer
// first and printed only when the operator asks for it there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/window/context.h"
#include "platform/report/document.h"
#include "platform/report/targets.h"

namespace listexport {

// Lines are cut at these lengths: a heading line longer than the portrait length turns the
// report to landscape.
constexpr std::size_t kPortraitLine = 110;
constexpr std::size_t kLandscapeLine = 164;

// A column's text in a line: trailing blanks removed, cut to 100 characters, and each tab, CR
// or LF one blank (they would split a fixed-width line).
std::string lineCell(std::string_view text);

// Places the texts one after another in their widths: right-aligned where `numeric`, else
// left-aligned; two blanks after the first column, one after every later one.
std::string placeColumns(const std::vector<std::string>& texts, const std::vector<int>& widths,
                         const std::vector<bool>& numeric);

// The characters that columns placed by placeColumns take in `line`: up to the end of the
// last column's width, its text or not. This width, not the heading line without its
// trailing blanks, decides whether a list needs a landscape page.
std::size_t takenWidth(const std::string& line, std::size_t columns);

// The count label of the totals block: the Spanish text only for exactly "Spanish", nothing
// for a name outside the five.
std::string countLabel(std::string_view lenguaje);

// What one printing of a list came to.
struct ListPrintResult {
    int answer = 0;           // the previewer's answer: 1 print, 2 not
    int pages = 0;            // pages the report made
    int pagesSent = 0;        // pages handed to the printer
    bool landscape = false;
    report::PrintResult printed;
};

// Where the chosen pages go; by default one job to the printer chosen in the printer set-up.
using ListPrintSender = std::function<report::PrintResult(const report::Document&, const report::PrintRequest&)>;

// Prints the list of `context` (its title, chosen columns, column table, data queue and
// landscape flag) through the previewer; the pages the operator keeps go to `send`.
ListPrintResult printList(ExportContext& context, const ListPrintSender& send = {});

// The export window's print output.
void ImprimirQueue(ExportContext& context);

}  // namespace listexport
