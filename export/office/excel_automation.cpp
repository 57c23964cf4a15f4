#include "export/office/excel_automation.h"

#include <algorithm>
#include <cstdlib>

namespace listexport {

std::string_view clipped(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

namespace {
std::shared_ptr<automation::Container> containerOf(ui::Window* where, int number) {
    return automation::findContainer(where, number);
}
automation::Status missing() {
    return automation::failure(automation::kNoObject, "no hay un contenedor de automatizaci\xF3n");
}
// A text read back, taken as a number as the runtime converts it (leading number, else 0).
long numberOf(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
}  // namespace

void ExcelAutomation::keep(const automation::Status& status, std::string_view member) {
    if (!status.ok() && !firstFailure_) firstFailure_ = automation::Failure{status, std::string(member)};
}

automation::Outcome ExcelAutomation::Read(std::string_view member) {
    automation::Outcome o;
    if (auto c = containerOf(DONDE, WOLE)) o = c->read(member);
    else o.status = missing();
    keep(o.status, member);
    return o;
}

void ExcelAutomation::Write(std::string_view member, std::string_view text) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->write(member, text) : missing(), member);
}

void ExcelAutomation::Call(std::string_view member) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->call(member) : missing(), member);
}

void ExcelAutomation::Start() {
    auto c = containerOf(DONDE, WOLE);
    if (!c) return keep(missing(), "Excel.Application");
    keep(c->create("Excel.Application"), "Excel.Application");
    keep(c->setLocale("1033"), "Locale");
}

void ExcelAutomation::AddWorkbook() { Call("Workbooks.Add"); }

void ExcelAutomation::SetVisible(std::uint8_t v) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Visible", 8, v) : missing(), "Visible");
}

void ExcelAutomation::SetWindowState() {
    const automation::Outcome o = Read("Application.WindowState");
    if (numberOf(o.result) != 2) Write("Application.WindowState", "2");
}

void ExcelAutomation::SetNumberFormat(std::string_view format) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeText("Selection.NumberFormat", format) : missing(), "Selection.NumberFormat");
}

void ExcelAutomation::AutoFormat(std::uint8_t n) {
    Call("Selection.AutoFormat(" + std::to_string(n) + ",1,1,1,1,1,1)");
}

void ExcelAutomation::PasteText(std::string_view text) {
    // The container's own paste buffer: the operator's clipboard and other threads' pastes are
    // never touched.
    auto c = containerOf(DONDE, WOLE);
    if (!c) return keep(missing(), "ActiveSheet.Paste");
    c->setPasteBuffer(std::string(text));
    Call("ActiveSheet.Paste");
    c->setPasteBuffer({});
}

void ExcelAutomation::SetFormula(std::string_view text) { Write("ActiveCell.FormulaR1C1", clipped(text)); }

void ExcelAutomation::SelectRange(std::string_view range) {
    // Written in place: one request for each cell of a list.
    static constexpr std::string_view head = "Range(\"", tail = "\").Select";
    const std::string_view address = clipped(range);
    request_.resize(head.size() + address.size() + tail.size());
    char* p = request_.data();
    p = std::copy(head.begin(), head.end(), p);
    p = std::copy(address.begin(), address.end(), p);
    std::copy(tail.begin(), tail.end(), p);
    const automation::Outcome o = Read(request_);
    OBJETO.assign(o.result, 0, 98);
}

void ExcelAutomation::SetFontName(std::string_view name) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeText("Selection.Font.Name", name) : missing(), "Selection.Font.Name");
}

void ExcelAutomation::SetFontSize(std::int16_t size) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Font.Size", 16, size) : missing(), "Selection.Font.Size");
}

void ExcelAutomation::SetFontColorIndex(std::int16_t index) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Font.ColorIndex", 16, index) : missing(), "Selection.Font.ColorIndex");
}

void ExcelAutomation::setFlag(std::string_view member, std::uint8_t flag) {
    if (flag > 1) return;
    const automation::Outcome o = Read(member);
    const long now = numberOf(o.result);
    if (flag == 1 && now == 0) Write(member, "1");
    else if (flag == 0 && now == 1) Write(member, "0");
}

void ExcelAutomation::SetBold(std::uint8_t flag) { setFlag("Selection.Font.Bold", flag); }
void ExcelAutomation::SetItalic(std::uint8_t flag) { setFlag("Selection.Font.Italic", flag); }

void ExcelAutomation::SetHorizontalAlignment(std::uint8_t alignment) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.HorizontalAlignment", 8, alignment) : missing(), "Selection.HorizontalAlignment");
}

void ExcelAutomation::SetScreenUpdating(std::int32_t on) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Application.ScreenUpdating", 32, on) : missing(), "Application.ScreenUpdating");
}

void ExcelAutomation::SetInteriorColorIndex(std::int32_t index) {
    auto c = containerOf(DONDE, WOLE);
    keep(c ? c->writeInteger("Selection.Interior.ColorIndex", 32, index) : missing(), "Selection.Interior.ColorIndex");
}

}  // namespace listexport
