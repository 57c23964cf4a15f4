// Our own spreadsheet server behind the program id "Excel.Application".
//
// The workbook lives in memory; SaveAs writes it as an xlsx file with libxlsxwriter (under a
// temporary name in the target's folder, renamed over the target). Members:
//   Application: Visible, WindowState, ScreenUpdating, Workbooks, Range(a[,b]), Selection,
//     ActiveCell, ActiveSheet, ActiveWorkbook, ActiveWindow, Sheets([n]), Application
//   Workbooks: Add, Open(file) (the workbook's sheets by name; what is written goes into the
//     file's own content when it is saved, through the office suite: excel_office.h), Count
//   Workbook: SaveAs(file, ...), Sheets([n]);  Sheets: Count, Add (appends), Item(n)
//   Worksheet: Select, Activate, Paste, Pictures, Range(a[,b]), Name;  Pictures: Insert(file)
//   Window: Close([save]), WindowState
//   Range: Select, Font, Interior, NumberFormat, HorizontalAlignment, Merge, Columns, AutoFit,
//     AutoFormat(n, ...), FormulaR1C1, Formula, Value
//   Font: Name, Size, ColorIndex, Bold, Italic (read as 1 or 0);  Interior: ColorIndex, Color
// Written texts become what typed input makes of them under 1033 (typed_input.h), unless
// the cell's format is "@". Pasted "@SUM(...)" (or "=...") becomes a formula. AutoFormat
// numbers other than 16 give one of three looks by the number's remainder over 3: 0 a ruled
// grid, 1 banded rows, 2 a filled heading row; all three fit the columns.
#pragma once

#include "platform/automation/container.h"

namespace automation {

ObjectPtr makeExcelApplication(Host& host);

}  // namespace automation
