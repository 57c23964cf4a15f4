#include "platform/qt/qt_window.h"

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
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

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

bool isMenuKind(ControlType t) {
    return t == ControlType::Menubar || t == ControlType::Menu || t == ControlType::Item;
}

Qt::Alignment alignmentOf(ui::Align a) {
    switch (a) {
        case ui::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        case ui::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case ui::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString withoutMnemonic(const QString& s) {
    QString out = s;
    out.remove(QChar('&'));
    return out;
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
                sub_->setWidget(content_);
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
            dialog_ = content_;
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

void QtWindow::press(int number) { send(ui::Input{ui::InputKind::Press, number}); }

// ---- Creating the widgets -----------------------------------------------------------------------

void QtWindow::create(const ui::ControlView& c) {
    Item item;
    item.number = c.number;
    item.type = c.type;
    Item* parent = c.parent ? find(c.parent) : nullptr;
    const int number = c.number;

    // Menus and toolbars of the frame.
    if (main_) {
        if (c.type == ControlType::Menubar) {
            items_[number] = item;
            order_.push_back(number);
            return;
        }
        if (c.type == ControlType::Menu) {
            QMenu* menu = parent && parent->menu ? parent->menu->addMenu(toQt(c.text))
                                                  : main_->menuBar()->addMenu(toQt(c.text));
            menu->setObjectName(toQt(c.id));
            item.menu = menu;
            if (c.windowList)
                QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowMenu(menu); });
            items_[number] = item;
            order_.push_back(number);
            return;
        }
        if (c.type == ControlType::Item) {
            QMenu* menu = parent ? parent->menu : nullptr;
            QAction* a = menu ? menu->addAction(toQt(c.text)) : main_->menuBar()->addAction(toQt(c.text));
            a->setObjectName(toQt(c.id));
            a->setData(number);
            QObject::connect(a, &QAction::triggered, this, [this, number] { press(number); });
            item.action = a;
            items_[number] = item;
            order_.push_back(number);
            return;
        }
        if (c.type == ControlType::Toolbar) {
            if (toolbars_++ > 0) main_->addToolBarBreak();
            QToolBar* bar = main_->addToolBar(toQt(c.id));
            bar->setObjectName(toQt(c.id));
            bar->setMovable(false);
            bar->setIconSize(QSize(20, 20));
            item.toolbar = bar;
            items_[number] = item;
            order_.push_back(number);
            return;
        }
        if (parent && parent->toolbar) {
            QWidget* w = nullptr;
            switch (c.type) {
                case ControlType::Button: {
                    auto* b = new QToolButton;
                    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    b->setAutoRaise(true);
                    QObject::connect(b, &QToolButton::clicked, this, [this, number] { press(number); });
                    w = b;
                    break;
                }
                case ControlType::Entry: {
                    auto* e = new QLineEdit;
                    QObject::connect(e, &QLineEdit::textEdited, this, [this, number](const QString& t) {
                        ui::Input in{ui::InputKind::Type, number};
                        in.text = fromQt(t);
                        send(in);
                    });
                    w = e;
                    break;
                }
                default: {
                    auto* l = new QLabel;
                    l->setContentsMargins(6, 0, 6, 0);
                    w = l;
                    break;
                }
            }
            w->setObjectName(toQt(c.id));
            w->setProperty(kNumber, number);
            w->installEventFilter(this);
            item.action = parent->toolbar->addWidget(w);
            item.widget = w;
            items_[number] = item;
            order_.push_back(number);
            return;
        }
        // Other controls of a frame have no place on screen.
        items_[number] = item;
        order_.push_back(number);
        return;
    }
    if (isMenuKind(c.type) || c.type == ControlType::Toolbar || c.type == ControlType::Tab) {
        items_[number] = item;  // no widget of their own
        order_.push_back(number);
        return;
    }

    QWidget* w = nullptr;
    switch (c.type) {
        case ControlType::Entry:
        case ControlType::Spin: {
            auto* e = new QLineEdit(content_);
            QObject::connect(e, &QLineEdit::textEdited, this, [this, number](const QString& t) {
                ui::Input in{ui::InputKind::Type, number};
                in.text = fromQt(t);
                send(in);
            });
            w = e;
            break;
        }
        case ControlType::Text:
        case ControlType::RichText: {
            auto* t = new QPlainTextEdit(content_);
            QObject::connect(t, &QPlainTextEdit::textChanged, this, [this, number, t] {
                ui::Input in{ui::InputKind::Type, number};
                in.text = fromQtLines(t->toPlainText());
                send(in);
            });
            w = t;
            break;
        }
        case ControlType::Button: {
            auto* b = new QPushButton(content_);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, this, [this, number] { press(number); });
            w = b;
            break;
        }
        case ControlType::Check: {
            auto* b = new QCheckBox(content_);
            QObject::connect(b, &QCheckBox::clicked, this, [this, number] { press(number); });
            w = b;
            break;
        }
        case ControlType::Radio: {
            auto* b = new QRadioButton(content_);
            b->setAutoExclusive(false);  // the option in the model decides
            QObject::connect(b, &QRadioButton::clicked, this, [this, number] { press(number); });
            w = b;
            break;
        }
        case ControlType::List: {
            auto* t = new QTreeWidget(content_);
            t->setRootIsDecorated(false);
            t->setUniformRowHeights(true);
            t->setSelectionMode(QAbstractItemView::SingleSelection);
            t->setAllColumnsShowFocus(true);
            QObject::connect(t, &QTreeWidget::itemClicked, this, [this, number, t](QTreeWidgetItem* it, int) {
                ui::Input in{ui::InputKind::Pick, number};
                in.row = t->indexOfTopLevelItem(it) + 1;
                send(in);
            });
            QObject::connect(t, &QTreeWidget::itemDoubleClicked, this, [this, number, t](QTreeWidgetItem* it, int) {
                ui::Input in{ui::InputKind::DoubleClick, number};
                in.row = t->indexOfTopLevelItem(it) + 1;
                send(in);
            });
            w = t;
            break;
        }
        case ControlType::DropList:
        case ControlType::Combo:
        case ControlType::DropCombo: {
            auto* b = new QComboBox(content_);
            b->setEditable(c.type != ControlType::DropList);
            QObject::connect(b, QOverload<int>::of(&QComboBox::activated), this, [this, number](int index) {
                ui::Input in{ui::InputKind::Pick, number};
                in.row = index + 1;
                send(in);
            });
            if (b->lineEdit()) {
                b->lineEdit()->setProperty(kNumber, number);
                b->lineEdit()->installEventFilter(this);
                QObject::connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, number](const QString& t) {
                    ui::Input in{ui::InputKind::Type, number};
                    in.text = fromQt(t);
                    send(in);
                });
            }
            w = b;
            break;
        }
        case ControlType::Sheet: {
            auto* t = new QTabWidget(content_);
            QObject::connect(t->tabBar(), &QTabBar::tabBarClicked, this, [this, number](int index) {
                if (index < 0) return;
                ui::Input in{ui::InputKind::Pick, number};
                in.row = index + 1;
                send(in);
            });
            w = t;
            break;
        }
        case ControlType::Group:
        case ControlType::Option:
            w = new QGroupBox(content_);
            break;
        case ControlType::Panel:
        case ControlType::Box: {
            auto* f = new QFrame(content_);
            f->setFrameShape(QFrame::Box);
            w = f;
            break;
        }
        case ControlType::Line: {
            auto* f = new QFrame(content_);
            f->setFrameShape(QFrame::HLine);
            w = f;
            break;
        }
        case ControlType::Progress:
            w = new QProgressBar(content_);
            break;
        case ControlType::Region:
            w = new QWidget(content_);
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        case ControlType::Image:
            if (c.scroll) {
                // The picture at its own size; scroll bars when it is larger than the control.
                auto* area = new QScrollArea(content_);
                area->setFrameShape(QFrame::NoFrame);
                area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                auto* picture = new QLabel;
                picture->setObjectName(QStringLiteral("picture"));
                area->setWidget(picture);
                w = area;
                break;
            }
            [[fallthrough]];
        case ControlType::Prompt:
        case ControlType::String:
        default: {
            auto* l = new QLabel(content_);
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
    }
    w->setObjectName(toQt(c.id));
    w->setProperty(kNumber, number);
    w->installEventFilter(this);
    if (!ui::takesFocus(c.type)) w->setFocusPolicy(Qt::NoFocus);
    w->show();
    item.widget = w;
    items_[number] = item;
    order_.push_back(number);
    // Prompts name the control after them: Alt and the mnemonic letter go there.
    if (!order_.empty()) {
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
}

// ---- Applying the model -------------------------------------------------------------------------

void QtWindow::apply(const ui::ControlView& c, Item& item) {
    const bool firstTime = !item.applied;
    const ui::ControlView& old = item.last;
    const bool textChanged = firstTime || c.textVersion != old.textVersion;
    const bool selectionChanged = firstTime || c.selectionVersion != old.selectionVersion || c.rows != old.rows;

    if (item.menu) {
        item.menu->setTitle(toQt(c.text));
        item.menu->setEnabled(c.enabled);
        item.menu->menuAction()->setVisible(!c.hidden);
    }
    if (item.action && c.type == ControlType::Item) {
        QAction* a = item.action;
        a->setText(toQt(c.text));
        a->setStatusTip(toQt(c.msg));
        a->setToolTip(toQt(c.tip));
        a->setEnabled(c.enabled);
        a->setVisible(!c.hidden);
        if (c.key && (firstTime || c.key != old.key)) a->setShortcut(keySequence(c.key));
        if (!c.icon.empty()) a->setIcon(icon(c.icon));
    }
    if (item.toolbar) item.toolbar->setVisible(!c.hidden);

    QWidget* w = item.widget.data();
    if (!w) {
        item.last = c;
        item.applied = true;
        return;
    }
    if (item.action && c.type != ControlType::Item) item.action->setVisible(!c.hidden);
    else w->setVisible(c.visible);
    w->setEnabled(c.enabled);
    if (!c.tip.empty() || !old.tip.empty()) w->setToolTip(toQt(c.tip));
    if (!c.msg.empty() || !c.tip.empty()) w->setStatusTip(toQt(c.msg.empty() ? c.tip : c.msg));
    if (c.font && (firstTime || !(old.font == c.font))) w->setFont(mapFont(*c.font, font_));

    if (content_ && w->parentWidget() == content_ && (firstTime || !(c.rect == old.rect))) {
        w->setGeometry(units_.px(c.rect.x), units_.py(c.rect.y), std::max(1, units_.px(c.rect.width)),
                       std::max(1, units_.py(c.rect.height)));
    }

    switch (c.type) {
        case ControlType::Entry:
        case ControlType::Spin:
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                e->setReadOnly(c.readOnly);
                if (textChanged && e->text() != toQt(c.text)) {
                    QSignalBlocker b(e);
                    e->setText(toQt(c.text));
                }
                if (item.action && c.rect.width > 0) e->setFixedWidth(units_.px(c.rect.width));
            }
            break;
        case ControlType::Text:
        case ControlType::RichText:
            if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
                t->setReadOnly(c.readOnly);
                t->setLineWrapMode(c.singleLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
                if (textChanged && fromQtLines(t->toPlainText()) != c.text) {
                    QSignalBlocker b(t);
                    t->setPlainText(toQtLines(c.text));
                    t->moveCursor(QTextCursor::End);
                }
            }
            break;
        case ControlType::Button:
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                b->setText(toQt(c.text));
                if (!c.icon.empty()) b->setIcon(icon(c.icon));
            } else if (auto* t = qobject_cast<QToolButton*>(w)) {
                const QIcon i = icon(c.icon);
                if (!i.isNull()) {
                    t->setIcon(i);
                    t->setToolButtonStyle(Qt::ToolButtonIconOnly);
                } else {
                    t->setText(withoutMnemonic(toQt(c.text.empty() ? c.tip : c.text)));
                    t->setToolButtonStyle(Qt::ToolButtonTextOnly);
                }
            }
            break;
        case ControlType::Check:
        case ControlType::Radio:
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                b->setText(toQt(c.text));
                QSignalBlocker blocker(b);
                b->setChecked(c.checked);
            }
            break;
        case ControlType::List:
            if (auto* t = qobject_cast<QTreeWidget*>(w)) {
                QSignalBlocker blocker(t);
                if (firstTime || c.columns != old.columns) {
                    QStringList headers;
                    for (auto& col : c.columns) headers << toQt(col.header);
                    t->setColumnCount(std::max<int>(1, static_cast<int>(c.columns.size())));
                    t->setHeaderHidden(c.columns.empty());
                    if (!c.columns.empty()) t->setHeaderLabels(headers);
                    for (std::size_t i = 0; i < c.columns.size(); ++i)
                        if (c.columns[i].width > 0) t->setColumnWidth(static_cast<int>(i), units_.px(c.columns[i].width));
                }
                if (firstTime || c.rows != old.rows) {
                    t->clear();
                    QList<QTreeWidgetItem*> rows;
                    for (auto& r : c.rows) {
                        auto* it = new QTreeWidgetItem;
                        for (std::size_t i = 0; i < r.size(); ++i) {
                            it->setText(static_cast<int>(i), toQt(r[i]));
                            if (i < c.columns.size()) it->setTextAlignment(static_cast<int>(i), alignmentOf(c.columns[i].align));
                        }
                        rows << it;
                    }
                    t->addTopLevelItems(rows);
                }
                if (selectionChanged) {
                    QTreeWidgetItem* it = c.selected > 0 ? t->topLevelItem(c.selected - 1) : nullptr;
                    t->setCurrentItem(it);
                    if (it) t->scrollToItem(it);
                    else t->clearSelection();
                }
            }
            break;
        case ControlType::DropList:
        case ControlType::Combo:
        case ControlType::DropCombo:
            if (auto* b = qobject_cast<QComboBox*>(w)) {
                QSignalBlocker blocker(b);
                if (firstTime || c.rows != old.rows) {
                    b->clear();
                    for (auto& r : c.rows) b->addItem(r.empty() ? QString() : toQt(r[0]));
                }
                if (selectionChanged) b->setCurrentIndex(c.selected - 1);
                if (b->isEditable() && textChanged) b->setEditText(toQt(c.text));
            }
            break;
        case ControlType::Sheet:
            if (auto* t = qobject_cast<QTabWidget*>(w)) {
                QSignalBlocker blocker(t);
                std::vector<const ui::ControlView*> tabs;
                for (auto& o : view_.controls)
                    if (o.parent == c.number && o.type == ControlType::Tab) tabs.push_back(&o);
                while (t->count() < static_cast<int>(tabs.size())) t->addTab(new QWidget, QString());
                for (std::size_t i = 0; i < tabs.size(); ++i) t->setTabText(static_cast<int>(i), toQt(tabs[i]->text));
                if (c.choice > 0 && c.choice <= t->count()) t->setCurrentIndex(c.choice - 1);
            }
            break;
        case ControlType::Group:
        case ControlType::Option:
            if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(toQt(c.text));
            break;
        case ControlType::Progress:
            if (auto* p = qobject_cast<QProgressBar*>(w)) {
                p->setRange(c.rangeLow, c.rangeHigh);
                p->setValue(c.progress);
            }
            break;
        case ControlType::Image:
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                if (auto* picture = qobject_cast<QLabel*>(area->widget()); picture && textChanged) {
                    picture->setPixmap(QPixmap(toQt(c.text)));
                    picture->adjustSize();
                }
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                const QIcon i = icon(c.text.empty() ? c.icon : c.text);
                if (!i.isNull()) l->setPixmap(i.pixmap(w->size()));
            }
            break;
        default:
            if (auto* l = qobject_cast<QLabel*>(w)) {
                if (textChanged) l->setText(toQt(c.text));
            }
            break;
    }
    item.last = c;
    item.applied = true;
}

void QtWindow::applyGeometry(const ui::WindowView& v) {
    if (main_) {
        if (first_) {
            if (v.rect.width > 0 && v.rect.height > 0) main_->resize(units_.px(v.rect.width), units_.py(v.rect.height));
            else main_->resize(900, 600);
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
    if (v.resizable) {
        content_->setMinimumSize(units_.px(v.minimum.width), units_.py(v.minimum.height));
        content_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        content_->setFixedSize(size);
    }
    // A maximised window takes the room the frame (or the screen) gives it.
    if (v.maximized && top()->isMaximized()) return;
    const bool sizeChanged = first_ || view_.rect.width != v.rect.width || view_.rect.height != v.rect.height;
    if (sizeChanged && content_->size() != size) {
        content_->resize(size);
        if (sub_) sub_->adjustSize();
        else if (dialog_) dialog_->adjustSize();
    }
    if (first_ || view_.rect.x != v.rect.x || view_.rect.y != v.rect.y) {
        QWidget* t = top();
        if (v.rect.x || v.rect.y) t->move(units_.px(v.rect.x), units_.py(v.rect.y));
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
    }
    if (v.active && !wasActive_) {
        if (sub_ && frame_ && frame_->mdiArea()) frame_->mdiArea()->setActiveSubWindow(sub_);
        else if (dialog_) {
            dialog_->raise();
            dialog_->activateWindow();
        }
    }
    wasActive_ = v.active;
    if (v.focusVersion != focusVersion_) {
        focusVersion_ = v.focusVersion;
        if (QWidget* w = control(v.focus); w && w->isVisible() && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    }
    first_ = false;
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
