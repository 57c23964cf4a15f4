// The locators of a browse's orders: what the operator types moves the list to the first row
// that does not come before it. A step locator keeps the last character typed, an incremental
// one all that was typed (BackSpace takes the last off), both shown in the order's entry; an
// entry locator moves when its entry is accepted. While a header order holds, the locator moves
// by the header order's first column and reads its text as that column does.
#pragma once

#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/managers/browse_manager.h"

namespace data {
struct FieldDecl;
}  // namespace data

namespace ui {

struct ListColumn;

// Whether a control key names a control (a number or a use name).
inline bool namesControl(const ControlKey& k) { return k.number || !k.name.empty(); }

// The character a locator key types, or 0.
char typedChar(int code);

class BrowseLocators {
public:
    explicit BrowseLocators(Window& window) : window_(window) {}

    // Keeps the picture the order's entry was described with (call as each order is added).
    void add(const SortOrder& order);

    // The text as typed (incremental and step locators).
    const std::string& text() const { return text_; }
    // The entry locator's text while a header order holds.
    const std::string& headerText() const { return headerText_; }

    // Order `n` (1-based) becomes current, without a header order; `fresh`: another order than
    // before (or the header order dropped), whose locator starts empty.
    void bind(const SortOrder& order, int n, bool fresh);
    // A header order was set with first column `first`, or dropped (null): the locator starts
    // empty and moves by what the list is now ordered by.
    void bindHeader(const SortOrder& order, int n, const ListColumn* first);

    // A key typed at the list; true when the typed text changed and the list must move to it.
    bool type(const SortOrder& order, int code);

    // `text` as a value to locate by: read through the header order's first column when one
    // holds, else through the order's entry's picture, as a number where the field is one.
    core::Value valueOf(const std::string& text, int n, const ListColumn* headerFirst,
                        const data::FieldDecl* field) const;

private:
    Window& window_;
    std::vector<std::string> pictures_;  // the order entries' own pictures
    std::string text_;
    std::string headerText_;
};

}  // namespace ui
