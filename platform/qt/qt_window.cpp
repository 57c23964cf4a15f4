#include "platform/qt/qt_window.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/controls/control_renderer.h"
#include "platform/qt/qt_background.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace qtui {

using ui::ControlType;

namespace {

constexpr const char* kNumber = "tarvoControl";

// The widget the controls sit on: no layout, so it tells its size itself.
class Content : public QWidget {
public:
    QSize sizeHint() const override { return hint.isValid() ? hint : QWidget::sizeHint(); }
    QSize hint;
};

bool isMenuEntry(ControlType type) {
    return type == ControlType::Menubar || type == ControlType::Menu || type == ControlType::Item;
}

// Whether a window shows a menu bar: it has one, or menus or items straight on the window.
bool declaresMenus(const ui::WindowView& view) {
    return std::any_of(view.controls.begin(), view.controls.end(), [](const ui::ControlView& c) {
        return c.type == ControlType::Menubar || (c.parent == 0 && isMenuEntry(c.type));
    });
}

// The text of a menu item that draws a separator line rather than an item.
constexpr const char* kSeparator = "-";

// An entry the focus came to by the keyboard or from the program shows its whole text selected,
// so that typing replaces it, as desktop entry fields do.
void selectWholeText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
}

}  // namespace

QtWindow::QtWindow(const ui::WindowView& view, QtWindow* frame) : view_(view), frame_(frame) {
    font_ = mapFont(view.font, QApplication::font());
    units_ = Units::of(font_);
    const QString caption = toQt(view.caption);
    switch (view.kind) {
        case ui::WindowKind::MdiFrame: {
            main_ = new QMainWindow;
            main_->setObjectName(QStringLiteral("frame"));
            main_->setFont(font_);
            mdi_ = new QMdiArea(main_);
            // A window opened over a maximised one opens whole at its own size: the workspace
            // does not maximise it to match (a form's prompts and buttons would scatter over
            // the screen, and the list behind it would be put back to its normal size unseen).
            mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
            // The children's sizes never make the frame grow: what does not fit overlaps.
            mdi_->setMinimumSize(160, 120);
            main_->setCentralWidget(mdi_);
            main_->statusBar();
            main_->installEventFilter(this);
            QObject::connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
                if (disposing_) return;
                if (!w) {
                    if (main_->isActiveWindow()) ui::activate(view_.id);
                    return;
                }
                const ui::WindowId id = w->property("tarvoWindow").toULongLong();
                if (id) ui::activate(id);
            });
            break;
        }
        case ui::WindowKind::MdiChild:
            content_ = new Content;
            content_->setFont(font_);
            if (frame_ && frame_->mdiArea()) {
                sub_ = new QMdiSubWindow;
                sub_->setAttribute(Qt::WA_DeleteOnClose, false);
                sub_->setWidget(declaresMenus(view) ? holdMenuBar(content_) : content_.data());
                sub_->setProperty("tarvoWindow", QVariant::fromValue<qulonglong>(view.id));
                sub_->installEventFilter(this);
                frame_->mdiArea()->addSubWindow(sub_);
                break;
            }
            [[fallthrough]];
        case ui::WindowKind::Dialog:
            if (!content_) {
                content_ = new Content;
                content_->setFont(font_);
            }
            dialog_ = declaresMenus(view) ? holdMenuBar(content_) : content_.data();
            dialog_->setParent(frame_ ? frame_->top() : nullptr, Qt::Dialog);
            dialog_->installEventFilter(this);
            break;
    }
    if (content_) {
        content_->setObjectName(QStringLiteral("content"));
        content_->installEventFilter(this);
    }
    top()->setWindowTitle(caption);
    sync(view);
    if (sub_) view.maximized ? sub_->showMaximized() : sub_->show();
    else if (view.maximized && !main_) top()->showMaximized();
    else top()->show();
    // The first sync found the controls not yet shown: the focus goes in now, its entry
    // selected as the program asked.
    if (QWidget* w = control(view_.focus); w && w->isVisible()) {
        w->setFocus(Qt::OtherFocusReason);
        if (view_.focusSelectsText) selectWholeText(w);
    }
}

void QtWindow::takeKeys() {
    if (disposing_ || aside_ || !top()) return;
    if (sub_ && frame_ && frame_->mdiArea()) {
        frame_->mdiArea()->setActiveSubWindow(sub_);
        if (QWidget* f = frame_->top()) f->activateWindow();
    } else {
        top()->raise();
        top()->activateWindow();
    }
    if (QWidget* w = control(view_.focus); w && w->isVisible() && view_.enabled && !w->hasFocus()) {
        w->setFocus(Qt::OtherFocusReason);
        if (view_.focusSelectsText) selectWholeText(w);
    }
}

QtWindow::~QtWindow() { dispose(); }

void QtWindow::dispose() {
    if (disposing_) return;
    disposing_ = true;
    items_.clear();
    if (sub_) {
        if (frame_ && frame_->mdiArea()) frame_->mdiArea()->removeSubWindow(sub_);
        delete sub_.data();
    } else if (dialog_) {
        delete dialog_.data();
    } else if (main_) {
        delete main_.data();
    }
}

void QtWindow::stepAside(bool aside) {
    if (disposing_ || !dialog_ || aside == aside_) return;
    aside_ = aside;
    if (aside) {
        dialog_->hide();
        return;
    }
    dialog_->show();
    dialog_->raise();
    if (view_.active) dialog_->activateWindow();
}

QWidget* QtWindow::top() const {
    if (main_) return main_.data();
    if (sub_) return sub_.data();
    return dialog_.data();
}

QWidget* QtWindow::control(int number) const {
    auto it = items_.find(number);
    return it == items_.end() ? nullptr : it->second.widget.data();
}

QtWindow::Item* QtWindow::find(int number) {
    auto it = items_.find(number);
    return it == items_.end() ? nullptr : &it->second;
}

int QtWindow::numberOf(QObject* widget) const {
    for (QObject* o = widget; o; o = o->parent()) {
        const QVariant v = o->property(kNumber);
        if (v.isValid()) return v.toInt();
        if (o == content_) break;
    }
    return 0;
}

void QtWindow::send(const ui::Input& in) {
    if (!disposing_) ui::input(view_.id, in);
}


// ---- Creating the widgets -----------------------------------------------------------------------

void QtWindow::create(const ui::ControlView& c) {
    Item item;
    item.number = c.number;
    item.type = c.type;
    if (main_) {
        createOnFrame(c, item);
    } else if (isMenuEntry(c.type)) {
        createMenuEntry(c, item, menuBar_);
    } else if (const ControlRenderer* r = contentRenderer(c.type)) {
        item.renderer = r;
        item.widget = r->create(c, *this);
        item.widget->setObjectName(toQt(c.id));
        watch(item.widget, c.number);
        if (!ui::takesFocus(c.type)) item.widget->setFocusPolicy(Qt::NoFocus);
        item.widget->show();
    }
    items_[c.number] = item;
    order_.push_back(c.number);
    if (item.widget && !main_) namePromptBefore(item.widget);
}

// A frame has no client area of its own: its menus, toolbar rows and the controls on those rows
// are what it shows; its other controls have no place on screen.
void QtWindow::createOnFrame(const ui::ControlView& c, Item& item) {
    const Item* parent = c.parent ? find(c.parent) : nullptr;
    const int number = c.number;
    if (isMenuEntry(c.type)) return createMenuEntry(c, item, main_->menuBar());
    if (c.type == ControlType::Toolbar) {
        if (toolbars_++ > 0) main_->addToolBarBreak();
        QToolBar* bar = main_->addToolBar(toQt(c.id));
        bar->setObjectName(toQt(c.id));
        bar->setMovable(false);
        bar->setIconSize(QSize(20, 20));
        item.toolbar = bar;
        return;
    }
    if (!parent || !parent->toolbar) return;
    const ControlRenderer& r = toolbarRenderer(c.type);
    QWidget* w = r.create(c, *this);
    w->setObjectName(toQt(c.id));
    watch(w, number);
    item.renderer = &r;
    item.action = parent->toolbar->addWidget(w);
    item.widget = w;
}

// Menus and their items, on the window's menu bar: the frame's, or a child's or dialog's own.
void QtWindow::createMenuEntry(const ui::ControlView& c, Item& item, QMenuBar* bar) {
    if (!bar || c.type == ControlType::Menubar) return;  // the bar itself is the window's
    const Item* parent = c.parent ? find(c.parent) : nullptr;
    QMenu* within = parent ? parent->menu : nullptr;
    if (c.type == ControlType::Menu) {
        QMenu* menu = within ? within->addMenu(toQt(c.text)) : bar->addMenu(toQt(c.text));
        menu->setObjectName(toQt(c.id));
        item.menu = menu;
        if (c.windowList)
            QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowMenu(menu); });
        return;
    }
    QAction* a = within ? within->addAction(toQt(c.text)) : bar->addAction(toQt(c.text));
    a->setObjectName(toQt(c.id));
    const int number = c.number;
    a->setData(number);
    QObject::connect(a, &QAction::triggered, this, [this, number] {
        // A checked item shows the model's mark, not the one Qt toggled on the way: the
        // program sets it when it handles the choice.
        if (Item* it = find(number); it && it->action && it->action->isCheckable())
            it->action->setChecked(it->last.checked);
        press(number);
    });
    item.action = a;
}

// A child's or a dialog's menu bar stands above its content, in a column that takes the
// content's size limits, so that a fixed-size window stays fixed with its bar.
QWidget* QtWindow::holdMenuBar(QWidget* content) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("menuHolder"));
    holder->setFont(font_);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    menuBar_ = new QMenuBar(holder);
    menuBar_->setObjectName(QStringLiteral("menubar"));
    menuBar_->installEventFilter(this);
    column->setMenuBar(menuBar_);
    column->addWidget(content);
    return holder;
}

// The frame's menu items keep their keys while a child has the focus (ui::keptByFrame): a
// child's item with the same key goes without it.
bool QtWindow::frameKeepsKey(int key) const {
    if (!key || !sub_ || !frame_ || !frame_->main_) return false;
    for (const auto& [n, it] : frame_->items_)
        if (it.applied && ui::keptByFrame(it.last, key)) return true;
    return false;
}

// Alt and a letter that a child's menu and one of the frame's menus both use opens the frame's:
// Qt finds the two alike and takes them in turn, so a child would take every other press.
bool QtWindow::handOverMnemonic(QEvent* event) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous() || !sub_ || !frame_ || !frame_->main_) return false;
    QMenuBar* frameBar = frame_->main_->menuBar();
    for (QAction* a : frameBar->actions())
        if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == shortcut->key()) {
            frameBar->setActiveAction(a);
            return true;
        }
    return false;
}

// Prompts name the control after them: Alt and the prompt's mnemonic letter go there.
void QtWindow::namePromptBefore(QWidget* w) {
    for (auto it = order_.rbegin() + 1; it != order_.rend(); ++it) {
        Item* prev = find(*it);
        if (!prev) continue;
        if (prev->type == ControlType::Prompt)
            if (auto* l = qobject_cast<QLabel*>(prev->widget.data())) {
                l->setTextFormat(Qt::AutoText);
                l->setBuddy(w);
            }
        break;
    }
}

void QtWindow::watch(QWidget* widget, int number) {
    widget->setProperty(kNumber, number);
    widget->installEventFilter(this);
}

// ---- Applying the model -------------------------------------------------------------------------

void QtWindow::apply(const ui::ControlView& c, Item& item) {
    const bool firstTime = !item.applied;
    const ui::ControlView& old = item.last;
    const ControlChange change{firstTime, firstTime || c.textVersion != old.textVersion,
                               firstTime || c.selectionVersion != old.selectionVersion || c.rows != old.rows, old};

    applyMenuEntry(c, item, firstTime);
    if (item.toolbar) item.toolbar->setVisible(!c.hidden);

    QWidget* w = item.widget.data();
    if (w) {
        // What every control shares; its renderer does the rest.
        // A widget on a toolbar is shown and hidden through its toolbar action.
        if (item.action) item.action->setVisible(!c.hidden);
        else w->setVisible(c.visible);
        w->setEnabled(c.enabled);
        if (!c.tip.empty() || !old.tip.empty()) w->setToolTip(toQt(c.tip));
        if (!c.msg.empty() || !c.tip.empty()) w->setStatusTip(toQt(c.msg.empty() ? c.tip : c.msg));
        if (c.font && (firstTime || !(old.font == c.font))) w->setFont(mapFont(*c.font, font_));
        if (content_ && w->parentWidget() == content_ && (firstTime || !(c.rect == old.rect))) {
            w->setGeometry(units_.px(c.rect.x), units_.py(c.rect.y), std::max(1, units_.px(c.rect.width)),
                           std::max(1, units_.py(c.rect.height)));
        }
        if (item.renderer) item.renderer->apply(w, c, change, *this);
    }
    item.last = c;
    item.applied = true;
}

void QtWindow::applyMenuEntry(const ui::ControlView& c, Item& item, bool firstTime) {
    const ui::ControlView& old = item.last;
    if (item.menu) {
        item.menu->setTitle(toQt(c.text));
        item.menu->setEnabled(c.enabled);
        item.menu->menuAction()->setVisible(!c.hidden);
    }
    if (!item.action || c.type != ControlType::Item) return;
    QAction* a = item.action;
    // A separator with a text would be drawn as a heading with the text in it.
    const bool separator = c.text == kSeparator;
    a->setSeparator(separator);
    a->setText(separator ? QString() : toQt(c.text));
    a->setStatusTip(toQt(c.msg));
    a->setToolTip(toQt(c.tip));
    a->setEnabled(c.enabled);
    a->setVisible(!c.hidden);
    // Once marked, an item keeps the room for its mark, so that the texts do not move.
    if (c.checked) a->setCheckable(true);
    if (a->isCheckable()) a->setChecked(c.checked);
    if (firstTime || c.key != old.key) {
        const QKeySequence keys = c.key ? keySequence(c.key) : QKeySequence();
        a->setShortcut(frameKeepsKey(c.key) ? QKeySequence() : keys);
    }
    if (!c.icon.empty() && (firstTime || c.icon != old.icon)) a->setIcon(icon(c.icon));
}

void QtWindow::applyGeometry(const ui::WindowView& v) {
    if (main_) {
        if (first_) {
            QSize size(900, 600);
            if (v.rect.width > 0 && v.rect.height > 0) size = QSize(units_.px(v.rect.width), units_.py(v.rect.height));
            // Never larger than the screen's work area, less room for the window's border.
            if (const QScreen* screen = main_->screen())
                size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
            main_->resize(size);
        }
        return;
    }
    if (!content_) return;
    int width = v.rect.width, height = v.rect.height;
    if (width <= 0 || height <= 0) {
        // No size given: around the controls.
        int right = 0, bottom = 0;
        for (auto& c : v.controls) {
            right = std::max(right, c.rect.x + c.rect.width);
            bottom = std::max(bottom, c.rect.y + c.rect.height);
        }
        if (width <= 0) width = right + 8;
        if (height <= 0) height = bottom + 8;
    }
    const QSize size(units_.px(width), units_.py(height));
    static_cast<Content*>(content_.data())->hint = size;
    content_->updateGeometry();  // the menu bar's column, when there is one, asks again
    if (v.resizable) {
        content_->setMinimumSize(units_.px(v.minimum.width), units_.py(v.minimum.height));
        content_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        content_->setFixedSize(size);
    }
    // A maximised window takes the room the frame (or the screen) gives it.
    if (v.maximized && top()->isMaximized()) return;
    // A size the window already has (the operator or the workspace gave it, and the model took
    // it in dialog units) stays as it is: sizing it again from the units would move its edges
    // by a rounding pixel.
    const bool sizeChanged = first_ || ((view_.rect.width != v.rect.width || view_.rect.height != v.rect.height) &&
                                        (units_.dx(content_->width()) != width || units_.dy(content_->height()) != height));
    if (sizeChanged) {
        // setFixedSize has already given a fixed window's content its size, but the MDI child
        // around it still has to take it: without this, a fixed-size child opens as a bare
        // title bar.
        if (content_->size() != size) content_->resize(size);
        if (sub_) sub_->resize(sub_->sizeHint().expandedTo(sub_->minimumSizeHint()));
        else if (dialog_) dialog_->adjustSize();
    }
    if (first_ || view_.rect.x != v.rect.x || view_.rect.y != v.rect.y) {
        // As with the size: a place the window already has is not taken again from the units.
        QWidget* t = top();
        const bool there = !first_ && units_.dx(t->x()) == v.rect.x && units_.dy(t->y()) == v.rect.y;
        if ((v.rect.x || v.rect.y) && !there) t->move(units_.px(v.rect.x), units_.py(v.rect.y));
    }
}

void QtWindow::sync(const ui::WindowView& v) {
    if (disposing_ || !top()) return;
    if (first_ || !(v.font == view_.font)) {
        font_ = mapFont(v.font, QApplication::font());
        units_ = Units::of(font_);
        top()->setFont(font_);
    }
    if (first_ || v.caption != view_.caption) top()->setWindowTitle(toQt(v.caption));
    if ((first_ || v.icon != view_.icon) && !v.icon.empty()) {
        // A window's own picture; the frame's is the program's, which every window without
        // one of its own (message boxes and file dialogs too) shows in place of the toolkit's.
        const QIcon i = icon(v.icon);
        if (!i.isNull()) {
            top()->setWindowIcon(i);
            if (main_) QApplication::setWindowIcon(i);
        }
    }
    if (content_ && (first_ || v.background != view_.background)) setBackground(content_, v.background);
    for (auto& c : v.controls)
        if (!items_.count(c.number)) create(c);
    applyGeometry(v);
    const ui::WindowView before = view_;
    view_ = v;
    for (auto& c : v.controls) {
        Item* item = find(c.number);
        if (item) apply(c, *item);
    }
    if (main_) {
        main_->menuBar()->setEnabled(v.enabled);
        for (auto& [n, item] : items_)
            if (item.toolbar) item.toolbar->setEnabled(v.enabled);
        if (first_ || v.status != before.status) main_->statusBar()->showMessage(toQt(v.status));
        mdi_->setViewMode(v.mdiTabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    } else if (content_) {
        content_->setEnabled(v.enabled);
        if (menuBar_) menuBar_->setEnabled(v.enabled);
        applyStatusZones(v);
    }
    const bool activated = v.active && !wasActive_;
    if (activated) {
        if (sub_ && frame_ && frame_->mdiArea()) {
            frame_->mdiArea()->setActiveSubWindow(sub_);
            // The frame itself comes back from the window that was over it (a dialog that
            // closed), so that the keys go to it again.
            if (QWidget* f = frame_->top(); f && !f->isActiveWindow()) f->activateWindow();
        } else if (dialog_) {
            dialog_->raise();
            dialog_->activateWindow();
        }
    }
    wasActive_ = v.active;
    // While a later window of the thread was open this one was disabled, and Qt moved its
    // focus away; enabled or active again, the model's focused control takes the keys again.
    const bool enabledAgain = v.enabled && !before.enabled;
    if (v.focusVersion != focusVersion_ || ((activated || enabledAgain) && v.enabled)) {
        focusVersion_ = v.focusVersion;
        if (QWidget* w = control(v.focus); w && w->isVisible()) {
            // Coming back, an entry the operator had not typed in yet is selected as it was.
            if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
            if (v.focusSelectsText) selectWholeText(w);
        }
    }
    first_ = false;
}

void QtWindow::applyStatusZones(const ui::WindowView& v) {
    if (v.statusZones.empty() && !statusBar_) return;
    if (!statusBar_) {
        statusBar_ = new QStatusBar(content_);
        statusBar_->setSizeGripEnabled(false);
        statusBar_->show();
    }
    while (statusZones_.size() < v.statusZones.size()) {
        auto* zone = new QLabel(statusBar_);
        zone->setObjectName(QStringLiteral("statusZone%1").arg(statusZones_.size() + 1));
        statusBar_->addPermanentWidget(zone, 1);
        statusZones_.emplace_back(zone);
    }
    for (std::size_t i = 0; i < v.statusZones.size(); ++i)
        if (statusZones_[i]) statusZones_[i]->setText(toQt(v.statusZones[i]));
    placeStatusBar();
}

void QtWindow::placeStatusBar() {
    if (!statusBar_ || !content_) return;
    const int height = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, content_->height() - height, content_->width(), height);
    statusBar_->raise();
}

void QtWindow::fillWindowMenu(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->property("tarvoWindowEntry").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    if (!mdi_) return;
    const auto windows = mdi_->subWindowList();
    if (!windows.isEmpty()) menu->addSeparator()->setProperty("tarvoWindowEntry", true);
    int n = 0;
    for (QMdiSubWindow* s : windows) {
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(s->windowTitle()));
        a->setProperty("tarvoWindowEntry", true);
        a->setCheckable(true);
        a->setChecked(s == mdi_->activeSubWindow());
        QPointer<QMdiSubWindow> target(s);
        QObject::connect(a, &QAction::triggered, this, [this, target] {
            if (target && mdi_) mdi_->setActiveSubWindow(target);
        });
    }
}

// ---- What the operator does ---------------------------------------------------------------------

bool QtWindow::handleKey(int number, QKeyEvent* e) {
    const int code = keyCode(*e);
    if (!code) return false;
    const ui::ControlView* c = view_.control(number);
    const bool alerted = view_.alerts.count(code) ||
                         (c && std::any_of(c->alerts.begin(), c->alerts.end(), [&](auto& p) { return p.second == code; }));
    bool model = alerted;
    if (!model && c) {
        const bool multiLine = (c->type == ControlType::Text || c->type == ControlType::RichText) && !c->singleLine;
        switch (ui::key::base(code)) {
            case ui::key::Tab:
                model = true;
                break;
            case ui::key::Enter:
                model = !multiLine;
                break;
            case ui::key::Up:
            case ui::key::Down:
                model = c->type == ControlType::List || c->type == ControlType::Spin;
                break;
            case ui::key::PgUp:
            case ui::key::PgDn:
            case ui::key::Home:
            case ui::key::End:
                model = c->type == ControlType::List;
                break;
            case ui::key::F1:
                // The window's help page, which the model shows.
                model = code == ui::key::F1;
                break;
            default:
                break;
        }
    }
    if (!model) return false;
    ui::Input in{ui::InputKind::Key};
    in.key = code;
    send(in);
    return true;
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
    if (disposing_ || !top()) return false;
    const QWidget* t = top();
    switch (event->type()) {
        case QEvent::Shortcut:
            if (watched == menuBar_ && handOverMnemonic(event)) return true;
            break;
        case QEvent::Close:
            if (watched == t) {
                event->ignore();
                send(ui::Input{ui::InputKind::Close});
                return true;
            }
            break;
        case QEvent::WindowActivate:
            if (watched == t && dialog_) ui::activate(view_.id);
            if (watched == t && main_ && !mdi_->activeSubWindow()) ui::activate(view_.id);
            break;
        case QEvent::Resize:
            if (watched == content_) placeStatusBar();
            if (watched == content_ && view_.resizable && !first_) {
                ui::Input in{ui::InputKind::Resize};
                in.rect = ui::Rect{0, 0, units_.dx(content_->width()), units_.dy(content_->height())};
                if (in.rect.width != view_.rect.width || in.rect.height != view_.rect.height) send(in);
            }
            break;
        case QEvent::Move:
            if (watched == t && !first_ && !main_) {
                ui::Input in{ui::InputKind::Move};
                in.rect = ui::Rect{units_.dx(t->x()), units_.dy(t->y()), 0, 0};
                if (in.rect.x != view_.rect.x || in.rect.y != view_.rect.y) send(in);
            }
            break;
        case QEvent::FocusIn: {
            const int number = numberOf(watched);
            auto* f = static_cast<QFocusEvent*>(event);
            if (number && number != view_.focus && f->reason() != Qt::OtherFocusReason &&
                f->reason() != Qt::ActiveWindowFocusReason && f->reason() != Qt::PopupFocusReason)
                send(ui::Input{ui::InputKind::Select, number});
            break;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const int number = numberOf(watched);
            if (!number) break;
            auto* k = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                const int code = keyCode(*k);
                const ui::ControlView* c = view_.control(number);
                if (code && (view_.alerts.count(code) ||
                             (c && std::any_of(c->alerts.begin(), c->alerts.end(),
                                               [&](auto& p) { return p.second == code; })))) {
                    event->accept();
                    return true;
                }
                break;
            }
            if (handleKey(number, k)) return true;
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qtui
