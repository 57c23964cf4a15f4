#include "platform/qt/controls/control_renderer.h"

#include "platform/qt/controls/families.h"

namespace qtui {

using ui::ControlType;

void RenderHost::typed(int number, const QString& text) {
    ui::Input in{ui::InputKind::Type, number};
    in.text = fromQt(text);
    send(in);
}

void RenderHost::picked(ui::InputKind kind, int number, int row) {
    ui::Input in{kind, number};
    in.row = row;
    send(in);
}

// The table is a switch without a default: a control type added to the model and not given a
// renderer here fails the build (-Wswitch) rather than showing up as a blank label.
const ControlRenderer* contentRenderer(ControlType type) {
    switch (type) {
        case ControlType::Entry: return &renderers::entry;
        case ControlType::Spin: return &renderers::spin;
        case ControlType::Text:
        case ControlType::RichText: return &renderers::text;
        case ControlType::Button: return &renderers::button;
        case ControlType::Check: return &renderers::check;
        case ControlType::Radio: return &renderers::radio;
        case ControlType::List: return &renderers::list;
        case ControlType::DropList:
        case ControlType::Combo:
        case ControlType::DropCombo: return &renderers::combo;
        case ControlType::Sheet: return &renderers::sheet;
        case ControlType::Group:
        case ControlType::Option: return &renderers::group;
        case ControlType::Panel:
        case ControlType::Box: return &renderers::box;
        case ControlType::Line: return &renderers::line;
        case ControlType::Region: return &renderers::region;
        case ControlType::Image: return &renderers::image;
        case ControlType::Progress: return &renderers::progress;
        case ControlType::Help: return &renderers::help;
        case ControlType::Prompt:
        case ControlType::String: return &renderers::label;
        // The window shows menus on its menu bar and the frame its toolbars; a sheet shows its tabs.
        case ControlType::Menubar:
        case ControlType::Menu:
        case ControlType::Item:
        case ControlType::Toolbar:
        case ControlType::Tab: return nullptr;
    }
    return &renderers::label;
}

const ControlRenderer& toolbarRenderer(ControlType type) {
    switch (type) {
        case ControlType::Button: return renderers::toolButton;
        case ControlType::Entry: return renderers::toolEntry;
        default: return renderers::toolLabel;
    }
}

}  // namespace qtui
