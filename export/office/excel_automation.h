// The Excel automation class: each operation hands one member text to the automation
// container `WOLE` on the window `DONDE` (null: the window most recently opened on the thread
// that has it). It never looks at an outcome and reports nothing, but it keeps the first
// request that failed, for its user to show once at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/container.h"

namespace ui {
class Window;
}

namespace listexport {

class ExcelAutomation {
public:
    std::string CADENA;     // not used
    std::int32_t RESULTADO = 0;  // not used
    std::int32_t WOLE = 0;
    std::int32_t TH = 0;    // not used
    std::string OBJETO;     // the text the last SelectRange returned, at most 98 characters
    ui::Window* DONDE = nullptr;

    virtual ~ExcelAutomation() = default;

    void Construct() {}
    virtual void Destruct() {}
    void Start();
    void AddWorkbook();
    void SetVisible(std::uint8_t v);
    void SetWindowState();
    void SetNumberFormat(std::string_view format);
    void AutoFormat(std::uint8_t n);
    void PasteText(std::string_view text);
    void SetFormula(std::string_view text);
    void SelectRange(std::string_view range);

    virtual void SetFontName(std::string_view name);
    virtual void SetFontSize(std::int16_t size);
    virtual void SetFontColorIndex(std::int16_t index);
    virtual void SetBold(std::uint8_t flag);
    virtual void SetItalic(std::uint8_t flag);
    virtual void SetHorizontalAlignment(std::uint8_t alignment);
    virtual void SetScreenUpdating(std::int32_t on);
    virtual void SetInteriorColorIndex(std::int32_t index);

    // Requests of the user's own to the same container.
    automation::Outcome Read(std::string_view member);
    void Write(std::string_view member, std::string_view text);
    void Call(std::string_view member);

    const std::optional<automation::Failure>& firstFailure() const { return firstFailure_; }

private:
    void setFlag(std::string_view member, std::uint8_t flag);
    void keep(const automation::Status& status, std::string_view member);

    std::optional<automation::Failure> firstFailure_;
    std::string request_;  // the member text being built, its room kept from one request to the next
};

// Text without its trailing blanks.
std::string_view clipped(std::string_view text);

}  // namespace listexport
