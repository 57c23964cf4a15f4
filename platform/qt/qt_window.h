// One window of the model on screen: the frame (main window with menus, toolbars and the MDI
// area), an MDI child or a dialog, with a widget per control. A child or a dialog whose model
// declares menus when it opens shows them in a menu bar of its own, above its controls.
#pragma once

#include <QObject>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

#include "platform/qt/controls/control_renderer.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/view.h"

class QAction;
class QLabel;
class QStatusBar;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace qtui {

class QtWindow : public QObject, private RenderHost {
public:
    // `frame` is the open frame that MDI children go into (nullptr: none, they become windows
    // of their own).
    QtWindow(const ui::WindowView& view, QtWindow* frame);
    ~QtWindow() override;

    void sync(const ui::WindowView& view);
    ui::WindowId id() const { return view_.id; }
    ui::WindowKind kind() const { return view_.kind; }
    int thread() const { return view_.thread; }
    bool enabled() const { return view_.enabled; }
    // A child shown inside the frame's workspace (not a window of its own).
    bool inFrame() const { return sub_ && !disposing_; }
    // A dialog of its own steps aside (hides) while a later window of its thread shows inside
    // the frame, which it would otherwise cover, and comes back when that one has gone.
    void stepAside(bool aside);
    QWidget* top() const;
    QWidget* control(int number) const;
    QMainWindow* mainWindow() const { return main_.data(); }
    QMdiArea* mdiArea() const { return disposing_ ? nullptr : mdi_.data(); }
    // Closing from the model: the widgets go without asking the program again.
    void dispose();
    // The window the operator works in again (the one over it closed): its top level becomes
    // the active window and the model's focused control takes the keys.
    void takeKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        int number = 0;
        ui::ControlType type = ui::ControlType::Region;
        QPointer<QWidget> widget;
        QAction* action = nullptr;
        QMenu* menu = nullptr;
        QToolBar* toolbar = nullptr;
        const ControlRenderer* renderer = nullptr;  // none: menus, items, toolbars, tabs
        bool applied = false;
        ui::ControlView last;
    };

    // RenderHost: what the renderers of the controls use of this window.
    QWidget* content() const override { return content_.data(); }
    const Units& units() const override { return units_; }
    const QFont& font() const override { return font_; }
    const ui::WindowView& view() const override { return view_; }
    QObject* receiver() override { return this; }
    void watch(QWidget* widget, int number) override;
    void send(const ui::Input& in) override;

    void create(const ui::ControlView& c);
    void createOnFrame(const ui::ControlView& c, Item& item);
    void createMenuEntry(const ui::ControlView& c, Item& item, QMenuBar* bar);
    QWidget* holdMenuBar(QWidget* content);
    void applyMenuEntry(const ui::ControlView& c, Item& item, bool firstTime);
    bool frameKeepsKey(int key) const;
    bool handOverMnemonic(QEvent* event);
    void namePromptBefore(QWidget* w);
    void apply(const ui::ControlView& c, Item& item);
    void applyGeometry(const ui::WindowView& v);
    void applyStatusZones(const ui::WindowView& v);
    void placeStatusBar();
    Item* find(int number);
    int numberOf(QObject* widget) const;
    bool handleKey(int number, QKeyEvent* e);
    void fillWindowMenu(QMenu* menu);

    ui::WindowView view_;
    bool first_ = true;
    std::uint64_t focusVersion_ = ~0ull;
    bool wasActive_ = false;
    bool disposing_ = false;
    bool aside_ = false;
    Units units_;
    QFont font_;

    // Guarded pointers: closing the frame takes its children's widgets with it.
    QtWindow* frame_ = nullptr;
    QPointer<QMainWindow> main_;           // frame
    QPointer<QMdiArea> mdi_;               // frame
    QPointer<QMdiSubWindow> sub_;          // MDI child
    QPointer<QWidget> dialog_;             // dialog, or an MDI child without a frame
    QPointer<QWidget> content_;            // where controls sit
    QPointer<QMenuBar> menuBar_;           // an MDI child's or a dialog's own menu bar
    QPointer<QStatusBar> statusBar_;       // a window's own status bar, along its content's foot
    std::vector<QPointer<QLabel>> statusZones_;
    int toolbars_ = 0;
    std::map<int, Item> items_;
    std::vector<int> order_;
};

}  // namespace qtui
