// Views: copies of a window model taken under the runtime's lock, for front ends and tests,
// and the operator's input that front ends send back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace ui {

// The rows a list, drop list or combo shows, one text per column. The model and every view
// taken of it share one copy: a view of a window whose combo holds a thousand employees copies
// none of them. The rows are never changed in place; the model puts new rows in instead.
class ListRows {
public:
    using Row = std::vector<std::string>;
    using value_type = Row;
    using size_type = std::size_t;
    using const_iterator = std::vector<Row>::const_iterator;
    using iterator = const_iterator;

    ListRows() = default;
    ListRows(std::vector<Row> rows)  // NOLINT: rows convert as the vector they replace did
        : rows_(rows.empty() ? nullptr : std::make_shared<const std::vector<Row>>(std::move(rows))) {}
    ListRows(std::initializer_list<Row> rows) : ListRows(std::vector<Row>(rows)) {}

    const std::vector<Row>& all() const { return rows_ ? *rows_ : none(); }
    operator const std::vector<Row>&() const { return all(); }  // NOLINT

    std::size_t size() const { return all().size(); }
    bool empty() const { return all().empty(); }
    const Row& operator[](std::size_t i) const { return all()[i]; }
    const Row& at(std::size_t i) const { return all().at(i); }
    const Row& front() const { return all().front(); }
    const Row& back() const { return all().back(); }
    const_iterator begin() const { return all().begin(); }
    const_iterator end() const { return all().end(); }

    // Whether both hold the very same rows (taken from one model state): no text compared.
    bool sameAs(const ListRows& other) const { return rows_ == other.rows_; }

    friend bool operator==(const ListRows& a, const ListRows& b) { return a.sameAs(b) || a.all() == b.all(); }
    friend bool operator==(const ListRows& a, const std::vector<Row>& b) { return a.all() == b; }

private:
    static const std::vector<Row>& none() {
        static const std::vector<Row> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<Row>> rows_;  // null: no rows
};

struct ControlView {
    int number = 0;
    ControlType type = ControlType::Entry;
    std::string id;       // as written: "?SED:SED_CODIGO"
    int parent = 0;       // control number of the container, 0 for the window
    Rect rect;
    std::string text;     // the screen text (an entry's contents, a button's label)
    std::string picture;
    bool enabled = true;
    bool hidden = false;
    bool visible = true;  // not hidden itself, not inside a hidden container or unselected tab
    bool readOnly = false;
    Align justify = Align::Left;  // entries: where the text stands
    bool singleLine = true;
    bool skip = false;    // not a tab stop
    bool defaultButton = false;
    bool checked = false;
    bool windowList = false;  // a menu that lists the frame's open windows
    bool immediate = false;   // a list that its program pages itself
    bool modified = false;    // the operator changed the text since it was last shown
    bool scroll = false;      // image: shown at its own size, with scroll bars when larger
    int mouseButtons = 0;     // region: the buttons it reacts to (mouse::Left | mouse::Right)
    std::string icon;
    std::string tip;
    std::string msg;      // status-bar message
    int key = 0;          // shortcut key of a menu item
    StdAction std = StdAction::None;
    std::optional<Font> font;
    std::map<int, int> alerts;  // slot -> key
    // Lists, drop lists, combos.
    std::vector<ListColumn> columns;
    std::vector<ColumnGroup> groups;
    int lineHeight = 0;
    // A list its program pages: where the scroll bar's thumb stands (0 top .. 100 bottom);
    // -1 lets the front end place it by the rows shown.
    int thumb = -1;
    // An entry shown over a cell of a list: the list's control number, the row (1-based, as
    // shown) and the column (1-based); 0 when the entry has a place of its own.
    int overList = 0;
    int overRow = 0;
    int overColumn = 0;
    int selected = 0;     // 1-based row, 0 none
    ListRows rows;
    // Lists with icons per row: the icon files by number, the row field holding each row's
    // icon number (0: no icons), and that number for every row (0 or out of range: none).
    std::vector<std::string> iconList;
    int iconField = 0;
    std::vector<int> rowIcons;
    // Sheets (selected tab, 1-based), options (selected option button), spin boxes and
    // progress bars (range).
    int choice = 0;
    int rangeLow = 0;
    int rangeHigh = 100;
    int step = 1;         // spin boxes: what an arrow adds or takes
    int progress = 0;
    std::optional<Colour> barColour;  // progress bar: the bar's colour, else the system's
    std::string value;    // option button: the value it gives its option
    // Bumped when the program (not the operator) changes the text, the selection or the rows,
    // so that a front end overwrites what is on screen only then.
    std::uint64_t textVersion = 0;
    std::uint64_t selectionVersion = 0;
};

// The frame keeps its keys. While a window inside the frame has the focus, a key that one of
// the frame's menu items has goes to that item (which takes it only when it is enabled), and
// the window's own item with the same key goes without it; a window outside the frame (a
// dialog) keeps every key of its own. Whether the frame's control `frameControl` keeps `key`:
inline bool keptByFrame(const ControlView& frameControl, int key) {
    return key != 0 && frameControl.type == ControlType::Item && frameControl.key == key;
}

struct WindowView {
    WindowId id = 0;
    int thread = 0;
    WindowKind kind = WindowKind::Dialog;
    std::string caption;
    Font font;
    Rect rect;
    Rect minimum;        // width and height only
    bool resizable = false;
    bool maximized = false;  // fills the frame's client area (the screen without a frame)
    std::string icon;
    // A picture file tiled behind the controls ("": the window's plain colour).
    std::string background;
    std::string procedure;  // the procedure that opened the window ("" none recorded)
    bool enabled = true;  // false while a later window of the same thread is open
    bool active = false;
    bool mdiTabs = true;  // frame: show one tab per open child
    std::string status;   // frame: status-bar text
    // The status bar's zones (zone 1 first); a window that has none shows no status bar
    // (a frame shows `status` instead).
    std::vector<std::string> statusZones;
    int focus = 0;
    std::uint64_t focusVersion = 0;
    // The focus came to an entry by the keyboard or from the program: the entry's whole text
    // is selected, so that typing replaces it (a click leaves the caret where it was put).
    bool focusSelectsText = false;
    std::set<int> alerts;  // window-wide alerted keys
    std::uint64_t version = 0;
    std::vector<ControlView> controls;  // in order of creation

    const ControlView* control(int number) const;
    // By id, without regard to case; also "?BROWSE:5".
    const ControlView* control(std::string_view id) const;
};

// What the operator did, as a front end reports it to the owning thread.
enum class InputKind {
    Select,       // put the focus on `control`
    Type,         // the text of `control` is now `text`
    Key,          // pressed `key` in the focused control
    Press,        // clicked button, check box, option button, menu item or toolbar button
    Pick,         // chose row (list, drop list, combo) or tab (sheet) number `row`
    DoubleClick,  // double-clicked row `row` of a list
    Close,        // asked to close the window
    Resize,       // the window's size is now rect.width x rect.height
    Move,         // the window's position is now rect.x, rect.y
    HeaderClick,  // clicked the header of column `row` of a list, with modifiers `key`
    ColumnResize, // column `row` of a list is now rect.width wide (dialog units)
    RightClick,   // right click on row `row` of a list (0: below the rows)
    Click,        // mouse button `key` (mouse::Left, mouse::Right) went down on a region
    Thumb,        // dragged the thumb of a list its program pages to `row` (0..100)
    Scroll,       // clicked the scroll bar of such a list: `row` -1 a row up, 1 a row down,
                  // -2 a page up, 2 a page down
};

struct Input {
    InputKind kind = InputKind::Select;
    int control = 0;
    std::string text = {};
    int key = 0;
    int row = 0;
    Rect rect = {};
};

}  // namespace ui
