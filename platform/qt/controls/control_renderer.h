// One renderer per kind of control: how a control of the window model becomes a widget and how
// the widget follows the model afterwards. A window looks its controls up in a table by control
// type (control_table.cpp), so a new kind of control is one more renderer and one more row there,
// and the window itself never grows a case per type.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include "platform/qt/qt_support.h"
#include "platform/ui/view.h"

class QWidget;

namespace qtui {

// What a renderer may use of the window it draws into.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    // The widget the controls sit on; renderers of a frame's toolbar give their widgets no parent.
    virtual QWidget* content() const = 0;
    virtual const Units& units() const = 0;
    virtual const QFont& font() const = 0;
    virtual const ui::WindowView& view() const = 0;
    // The window's object: connections use it as their context (so they end with the window)
    // and sub-widgets that take keys install it as their event filter.
    virtual QObject* receiver() = 0;
    // Marks `widget` as part of control `number` and lets the window see its keys and focus.
    virtual void watch(QWidget* widget, int number) = 0;
    // Sends what the operator did to the window's thread.
    virtual void send(const ui::Input& input) = 0;

    void press(int number) { send(ui::Input{ui::InputKind::Press, number}); }
    void typed(int number, const QString& text);
    void picked(ui::InputKind kind, int number, int row);
};

// What changed since the control was last applied. `first` is true on the first apply, and then
// every other flag is true as well.
struct ControlChange {
    bool first = true;
    bool text = true;       // the program (not the operator) changed the text
    bool selection = true;  // the program changed the selection or the rows
    const ui::ControlView& old;
};

struct ControlRenderer {
    // Makes the control's widget (on host.content(), or without a parent on a toolbar). The
    // window names it, watches it and shows it; the widget gets its geometry in apply.
    QWidget* (*create)(const ui::ControlView& control, RenderHost& host);
    // Brings the widget up to the control's state, beyond what every control shares (visible,
    // enabled, tips, font, geometry), which the window applies itself.
    void (*apply)(QWidget* widget, const ui::ControlView& control, const ControlChange& change, RenderHost& host);
};

// The renderer for a control in a window's client area; nullptr for controls that have no widget
// of their own there (menus, items, toolbars, tabs: the window or the sheet shows them).
const ControlRenderer* contentRenderer(ui::ControlType type);
// The renderer for a control on a frame's toolbar row: tool buttons, a small entry, or a label.
const ControlRenderer& toolbarRenderer(ui::ControlType type);

}  // namespace qtui
