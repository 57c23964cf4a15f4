/*
 * Sends each exporter request to the automation container, which is looked up again for every
 * request. Every refused status goes through keep, which records it either against the current
 * side part or as the first failure. SidePart sets and restores which side part is current.
 * leftOutMessage and officeFailureText turn what was kept into the clerk's text.
 */
#include "export/office/office_automation.h"

namespace listexport {

namespace {
// Every request gets this status when no container is found, and container() keeps it under the
// member that wanted one.
automation::Status missing() {
    return automation::failure(automation::kNoObject, "no hay un contenedor de automatizaci\xF3n");
}
}  // namespace

std::string_view clipped(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Inside a side part, a refusal is kept once per part description, with the first refusal's text,
// and never becomes firstFailure_. Outside a side part only the first failure is kept, and later
// ones are dropped.
void OfficeAutomation::keep(const automation::Status& status, std::string_view member) {
    if (status.ok()) return;
    if (!side_.empty()) {
        for (const LeftOut& l : leftOut_)
            if (l.what == side_) return;  // said once, however many cells it missed
        leftOut_.push_back({std::string(side_), status.text});
        return;
    }
    if (!firstFailure_) firstFailure_ = automation::Failure{status, std::string(member)};
}

// Keeping the previous description lets side parts nest: the inner one applies until its
// destructor puts the outer one back.
OfficeAutomation::SidePart::SidePart(OfficeAutomation& automation, std::string_view what)
    : automation_(automation), previous_(automation.side_) {
    automation_.side_ = what;
}

OfficeAutomation::SidePart::~SidePart() { automation_.side_ = previous_; }

// For three parts a, b and c the first line ends "a, b ni c:", followed by one line per part with
// its reason.
std::string leftOutMessage(std::string_view file, const std::vector<OfficeAutomation::LeftOut>& parts) {
    std::string text = "El archivo " + std::string(file) + " se guard\xF3, pero sin ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " ni " : ", ";
        text += parts[i].what;
    }
    text += ":";
    for (const OfficeAutomation::LeftOut& part : parts) text += "\n- " + part.what + ": " + part.why;
    return text;
}

std::string officeFailureText(std::string_view file, std::string_view member, std::string_view technical) {
    // A member text containing "SaveAs(" means the document was built but not saved, and that case
    // gets its own wording.
    std::string text = member.find("SaveAs(") != std::string_view::npos
                           ? "No se pudo guardar el archivo " + std::string(file) + "."
                           : "La exportaci\xF3n no se complet\xF3: el archivo " + std::string(file) + " no se escribi\xF3.";
    text += "\n\nDetalle: " + std::string(technical) + " (" + std::string(member) + ")";
    return text;
}

std::shared_ptr<automation::Container> OfficeAutomation::container(std::string_view member) {
    auto c = automation::findContainer(DONDE, WOLE);
    if (!c) keep(missing(), member);
    return c;
}

automation::Outcome OfficeAutomation::Read(std::string_view member) {
    automation::Outcome o;
    if (auto c = container(member)) {
        o = c->read(member);
        keep(o.status, member);
    } else {
        // The caller gets the same missing() status that container() has already kept.
        o.status = missing();
    }
    return o;
}

void OfficeAutomation::Write(std::string_view member, std::string_view text) {
    if (auto c = container(member)) keep(c->write(member, text), member);
}

void OfficeAutomation::Call(std::string_view member) {
    if (auto c = container(member)) keep(c->call(member), member);
}

void OfficeAutomation::writeInteger(std::string_view member, int bits, std::int64_t value) {
    if (auto c = container(member)) keep(c->writeInteger(member, bits, value), member);
}

void OfficeAutomation::writeText(std::string_view member, std::string_view text) {
    if (auto c = container(member)) keep(c->writeText(member, text), member);
}

void OfficeAutomation::start(std::string_view progId) {
    auto c = container(progId);
    if (!c) return;
    // The locale request is sent even when creation was refused, but outside a side part only the
    // earlier failure is kept.
    keep(c->create(progId), progId);
    keep(c->setLocale("1033"), "Locale");
}

}  // namespace listexport
