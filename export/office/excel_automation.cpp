/*
 * Drives the spreadsheet application through its automation container: each operation becomes one
 * member text passed to Call, Read, Write or the typed writers. SetWindowState, SetBold and
 * SetItalic read the current value first and write only when it differs. SelectRange builds its
 * request in a reused buffer and keeps the reply in OBJETO.
 */
#include "export/office/excel_automation.h"

#include <algorithm>

#include "platform/automation/member_text.h"
#include "platform/core/numbers.h"

namespace listexport {

namespace {
// A text read back, taken by its leading number (0 when it has none).
long numberOf(const std::string& text) {
    // A reply with no leading number, such as an empty or failed read, counts as 0.
    return static_cast<long>(core::readInteger(text, core::NumberRule::Leading).value_or(0));
}
}  // namespace

void ExcelAutomation::Start() { start("Excel.Application"); }

void ExcelAutomation::AddWorkbook() { Call("Workbooks.Add"); }

void ExcelAutomation::SetVisible(std::uint8_t v) { writeInteger("Visible", 8, v); }

void ExcelAutomation::SetWindowState() {
    const automation::Outcome o = Read("Application.WindowState");
    // The window state is written only when the value read back is not already 2, so a repeat call
    // sends only the read.
    if (numberOf(o.result) != 2) Write("Application.WindowState", "2");
}

void ExcelAutomation::SetNumberFormat(std::string_view format) { writeText("Selection.NumberFormat", format); }

void ExcelAutomation::AutoFormat(std::uint8_t n) {
    Call("Selection.AutoFormat(" + std::to_string(n) + ",1,1,1,1,1,1)");
}

void ExcelAutomation::PasteText(std::string_view text) {
    // The container's own paste buffer: the operator's clipboard and other threads' pastes are
    // never touched.
    auto c = container("ActiveSheet.Paste");
    // Without a container for this member, nothing is pasted and the buffer is left alone.
    if (!c) return;
    c->setPasteBuffer(std::string(text));
    Call("ActiveSheet.Paste");
    // The buffer is emptied afterwards so the pasted text is not left for a later paste.
    c->setPasteBuffer({});
}

void ExcelAutomation::SetFormula(std::string_view text) { Write("ActiveCell.FormulaR1C1", clipped(text)); }

void ExcelAutomation::SelectRange(std::string_view range) {
    // Written in place: one request for each cell of a list.
    request_.assign("Range(");
    automation::appendQuoted(request_, clipped(range));
    request_.append(").Select");
    const automation::Outcome o = Read(request_);
    // Only the first 98 characters of the reply are kept; a shorter reply is kept whole.
    OBJETO.assign(o.result, 0, 98);
}

void ExcelAutomation::SetFontName(std::string_view name) { writeText("Selection.Font.Name", name); }

void ExcelAutomation::SetFontSize(std::int16_t size) { writeInteger("Selection.Font.Size", 16, size); }

void ExcelAutomation::SetFontColorIndex(std::int16_t index) { writeInteger("Selection.Font.ColorIndex", 16, index); }

void ExcelAutomation::setFlag(std::string_view member, std::uint8_t flag) {
    // Only 0 and 1 are acted on; any other flag sends no request.
    if (flag > 1) return;
    const automation::Outcome o = Read(member);
    const long now = numberOf(o.result);
    // With flag 1, a read of 0 writes "1", while a read of 1 or of 2 writes nothing.
    if (flag == 1 && now == 0) Write(member, "1");
    else if (flag == 0 && now == 1) Write(member, "0");
}

void ExcelAutomation::SetBold(std::uint8_t flag) { setFlag("Selection.Font.Bold", flag); }
void ExcelAutomation::SetItalic(std::uint8_t flag) { setFlag("Selection.Font.Italic", flag); }

void ExcelAutomation::SetHorizontalAlignment(std::uint8_t alignment) {
    writeInteger("Selection.HorizontalAlignment", 8, alignment);
}

// The width argument 32 matches the std::int32_t parameter, as 8 and 16 do for the narrower
// setters.
void ExcelAutomation::SetScreenUpdating(std::int32_t on) { writeInteger("Application.ScreenUpdating", 32, on); }

void ExcelAutomation::SetInteriorColorIndex(std::int32_t index) {
    writeInteger("Selection.Interior.ColorIndex", 32, index);
}

}  // namespace listexport
