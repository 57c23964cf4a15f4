/*
 * Ends an office export and holds the conversions its exporters share: column letters, the title's
 * merge letter, typed date text and system-colour resolution. finishOfficeExport reads what an
 * OfficeAutomation kept. A first failure ends the export with nothing shown. Otherwise any
 * left-out side parts are reported before the frame finishes.
 */
#include <cmath>

#include "export/office/office.h"
#include "export/window/trace.h"
#include "platform/core/datetime.h"
#include "platform/ui/message_box.h"

namespace listexport {

void finishOfficeExport(ExportFrame& frame, const OfficeAutomation& automation, std::string_view name) {
    // A failure takes precedence: the document is abandoned, and the side parts it left out are
    // never reported.
    if (const auto& failed = automation.firstFailure()) {
        DebugTrace(std::string(name) + ": " + failed->status.text + " (" + failed->member + ")");
        frame.abandon();
        ui::message(officeFailureText(frame.shownName(), failed->member, failed->status.text), " MENSAJE AL OPERADOR",
                    ui::Icon::Warning);
        return;
    }
    // Saved: what was left out is said, and the document is shown as asked all the same.
    if (!automation.leftOut().empty())
        ui::message(leftOutMessage(frame.shownName(), automation.leftOut()), " MENSAJE AL OPERADOR", ui::Icon::Warning);
    frame.finish();
}

// Subtracting one before each step makes the numbering run from A to Z with no zero digit. For 28,
// (27 % 26) = 1 gives "B", then k = 1 gives "A", so the result is "AB". Zero or a negative k gives
// empty text.
std::string columnLetters(int k) {
    std::string s;
    while (k > 0) {
        s.insert(s.begin(), static_cast<char>('A' + (k - 1) % 26));
        k = (k - 1) / 26;
    }
    return s;
}

std::string titleMergeLetter(std::size_t chosen) {
    // Zero also gives "Z", because only 1 to 25 take the arithmetic branch.
    if (chosen >= 1 && chosen <= 25) return std::string(1, static_cast<char>('A' + chosen - 1));
    return "Z";
}

std::string excelDateText(double day) {
    // NaN and infinities give no date.
    if (!std::isfinite(day)) return {};
    double t = std::trunc(day);
    if (t > core::kLastDate) t = core::kLastDate;
    // Day numbers below 4, 0 included, give empty text.
    if (t < 4) return {};
    const core::CivilDate d = core::civilFromDate(static_cast<core::Date>(t));
    // A civil date whose year is 0 is treated as no date.
    if (d.year == 0) return {};
    // mm/dd/yyyy, written digit by digit: a list sends one for each date it holds.
    std::string text = "00/00/0000";
    // Writes value right-aligned into `digits` places starting at `at`, over the template's zeros.
    // Month 7 becomes "07", and only the last four digits of a year are kept.
    auto put = [&](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, d.month, 2);
    put(3, d.day, 2);
    put(6, d.year, 4);
    return text;
}

std::int64_t SystemColorToRgb(std::int64_t value) {
    // A value without bit 31 set is already a colour and passes through unchanged.
    if ((value & 0x80000000LL) == 0) return value;
    // The classic desktop scheme, by system colour index.
    static const std::int32_t classic[31][3] = {
        {192, 192, 192}, {0, 128, 128}, {0, 0, 128},     {128, 128, 128}, {192, 192, 192}, {255, 255, 255},
        {0, 0, 0},       {0, 0, 0},     {0, 0, 0},       {255, 255, 255}, {192, 192, 192}, {192, 192, 192},
        {128, 128, 128}, {0, 0, 128},   {255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {128, 128, 128},
        {0, 0, 0},       {192, 192, 192}, {255, 255, 255}, {0, 0, 0},     {192, 192, 192}, {0, 0, 0},
        {255, 255, 225}, {0, 0, 0},     {0, 0, 255},     {16, 132, 208},  {181, 181, 181}, {0, 0, 128},
        {192, 192, 192}};
    const auto index = static_cast<std::size_t>(value & 0xFFFF);
    // Indexes past the table's 31 entries give 0.
    if (index >= 31) return 0;
    // With red 1, green 2 and blue 3 the result is 1 + 512 + 196608 = 197121.
    return classic[index][0] + 256 * classic[index][1] + 65536 * classic[index][2];
}

}  // namespace listexport
