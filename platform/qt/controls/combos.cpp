// Drop lists, combos and drop combos: a combo box whose entry part shows the first column of the
// model's rows. A list of one column drops down as a plain list; a list of several columns drops
// down as a table with their headers, each column as wide as its widest text. An editable one
// sends its typing like an entry.
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "platform/core/picture.h"
#include "platform/core/text.h"

#include "platform/qt/controls/families.h"
#include "platform/qt/qt_support.h"

namespace qtui::renderers {

namespace {

QWidget* createCombo(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QComboBox(host.content());
    b->setEditable(c.type != ui::ControlType::DropList);
    const int number = c.number;
    QObject::connect(b, QOverload<int>::of(&QComboBox::activated), host.receiver(),
                     [&host, number](int index) { host.picked(ui::InputKind::Pick, number, index + 1); });
    if (QLineEdit* e = b->lineEdit()) {
        // The keys typed into the edit part are the combo's keys (Tab, Enter, alerts).
        host.watch(e, number);
        QObject::connect(e, &QLineEdit::textEdited, host.receiver(),
                         [&host, number](const QString& t) { host.typed(number, t); });
    }
    return b;
}

// The rows as a table of the control's columns under their headers; returns the table's width.
int fillTable(QComboBox* b, const ui::ControlView& c, const Units& units) {
    auto* table = qobject_cast<QTreeView*>(b->view());
    if (!table) {
        table = new QTreeView;
        table->setRootIsDecorated(false);
        table->setUniformRowHeights(true);
        table->setAllColumnsShowFocus(true);
        table->setItemsExpandable(false);
        table->header()->setSectionsMovable(false);
        table->header()->setStretchLastSection(false);
        table->header()->setObjectName(QStringLiteral("columns"));
        b->setView(table);  // the combo owns it
    }
    auto* model = qobject_cast<QStandardItemModel*>(b->model());
    if (!model) return 0;
    const int columns = static_cast<int>(c.columns.size());
    model->clear();
    model->setColumnCount(columns);
    QStringList headers;
    for (const ui::ListColumn& col : c.columns) headers << toQt(core::clip(col.header));
    model->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < columns; ++i)
        if (QStandardItem* h = model->horizontalHeaderItem(i))
            h->setTextAlignment(alignmentOf(c.columns[static_cast<std::size_t>(i)].headerAlign.value_or(c.columns[static_cast<std::size_t>(i)].align)));
    for (const auto& r : c.rows) {
        QList<QStandardItem*> cells;
        for (int i = 0; i < columns; ++i) {
            auto* cell = new QStandardItem(i < static_cast<int>(r.size()) ? toQt(core::clip(r[static_cast<std::size_t>(i)])) : QString());
            cell->setTextAlignment(alignmentOf(c.columns[static_cast<std::size_t>(i)].align));
            cell->setEditable(false);
            cells << cell;
        }
        model->appendRow(cells);
    }
    b->setModelColumn(0);
    // Each column as wide as the widest of its header, its texts, its picture's widest value
    // and its declared width.
    const QFontMetrics fm = table->fontMetrics();
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 8;
    int total = 0;
    for (int i = 0; i < columns; ++i) {
        const ui::ListColumn& col = c.columns[static_cast<std::size_t>(i)];
        int width = std::max(units.px(col.width), fm.horizontalAdvance(headers[i]) + margin + 8);
        if (const auto picture = core::parsePicture(col.picture))
            if (const auto widest = core::widestText(*picture)) width = std::max(width, fm.horizontalAdvance(toQt(*widest)) + margin);
        for (int row = 0; row < model->rowCount(); ++row)
            width = std::max(width, fm.horizontalAdvance(model->item(row, i)->text()) + margin);
        table->header()->resizeSection(i, width);
        total += width;
    }
    return total;
}

void applyCombo(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    auto* b = qobject_cast<QComboBox*>(w);
    if (!b) return;
    QSignalBlocker blocker(b);
    if (change.first || c.rows != change.old.rows || c.columns != change.old.columns) {
        // Descriptions come padded to their field's width: the list shows the text, not the
        // blanks, and is as wide as its longest row (never cut with "...").
        int widest = 0;
        if (c.columns.size() > 1) {
            widest = fillTable(b, c, host.units());
        } else {
            b->clear();
            for (auto& r : c.rows) b->addItem(r.empty() ? QString() : toQt(core::clip(r[0])));
            for (int i = 0; i < b->count(); ++i)
                widest = std::max(widest, b->view()->fontMetrics().horizontalAdvance(b->itemText(i)));
        }
        b->view()->setTextElideMode(Qt::ElideNone);
        const int margins = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                            b->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
        b->view()->setMinimumWidth(widest + margins);
    }
    if (change.selection) b->setCurrentIndex(c.selected - 1);
    if (b->isEditable() && change.text) b->setEditText(toQt(c.text));
}

}  // namespace

const ControlRenderer combo{createCombo, applyCombo};

}  // namespace qtui::renderers
