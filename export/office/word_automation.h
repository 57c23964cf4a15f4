// The Word automation class: each operation hands one member text to the automation
// container `WOLE` on the window `DONDE` (office_automation.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "export/office/office_automation.h"

namespace listexport {

class WordAutomation : public OfficeAutomation {
public:
    void Construct() {}
    void Destruct() {}
    void Start();
    void SetVisible(std::uint8_t v);
    void AddDocument();
    void SetWindowState();
    void TypeText(std::string_view text);
    void MoveDown(std::int16_t lines);
    // `lines` is wider than the 16 bits a line count had: a list of 100,000 rows still becomes one table.
    void MakeTable(std::int32_t lines, std::int16_t format, std::uint8_t autofit);
    void AddPicture(std::string_view file);
    void SaveAs(std::string_view file);

    virtual void SetFontName(std::string_view name);
    virtual void SetFontSize(std::int16_t size);
    virtual void SetFontColorIndex(std::int32_t index);
    virtual void SetBold(std::int32_t bold);
    virtual void ToggleItalic(std::int32_t ignored = 0);
    virtual void SetParagraphAlignment(std::uint8_t alignment);
    virtual void ApplyFormat(std::string_view name, std::int16_t size, std::int32_t bold, std::int32_t italic,
                             std::int32_t colorIndex, std::uint8_t alignment);

};

}  // namespace listexport
