/*
 * Turns each Word operation into one member text, either a property path with its value or a call
 * with its arguments written into the text, and passes it on through the base class's Write, Call,
 * writeText and writeInteger. ApplyFormat groups the font and paragraph setters and skips every
 * field left at zero or blank.
 */
#include "export/office/word_automation.h"

#include "platform/automation/member_text.h"

namespace listexport {

void WordAutomation::Start() { start("Word.Application"); }

void WordAutomation::SetVisible(std::uint8_t v) { writeInteger("Visible", 8, v); }

void WordAutomation::AddDocument() { Call("Documents.Add"); }

void WordAutomation::SetWindowState() { Write("Application.WindowState", "2"); }

void WordAutomation::SetFontName(std::string_view name) {
    writeText("Application.ActiveDocument.Selection.Font.Name", name);
}

void WordAutomation::SetFontSize(std::int16_t size) { writeInteger("Selection.Font.Size", 16, size); }

void WordAutomation::SetFontColorIndex(std::int32_t index) { writeInteger("Selection.Font.ColorIndex", 32, index); }

void WordAutomation::SetBold(std::int32_t bold) { writeInteger("Selection.Font.Bold", 32, bold); }

// The argument is ignored. Every call writes the same fixed value, so ApplyFormat with italic 1 or
// 5 does the same thing.
void WordAutomation::ToggleItalic(std::int32_t) { Write("Selection.Font.Italic", "9999998"); }

void WordAutomation::SetParagraphAlignment(std::uint8_t alignment) {
    writeInteger("Selection.ParagraphFormat.Alignment", 8, alignment);
}

void WordAutomation::TypeText(std::string_view text) {
    // Quoted whole: no character of the text can end it or change the call.
    request_.assign("Selection.TypeText(");
    automation::appendQuoted(request_, clipped(text));
    request_ += ')';
    Call(request_);
}

void WordAutomation::MoveDown(std::int16_t lines) {
    Call("Application.Selection.MoveDown(5," + std::to_string(lines) + ")");
}

// Example: MakeTable(10, 1, 1) sends MoveUp(5,10,1), MoveDown(5,3,1), ConvertToTable(1,,,,1),
// Cells.AutoFit and MoveDown(5,1). With autofit other than 1, the AutoFit call is left out.
void WordAutomation::MakeTable(std::int32_t lines, std::int16_t format, std::uint8_t autofit) {
    Call("Application.Selection.MoveUp(5," + std::to_string(lines) + ",1)");
    Call("Application.Selection.MoveDown(5,3,1)");
    Call("Application.Selection.ConvertToTable(1,,,," + std::to_string(format) + ")");
    if (autofit == 1) Call("Application.Selection.Cells.AutoFit");
    Call("Application.Selection.MoveDown(5,1)");
}

void WordAutomation::AddPicture(std::string_view file) {
    Call("Selection.InlineShapes.AddPicture(" + automation::quoted(clipped(file)) + ", False, True)");
}

void WordAutomation::SaveAs(std::string_view file) {
    Call("Application.ActiveDocument.SaveAs(" + automation::quoted(clipped(file)) + ", 0, 0, \"\", 1, \"\", 0, 1)");
}

void WordAutomation::ApplyFormat(std::string_view name, std::int16_t size, std::int32_t bold, std::int32_t italic,
                                 std::int32_t colorIndex, std::uint8_t alignment) {
    // A name that clips to nothing keeps the current font. A zero size, bold, italic, colour or
    // alignment also leaves that setting alone, so alignment 0 can never be set through here.
    if (!clipped(name).empty()) SetFontName(name);
    if (size != 0) SetFontSize(size);
    if (bold != 0) SetBold(bold);
    if (italic != 0) ToggleItalic(italic);
    if (colorIndex != 0) SetFontColorIndex(colorIndex);
    if (alignment != 0) SetParagraphAlignment(alignment);
}

}  // namespace listexport
