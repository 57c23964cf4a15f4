// Lists: a tree widget without a tree, one row per model row. A click or a double click names
// the row to the model; the selection and the rows come back from the model. Header clicks
// (with Ctrl or Shift), column widths the operator drags and right clicks go to the model as
// well. A list its program pages holds only the rows shown: its scroll bar is the program's,
// with the thumb where the program puts it; arrows, trough, drags and the mouse wheel go to the
// model. Column groups get a second header row above their columns. A column is never narrower
// than its picture's widest value, and a cell shows its text without the blanks that pad it.
#include <QApplication>
#include <QFontMetricsF>
#include <QRect>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/qt/controls/families.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/keys.h"

namespace qtui::renderers {

namespace {

// A header with a band above it for the column groups: a group's caption spans its columns;
// columns outside any group use the whole height for their own caption.
class GroupHeader : public QHeaderView {
public:
    explicit GroupHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    void setGroups(std::vector<ui::ColumnGroup> groups) {
        if (groups == groups_) return;
        groups_ = std::move(groups);
        updateGeometry();
        viewport()->update();
    }

    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        if (!groups_.empty()) s.setHeight(s.height() * 2);
        return s;
    }

protected:
    const ui::ColumnGroup* groupOf(int logical) const {
        for (auto& g : groups_)
            if (logical + 1 >= g.first && logical + 1 <= g.last) return &g;
        return nullptr;
    }

    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        if (groups_.empty() || !groupOf(logical)) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        // The column's own caption in the lower half; the group's band is painted over the top.
        QRect lower = rect;
        lower.setTop(rect.top() + rect.height() / 2);
        QHeaderView::paintSection(painter, lower, logical);
    }

    void paintEvent(QPaintEvent* e) override {
        QHeaderView::paintEvent(e);
        if (groups_.empty()) return;
        QPainter p(viewport());
        const int half = height() / 2;
        for (auto& g : groups_) {
            if (g.first < 1 || g.last < g.first || g.last > count()) continue;
            const int left = sectionViewportPosition(g.first - 1);
            const int right = sectionViewportPosition(g.last - 1) + sectionSize(g.last - 1);
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = QRect(left, 0, right - left, half);
            opt.section = g.first - 1;
            opt.text = toQt(g.header);
            opt.textAlignment = alignmentOf(g.headerAlign.value_or(ui::Align::Center));
            opt.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        }
    }

private:
    std::vector<ui::ColumnGroup> groups_;
};

// The rows of a list its program pages share the list's height between them: each at least as
// high as its text needs, what does not divide evenly spread a pixel at a time over the rows.
class PageRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // `room` pixels for `rows` rows; no rows: as the text needs. True when that changed.
    bool share(int room, int rows) {
        if (room == room_ && rows == rows_) return false;
        room_ = room;
        rows_ = rows;
        return true;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (rows_ <= 0) return s;
        const long long row = index.row();
        const int height = static_cast<int>(room_ * (row + 1) / rows_ - room_ * row / rows_);
        if (height > s.height()) s.setHeight(height);
        return s;
    }

private:
    long long room_ = 0;
    int rows_ = 0;
};

// The list; for a list its program pages, a scroll bar of the program's in a margin at the right.
class ListWidget : public QTreeWidget {
public:
    explicit ListWidget(QWidget* parent)
        : QTreeWidget(parent), thumb_(new QScrollBar(Qt::Vertical, this)), rows_(new PageRowsDelegate(this)) {
        thumb_->setObjectName(QStringLiteral("thumb"));
        thumb_->setRange(0, 100);
        thumb_->setPageStep(10);
        thumb_->hide();
        setItemDelegate(rows_);
    }

    // A list its program pages holds `rows` rows when its page is full (as many as the model's
    // line height fits under the header): the rows fill the list, leaving no room under the
    // last one, whatever the font's own row height.
    void setPageRows(int rows) {
        if (rows == pageRows_) return;
        pageRows_ = rows;
        shareHeight();
    }

    QScrollBar* thumb() const { return thumb_; }
    bool paged() const { return paged_; }
    // Rows the wheel asks for in a list its program pages: negative up, positive down.
    std::function<void(int rows)> onWheel;

    void setPaged(bool on) {
        if (on == paged_) return;
        paged_ = on;
        setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        // A paged list's rows may differ by a pixel; a list that holds all its rows keeps the
        // quick layout of rows of one height.
        setUniformRowHeights(!on);
        thumb_->setVisible(on);
        updateGeometries();
        shareHeight();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QTreeWidget::resizeEvent(e);
        shareHeight();
    }

    void wheelEvent(QWheelEvent* e) override {
        if (!paged_) {
            QTreeWidget::wheelEvent(e);
            return;
        }
        // The rows shown are the program's page: the wheel asks it for the rows, as many per
        // notch as the desktop's setting, a fine-grained wheel adding its steps up.
        wheel_ += e->angleDelta().y();
        const int notches = wheel_ / QWheelEvent::DefaultDeltasPerStep;
        wheel_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        if (notches && onWheel) onWheel(-notches * QApplication::wheelScrollLines());
        e->accept();
    }

    void updateGeometries() override {
        QTreeWidget::updateGeometries();
        QMargins m = viewportMargins();
        const int width = paged_ ? thumb_->sizeHint().width() : 0;
        if (m.right() != width) {
            m.setRight(width);
            setViewportMargins(m);
        }
        if (paged_) {
            const QRect r = viewport()->geometry();
            thumb_->setGeometry(r.right() + 1, r.top(), width, r.height());
        }
    }

private:
    void shareHeight() {
        const int room = viewport()->height();
        const bool sharing = paged_ && pageRows_ > 0 && room > 0;
        if (rows_->share(sharing ? room : 0, sharing ? pageRows_ : 0)) doItemsLayout();
    }

    QScrollBar* thumb_;
    PageRowsDelegate* rows_;
    bool paged_ = false;
    int pageRows_ = 0;
    int wheel_ = 0;
};

int modifiersNow() {
    const Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
    int code = 0;
    if (m & Qt::ControlModifier) code |= ui::key::Ctrl;
    if (m & Qt::ShiftModifier) code |= ui::key::Shift;
    return code;
}

QWidget* createList(const ui::ControlView& c, RenderHost& host) {
    auto* t = new ListWidget(host.content());
    auto* header = new GroupHeader(t);
    t->setHeader(header);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAllColumnsShowFocus(true);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    const int number = c.number;
    QObject::connect(t, &QTreeWidget::itemClicked, host.receiver(), [&host, number, t](QTreeWidgetItem* it, int) {
        host.picked(ui::InputKind::Pick, number, t->indexOfTopLevelItem(it) + 1);
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, host.receiver(), [&host, number, t](QTreeWidgetItem* it, int) {
        host.picked(ui::InputKind::DoubleClick, number, t->indexOfTopLevelItem(it) + 1);
    });
    QObject::connect(header, &QHeaderView::sectionClicked, host.receiver(), [&host, number](int logical) {
        ui::Input in{ui::InputKind::HeaderClick, number};
        in.row = logical + 1;
        in.key = modifiersNow();
        host.send(in);
    });
    QObject::connect(header, &QHeaderView::sectionResized, host.receiver(), [&host, number](int logical, int, int size) {
        ui::Input in{ui::InputKind::ColumnResize, number};
        in.row = logical + 1;
        in.rect.width = host.units().dx(size);
        host.send(in);
    });
    QObject::connect(t, &QWidget::customContextMenuRequested, host.receiver(), [&host, number, t](const QPoint& at) {
        QTreeWidgetItem* it = t->itemAt(at);
        host.picked(ui::InputKind::RightClick, number, it ? t->indexOfTopLevelItem(it) + 1 : 0);
    });
    auto rows = [&host, number](int n) {
        for (int i = 0; i < std::abs(n); ++i) host.picked(ui::InputKind::Scroll, number, n < 0 ? -1 : 1);
    };
    t->onWheel = rows;
    QScrollBar* thumb = t->thumb();
    QObject::connect(thumb, &QScrollBar::actionTriggered, host.receiver(), [&host, number, thumb, rows](int action) {
        int step = 0;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: step = -1; break;
            case QAbstractSlider::SliderSingleStepAdd: step = 1; break;
            case QAbstractSlider::SliderPageStepSub: step = -2; break;
            case QAbstractSlider::SliderPageStepAdd: step = 2; break;
            case QAbstractSlider::SliderMove: {
                // The wheel over the bar (a drag goes when the thumb is let go).
                if (thumb->isSliderDown()) return;
                const int moved = thumb->sliderPosition() - thumb->value();
                thumb->setSliderPosition(thumb->value());
                rows(moved);
                return;
            }
            default: return;
        }
        // The program moves the thumb; until then it stays where it was.
        thumb->setSliderPosition(thumb->value());
        host.picked(ui::InputKind::Scroll, number, step);
    });
    QObject::connect(thumb, &QScrollBar::sliderReleased, host.receiver(),
                     [&host, number, thumb] { host.picked(ui::InputKind::Thumb, number, thumb->sliderPosition()); });
    return t;
}

// The narrowest a column may be: its picture's widest value and the cell's margins (with the
// row's icon in the first column); 0 for a text picture.
int columnFloor(const QTreeWidget* t, const ui::ControlView& c, std::size_t column) {
    const auto picture = core::parsePicture(c.columns[column].picture);
    if (!picture) return 0;
    const auto widest = core::widestText(*picture);
    if (!widest) return 0;
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    // The delegate lays the text out at its fractional width.
    int floor = static_cast<int>(std::ceil(QFontMetricsF(t->font()).horizontalAdvance(toQt(*widest)))) + 2 * margin + 1;
    if (column == 0 && c.iconField > 0) floor += t->iconSize().width() + 2 * margin;
    return floor;
}

void applyColumns(QTreeWidget* t, const ui::ControlView& c, const Units& units) {
    // The program's widths are not the operator's drags.
    QSignalBlocker headerBlocker(t->header());
    QStringList headers;
    for (auto& col : c.columns) headers << toQt(col.header);
    t->setColumnCount(std::max<int>(1, static_cast<int>(c.columns.size())));
    t->setHeaderHidden(c.columns.empty() && c.groups.empty());
    if (!c.columns.empty()) t->setHeaderLabels(headers);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        const ui::ListColumn& col = c.columns[i];
        const int floor = columnFloor(t, c, i);
        if (col.width > 0 || floor > 0) t->setColumnWidth(static_cast<int>(i), std::max(units.px(col.width), floor));
        t->headerItem()->setTextAlignment(static_cast<int>(i), alignmentOf(col.headerAlign.value_or(col.align)));
        t->header()->setSectionResizeMode(static_cast<int>(i), col.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    if (auto* g = dynamic_cast<GroupHeader*>(t->header())) g->setGroups(c.groups);
}

void applyRows(QTreeWidget* t, const ui::ControlView& c) {
    t->clear();
    QList<QTreeWidgetItem*> rows;
    for (std::size_t n = 0; n < c.rows.size(); ++n) {
        const auto& r = c.rows[n];
        auto* it = new QTreeWidgetItem;
        for (std::size_t i = 0; i < r.size(); ++i) {
            // The blanks that pad a value are no text of it: a narrow column never ends in "..."
            // for them.
            it->setText(static_cast<int>(i), toQt(std::string(core::clip(r[i]))));
            if (i < c.columns.size()) it->setTextAlignment(static_cast<int>(i), alignmentOf(c.columns[i].align));
        }
        // The row's icon, by the number its row field holds.
        if (n < c.rowIcons.size()) {
            const int number = c.rowIcons[n];
            if (number >= 1 && number <= static_cast<int>(c.iconList.size()))
                it->setIcon(0, icon(c.iconList[static_cast<std::size_t>(number) - 1]));
        }
        rows << it;
    }
    t->addTopLevelItems(rows);
}

void applyList(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    auto* t = dynamic_cast<ListWidget*>(w);
    if (!t) return;
    QSignalBlocker blocker(t);
    if (change.first || c.columns != change.old.columns || c.groups != change.old.groups)
        applyColumns(t, c, host.units());
    if (change.first || c.rows != change.old.rows || c.rowIcons != change.old.rowIcons) applyRows(t, c);
    if (change.selection) {
        QTreeWidgetItem* it = c.selected > 0 ? t->topLevelItem(c.selected - 1) : nullptr;
        t->setCurrentItem(it);
        if (it) t->scrollToItem(it);
        else t->clearSelection();
    }
    const bool paged = c.immediate && c.thumb >= 0;
    t->setPaged(paged);
    // The rows of a full page, as the program pages them: the list's height in lines, less the
    // header's line.
    t->setPageRows(std::max(1, c.rect.height / (c.lineHeight > 0 ? c.lineHeight : 10) - 1));
    if (paged && !t->thumb()->isSliderDown()) {
        QSignalBlocker b(t->thumb());
        t->thumb()->setValue(c.thumb);
    }
}

}  // namespace

const ControlRenderer list{createList, applyList};

// Where an entry shown over a list cell goes: the cell's rectangle in the list's parent.
std::optional<QRect> cellRect(const ui::ControlView& entry, RenderHost& host) {
    if (!entry.overList) return std::nullopt;
    const ui::ControlView* list = host.view().control(entry.overList);
    if (!list) return std::nullopt;
    auto* t = host.content()->findChild<QTreeWidget*>(toQt(list->id));
    if (!t) return std::nullopt;
    QTreeWidgetItem* it = t->topLevelItem(entry.overRow - 1);
    const int column = entry.overColumn - 1;
    if (!it || column < 0 || column >= t->columnCount()) return std::nullopt;
    const QRect row = t->visualItemRect(it);
    const QRect cell(t->header()->sectionViewportPosition(column), row.top(), t->header()->sectionSize(column),
                     row.height());
    const QPoint at = t->viewport()->mapTo(host.content(), cell.topLeft());
    return QRect(at, cell.size());
}

}  // namespace qtui::renderers
