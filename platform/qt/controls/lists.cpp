// Lists: a tree widget without a tree, one row per model row. A click or a double click names
// the row to the model; the selection and the rows come back from the model.
#include <QTreeWidget>
#include <QSignalBlocker>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

Qt::Alignment alignmentOf(ui::Align a) {
    switch (a) {
        case ui::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        case ui::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case ui::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget* createList(const ui::ControlView& c, RenderHost& host) {
    auto* t = new QTreeWidget(host.content());
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAllColumnsShowFocus(true);
    const int number = c.number;
    QObject::connect(t, &QTreeWidget::itemClicked, host.receiver(), [&host, number, t](QTreeWidgetItem* it, int) {
        host.picked(ui::InputKind::Pick, number, t->indexOfTopLevelItem(it) + 1);
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, host.receiver(), [&host, number, t](QTreeWidgetItem* it, int) {
        host.picked(ui::InputKind::DoubleClick, number, t->indexOfTopLevelItem(it) + 1);
    });
    return t;
}

void applyColumns(QTreeWidget* t, const ui::ControlView& c, const Units& units) {
    QStringList headers;
    for (auto& col : c.columns) headers << toQt(col.header);
    t->setColumnCount(std::max<int>(1, static_cast<int>(c.columns.size())));
    t->setHeaderHidden(c.columns.empty());
    if (!c.columns.empty()) t->setHeaderLabels(headers);
    for (std::size_t i = 0; i < c.columns.size(); ++i)
        if (c.columns[i].width > 0) t->setColumnWidth(static_cast<int>(i), units.px(c.columns[i].width));
}

void applyRows(QTreeWidget* t, const ui::ControlView& c) {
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

void applyList(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    auto* t = qobject_cast<QTreeWidget*>(w);
    if (!t) return;
    QSignalBlocker blocker(t);
    if (change.first || c.columns != change.old.columns) applyColumns(t, c, host.units());
    if (change.first || c.rows != change.old.rows) applyRows(t, c);
    if (change.selection) {
        QTreeWidgetItem* it = c.selected > 0 ? t->topLevelItem(c.selected - 1) : nullptr;
        t->setCurrentItem(it);
        if (it) t->scrollToItem(it);
        else t->clearSelection();
    }
}

}  // namespace

const ControlRenderer list{createList, applyList};

}  // namespace qtui::renderers
