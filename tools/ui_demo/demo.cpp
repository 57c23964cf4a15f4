/*
 * Runs a small program on the window runtime: an MDI frame with menus and two toolbar rows, and
 * staff-list child windows, each started on a thread of its own. Every manager builds its controls
 * in init, opens its window, and then reacts in the takeAccepted and takeFieldEvent overrides,
 * always passing the event on to the base afterwards. The frame sends standard toolbar events to
 * the active child, and each StaffList receives them through takeToolbar as a ToolbarTarget. A
 * StaffList keeps its rows in a core::Queue bound to its list control, and the same add and remove
 * steps serve its buttons, its Delete key and its toolbar.
 */
#include "tools/ui_demo/demo.h"

#include <cstdint>
#include <string>

#include "platform/core/queue.h"
#include "platform/core/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resizer.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window_manager.h"

namespace demo {

using ui::ControlType;
using ui::EventKind;

namespace {

std::int16_t site = 1;  // shown on the frame's toolbar; only the frame's thread touches it

class Frame : public ui::WindowManager {
public:
    Frame() : WindowManager(window_) {}

    core::Level init() override {
        WindowManager::init();
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8});
        w.at({0, 0, 560, 330});
        w.mdiTabs(false);
        // number() returns the new control's number, and later add calls take it as their parent,
        // which is how items nest under menus and menus under the bar.
        const int bar = w.add(ControlType::Menubar, "?MENUBAR").number();
        const int file = w.add(ControlType::Menu, "?FILE", {}, "&Archivo", bar).number();
        w.add(ControlType::Item, "?PRINTSETUP", {}, "&Print Setup ...", file).msg("Setup printer").std(ui::StdAction::PrintSetup);
        w.add(ControlType::Item, "?ABORT", {}, "E&xit", file).msg("Exit this application").std(ui::StdAction::Close);
        const int edit = w.add(ControlType::Menu, "?EDIT", {}, "&Edicion", bar).number();
        w.add(ControlType::Item, "?CUT", {}, "C&ortar", edit).std(ui::StdAction::Cut);
        w.add(ControlType::Item, "?COPY", {}, "&Copiar", edit).msg("Copy item to Windows Clipboard").std(ui::StdAction::Copy);
        w.add(ControlType::Item, "?PASTE", {}, "&Pegar", edit).msg("Paste contents of Windows Clipboard").std(ui::StdAction::Paste);
        const int demo = w.add(ControlType::Menu, "?DEMO", {}, "&Demo", bar).number();
        // The item and button numbers are kept so that takeAccepted can compare them with
        // event().control.
        openItem_ = w.add(ControlType::Item, "?OPENLISTITEM", {}, "Abrir &lista", demo)
                        .key(ui::key::ctrl('L'))
                        .msg("Abre una lista de personal en un hilo propio")
                        .number();
        dateItem_ = w.add(ControlType::Item, "?DATE", {}, "&Fecha...", demo).msg("Elegir una fecha").number();
        const int win = w.add(ControlType::Menu, "?WINDOW", {}, "&Window", bar).windowList().number();
        w.add(ControlType::Item, "?CASCADE", {}, "&Cascade", win).msg("Stack all open windows").std(ui::StdAction::Cascade);
        w.add(ControlType::Item, "?TILE", {}, "Tile &Horizontal", win).msg("Make all open windows visible").std(ui::StdAction::TileHorizontal);
        const int help = w.add(ControlType::Menu, "?HELP", {}, "&Help", bar).number();
        aboutItem_ = w.add(ControlType::Item, "?ABOUT", {}, "&About...", help).number();

        const int row1 = w.add(ControlType::Toolbar, "?TOOLBAR1").number();
        ui::addStandardToolbar(w, row1);
        const int row2 = w.add(ControlType::Toolbar, "?TOOLBAR2").number();
        openButton_ = w.add(ControlType::Button, "?OPENLIST", {}, "&Lista", row2).tip("Lista de personal").number();
        w.add(ControlType::String, "?SITELABEL", {}, "Sede:", row2);
        // The field is bound to the file-level site variable through ui::use, so the toolbar shows
        // its current value.
        w.add(ControlType::String, "?GLO:SEDE", {}, "", row2).picture("@n1").use(ui::use(site));
        w.add(ControlType::String, "?EXITLABEL", {}, "Salir -->", row2);
        w.add(ControlType::Button, "?EXIT", {}, "&Salir", row2).tip("Salir").std(ui::StdAction::Close);
        w.setStatus("Listo");
        w.open();
        return core::Level::Benign;
    }

    core::Level takeEvent() override {
        // Standard buttons belong to the active child, which runs on another thread.
        if (ui::forwardToolbarToActive(event())) return core::Level::Notify;
        return WindowManager::takeEvent();
    }

    core::Level takeAccepted() override {
        const int c = event().control;
        if (c == openButton_ || c == openItem_) {
            // Each press starts a new thread with a fresh StaffList, so several lists can be open
            // at once.
            ui::start(staffList);
        } else if (c == aboutItem_) {
            ui::message("Demostracion del runtime de ventanas.", "About...", ui::Icon::Information);
        } else if (c == dateItem_) {
            // The calendar returns an empty optional when no date is chosen, and the status then
            // stays unchanged; std::to_string adds no zero padding to day or month.
            if (auto d = ui::calendar("Seleccione Fecha", core::today()))
                window_.setStatus("Fecha elegida: " + std::to_string(core::dayOf(*d)) + "/" +
                                  std::to_string(core::monthOf(*d)) + "/" + std::to_string(core::yearOf(*d)));
        }
        // The base still receives every accepted event, including the ones handled above.
        return WindowManager::takeAccepted();
    }

private:
    ui::Window window_{ui::WindowKind::MdiFrame, kFrameCaption};
    int openItem_ = 0, dateItem_ = 0, aboutItem_ = 0, openButton_ = 0;
};

class StaffList : public ui::WindowManager, public ui::ToolbarTarget {
public:
    StaffList() : WindowManager(window_), resizer_(window_, ui::ResizeStrategy::Fixed) {}
    // The resizer takes its design from the window when the window opens.

    core::Level init() override {
        WindowManager::init();
        // Base init runs first, and every control is added before the window opens.
        takeRequest();
        // lastNumber_ starts at 1000 and is incremented before use, so the three seed rows get
        // Legajo 1001, 1002 and 1003.
        for (const char* name : {"Ana Paredes", "Luis Gomez", "Marta Ruiz"}) append(name);
        ui::Window& w = window_;
        w.font({"MS Sans Serif", 8}).at({8, 8, 270, 130});
        w.add(ControlType::Prompt, "?PROMPT1", {6, 6, 40, 10}, "&Nombre:");
        w.add(ControlType::Entry, "?NOMBRE", {50, 6, 120, 10}).picture("@s30").use(ui::use(name_));
        // The list shows rows_, starts with row 1 selected, and raises an alert for the Delete
        // key, which takeFieldEvent handles.
        w.add(ControlType::List, "?LIST", {6, 22, 200, 100})
            .columns({{"Nombre", 120, "@s30"}, {"Legajo", 40, "@n04", ui::Align::Right}})
            .lineHeight(10)
            .from(rows_)
            .selected(1)
            .alert(253, ui::key::Delete);
        w.add(ControlType::Button, "?ADD", {212, 22, 50, 14}, "&Agregar");
        w.add(ControlType::Button, "?DELETE", {212, 40, 50, 14}, "&Borrar");
        w.add(ControlType::Button, "?CLOSE", {212, 108, 50, 14}, "&Cerrar");
        cancelControl = w.number("?CLOSE");
        // The list stretches both ways, the name entry only horizontally, Agregar and Borrar
        // follow the right edge, and Cerrar follows the bottom-right corner.
        resizer_.setAnchor("?LIST", ui::Anchor::Stretch, ui::Anchor::Stretch);
        resizer_.setAnchor("?NOMBRE", ui::Anchor::Stretch, ui::Anchor::Near);
        for (const char* b : {"?ADD", "?DELETE"}) resizer_.setAnchor(b, ui::Anchor::Far, ui::Anchor::Near);
        resizer_.setAnchor("?CLOSE", ui::Anchor::Far, ui::Anchor::Far);
        addItem(resizer_);
        // Adding the toolbar manager as an item and registering this window as its target routes
        // toolbar presses to takeToolbar.
        addItem(toolbar_);
        toolbar_.addTarget(*this);
        w.open();
        return core::Level::Benign;
    }

    core::Level takeAccepted() override {
        const int c = event().control;
        if (c == window_.number("?ADD")) add();
        else if (c == window_.number("?DELETE")) remove();
        return WindowManager::takeAccepted();
    }

    core::Level takeFieldEvent() override {
        // The Delete key on the list does the same work as the Borrar button.
        if (event().kind == EventKind::AlertKey && event().key == ui::key::Delete) remove();
        return WindowManager::takeFieldEvent();
    }

    bool takeToolbar(ui::ToolbarButton b) override {
        auto list = window_.control("?LIST");
        const int n = static_cast<int>(rows_.records());
        switch (b) {
            case ui::ToolbarButton::Insert: add(); break;
            case ui::ToolbarButton::Delete: remove(); break;
            // With n rows: First selects 0 on an empty list, Up stops at row 1, Down stops at n,
            // so on an empty list min(0, selected+1) gives 0, and Last selects n.
            case ui::ToolbarButton::First: list.selected(n ? 1 : 0); break;
            case ui::ToolbarButton::Up: list.selected(std::max(1, list.selected() - 1)); break;
            case ui::ToolbarButton::Down: list.selected(std::min(n, list.selected() + 1)); break;
            case ui::ToolbarButton::Last: list.selected(n); break;
            // Returning false leaves the button to whatever handles it when this target does not.
            default: return false;
        }
        return true;
    }

private:
    void append(const std::string& name) {
        // The Queue's field buffer is filled by position, Nombre at 1 and Legajo at 2, and then
        // add appends it as a new row.
        rows_.set(1, core::Value{name});
        rows_.set(2, core::Value{std::int64_t{++lastNumber_}});
        rows_.add();
    }
    void add() {
        // update copies the screen into name_ before it is read.
        window_.update();
        // A name whose clipped form is empty is refused, and focus goes back to the entry.
        if (core::clip(name_).empty()) {
            ui::message("Escriba un nombre.", " MENSAJE AL OPERADOR", ui::Icon::Warning);
            window_.select("?NOMBRE");
            return;
        }
        append(std::string(core::clip(name_)));
        name_.clear();
        window_.display();
        // The newest row is the last one, so selecting records() highlights the row just added.
        window_.control("?LIST").selected(static_cast<int>(rows_.records()));
    }
    void remove() {
        const int row = window_.control("?LIST").selected();
        // A selection below 1 means no row is selected. get loads the row and returns non-zero on
        // failure, and only after it succeeds does remove delete the fetched row, so the order of
        // the two calls matters.
        if (row < 1 || rows_.get(static_cast<std::size_t>(row)) != 0) return;
        rows_.remove();
        window_.display();
    }

    ui::Window window_{ui::WindowKind::MdiChild, kListCaption};
    ui::Resizer resizer_;
    ui::ToolbarManager toolbar_;
    // The field order must match the positions used in append and the order of the list's two
    // columns.
    core::Queue rows_{{{"Nombre", core::FieldType::String, 31}, {"Legajo", core::FieldType::Long}}};
    std::string name_;
    std::int64_t lastNumber_ = 1000;
};

}  // namespace

// The Frame is a temporary whose run returns once the frame window has closed.
void frame() { Frame().run(); }

// ui::start calls this on a new thread each time, so every thread owns its own StaffList and its
// own rows.
void staffList() { StaffList().run(); }

}  // namespace demo
