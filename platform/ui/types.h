// Plain types of the window model: control types, window kinds, geometry, fonts, icons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Control types with their type codes. Keyboard handling keys off these codes: 8 entry,
// 9 button, 12 check box, 14 list, 15 combo box, 16 spin box, 17 text box; the option button
// (21), the drop list (33), the drop combo (34) and the rich-text box (40) share the treatment
// of their nearest relative. The codes from 50 on are containers and display-only kinds.
enum class ControlType : int {
    Entry = 8,
    Button = 9,
    Check = 12,
    List = 14,
    Combo = 15,
    Spin = 16,
    Text = 17,
    Radio = 21,
    DropList = 33,
    DropCombo = 34,
    RichText = 40,
    Prompt = 50,   // a label that names the control after it
    String,        // display text, optionally a formatted use variable
    Sheet,         // a set of tabs; its choice is the selected tab
    Tab,           // one page of a sheet
    Group,         // a framed group of controls
    Option,        // a group of option buttons that share one use variable
    Panel,
    Box,
    Line,
    Image,
    Progress,
    Region,        // an invisible hot area
    Menubar,       // a window's menu bar: the frame's, or a child's or dialog's own
    Menu,
    Item,          // a menu item; the text "-" makes it a separator line
    Toolbar,       // one toolbar row of a frame
    Help,          // a help viewer: the collection in `value`, the page in `text`, the pane
                   // shown beside it in `choice` (a HelpPane)
};

constexpr int typeCode(ControlType t) { return static_cast<int>(t); }
std::string_view typeName(ControlType t);

// Whether the operator can put the focus on a control of this type.
bool takesFocus(ControlType t);
// Entry-like controls: the operator edits their text, which is read back through the picture
// when the control is accepted.
bool editsText(ControlType t);
// Controls that show rows.
bool showsRows(ControlType t);

enum class WindowKind { MdiFrame, MdiChild, Dialog };

// Positions and sizes are in dialog units: a quarter of the font's average character width
// across, an eighth of its height down.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Font {
    std::string name;  // "MS Sans Serif"; front ends map it to a font of the machine
    int size = 0;      // points; 0 for the front end's default
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// A colour by its red, green and blue parts (0 to 255).
struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

enum class Icon { None, Information, Warning, Question, Stop, Application };

// Standard actions that menu items and buttons can carry instead of an Accepted event.
enum class StdAction {
    None,
    Close,           // close the window the control belongs to
    PrintSetup,
    Cut,
    Copy,
    Paste,
    Cascade,
    TileHorizontal,
    TileVertical,
    ArrangeIcons,
    HelpIndex,
    HelpSearch,
    HelpOnHelp,
    HelpWindow,      // the help page of the window the control belongs to (F1)
};

enum class Align { Left, Center, Right };

// A list column: header, width in dialog units, picture of its cells, and the field of the
// row source it shows (1-based; 0 means the column's own position).
struct ListColumn {
    std::string header;
    int width = 0;
    std::string picture;
    Align align = Align::Left;
    int field = 0;
    bool resizable = true;
    bool rightBorder = true;
    // The header's own alignment; unset, the header follows the data.
    std::optional<Align> headerAlign = {};
    friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

// A header over several adjacent columns of a list (columns `first` to `last`, 1-based); the
// grouped columns may have empty headers of their own.
struct ColumnGroup {
    std::string header;
    int first = 0;
    int last = 0;
    std::optional<Align> headerAlign = {};
    friend bool operator==(const ColumnGroup&, const ColumnGroup&) = default;
};

using WindowId = std::uint64_t;

// Per-thread request and response values between a browse and the forms it calls.
namespace request {
constexpr int None = 0;
constexpr int Insert = 1;
constexpr int Change = 2;
constexpr int Delete = 3;
constexpr int Select = 4;
constexpr int View = 6;
}  // namespace request
namespace response {
constexpr int None = 0;
constexpr int Completed = 1;
constexpr int Cancelled = 2;
}  // namespace response

}  // namespace ui
