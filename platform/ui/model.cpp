// The window model under the runtime's lock: lookups, views, tab order, focus, display, and
// the operator's input turned into events.
#include <algorithm>
#include <cctype>

#include "platform/core/datetime.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/ui/detail/state.h"
#include "platform/ui/keys.h"

namespace ui::detail {

ControlState* WindowState::find(int number) {
    auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : &controls[it->second];
}

const ControlState* WindowState::find(int number) const {
    auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : &controls[it->second];
}

int WindowState::numberOf(std::string_view id) const {
    auto it = byName.find(core::upper(id));
    return it == byName.end() ? 0 : it->second;
}

namespace {

// The 1-based position of a tab among its sheet's tabs (or a radio among its option's).
int indexAmongSiblings(const WindowState& w, const ControlState& c) {
    int n = 0;
    for (auto& o : w.controls) {
        if (o.v.parent == c.v.parent && o.v.type == c.v.type) {
            ++n;
            if (o.v.number == c.v.number) return n;
        }
    }
    return 0;
}

bool insideBar(const WindowState& w, const ControlState& c) {
    int p = c.v.parent;
    for (int guard = 0; p && guard < 64; ++guard) {
        const ControlState* pc = w.find(p);
        if (!pc) break;
        if (pc->v.type == ControlType::Toolbar || pc->v.type == ControlType::Menu ||
            pc->v.type == ControlType::Menubar)
            return true;
        p = pc->v.parent;
    }
    return false;
}

bool enabledWithParents(const WindowState& w, const ControlState& c) {
    if (!c.v.enabled) return false;
    int p = c.v.parent;
    for (int guard = 0; p && guard < 64; ++guard) {
        const ControlState* pc = w.find(p);
        if (!pc) break;
        if (!pc->v.enabled) return false;
        p = pc->v.parent;
    }
    return true;
}

std::string cellText(const core::Value& v, const std::string& picture) {
    return picture.empty() ? toText(v) : core::format(v, picture);
}

bool textPicture(const std::string& picture) {
    if (picture.empty()) return true;
    auto p = core::parsePicture(picture);
    return !p || p->kind == core::PictureKind::Text;
}

// What an entry shows of a value: a text without its trailing blanks, so that the operator's
// typing goes right after the text (storing it through the picture pads it again). No time (0)
// shows blank, not as the picture writes it ("00:00"): that text reads back as midnight, and a
// place whose hours were never typed would look and become as if they had been.
std::string entryText(ControlType type, const core::Value& v, const std::string& picture) {
    if (editsText(type) && !picture.empty()) {
        const auto p = core::parsePicture(picture);
        if (p && p->kind == core::PictureKind::Time && toInteger(v) == 0) return std::string();
    }
    std::string text = cellText(v, picture);
    if (editsText(type) && textPicture(picture)) text = std::string(core::clip(text));
    return text;
}

void raise(WindowState& w, EventKind kind, int control, int key = 0, int code = 0) {
    Event e{kind, control, key, code};
    w.ready.push_back(e);
    runtime().changed.notify_all();
}

// Whether a text reads through a picture. Blank text is always fine (it reads as zero).
bool readsAs(const std::string& text, const std::string& pictureText) {
    std::string_view t = core::clip(core::trimLeft(text));
    if (t.empty() || pictureText.empty()) return true;
    auto pic = core::parsePicture(pictureText);
    if (!pic) return true;
    switch (pic->kind) {
        case core::PictureKind::Text:
        case core::PictureKind::Pattern:
            return true;
        case core::PictureKind::Date:
        case core::PictureKind::Time:
            return toInteger(core::deformat(text, *pic)) != 0;
        case core::PictureKind::Number: {
            bool digit = false, point = false;
            std::size_t i = 0;
            std::string_view s = t;
            if (!s.empty() && (s.front() == '-' || s.front() == '(')) s.remove_prefix(1);
            if (!s.empty() && (s.back() == '-' || s.back() == ')')) s.remove_suffix(1);
            const char decimal = pic->decimalChar ? pic->decimalChar : '.';
            for (; i < s.size(); ++i) {
                const char ch = s[i];
                if (std::isdigit(static_cast<unsigned char>(ch))) digit = true;
                else if (ch == decimal && !point) point = true;
                else if (ch == ' ' || (pic->grouped && ch == pic->groupChar) || ch == '*') continue;
                else if (ch == '.' || ch == ',') {
                    // A separator the picture does not write: accept the usual decimal point.
                    if (point) return false;
                    point = true;
                } else return false;
            }
            return digit;
        }
    }
    return true;
}

}  // namespace

bool effectiveVisible(const WindowState& w, const ControlState& c) {
    if (c.v.hidden) return false;
    const ControlState* node = &c;
    for (int guard = 0; node->v.parent && guard < 64; ++guard) {
        const ControlState* pc = w.find(node->v.parent);
        if (!pc) break;
        if (pc->v.hidden) return false;
        if (pc->v.type == ControlType::Tab) {
            const ControlState* sheet = w.find(pc->v.parent);
            if (sheet && sheet->v.type == ControlType::Sheet && indexAmongSiblings(w, *pc) != sheet->v.choice)
                return false;
        }
        node = pc;
    }
    return true;
}

bool isTabStop(const WindowState& w, const ControlState& c) {
    return takesFocus(c.v.type) && !c.v.skip && enabledWithParents(w, c) && effectiveVisible(w, c) &&
           !insideBar(w, c);
}

int tabStop(const WindowState& w, int from, int direction) {
    const int n = static_cast<int>(w.controls.size());
    if (n == 0) return 0;
    int start = -1;
    if (from) {
        auto it = w.byNumber.find(from);
        if (it != w.byNumber.end()) start = static_cast<int>(it->second);
    }
    if (start < 0) start = direction > 0 ? -1 : n;
    for (int step = 1; step <= n; ++step) {
        int i = ((start + direction * step) % n + n) % n;
        const ControlState& c = w.controls[i];
        if (c.v.number != from && isTabStop(w, c)) return c.v.number;
    }
    return 0;
}

WindowView makeView(const WindowState& w) {
    WindowView v;
    v.id = w.id;
    v.thread = w.thread;
    v.kind = w.kind;
    v.caption = w.caption;
    v.font = w.font;
    v.rect = w.rect;
    v.minimum = w.minimum;
    v.resizable = w.resizable;
    v.maximized = w.maximized;
    v.icon = w.icon;
    v.background = w.background;
    v.procedure = w.procedure;
    v.enabled = w.enabled;
    const auto& act = runtime().activation;
    v.active = !act.empty() && act.back() == w.id;
    v.mdiTabs = w.mdiTabs;
    v.status = w.status;
    v.statusZones = w.statusZones;
    v.focus = w.focus;
    v.focusVersion = w.focusVersion;
    v.focusSelectsText = w.textSelected;
    v.alerts = w.alerts;
    v.version = w.version;
    v.controls.reserve(w.controls.size());
    for (auto& c : w.controls) {
        v.controls.push_back(c.v);
        v.controls.back().visible = effectiveVisible(w, c);
    }
    return v;
}

namespace {

// Whether a spin box's value lies in its range: typing may not give what its arrows cannot.
bool inSpinRange(const ControlState& c, const core::Value& value) {
    if (c.v.type != ControlType::Spin) return true;
    const std::int64_t v = toInteger(value);
    return v >= c.v.rangeLow && v <= c.v.rangeHigh;
}

// A value as the control's picture writes it, without the blanks around it.
std::string shown(const core::Value& v, const std::string& picture) {
    return std::string(core::clip(core::trimLeft(cellText(v, picture))));
}

// Why `typed` does not read through the control's picture, with the form it should have.
std::string unreadable(const ControlState& c, const std::string& typed) {
    const std::string quoted = "\"" + std::string(core::clip(core::trimLeft(typed))) + "\"";
    const auto pic = core::parsePicture(c.v.picture);
    if (pic && pic->kind == core::PictureKind::Date)
        return quoted + " no es una fecha v\xE1lida: escr\xED" "bala como " +
               shown(core::Value{std::int64_t{core::makeDate(12, 31, 2024)}}, c.v.picture) + ".";
    if (pic && pic->kind == core::PictureKind::Time)
        return quoted + " no es una hora v\xE1lida: escr\xED" "bala como " +
               shown(core::Value{std::int64_t{core::makeTime(8, 30)}}, c.v.picture) + ".";
    return quoted + " no es un n\xFAmero.";
}

// Why a value read from `typed` lies outside `low`..`high`.
std::string outOfRange(const ControlState& c, const std::string& typed, std::int64_t low, std::int64_t high) {
    // Dates and times as the picture writes them; numbers plainly, without grouping.
    const auto pic = core::parsePicture(c.v.picture);
    const bool written = pic && (pic->kind == core::PictureKind::Date || pic->kind == core::PictureKind::Time);
    auto bound = [&](std::int64_t v) { return written ? shown(core::Value{v}, c.v.picture) : std::to_string(v); };
    return "\"" + std::string(core::clip(core::trimLeft(typed))) + "\" est\xE1 fuera de lo admitido: de " + bound(low) +
           " a " + bound(high) + ".";
}

// Refused input leaves the variable as it was; the control shows it again, so that the
// operator never sees one value while the program acts on another. `why` is kept for the
// operator (tellRefused).
bool refuse(WindowState& w, ControlState& c, std::string why) {
    c.refusal = std::move(why);
    c.v.text = c.use ? entryText(c.v.type, readUse(c), c.v.picture) : std::string();
    c.v.modified = false;
    ++c.v.textVersion;
    markChanged(w);
    return false;
}

}  // namespace

bool acceptText(WindowState& w, ControlState& c) {
    const std::string typed = c.v.text;
    if (!readsAs(c.v.text, c.v.picture)) return refuse(w, c, unreadable(c, typed));
    const core::Value value = c.v.picture.empty() ? core::Value{c.v.text} : core::deformat(c.v.text, c.v.picture);
    if (!inSpinRange(c, value)) return refuse(w, c, outOfRange(c, typed, c.v.rangeLow, c.v.rangeHigh));
    if (c.use) {
        // A number the variable cannot hold is refused like text the picture cannot read.
        if (!c.use.accepts(value)) return refuse(w, c, outOfRange(c, typed, c.use.low(), c.use.high()));
        writeUse(c, value);
        c.v.text = entryText(c.v.type, readUse(c), c.v.picture);
    }
    c.v.modified = false;
    ++c.v.textVersion;
    markChanged(w);
    return true;
}

namespace {

// The first row whose first column shows `text` (without trailing blanks); 0 for none.
int rowShowing(ControlState& c, std::string_view text) {
    // The chosen row is mostly among the first; a longer list is looked up by its index.
    constexpr std::size_t kScanned = 32;
    const ListRows& rows = c.v.rows;
    const std::size_t n = rows.size();
    for (std::size_t r = 0; r < n && r < kScanned; ++r)
        if (!rows[r].empty() && core::clip(rows[r][0]) == text) return static_cast<int>(r) + 1;
    if (n <= kScanned) return 0;
    if (!c.rowOfTextFrom.sameAs(rows)) {
        // New rows are read through for their first text (mostly the one shown as the window
        // opens, often none); the index is made when the same rows are asked again.
        if (!c.rowsReadThrough.sameAs(rows)) {
            c.rowsReadThrough = rows;
            for (std::size_t r = kScanned; r < n; ++r)
                if (!rows[r].empty() && core::clip(rows[r][0]) == text) return static_cast<int>(r) + 1;
            return 0;
        }
        c.rowOfText.clear();
        c.rowOfText.reserve(n);
        for (std::size_t r = 0; r < n; ++r)
            if (!rows[r].empty()) c.rowOfText.emplace(std::string(core::clip(rows[r][0])), static_cast<int>(r) + 1);
        c.rowOfTextFrom = rows;
    }
    const auto it = c.rowOfText.find(std::string(text));
    return it == c.rowOfText.end() ? 0 : it->second;
}

}  // namespace

namespace {

// The rows of a list over a source, each cell formatted by its column's picture; nothing when
// the source has not changed since its rows were last formatted with these columns (`same`).
// Runs with the model unlocked: the source may read its table.
std::vector<std::vector<std::string>> formatSourceRows(ControlState& c, int iconField, std::vector<int>& icons,
                                                       bool& same) {
    std::vector<std::vector<std::string>> out;
    c.source->refresh();
    // Rows formatted already from this version with these columns stand.
    const std::uint64_t version = c.source->version();
    if (version != 0 && version == c.sourceVersion && c.v.columns == c.sourceColumns) {
        same = true;
        return out;
    }
    c.sourceVersion = version;
    if (c.v.columns != c.sourceColumns || c.columnPictures.size() != c.v.columns.size()) {
        c.sourceColumns = c.v.columns;
        c.columnPictures.clear();
        for (const ListColumn& col : c.v.columns)
            c.columnPictures.push_back(col.picture.empty() ? std::nullopt : core::parsePicture(col.picture));
    }
    const std::size_t n = c.source->rows();
    out.reserve(n);
    for (std::size_t r = 1; r <= n; ++r) {
        if (iconField > 0) icons.push_back(static_cast<int>(core::textToInteger(toText(c.source->cell(r, iconField)))));
        std::vector<std::string> row;
        if (c.v.columns.empty()) {
            row.push_back(toText(c.source->cell(r, 1)));
        } else {
            row.reserve(c.v.columns.size());
            const std::vector<core::Value>* held = c.source->heldRow(r);
            for (std::size_t i = 0; i < c.v.columns.size(); ++i) {
                const ListColumn& col = c.v.columns[i];
                const int field = col.field ? col.field : static_cast<int>(i) + 1;
                const std::optional<core::Picture>& picture = c.columnPictures[i];
                // Read where the source holds it when it can, else made for this cell;
                // formatted straight into the row's text.
                const core::Value* value = held ? (field >= 1 && static_cast<std::size_t>(field) <= held->size()
                                                        ? &(*held)[static_cast<std::size_t>(field) - 1]
                                                        : nullptr)
                                                : c.source->heldCell(r, field);
                core::Value made;
                if (!value) value = &(made = c.source->cell(r, field));
                std::string& text = row.emplace_back();
                if (picture) core::appendFormatted(text, *value, *picture);
                else core::appendPlainText(text, *value);
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// A list over a source takes the source's rows as they are now; true when what it shows changed.
bool showSourceRows(ControlState& c) {
    bool changed = false;
    std::vector<int> icons;
    bool same = false;
    const int iconField = c.v.iconField;
    std::vector<std::vector<std::string>> rows =
        unlocked([&c, &icons, &same, iconField] { return formatSourceRows(c, iconField, icons, same); });
    if (!same && (rows != c.v.rows || icons != c.v.rowIcons)) {
        c.v.rows = std::move(rows);
        c.rowOfText.clear();
        c.rowOfTextFrom = {};
        c.rowsReadThrough = {};
        c.v.rowIcons = std::move(icons);
        ++c.v.selectionVersion;
        changed = true;
    }
    if (c.v.selected > static_cast<int>(c.v.rows.size())) {
        c.v.selected = static_cast<int>(c.v.rows.size());
        ++c.v.selectionVersion;
        changed = true;
    }
    return changed;
}

// An option box checks the radio button whose value its variable holds (the first of several
// alike); true when a button or the choice changed.
bool showOptionChoice(WindowState& w, ControlState& c, const core::Value& value) {
    bool changed = false;
    const std::string text(core::clip(toText(value)));
    int choice = 0, i = 0;
    for (auto& o : w.controls) {
        if (o.v.parent != c.v.number || o.v.type != ControlType::Radio) continue;
        ++i;
        const bool on = core::clip(o.v.value) == text;
        if (on && !choice) choice = i;
        if (o.v.checked != (on && choice == i)) {
            o.v.checked = on && choice == i;
            ++o.v.textVersion;
            changed = true;
        }
    }
    if (choice != c.v.choice) {
        c.v.choice = choice;
        changed = true;
    }
    return changed;
}

// A control shows its use variable's value in the way of its type; true when that changed.
bool showUseValue(WindowState& w, ControlState& c) {
    bool changed = false;
    auto setText = [&](std::string text) {
        if (text != c.v.text || c.v.modified) {
            c.v.text = std::move(text);
            ++c.v.textVersion;
            changed = true;
        }
        c.v.modified = false;
    };
    const core::Value value = readUse(c);
    switch (c.v.type) {
        case ControlType::Check: {
            const bool on = core::clip(toText(value)) == core::clip(c.trueValue);
            if (on != c.v.checked) {
                c.v.checked = on;
                ++c.v.textVersion;
                changed = true;
            }
            break;
        }
        case ControlType::Option: changed = showOptionChoice(w, c, value); break;
        case ControlType::DropList:
        case ControlType::Combo:
        case ControlType::DropCombo: {
            std::string text = cellText(value, c.v.picture);
            const int sel = rowShowing(c, core::clip(text));
            if (sel != c.v.selected) {
                c.v.selected = sel;
                ++c.v.selectionVersion;
                changed = true;
            }
            setText(std::move(text));
            break;
        }
        case ControlType::List:
            break;  // a list's use variable follows its selection, not its text
        default:
            setText(entryText(c.v.type, value, c.v.picture));
            break;
    }
    return changed;
}

}  // namespace

void displayControl(WindowState& w, ControlState& c, bool force) {
    bool changed = false;
    if (c.source) changed = showSourceRows(c);
    if (c.use && (force || !c.v.modified)) changed = showUseValue(w, c) || changed;
    if (changed) markChanged(w);
}

void moveFocus(WindowState& w, int target, bool selectText) {
    if (target == w.focus) {
        // Selected again by the program (an entry refused, the operator sent back to it): its
        // text is selected again, so that what is typed next replaces it; clicked again, the
        // caret goes where the operator clicked.
        if (target && (selectText || w.textSelected)) {
            w.textSelected = selectText;
            ++w.focusVersion;
            markChanged(w);
        }
        return;
    }
    if (ControlState* prev = w.find(w.focus); prev && editsText(prev->v.type) && prev->v.modified) {
        if (!acceptText(w, *prev)) {
            raise(w, EventKind::Rejected, prev->v.number);
            return;
        }
        raise(w, EventKind::Accepted, prev->v.number);
    }
    w.focus = target;
    w.textSelected = selectText;
    ++w.focusVersion;
    markChanged(w);
    if (target) raise(w, EventKind::Selected, target);
}

namespace {

void selectRow(WindowState& w, ControlState& c, int row, bool accept) {
    const int n = static_cast<int>(c.v.rows.size());
    if (row < 1 || row > n) return;
    const bool moved = row != c.v.selected;
    c.v.selected = row;
    ++c.v.selectionVersion;
    if (c.v.type != ControlType::List) {
        c.v.text = c.v.rows[row - 1].empty() ? std::string() : c.v.rows[row - 1][0];
        ++c.v.textVersion;
        if (c.use) {
            if (c.v.picture.empty()) writeUse(c, core::Value{c.v.text});
            else writeUse(c, core::deformat(c.v.text, c.v.picture));
        }
        c.v.modified = false;
    } else if (c.use) {
        writeUse(c, core::Value{static_cast<std::int64_t>(row)});
    }
    markChanged(w);
    if (moved) raise(w, EventKind::NewSelection, c.v.number);
    if (accept && c.v.type != ControlType::List) raise(w, EventKind::Accepted, c.v.number);
}

void chooseTab(WindowState& w, ControlState& sheet, int tab) {
    int count = 0;
    for (auto& o : w.controls)
        if (o.v.parent == sheet.v.number && o.v.type == ControlType::Tab) ++count;
    if (tab < 1 || tab > count || tab == sheet.v.choice) return;
    sheet.v.choice = tab;
    ++sheet.v.selectionVersion;
    markChanged(w);
    raise(w, EventKind::NewSelection, sheet.v.number);
    if (const ControlState* f = w.find(w.focus); f && !isTabStop(w, *f)) {
        w.focus = 0;
        ++w.focusVersion;
        const int next = tabStop(w, sheet.v.number, +1);
        if (next) moveFocus(w, next, true);
    }
}

void press(WindowState& w, ControlState& c) {
    if (!enabledWithParents(w, c) || !effectiveVisible(w, c)) return;
    if (c.v.std != StdAction::None) {
        w.pendingActions.push_back(c.v.std);
        runtime().changed.notify_all();
        return;
    }
    const bool focusable = isTabStop(w, c);
    if (focusable && w.focus != c.v.number) {
        const int before = w.focus;
        moveFocus(w, c.v.number, false);
        if (w.focus == before) return;  // the entry it left was rejected
    }
    switch (c.v.type) {
        case ControlType::Check:
            c.v.checked = !c.v.checked;
            ++c.v.textVersion;
            if (c.use) writeUse(c, core::Value{c.v.checked ? c.trueValue : c.falseValue});
            markChanged(w);
            raise(w, EventKind::Accepted, c.v.number);
            break;
        case ControlType::Radio: {
            ControlState* option = w.find(c.v.parent);
            if (!option || option->v.type != ControlType::Option) {
                c.v.checked = true;
                markChanged(w);
                raise(w, EventKind::Accepted, c.v.number);
                break;
            }
            int i = 0;
            for (auto& o : w.controls) {
                if (o.v.parent != option->v.number || o.v.type != ControlType::Radio) continue;
                ++i;
                o.v.checked = o.v.number == c.v.number;
                ++o.v.textVersion;
                if (o.v.checked) option->v.choice = i;
            }
            if (option->use) writeUse(*option, core::Value{c.v.value});
            markChanged(w);
            raise(w, EventKind::Accepted, option->v.number);
            break;
        }
        case ControlType::Tab:
            if (ControlState* sheet = w.find(c.v.parent); sheet && sheet->v.type == ControlType::Sheet)
                chooseTab(w, *sheet, indexAmongSiblings(w, c));
            break;
        case ControlType::Item:
            // A separator line between items cannot be chosen.
            if (c.v.text != "-") raise(w, EventKind::Accepted, c.v.number);
            break;
        case ControlType::Button:
            raise(w, EventKind::Accepted, c.v.number);
            break;
        default:
            break;
    }
}

int pageRows(const ControlState& c) {
    const int line = c.v.lineHeight > 0 ? c.v.lineHeight : 10;
    return std::max(1, c.v.rect.height / line - 1);
}

bool listKey(WindowState& w, ControlState& c, int code) {
    const int n = static_cast<int>(c.v.rows.size());
    const int sel = c.v.selected;
    const bool dropped = c.v.type != ControlType::List;
    int target = sel;
    EventKind scroll = EventKind::None;
    switch (code) {
        case key::Up:
            if (sel > 1) target = sel - 1;
            else scroll = EventKind::ScrollUp;
            break;
        case key::Down:
            if (sel < n) target = sel + 1;
            else scroll = EventKind::ScrollDown;
            break;
        case key::PgUp:
            target = std::max(1, sel - pageRows(c));
            scroll = EventKind::PageUp;
            break;
        case key::PgDn:
            target = std::min(n, sel + pageRows(c));
            scroll = EventKind::PageDown;
            break;
        case key::Home:
        case key::CtrlHome:
            target = 1;
            scroll = EventKind::ScrollTop;
            break;
        case key::End:
        case key::CtrlEnd:
            target = n;
            scroll = EventKind::ScrollBottom;
            break;
        default:
            return false;
    }
    if (c.v.immediate && !dropped) {
        // The program pages this list: moves inside the rows are local, the rest is asked for.
        const bool local = (code == key::Up && sel > 1) || (code == key::Down && sel < n);
        if (local) selectRow(w, c, target, false);
        else if (scroll != EventKind::None) raise(w, scroll, c.v.number);
        return true;
    }
    if (n > 0 && target >= 1 && target != sel) selectRow(w, c, target, dropped);
    return true;
}

void typeCharacter(WindowState& w, ControlState& c, int code) {
    if (!editsText(c.v.type) || c.v.readOnly) return;
    const int b = key::base(code);
    const int mods = key::modifiers(code);
    if (mods & (key::Ctrl | key::Alt)) return;
    char ch = 0;
    // A character given as itself: any printable one (a colon, a slash, an accented letter).
    if (code & key::Char) ch = b >= 0x20 && b != 0x7F ? static_cast<char>(b) : 0;
    else if (b >= 'A' && b <= 'Z') ch = (mods & key::Shift) ? static_cast<char>(b) : static_cast<char>(b - 'A' + 'a');
    else if (b >= '0' && b <= '9' && !(mods & key::Shift)) ch = static_cast<char>(b);
    else if (b == key::Space) ch = ' ';
    if (w.textSelected && w.focus == c.v.number && (ch || b == key::Backspace)) {
        // The whole text is selected: what is typed replaces it.
        c.v.text.clear();
        w.textSelected = false;
    }
    if (b == key::Backspace) {
        if (!c.v.text.empty()) c.v.text.pop_back();
    } else if (ch) {
        c.v.text.push_back(ch);
    } else {
        return;
    }
    c.v.modified = true;
    ++c.v.textVersion;
    markChanged(w);
}

// A key that the frame's menu keeps (keptByFrame) is pressed on the frame's item, on the
// frame's own thread; true when the frame keeps it. The frame is the first one opened, which
// holds every child window.
bool handToFrame(int code) {
    for (auto& [id, frame] : runtime().windows) {
        if (frame->kind != WindowKind::MdiFrame || !frame->open || frame->closed) continue;
        for (const ControlState& item : frame->controls)
            if (keptByFrame(item.v, code)) {
                // Refused, as any input is, while a later window of the frame's thread is open.
                if (frame->enabled) {
                    frame->queue.emplace_back(Input{InputKind::Press, item.v.number});
                    runtime().changed.notify_all();
                }
                return true;
            }
        return false;
    }
    return false;
}

}  // namespace

void processKey(WindowState& w, int code) {
    ControlState* c = w.find(w.focus);
    if ((c && std::any_of(c->v.alerts.begin(), c->v.alerts.end(), [&](auto& p) { return p.second == code; })) ||
        w.alerts.count(code)) {
        raise(w, EventKind::AlertKey, c ? c->v.number : 0, code);
        return;
    }
    if (w.kind == WindowKind::MdiChild && handToFrame(code)) return;
    for (auto& item : w.controls) {
        if (item.v.type == ControlType::Item && item.v.key == code) {
            press(w, item);
            return;
        }
    }
    // F1 that no control or menu takes shows the window's help page.
    if (code == key::F1) {
        w.pendingActions.push_back(StdAction::HelpWindow);
        return;
    }
    const ControlType type = c ? c->v.type : ControlType::Region;
    const bool multiLine = c && (type == ControlType::Text || type == ControlType::RichText) && !c->v.singleLine;
    auto pressDefault = [&] {
        for (auto& b : w.controls)
            if (b.v.type == ControlType::Button && b.v.defaultButton) {
                press(w, b);
                return;
            }
    };
    switch (code) {
        case key::Tab:
            if (int next = tabStop(w, w.focus, +1)) moveFocus(w, next, true);
            return;
        case key::ShiftTab:
            if (int prev = tabStop(w, w.focus, -1)) moveFocus(w, prev, true);
            return;
        case key::Enter:
            if (!c) {
                pressDefault();
            } else if (type == ControlType::Button) {
                press(w, *c);
            } else if (type == ControlType::List) {
                raise(w, EventKind::Accepted, c->v.number);
            } else if (multiLine) {
                c->v.text += "\r\n";
                c->v.modified = true;
                ++c->v.textVersion;
                markChanged(w);
            } else if (editsText(type)) {
                if (!acceptText(w, *c)) {
                    raise(w, EventKind::Rejected, c->v.number);
                    return;
                }
                raise(w, EventKind::Accepted, c->v.number);
                pressDefault();
            } else {
                pressDefault();
            }
            return;
        case key::ShiftEnter:
            if (multiLine) {
                c->v.text += "\r\n";
                c->v.modified = true;
                ++c->v.textVersion;
                markChanged(w);
            }
            return;
        case key::Space:
            if (c && (type == ControlType::Button || type == ControlType::Check || type == ControlType::Radio)) {
                press(w, *c);
                return;
            }
            break;
        default:
            break;
    }
    if (!c) return;
    if (showsRows(type) && listKey(w, *c, code)) return;
    if (type == ControlType::Spin && (code == key::Up || code == key::Down)) {
        std::int64_t v = toInteger(c->v.picture.empty() ? core::Value{c->v.text} : core::deformat(c->v.text, c->v.picture));
        v += code == key::Up ? c->v.step : -c->v.step;
        v = std::clamp<std::int64_t>(v, c->v.rangeLow, c->v.rangeHigh);
        c->v.text = c->v.picture.empty() ? std::to_string(v) : core::format(core::Value{v}, c->v.picture);
        c->v.modified = true;
        ++c->v.textVersion;
        markChanged(w);
        raise(w, EventKind::NewSelection, c->v.number);
        return;
    }
    typeCharacter(w, *c, code);
}

namespace {

// Moves the focus to the control the operator acts on; false when the control the focus left
// refused to let it go, and the input is then dropped.
bool focusForInput(WindowState& w, ControlState& c) {
    if (!isTabStop(w, c) || w.focus == c.v.number) return true;
    const int before = w.focus;
    moveFocus(w, c.v.number, false);
    return w.focus != before;
}

void typeText(WindowState& w, ControlState& c, const std::string& text) {
    if (!editsText(c.v.type) || c.v.readOnly) return;
    if (!focusForInput(w, c)) return;
    w.textSelected = false;
    if (c.v.text != text) {
        c.v.text = text;
        c.v.modified = true;
        markChanged(w);
    }
}

void pickRow(WindowState& w, ControlState& c, const Input& in) {
    if (c.v.type == ControlType::Sheet) {
        chooseTab(w, c, in.row);
        return;
    }
    if (!showsRows(c.v.type) || !focusForInput(w, c)) return;
    selectRow(w, c, in.row, true);
    if (in.kind == InputKind::DoubleClick && c.v.type == ControlType::List)
        raise(w, EventKind::Accepted, c.v.number, 0, kDoubleClicked);
}

void resizeWindow(WindowState& w, const Input& in) {
    int width = std::max(in.rect.width, w.minimum.width);
    int height = std::max(in.rect.height, w.minimum.height);
    if (width == w.rect.width && height == w.rect.height) return;
    w.rect.width = width;
    w.rect.height = height;
    markChanged(w);
    raise(w, EventKind::Sized, 0);
}

void moveWindow(WindowState& w, const Input& in) {
    if (in.rect.x == w.rect.x && in.rect.y == w.rect.y) return;
    w.rect.x = in.rect.x;
    w.rect.y = in.rect.y;
    markChanged(w);
    raise(w, EventKind::Moved, 0);
}

void clickHeader(WindowState& w, ControlState* c, const Input& in) {
    if (!c || c->v.type != ControlType::List) return;
    if (in.row < 1 || in.row > static_cast<int>(c->v.columns.size())) return;
    raise(w, EventKind::HeaderPressed, c->v.number, key::modifiers(in.key), in.row);
}

void resizeColumn(WindowState& w, ControlState* c, const Input& in) {
    if (!c || !showsRows(c->v.type)) return;
    if (in.row < 1 || in.row > static_cast<int>(c->v.columns.size())) return;
    ListColumn& col = c->v.columns[in.row - 1];
    const int width = std::max(in.rect.width, 1);
    if (!col.resizable || col.width == width) return;
    col.width = width;
    markChanged(w);
    raise(w, EventKind::ColumnResized, c->v.number, 0, in.row);
}

void rightClick(WindowState& w, ControlState* c, const Input& in) {
    if (!c || c->v.type != ControlType::List || !focusForInput(w, *c)) return;
    const int row = in.row >= 1 && in.row <= static_cast<int>(c->v.rows.size()) ? in.row : 0;
    if (row) selectRow(w, *c, row, false);
    raise(w, EventKind::ContextMenu, c->v.number, 0, row);
}

void clickRegion(WindowState& w, ControlState* c, const Input& in) {
    if (!c || c->v.type != ControlType::Region || !(c->v.mouseButtons & in.key)) return;
    if (in.key != mouse::Left && in.key != mouse::Right) return;
    raise(w, EventKind::MouseDown, c->v.number, 0, in.key);
}

// The wheel or the scroll bar of a list that handles its own scrolling: -2 and 2 a page,
// -1 and 1 a row.
void scrollList(WindowState& w, ControlState* c, const Input& in) {
    if (!c || c->v.type != ControlType::List || !c->v.immediate) return;
    const EventKind kinds[] = {EventKind::PageUp, EventKind::ScrollUp, EventKind::None, EventKind::ScrollDown,
                               EventKind::PageDown};
    if (in.row < -2 || in.row > 2 || in.row == 0) return;
    raise(w, kinds[in.row + 2], c->v.number);
}

}  // namespace

void processInput(WindowState& w, const Input& in) {
    ControlState* c = in.control ? w.find(in.control) : nullptr;
    if (in.control && !c) return;
    if (c && (!enabledWithParents(w, *c) || !effectiveVisible(w, *c))) return;
    switch (in.kind) {
        case InputKind::Select:
            if (c && isTabStop(w, *c)) moveFocus(w, c->v.number, false);
            break;
        case InputKind::Type:
            if (c) typeText(w, *c, in.text);
            break;
        case InputKind::Key: processKey(w, in.key); break;
        case InputKind::Press:
            if (c) press(w, *c);
            break;
        case InputKind::Pick:
        case InputKind::DoubleClick:
            if (c) pickRow(w, *c, in);
            break;
        case InputKind::Close: raise(w, EventKind::CloseWindow, 0); break;
        case InputKind::Resize: resizeWindow(w, in); break;
        case InputKind::HeaderClick: clickHeader(w, c, in); break;
        case InputKind::ColumnResize: resizeColumn(w, c, in); break;
        case InputKind::RightClick: rightClick(w, c, in); break;
        case InputKind::Click: clickRegion(w, c, in); break;
        case InputKind::Thumb:
            if (c && c->v.type == ControlType::List && c->v.immediate)
                raise(w, EventKind::ScrollDrag, c->v.number, 0, std::clamp(in.row, 0, 100));
            break;
        case InputKind::Scroll: scrollList(w, c, in); break;
        case InputKind::Move: moveWindow(w, in); break;
    }
}

}  // namespace ui::detail
