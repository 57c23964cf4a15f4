// What the Excel and Word automation classes share: each request goes, as a member text, to
// the automation container `WOLE` on the window `DONDE` (null: the window most recently opened
// on the thread that has it). A class never looks at an outcome and reports nothing, but it
// keeps the first request that failed, for its user to show once at the end.
//
// Requests that only dress the document (a logo, a colour, a font) are sent inside a side part:
// one refused there leaves that part out, is kept apart, and does not stop the document from
// being saved; its user says what was left out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // What a side part that failed left out: its description and the first refusal's text.
    struct LeftOut {
        std::string what;
        std::string why;
    };
    const std::vector<LeftOut>& leftOut() const { return leftOut_; }

    // While it lives, the requests sent are a side part described by `what` ("el logo"),
    // which must outlive it (a literal, or a text kept for the whole export).
    class SidePart {
    public:
        SidePart(OfficeAutomation& automation, std::string_view what);
        ~SidePart();
        SidePart(const SidePart&) = delete;
        SidePart& operator=(const SidePart&) = delete;

    private:
        OfficeAutomation& automation_;
        std::string_view previous_;
    };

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
    std::string_view side_;  // the side part being sent; empty outside one
    std::vector<LeftOut> leftOut_;
};

// What the clerk is told when a document was saved without some side parts: that the file
// was written, and each part left out with its reason.
std::string leftOutMessage(std::string_view file, const std::vector<OfficeAutomation::LeftOut>& parts);

// What the clerk is told when a document could not be written: in the program's language,
// naming the file as the clerk knows it (`file`), then the technical text and the request
// that failed, for support.
std::string officeFailureText(std::string_view file, std::string_view member, std::string_view technical);

// Text without its trailing blanks.
std::string_view clipped(std::string_view text);

}  // namespace listexport
