// Turning an export request into the state of one export.
#pragma once

#include <string_view>
#include <vector>

#include "export/window/context.h"
#include "export/window/request.h"

namespace listexport {

// The column list of parameter row 1: each number ends at a comma (a comma without digits
// gives 0), only a number's first three digits count, any other character is skipped, reading
// stops at the first blank, and digits after the last comma are ignored. `last` receives the
// last listed number (0 when none).
std::vector<int> parseColumnList(std::string_view campos, int& last);

// Reads parameter rows 1 to 24 into the context's options and request values; a row the queue
// lacks leaves its target as it was, rows after 24 change nothing. Number rows keep the low
// bits that fit their target.
void readParameters(core::Queue& parameters, ExportContext& context);

// Builds the column table, the chosen columns and the column-number list from the column list
// and the descriptors (read by position): for each column number from 1 to the last listed
// one, a listed number takes the next descriptor row and a number not listed gets a
// placeholder row. A listed column without a descriptor row gets a placeholder too, so that
// row n of the column table keeps describing column n.
void buildColumns(ExportContext& context);

// Sorts the data queue in place by the chosen sort keys, by column number. False when the data
// queue cannot be sorted that way; the error manager has then told the operator, and the
// queue is as it was.
bool sortData(ExportContext& context);

// Fills a fresh context from a request: the carried-over options first, then the parameter
// rows, the title and the columns.
void startContext(ExportRequest& request, ExportContext& context);

}  // namespace listexport
