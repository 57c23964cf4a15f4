#include "export/office/word_automation.h"

#include "export/office/excel_automation.h"

namespace listexport {

namespace {
automation::Status missing() {
    return automation::failure(automation::kNoObject, "no hay un contenedor de automatizaci\xF3n");
}
}  // namespace

void WordAutomation::keep(const automation::Status& status, std::string_view member) {
    if (!status.ok() && !firstFailure_) firstFailure_ = automation::Failure{status, std::string(member)};
}

void WordAutomation::Write(std::string_view member, std::string_view text) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->write(member, text) : missing(), member);
}

void WordAutomation::Call(std::string_view member) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->call(member) : missing(), member);
}

void WordAutomation::Start() {
    auto c = automation::findContainer(DONDE, WOLE);
    if (!c) return keep(missing(), "Word.Application");
    keep(c->create("Word.Application"), "Word.Application");
    keep(c->setLocale("1033"), "Locale");
}

void WordAutomation::SetVisible(std::uint8_t v) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeInteger("Visible", 8, v) : missing(), "Visible");
}

void WordAutomation::AddDocument() { Call("Documents.Add"); }

void WordAutomation::SetWindowState() { Write("Application.WindowState", "2"); }

void WordAutomation::SetFontName(std::string_view name) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeText("Application.ActiveDocument.Selection.Font.Name", name) : missing(),
         "Application.ActiveDocument.Selection.Font.Name");
}

void WordAutomation::SetFontSize(std::int16_t size) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Font.Size", 16, size) : missing(), "Selection.Font.Size");
}

void WordAutomation::SetFontColorIndex(std::int32_t index) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Font.ColorIndex", 32, index) : missing(), "Selection.Font.ColorIndex");
}

void WordAutomation::SetBold(std::int32_t bold) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Font.Bold", 32, bold) : missing(), "Selection.Font.Bold");
}

void WordAutomation::ToggleItalic(std::int32_t) { Write("Selection.Font.Italic", "9999998"); }

void WordAutomation::SetParagraphAlignment(std::uint8_t alignment) {
    auto c = automation::findContainer(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.ParagraphFormat.Alignment", 8, alignment) : missing(),
         "Selection.ParagraphFormat.Alignment");
}

void WordAutomation::TypeText(std::string_view text) {
    request_.assign("Selection.TypeText(\"").append(clipped(text)).append("\")");
    Call(request_);
}

void WordAutomation::MoveDown(std::int16_t lines) {
    Call("Application.Selection.MoveDown(5," + std::to_string(lines) + ")");
}

void WordAutomation::MakeTable(std::int32_t lines, std::int16_t format, std::uint8_t autofit) {
    Call("Application.Selection.MoveUp(5," + std::to_string(lines) + ",1)");
    Call("Application.Selection.MoveDown(5,3,1)");
    Call("Application.Selection.ConvertToTable(1,,,," + std::to_string(format) + ")");
    if (autofit == 1) Call("Application.Selection.Cells.AutoFit");
    Call("Application.Selection.MoveDown(5,1)");
}

void WordAutomation::AddPicture(std::string_view file) {
    Call("Selection.InlineShapes.AddPicture(" + std::string(clipped(file)) + ", False, True)");
}

void WordAutomation::SaveAs(std::string_view file) {
    Call("Application.ActiveDocument.SaveAs(\"" + std::string(clipped(file)) + "\", 0, 0, \"\", 1, \"\", 0, 1)");
}

void WordAutomation::ApplyFormat(std::string_view name, std::int16_t size, std::int32_t bold, std::int32_t italic,
                                 std::int32_t colorIndex, std::uint8_t alignment) {
    if (!clipped(name).empty()) SetFontName(name);
    if (size != 0) SetFontSize(size);
    if (bold != 0) SetBold(bold);
    if (italic != 0) ToggleItalic(italic);
    if (colorIndex != 0) SetFontColorIndex(colorIndex);
    if (alignment != 0) SetParagraphAlignment(alignment);
}

}  // namespace listexport
