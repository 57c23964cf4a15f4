// What the Excel and Word automation classes share: each request goes, as a member text, to
// the automation container `WOLE` on the window `DONDE` (null: the window most recently opened
// on the thread that has it). A class never looks at an outcome and reports nothing, but it
// keeps the first request that failed, for its user to show once at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/container.h"

namespace ui {
class Window;
}

namespace listexport {

class OfficeAutomation {
public:
    std::int32_t RESULTADO = 0;  // not used
    std::int32_t WOLE = 0;
    std::int32_t TH = 0;         // not used
    ui::Window* DONDE = nullptr;

    virtual ~OfficeAutomation() = default;

    // Requests of the user's own to the same container.
    void Write(std::string_view member, std::string_view text);
    void Call(std::string_view member);

    const std::optional<automation::Failure>& firstFailure() const { return firstFailure_; }

protected:
    automation::Outcome Read(std::string_view member);
    void writeInteger(std::string_view member, int bits, std::int64_t value);
    void writeText(std::string_view member, std::string_view text);
    // Creates the application object of `progId` under the locale 1033.
    void start(std::string_view progId);
    // The container, or null after keeping the failure of `member` for want of one.
    std::shared_ptr<automation::Container> container(std::string_view member);

    std::string request_;  // the member text being built, its room kept from one request to the next

private:
    void keep(const automation::Status& status, std::string_view member);

    std::optional<automation::Failure> firstFailure_;
};

// Text without its trailing blanks.
std::string_view clipped(std::string_view text);

}  // namespace listexport
