// A workbook the spreadsheet server did not make: read and written by the office suite over its
// UNO bridge (office.h), so that everything the server does not write (other sheets, other
// cells, their formats, charts, names) stays as the workbook had it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/excel_workbook.h"
#include "platform/automation/object.h"

namespace automation::excel {

// The names of the workbook's sheets, in order, and the index of the sheet it opens on.
Status readWorkbookShape(const std::filesystem::path& file, std::vector<std::string>& sheets, int& active);

// Opens `source` in the office, writes into it what `wb` holds (the cells written, with the
// formats set on them, merged ranges, fitted column widths, pictures, sheets added after the
// workbook's own) and stores the result in `target`, in the format the workbook's name `named`
// says: ".xls" the older binary workbook, ".ods" an OpenDocument spreadsheet, any other name
// xlsx. The source file is not changed.
Status writeIntoWorkbook(const Workbook& wb, const std::filesystem::path& source, const std::filesystem::path& target,
                         const std::filesystem::path& named);

}  // namespace automation::excel
