// The renderers of each family of controls, for the table in control_table.cpp.
#pragma once

#include <QRect>

#include <optional>

#include "platform/qt/controls/control_renderer.h"

namespace qtui::renderers {

// entries.cpp
extern const ControlRenderer entry;      // one-line entry
extern const ControlRenderer spin;       // spin box
extern const ControlRenderer text;       // multi-line text, rich text
extern const ControlRenderer toolEntry;  // an entry on a frame's toolbar
// buttons.cpp
extern const ControlRenderer button;
extern const ControlRenderer check;
extern const ControlRenderer radio;
extern const ControlRenderer toolButton;  // a button on a frame's toolbar: icon only
// lists.cpp
extern const ControlRenderer list;
// Where an entry shown over a list cell goes (the cell, in the list's parent); nothing for an
// entry with a place of its own.
std::optional<QRect> cellRect(const ui::ControlView& entry, RenderHost& host);
// combos.cpp
extern const ControlRenderer combo;  // drop list, combo and drop combo
// containers.cpp
extern const ControlRenderer sheet;
extern const ControlRenderer group;  // group and option
extern const ControlRenderer box;    // panel and box
extern const ControlRenderer line;
extern const ControlRenderer region;
// displays.cpp
extern const ControlRenderer label;  // prompt, string and any control without a widget kind
extern const ControlRenderer image;
extern const ControlRenderer progress;
extern const ControlRenderer toolLabel;  // anything else on a frame's toolbar
// help.cpp
extern const ControlRenderer help;  // a help viewer over a help collection

}  // namespace qtui::renderers
