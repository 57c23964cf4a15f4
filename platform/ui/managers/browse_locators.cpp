/*
 * Turns what the operator types at a browse list into a locator's text and then into a value to
 * locate by. add keeps each order entry's picture, in the same sequence as the orders are added,
 * so order n reads pictures_[n-1]. bind and bindHeader then point the order's entry at the right
 * text and picture, type edits the text, and valueOf converts it. A header order swaps in its
 * first column's picture and the shared headerText_ for entry locators; dropping it restores the
 * order's own picture.
 */
#include "platform/ui/managers/browse_locators.h"

#include "platform/core/picture.h"
#include "platform/data/layout.h"
#include "platform/ui/keys.h"
#include "platform/ui/types.h"

namespace ui {

namespace {

// False when the picture does not parse as well as when it parses as some other kind.
bool numericPicture(const std::string& picture) {
    auto p = core::parsePicture(picture);
    return p && p->kind == core::PictureKind::Number;
}

}  // namespace

// Ctrl or Alt combinations never type. Letters honour Shift: 0x48 gives 'h', Shift|0x48 (0x148)
// gives 'H'. Digits and Space type only without Shift (Space without any modifier). A Char code
// types only the Windows-1252 letters, which carry their own case.
char typedChar(int code) {
    const int b = key::base(code);
    const int mods = key::modifiers(code);
    if (mods & (key::Ctrl | key::Alt)) return 0;
    if (code & key::Char) return key::typedLetter(static_cast<unsigned char>(b)) ? static_cast<char>(b) : 0;
    if (b >= 'A' && b <= 'Z') return (mods & key::Shift) ? static_cast<char>(b) : static_cast<char>(b - 'A' + 'a');
    if (b >= '0' && b <= '9' && !(mods & key::Shift)) return static_cast<char>(b);
    if (b == key::Space && !mods) return ' ';
    return 0;
}

void BrowseLocators::add(const SortOrder& order) {
    pictures_.push_back(namesControl(order.locatorControl) ? window_.control(order.locatorControl).picture()
                                                           : std::string());
}

// An entry locator with its own locatorValue stays bound to it. Otherwise it edits headerText_.
// Step and incremental locators show text_.
void BrowseLocators::bind(const SortOrder& o, int n, bool fresh) {
    if (fresh) text_.clear();
    // The locator's entry shows what it locates by.
    if (!namesControl(o.locatorControl)) return;
    ControlRef c = window_.control(o.locatorControl);
    c.picture(pictures_[static_cast<std::size_t>(n - 1)]);
    if (o.locator == LocatorKind::Entry) {
        if (o.locatorValue) c.use(o.locatorValue);
        else c.use(ui::use(headerText_));
    } else if (o.locator != LocatorKind::None) {
        c.use(ui::use(text_));
    }
}

// Both texts start empty whichever way the header order goes, so a locate never carries over text
// typed under the other ordering.
void BrowseLocators::bindHeader(const SortOrder& o, int n, const ListColumn* first) {
    const bool hasLocator = o.locator != LocatorKind::None && namesControl(o.locatorControl);
    text_.clear();
    headerText_.clear();
    if (!hasLocator) return;
    ControlRef c = window_.control(o.locatorControl);
    if (!first) {
        // An empty header order gives the tab its own order back.
        c.picture(pictures_[static_cast<std::size_t>(n - 1)]);
        if (o.locator == LocatorKind::Entry && o.locatorValue) c.use(o.locatorValue);
        return;
    }
    c.picture(first->picture);
    c.use(o.locator == LocatorKind::Entry ? ui::use(headerText_) : ui::use(text_));
}

// True only when text_ changed. Entry locators and orders without a locator never change it; the
// entry acts on the key when it is accepted.
bool BrowseLocators::type(const SortOrder& o, int code) {
    if (o.locator == LocatorKind::Entry) {
        // Typed characters go to the order's entry, which locates when it is accepted.
        if (namesControl(o.locatorControl)) {
            window_.select(o.locatorControl);
            window_.pressKey(code);
        }
        return false;
    }
    if (o.locator == LocatorKind::None) return false;
    if (code == key::Backspace) {
        // BackSpace edits only an incremental locator's text. A step locator holds a single
        // character, and an empty text has nothing to remove.
        if (o.locator != LocatorKind::Incremental || text_.empty()) return false;
        text_.pop_back();
    } else {
        const char ch = typedChar(code);
        if (!ch) return false;
        // A step locator keeps only the latest character, so typing "ab" locates by "b"; an
        // incremental one keeps "ab".
        if (o.locator == LocatorKind::Step) text_.assign(1, ch);
        else text_.push_back(ch);
    }
    if (namesControl(o.locatorControl)) window_.display(o.locatorControl);
    return true;
}

// Under a header order, the column's picture decides whether the value is numeric. Otherwise the
// field kind decides, and a null field means text. A numeric value is deformatted through a
// numeric picture, else read from the raw text as an integer.
core::Value BrowseLocators::valueOf(const std::string& text, int n, const ListColumn* headerFirst,
                                    const data::FieldDecl* field) const {
    std::string picture;
    bool numeric = false;
    if (headerFirst) {
        picture = headerFirst->picture;
        numeric = numericPicture(picture);
    } else {
        numeric = field && field->kind != data::FieldKind::String && field->kind != data::FieldKind::CString;
        picture = pictures_[static_cast<std::size_t>(n - 1)];
    }
    if (!numeric) return core::Value{text};
    if (!picture.empty() && numericPicture(picture)) {
        const core::PictureValue v = core::deformat(text, picture);
        return core::Value{toInteger(v)};
    }
    return core::Value{toInteger(core::Value{text})};
}

}  // namespace ui
