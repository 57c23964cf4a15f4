// The Word automation class: each operation hands one member text to the automation
// container `WOLE` on the window `DONDE` (null: the window most recently opened on the thread
// that has it). It never looks at an outcome, but keeps the first request that failed.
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

class WordAutomation {
public:
    std::int32_t RESULTADO = 0;  // not used
    std::int32_t WOLE = 0;
    std::int32_t TH = 0;         // not used
    ui::Window* DONDE = nullptr;

    virtual ~WordAutomation() = default;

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

    // Requests of the user's own to the same container.
    void Write(std::string_view member, std::string_view text);
    void Call(std::string_view member);

    const std::optional<automation::Failure>& firstFailure() const { return firstFailure_; }

private:
    void keep(const automation::Status& status, std::string_view member);
    std::optional<automation::Failure> firstFailure_;
    std::string request_;  // the member text being built, its room kept from one request to the next
};

}  // namespace listexport
