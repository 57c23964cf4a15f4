// The Excel automation class: each operation hands one member text to the automation
// container `WOLE` on the window `DONDE` (office_automation.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/office/office_automation.h"

namespace listexport {

class ExcelAutomation : public OfficeAutomation {
public:
    std::string CADENA;  // not used
    std::string OBJETO;  // the text the last SelectRange returned, at most 98 characters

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

    // A read of the user's own from the same container (Write and Call: OfficeAutomation).
    using OfficeAutomation::Read;

private:
    void setFlag(std::string_view member, std::uint8_t flag);
};

}  // namespace listexport
