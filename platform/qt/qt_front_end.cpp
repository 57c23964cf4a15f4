#include "platform/qt/qt_front_end.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QCursor>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/qt/qt_gui_calls.h"
#include "platform/qt/qt_support.h"
#include "platform/qt/qt_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/runtime.h"


namespace qtui {

struct QtFrontEnd::Impl {
    GuiCalls calls;  // what the program threads hand to the GUI thread
    std::map<ui::WindowId, std::unique_ptr<QtWindow>> windows;
    ui::WindowId frame = 0;
    std::mutex pendingMutex;
    std::set<ui::WindowId> pending;  // windows with a sync queued
    bool running = false;
    // Connections that end with the front end: what a dialog does when it goes.
    QObject keysContext;

    QtWindow* frameWindow() {
        auto it = windows.find(frame);
        return it == windows.end() ? nullptr : it->second.get();
    }

    QWidget* parentFor(ui::WindowId owner) {
        auto it = windows.find(owner);
        if (it != windows.end() && it->second->top()) {
            QWidget* t = it->second->top();
            return t->window();
        }
        QtWindow* f = frameWindow();
        return f ? f->top() : nullptr;
    }

    void sync(ui::WindowId id) {
        {
            std::lock_guard g(pendingMutex);
            pending.erase(id);
        }
        auto view = ui::windowView(id);
        auto it = windows.find(id);
        if (!view) return;  // closed meanwhile; the close notice removes it
        if (it == windows.end()) {
            QtWindow* parent = view->kind == ui::WindowKind::MdiFrame ? nullptr : frameWindow();
            auto w = std::make_unique<QtWindow>(*view, parent);
            if (view->kind == ui::WindowKind::MdiFrame && !frame) frame = id;
            windows[id] = std::move(w);
            arrangeDialogs();
            return;
        }
        it->second->sync(*view);
        arrangeDialogs();
    }

    // The window the program made active takes the keys again.
    void keysBack() {
        auto it = windows.find(ui::activeWindow());
        if (it != windows.end()) it->second->takeKeys();
    }

    void close(ui::WindowId id) {
        auto it = windows.find(id);
        if (it == windows.end()) return;
        QWidget* top = it->second->top();
        const bool hadKeys = top && top->window()->isActiveWindow();
        it->second->dispose();
        windows.erase(it);
        if (id == frame) frame = 0;
        arrangeDialogs();
        // A window that had the keys went (a dialog over a list, over a cell being edited):
        // they go back to the window the program made active, not nowhere.
        if (hadKeys) keysBack();
    }

    // A dialog that opened a window inside the frame (the export window its previewer, an
    // options dialog its report's pages) waits behind it: a dialog stays above the frame and
    // would cover the pages. The window a thread works in is its one enabled window.
    void arrangeDialogs() {
        std::set<int> workingInFrame;
        for (auto& [id, w] : windows)
            if (w->inFrame() && w->enabled()) workingInFrame.insert(w->thread());
        for (auto& [id, w] : windows)
            if (w->kind() == ui::WindowKind::Dialog) w->stepAside(!w->enabled() && workingInFrame.count(w->thread()));
    }
};

QtFrontEnd::QtFrontEnd() : impl_(std::make_unique<Impl>()) {}

QtFrontEnd::~QtFrontEnd() {
    if (ui::frontEnd() == this) ui::setFrontEnd(nullptr);
    impl_->calls.close();
    impl_->windows.clear();
}

bool QtFrontEnd::onGui(std::function<void()> f, bool wait) {
    if (wait) return impl_->calls.call(std::move(f));
    if (impl_->calls.onGuiThread()) {
        f();
        return true;
    }
    return impl_->calls.post(std::move(f));
}

int QtFrontEnd::exec(std::function<void()> mainProcedure) {
    ui::setFrontEnd(this);
    impl_->calls.open();
    impl_->running = true;
    ui::start([mainProcedure] {
        mainProcedure();
        // Whatever the main procedure left open closes down with it.
        ui::closeDown();
    });
    QApplication::exec();
    impl_->running = false;
    // Nothing runs the calls any more: a program thread still waiting for one goes on.
    impl_->calls.close();
    ui::waitAllEnded(std::chrono::minutes(1));
    ui::setFrontEnd(nullptr);
    for (auto& [id, w] : impl_->windows) w->dispose();
    impl_->windows.clear();
    return 0;
}

void QtFrontEnd::windowOpened(ui::WindowId id) { windowChanged(id); }

void QtFrontEnd::windowChanged(ui::WindowId id) {
    {
        std::lock_guard g(impl_->pendingMutex);
        if (!impl_->pending.insert(id).second) return;
    }
    Impl* impl = impl_.get();
    if (!impl_->calls.post([impl, id] { impl->sync(id); })) {
        // Refused (the event loop has ended): a later change posts it again.
        std::lock_guard g(impl_->pendingMutex);
        impl_->pending.erase(id);
    }
}

void QtFrontEnd::windowClosed(ui::WindowId id) {
    Impl* impl = impl_.get();
    impl_->calls.post([impl, id] { impl->close(id); });
}

void QtFrontEnd::threadsChanged() {
    Impl* impl = impl_.get();
    impl_->calls.post([impl] {
        if (impl->running && ui::liveThreads() == 0) QApplication::quit();
    });
}

namespace {

QMessageBox::Icon boxIcon(ui::Icon i) {
    switch (i) {
        case ui::Icon::Information: return QMessageBox::Information;
        case ui::Icon::Warning: return QMessageBox::Warning;
        case ui::Icon::Question: return QMessageBox::Question;
        case ui::Icon::Stop: return QMessageBox::Critical;
        default: return QMessageBox::NoIcon;
    }
}

QString filterText(const ui::FileFilter& f) {
    QString patterns = toQt(f.patterns);
    patterns.replace(QChar(';'), QChar(' '));
    return toQt(f.description) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

QWidget* showMessage(QWidget* parent, const std::shared_ptr<ui::DialogRequest>& r) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setWindowTitle(toQt(r->caption));
    box->setText(toQt(r->text));
    box->setIcon(boxIcon(r->icon));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    std::vector<QPushButton*> buttons;
    if (!r->replacing.empty() && r->buttons.size() == 2) {
        // Whether to replace a file: the toolkit's own question and buttons, in the language of
        // the file dialog it follows, with the file named as the file system has it (the
        // program's code page may lack some of its letters).
        std::shared_ptr<void> speaking = speakFor(r->language);
        const QString name = QFile::decodeName(QByteArray::fromStdString(r->replacing.filename().native()));
        box->setText(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(name));
        for (const char* label : {"&Yes", "&No"})
            buttons.push_back(box->addButton(QCoreApplication::translate("QPlatformTheme", label), QMessageBox::AcceptRole));
    } else {
        for (auto& label : r->buttons) buttons.push_back(box->addButton(toQt(label), QMessageBox::AcceptRole));
    }
    // The window manager writes the caption in its own bold face, beside its buttons, and
    // would cut it on a box only as wide as its text: the box is as wide as the caption needs.
    QFont title = box->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    const QFontMetrics titleMetrics(title);
    const int captionRoom = titleMetrics.horizontalAdvance(box->windowTitle()) + 6 * titleMetrics.height() + 24;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(captionRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    QPushButton* def = buttons.at(std::max(0, r->defaultButton - 1));
    box->setDefaultButton(def);
    box->setEscapeButton(def);
    QObject::connect(box, &QMessageBox::finished, box, [box, r, buttons] {
        ui::DialogRequest::Answer a;
        a.button = r->defaultButton;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box->clickedButton() == buttons[i]) a.button = static_cast<int>(i) + 1;
        r->answer(a);
    });
    box->open();
    return box;
}

QWidget* showCalendar(QWidget* parent, const std::shared_ptr<ui::DialogRequest>& r) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("calendar"));
    dialog->setWindowTitle(toQt(r->caption));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    const core::CivilDate d = core::civilFromDate(r->date);
    if (d.year) calendar->setSelectedDate(QDate(d.year, d.month, d.day));
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [calendar, r](int result) {
        ui::DialogRequest::Answer a;
        if (result == QDialog::Accepted) {
            const QDate q = calendar->selectedDate();
            a.date = core::makeDate(q.month(), q.day(), q.year());
        }
        r->answer(a);
    });
    dialog->open();
    return dialog;
}

QWidget* showFile(QWidget* parent, const std::shared_ptr<ui::DialogRequest>& r) {
    // The dialog speaks the request's language while it is open, where the toolkit has it.
    std::shared_ptr<void> speaking = speakFor(r->language);
    auto* dialog = new QFileDialog(parent, toQt(r->caption));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("fileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Replacing a file is confirmed by the runtime itself, once.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    const bool save = r->kind == ui::DialogKind::SaveFile;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (auto& f : r->filters) filters << filterText(f);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (!r->defaultExtension.empty()) dialog->setDefaultSuffix(toQt(r->defaultExtension));
    if (!r->initial.empty()) dialog->selectFile(QString::fromStdString(r->initial.string()));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, r, speaking](int result) mutable {
        ui::DialogRequest::Answer a;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            a.path = std::filesystem::path(dialog->selectedFiles().first().toStdString());
        speaking.reset();
        r->answer(a);
    });
    dialog->open();
    return dialog;
}

QWidget* showChoice(QWidget* parent, const std::shared_ptr<ui::DialogRequest>& r) {
    auto* dialog = new QInputDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("choice"));
    dialog->setWindowTitle(toQt(r->caption));
    dialog->setLabelText(toQt(r->caption));
    if (r->printers) {
        // The printer set-up speaks the toolkit's own words for it, in the program's language.
        dialog->setWindowTitle(QCoreApplication::translate("QPrintDialog", "Print"));
        dialog->setLabelText(QCoreApplication::translate("QPrintWidget", "Printer"));
    }
    QStringList items;
    for (auto& i : r->items) items << toQt(i);
    dialog->setComboBoxItems(items);
    dialog->setComboBoxEditable(false);
    if (r->current > 0) dialog->setTextValue(items.at(r->current - 1));
    QObject::connect(dialog, &QInputDialog::finished, dialog, [dialog, r, items](int result) {
        ui::DialogRequest::Answer a;
        if (result == QDialog::Accepted) {
            const int i = items.indexOf(dialog->textValue());
            if (i >= 0) a.choice = i + 1;
        }
        r->answer(a);
    });
    dialog->open();
    return dialog;
}

// A popup menu at the mouse. The menu answers once: with the item chosen, or with nothing
// once it closes without a choice.
QWidget* showPopup(QWidget* parent, const std::shared_ptr<ui::DialogRequest>& r) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("popup"));
    auto done = std::make_shared<bool>(false);
    for (std::size_t i = 0; i < r->items.size(); ++i) {
        const std::string& item = r->items[i];
        if (item == "-") {
            menu->addSeparator();
            continue;
        }
        const bool grey = !item.empty() && item[0] == '~';
        QAction* a = menu->addAction(toQt(grey ? item.substr(1) : item));
        if (i < r->icons.size()) a->setIcon(icon(r->icons[i]));
        a->setEnabled(!grey);
        const int choice = static_cast<int>(i) + 1;
        QObject::connect(a, &QAction::triggered, menu, [r, done, choice] {
            if (*done) return;
            *done = true;
            ui::DialogRequest::Answer answer;
            answer.choice = choice;
            r->answer(answer);
        });
    }
    QObject::connect(menu, &QMenu::aboutToHide, menu, [r, done] {
        // The triggered action, if any, arrives after the menu hides.
        QTimer::singleShot(0, [r, done] {
            if (*done) return;
            *done = true;
            r->answer(ui::DialogRequest::Answer{});
        });
    });
    menu->popup(QCursor::pos());
    return menu;
}

// The lengths of `n` children side by side along a length `room` whose own least lengths are
// `least`: as even as they can be with each at least its own least length (a child that needs
// more takes it from the others' share), so that where they all fit, none covers another. When
// they cannot all fit, each gets its least length.
std::vector<int> shares(const std::vector<int>& least, int room) {
    const int n = static_cast<int>(least.size());
    long long needed = 0;
    for (int l : least) needed += l;
    if (needed >= room) return least;
    // The even share of what the children that need less than it leave over: raise the share
    // past each least length in turn until the children that need more are given theirs.
    std::vector<int> sorted = least;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    int rest = room, evenly = n;
    for (int l : sorted) {
        if (l * evenly <= rest) break;
        rest -= l;
        --evenly;
    }
    std::vector<int> out(static_cast<std::size_t>(n));
    // Children at the even share split what is left to the pixel, the first ones taking the
    // odd pixels.
    int nth = 0;
    for (int i = 0; i < n; ++i) {
        const int share = evenly ? rest * (nth + 1) / evenly - rest * nth / evenly : 0;
        if (least[static_cast<std::size_t>(i)] * evenly > rest) {
            out[static_cast<std::size_t>(i)] = least[static_cast<std::size_t>(i)];
        } else {
            out[static_cast<std::size_t>(i)] = share;
            ++nth;
        }
    }
    return out;
}

// Tile Horizontal stacks the children one above another, each as wide as the workspace; Tile
// Vertical sets them side by side, each as high as it. Each gets an even share of the
// workspace, but never less than its own minimum: a list that cannot be narrower than its
// design takes what it needs from its neighbours' shares, so that none covers another where
// they all fit. Where they cannot, each keeps its minimum and overlaps its neighbour, inside
// the workspace where it fits: arranging never makes the frame or the workspace grow.
void tile(QMdiArea& mdi, bool horizontal) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* s : mdi.subWindowList(QMdiArea::CreationOrder))
        if (s->isVisible() && !s->isMinimized()) shown << s;
    const int n = static_cast<int>(shown.size());
    if (n == 0) return;
    const QRect area = mdi.viewport()->rect();
    std::vector<int> least;
    for (QMdiSubWindow* s : shown) {
        if (s->isMaximized()) s->showNormal();
        const QSize minimum = s->minimumSizeHint().expandedTo(s->minimumSize());
        least.push_back(horizontal ? minimum.height() : minimum.width());
    }
    const int room = horizontal ? area.height() : area.width();
    const std::vector<int> lengths = shares(least, room);
    long long total = 0;
    for (int l : lengths) total += l;
    const bool fit = total <= room;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = shown[i];
        const int length = lengths[static_cast<std::size_t>(i)];
        // Where they all fit, one after the other; where not, each from its even slot.
        const int start = fit ? at : room * i / n;
        QRect r = horizontal ? QRect(area.left(), area.top() + start, area.width(), length)
                             : QRect(area.left() + start, area.top(), length, area.height());
        at += length;
        r.setSize(r.size().expandedTo(s->minimumSizeHint()).expandedTo(s->minimumSize()));
        if (r.right() > area.right()) r.moveRight(area.right());
        if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
        if (r.left() < area.left()) r.moveLeft(area.left());
        if (r.top() < area.top()) r.moveTop(area.top());
        s->setGeometry(r);
    }
}

// Arrange Icons lines the minimised children up along the bottom of the workspace, left to
// right in the order they were opened, a row higher when a row is full; the children that are
// not minimised stay where they are.
void arrangeIcons(QMdiArea& mdi) {
    const QRect area = mdi.viewport()->rect();
    int x = area.left();
    int bottom = area.bottom();
    int rowHeight = 0;
    for (QMdiSubWindow* s : mdi.subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isVisible() || !s->isMinimized()) continue;
        const QSize size = s->size();
        if (x > area.left() && x + size.width() - 1 > area.right()) {
            bottom -= rowHeight;
            x = area.left();
            rowHeight = 0;
        }
        s->move(x, bottom - size.height() + 1);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

}  // namespace

void QtFrontEnd::showDialog(std::shared_ptr<ui::DialogRequest> request) {
    Impl* impl = impl_.get();
    onGui(
        [impl, request] {
            QWidget* parent = impl->parentFor(request->owner);
            QWidget* shown = nullptr;
            switch (request->kind) {
                case ui::DialogKind::Message: shown = showMessage(parent, request); break;
                case ui::DialogKind::Calendar: shown = showCalendar(parent, request); break;
                case ui::DialogKind::SaveFile:
                case ui::DialogKind::OpenFile: shown = showFile(parent, request); break;
                case ui::DialogKind::Choice: shown = showChoice(parent, request); break;
                case ui::DialogKind::Popup: shown = showPopup(parent, request); break;
            }
            // Once it is gone the keys go back to the window the program works in, as a window
            // manager gives them back to the window under a dialog (and none may be running).
            if (shown)
                QObject::connect(shown, &QObject::destroyed, &impl->keysContext,
                                 [impl] { impl->calls.post([impl] { impl->keysBack(); }); });
        },
        false);
    if (impl_->calls.onGuiThread()) {
        // Asked on the GUI thread itself: keep the screen alive until the answer comes.
        while (!request->answered()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void QtFrontEnd::setClipboardText(const std::string& text) {
    const QString t = toQt(text);
    onGui([t] { QGuiApplication::clipboard()->setText(t); }, true);
}

std::string QtFrontEnd::clipboardText() {
    QString t;
    onGui([&t] { t = QGuiApplication::clipboard()->text(); }, true);
    return fromQt(t);
}

bool QtFrontEnd::shellOpen(const std::string& target, std::function<void()> failed) {
    return ui::openWithDesktop(target, std::move(failed));
}

void QtFrontEnd::setWaitCursor(bool on) {
    onGui(
        [on] {
            if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
            else QApplication::restoreOverrideCursor();
        },
        false);
}

void QtFrontEnd::standardAction(ui::WindowId, ui::StdAction action) {
    Impl* impl = impl_.get();
    onGui(
        [impl, action] {
            QtWindow* f = impl->frameWindow();
            QMdiArea* mdi = f ? f->mdiArea() : nullptr;
            QWidget* focus = QApplication::focusWidget();
            switch (action) {
                case ui::StdAction::Cascade:
                    if (mdi) mdi->cascadeSubWindows();
                    break;
                case ui::StdAction::TileHorizontal:
                case ui::StdAction::TileVertical:
                    if (mdi) tile(*mdi, action == ui::StdAction::TileHorizontal);
                    break;
                case ui::StdAction::ArrangeIcons:
                    if (mdi) arrangeIcons(*mdi);
                    break;
                case ui::StdAction::Cut:
                    if (focus) QMetaObject::invokeMethod(focus, "cut");
                    break;
                case ui::StdAction::Copy:
                    if (focus) QMetaObject::invokeMethod(focus, "copy");
                    break;
                case ui::StdAction::Paste:
                    if (focus) QMetaObject::invokeMethod(focus, "paste");
                    break;
                default:
                    break;
            }
        },
        false);
}

QMainWindow* QtFrontEnd::frame() const {
    auto* self = impl_.get();
    QtWindow* f = self->frameWindow();
    return f ? f->mainWindow() : nullptr;
}

QWidget* QtFrontEnd::windowWidget(ui::WindowId id) const {
    auto it = impl_->windows.find(id);
    return it == impl_->windows.end() ? nullptr : it->second->top();
}

QWidget* QtFrontEnd::controlWidget(ui::WindowId id, int control) const {
    auto it = impl_->windows.find(id);
    return it == impl_->windows.end() ? nullptr : it->second->control(control);
}

int run(int& argc, char** argv, std::function<void()> mainProcedure, const std::filesystem::path& iconFolder,
        const std::string& programIcon, const std::string& language) {
    QApplication app(argc, argv);
    setIconFolder(iconFolder);
    useLanguage(language);
    if (const QIcon i = icon(programIcon); !i.isNull()) QApplication::setWindowIcon(i);
    QtFrontEnd frontEnd;
    return frontEnd.exec(std::move(mainProcedure));
}

}  // namespace qtui
